// Column: coefficient and constraint pairs for a new variable.  Its
// behaviour belongs to the scalar expressions, which are not built yet: every
// member raises NotImplementedError until then.
#include "core.h"

namespace tvx {

namespace {

const char *kColumnDoc =
    "Column class.  A column is a list of coefficient and constraint pairs; it\n"
    "gives the coefficients of a new variable in existing constraints (see\n"
    "Model.addVar()).  Create one with Column(coeffs, constrs), for example\n"
    "Column([1, 2], [c0, c1]).\n"
    "\n"
    "  addTerms(coeffs, constrs): Add coefficient and constraint pairs\n"
    "  size(): Number of terms\n"
    "  getCoeff(i): Coefficient of term i\n"
    "  getConstr(i): Constraint of term i\n"
    "  remove(which): Remove a term (by index or by constraint)\n"
    "  clear(): Remove all terms\n"
    "  copy(): Copy of the column\n";

const StubMember kMembers[] = {
    {"__init__", "self, coeffs=None, constrs=None", StubKind::Method},
    {"__repr__", "self", StubKind::Method},
    {"_normalize", "self", StubKind::Method},
    {"addTerms", "self, coeffs, constrs", StubKind::Method},
    {"size", "self", StubKind::Method},
    {"getCoeff", "self, i", StubKind::Method},
    {"getConstr", "self, i", StubKind::Method},
    {"remove", "self, which", StubKind::Method},
    {"clear", "self", StubKind::Method},
    {"copy", "self", StubKind::Method},
};

}  // namespace

void init_column(nb::module_ &) {
  nb::object cls = make_class("Column", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), kColumnDoc);
  define_stubs(cls, "Column", kMembers);
  state().Column = cls;
  bind("Column", cls);
}

}  // namespace tvx
