// What Python sees of the general-constraint methods of Model: names,
// signatures and help texts (the texts are the sections of
// model/docs/genconstr_methods.txt).  The logic is in model_genconstr.cpp.
#include "model/model_impl.h"

namespace tvx {

// Puts the methods that add and read back general constraints on a Python class. Each entry passes
// its arguments unchanged to a function in md, which does the work. Where one such function serves
// several kinds, a lambda supplies what tells the kinds apart, a bool or the address of an XRV
// library call, so Python never sees that argument. Help texts are looked up by method name
// through the function declared here. The adders are registered first, then the readers, which
// take just a genconstr.
const char *genconstr_doc(const char *method);

// The na names pair by position with the parameters after self. Those parameters are all
// nb::object, so swapping two names still compiles but sends keyword arguments to the wrong place.
void init_model_genconstr(nb::handle cls) {
  // The macros below use doc and cls by name, so both must be in scope wherever they are expanded.
  auto doc = [](const char *m) { return genconstr_doc(m); };
  method(cls, "addGenConstrMax",
         [](nb::handle self, nb::object resvar, nb::object vars, nb::object constant, nb::object name) {
           // The leading bool is all that separates Max from Min.
           return md::add_maxmin(true, self, resvar, vars, constant, name);
         },
         na("resvar"), na("vars"), na("constant") = nb::none(), na("name") = "", doc("addGenConstrMax"));
  method(cls, "addGenConstrMin",
         [](nb::handle self, nb::object resvar, nb::object vars, nb::object constant, nb::object name) {
           return md::add_maxmin(false, self, resvar, vars, constant, name);
         },
         na("resvar"), na("vars"), na("constant") = nb::none(), na("name") = "", doc("addGenConstrMin"));
  // Nothing has to be fixed in advance here, so the function is bound directly, without a lambda.
  method(cls, "addGenConstrAbs", &md::add_abs, na("resvar"), na("argvar"), na("name") = "",
         doc("addGenConstrAbs"));
  method(cls, "addGenConstrAnd",
         [](nb::handle self, nb::object resvar, nb::object vars, nb::object name) {
           return md::add_andor(true, self, resvar, vars, name);
         },
         na("resvar"), na("vars"), na("name") = "", doc("addGenConstrAnd"));
  method(cls, "addGenConstrOr",
         [](nb::handle self, nb::object resvar, nb::object vars, nb::object name) {
           return md::add_andor(false, self, resvar, vars, name);
         },
         na("resvar"), na("vars"), na("name") = "", doc("addGenConstrOr"));
  method(cls, "addGenConstrNorm", &md::add_norm, na("resvar"), na("vars"), na("which"), na("name") = "",
         doc("addGenConstrNorm"));
  // With sense and rhs defaulting to None, a call may stop after lhs; add_indicator then receives
  // None for both.
  method(cls, "addGenConstrIndicator", &md::add_indicator, na("binvar"), na("binval"), na("lhs"),
         na("sense") = nb::none(), na("rhs") = nb::none(), na("name") = "", doc("addGenConstrIndicator"));
  // This entry and the next have no defaults and no help text, so a caller must pass every
  // argument, name included.
  method(cls, "_addSingleGenConstrIndicator", &md::add_single_indicator, na("binvar"), na("binval"),
         na("myvars"), na("mycoeffs"), na("sense"), na("rhs"), na("name"));
  method(cls, "_addNDGenConstrIndicator", &md::add_nd_indicator, na("binvar"), na("binval"), na("lhs"),
         na("sense"), na("rhs"), na("name"));
  method(cls, "addGenConstrPWL", &md::add_pwl, na("xvar"), na("yvar"), na("xpts"), na("ypts"),
         na("name") = "", doc("addGenConstrPWL"));
  method(cls, "addGenConstrPoly", &md::add_poly, na("xvar"), na("yvar"), na("p"), na("name") = "",
         na("options") = "", doc("addGenConstrPoly"));
// FN is pasted into the lambda as a token, so nothing is captured. It must have exactly the Func1
// signature, or the expansion does not compile.
#define TVX_FUNC1(NAME, FN)                                                                          \
  method(                                                                                             \
      cls, NAME,                                                                                      \
      [](nb::handle self, nb::object xvar, nb::object yvar, nb::object name, nb::object options) {    \
        return md::add_func1(&FN, self, xvar, yvar, name, options);                                   \
      },                                                                                              \
      na("xvar"), na("yvar"), na("name") = "", na("options") = "", doc(NAME))
// As TVX_FUNC1, but for calls with the Func2 signature, which take one extra double. The number a
// comes before name: addGenConstrPow(x, y, 2) gives a = 2 and leaves name and options empty,
// whereas a third positional argument to addGenConstrExp is the name.
#define TVX_FUNC2(NAME, FN)                                                                          \
  method(                                                                                             \
      cls, NAME,                                                                                      \
      [](nb::handle self, nb::object xvar, nb::object yvar, nb::object a, nb::object name,            \
         nb::object options) { return md::add_func2(&FN, self, xvar, yvar, a, name, options); },      \
      na("xvar"), na("yvar"), na("a"), na("name") = "", na("options") = "", doc(NAME))
  TVX_FUNC1("addGenConstrExp", XRVaddgenconstrExp);
  TVX_FUNC1("addGenConstrLogistic", XRVaddgenconstrLogistic);
  TVX_FUNC2("addGenConstrExpA", XRVaddgenconstrExpA);
  TVX_FUNC1("addGenConstrLog", XRVaddgenconstrLog);
  TVX_FUNC2("addGenConstrLogA", XRVaddgenconstrLogA);
  TVX_FUNC2("addGenConstrPow", XRVaddgenconstrPow);
  TVX_FUNC1("addGenConstrSin", XRVaddgenconstrSin);
  TVX_FUNC1("addGenConstrCos", XRVaddgenconstrCos);
  TVX_FUNC1("addGenConstrTan", XRVaddgenconstrTan);
#undef TVX_FUNC1
#undef TVX_FUNC2

// READER must fit the signature of FN: get_func1 for two int outputs, get_func2 for two and a
// double, get_andor for three int outputs. A mismatch fails to compile, but naming another kind's
// call of the same signature does not.
#define TVX_GET(NAME, READER, FN)                                                              \
  method(                                                                                       \
      cls, NAME, [](nb::handle self, nb::object g) { return md::READER(&FN, self, g); },       \
      na("genconstr"), doc(NAME))
  method(cls, "getGenConstrMax",
         [](nb::handle self, nb::object g) { return md::get_ops_const(&XRVgetgenconstrMax, self, g, false); },
         na("genconstr"), doc("getGenConstrMax"));
  method(cls, "getGenConstrMin",
         [](nb::handle self, nb::object g) { return md::get_ops_const(&XRVgetgenconstrMin, self, g, false); },
         na("genconstr"), doc("getGenConstrMin"));
  method(cls, "getGenConstrAbs", &md::get_abs, na("genconstr"), doc("getGenConstrAbs"));
  TVX_GET("getGenConstrAnd", get_andor, XRVgetgenconstrAnd);
  TVX_GET("getGenConstrOr", get_andor, XRVgetgenconstrOr);
  // Norm's library call has the same signature as those of Max and Min, so the type cannot tell
  // them apart; the true flag does.
  method(cls, "getGenConstrNorm",
         [](nb::handle self, nb::object g) { return md::get_ops_const(&XRVgetgenconstrNorm, self, g, true); },
         na("genconstr"), doc("getGenConstrNorm"));
  method(cls, "getGenConstrIndicator", &md::get_indicator, na("genconstr"), doc("getGenConstrIndicator"));
  method(cls, "getGenConstrPWL", &md::get_pwl, na("genconstr"), doc("getGenConstrPWL"));
  method(cls, "getGenConstrPoly", &md::get_poly, na("genconstr"), doc("getGenConstrPoly"));
  TVX_GET("getGenConstrExp", get_func1, XRVgetgenconstrExp);
  TVX_GET("getGenConstrExpA", get_func2, XRVgetgenconstrExpA);
  TVX_GET("getGenConstrLog", get_func1, XRVgetgenconstrLog);
  TVX_GET("getGenConstrLogA", get_func2, XRVgetgenconstrLogA);
  TVX_GET("getGenConstrPow", get_func2, XRVgetgenconstrPow);
  TVX_GET("getGenConstrLogistic", get_func1, XRVgetgenconstrLogistic);
  TVX_GET("getGenConstrSin", get_func1, XRVgetgenconstrSin);
  TVX_GET("getGenConstrCos", get_func1, XRVgetgenconstrCos);
  TVX_GET("getGenConstrTan", get_func1, XRVgetgenconstrTan);
#undef TVX_GET
}

}  // namespace tvx
