// One constraint-kind unit per kind of general constraint.  Each states its
// constraints once, through the writer of its kind (genconstr_logic.cpp,
// genconstr_pwl.cpp, genconstr_func.cpp); the three parts of the unit run
// that writer through the three sinks of genconstr_sink.h.
#include "solve/units/genconstr_sink.h"

namespace xrv {

namespace {

// Binds one constraint kind and its writer at compile time. The members are static and keep no
// state, so their addresses serve as the plain function pointers a KindUnit holds, and each pair
// of arguments yields its own set of functions.
template <int Type, KindWriter W>
struct GenUnit {
  static bool present(const ModelStore &s) { return has_kind(s, Type); }
  static bool linear_ok(const ModelStore &s, const XRVenv *env, std::string *why) {
    // Type travels along with W because one writer can serve several kinds: for MIN this runs
    // write_maxmin with XRV_GENCONSTR_MIN, and MAX constraints are left to their own unit.
    return run_check(Type, W, s, env, why);
  }
  static void linearize(const ModelStore &s, const XRVenv *env, LinearExtension &ext) {
    run_linearize(Type, W, s, env, ext);
  }
  static void hand_over(const ModelStore &s, const XRVenv *env, GlobalTarget &t) {
    run_hand_over(Type, W, s, env, t);
  }
  // Fills five members in KindUnit's declared order; the trailing one, where the SOS unit puts
  // global_faster, keeps its default.
  static constexpr KindUnit unit(const char *what) {
    return {what, present, linear_ok, linearize, hand_over};
  }
};

}  // namespace

// A const object at namespace scope has internal linkage by default; extern gives the definition
// external linkage, so other translation units can refer to it by name.
#define XRV_GEN_UNIT(NAME, TYPE, WRITER, WHAT) \
  extern const KindUnit NAME = GenUnit<TYPE, WRITER>::unit(WHAT)

XRV_GEN_UNIT(kGenMaxUnit, XRV_GENCONSTR_MAX, write_maxmin, "MAX constraints");
XRV_GEN_UNIT(kGenMinUnit, XRV_GENCONSTR_MIN, write_maxmin, "MIN constraints");
XRV_GEN_UNIT(kGenAbsUnit, XRV_GENCONSTR_ABS, write_abs, "ABS constraints");
XRV_GEN_UNIT(kGenAndUnit, XRV_GENCONSTR_AND, write_andor, "AND constraints");
XRV_GEN_UNIT(kGenOrUnit, XRV_GENCONSTR_OR, write_andor, "OR constraints");
XRV_GEN_UNIT(kGenNormUnit, XRV_GENCONSTR_NORM, write_norm, "NORM constraints");
XRV_GEN_UNIT(kGenIndicatorUnit, XRV_GENCONSTR_INDICATOR, write_indicator, "indicator constraints");
XRV_GEN_UNIT(kGenPWLUnit, XRV_GENCONSTR_PWL, write_pwl, "piecewise-linear constraints");
// From here on the kinds share write_function, which can tell them apart only by the type it is
// passed.
XRV_GEN_UNIT(kGenPolyUnit, XRV_GENCONSTR_POLY, write_function, "polynomial constraints");
XRV_GEN_UNIT(kGenExpUnit, XRV_GENCONSTR_EXP, write_function, "EXP constraints");
XRV_GEN_UNIT(kGenExpAUnit, XRV_GENCONSTR_EXPA, write_function, "EXPA constraints");
XRV_GEN_UNIT(kGenLogUnit, XRV_GENCONSTR_LOG, write_function, "LOG constraints");
XRV_GEN_UNIT(kGenLogAUnit, XRV_GENCONSTR_LOGA, write_function, "LOGA constraints");
XRV_GEN_UNIT(kGenPowUnit, XRV_GENCONSTR_POW, write_function, "POW constraints");
XRV_GEN_UNIT(kGenSinUnit, XRV_GENCONSTR_SIN, write_function, "SIN constraints");
XRV_GEN_UNIT(kGenCosUnit, XRV_GENCONSTR_COS, write_function, "COS constraints");
XRV_GEN_UNIT(kGenTanUnit, XRV_GENCONSTR_TAN, write_function, "TAN constraints");
XRV_GEN_UNIT(kGenLogisticUnit, XRV_GENCONSTR_LOGISTIC, write_function, "LOGISTIC constraints");

}  // namespace xrv
