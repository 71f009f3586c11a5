// Reading and changing the model's matrix: single coefficients
// (Model.getCoeff, Model.chgCoeff), a variable's column (Model.getCol), a
// linear row (Model.getRow) and a quadratic row (Model.getQCRow).
//
// Results hold the model's own handles, looked up by position in its handle
// lists; nothing here updates the model.  Every handle must belong to this
// model and be of the kind asked for: an index taken from another model's
// handle, or from a quadratic constraint where a linear one is meant, would
// name some other element of this model.
#include "model/model_impl.h"
#include "expr/linexpr.h"
#include "expr/scalar.h"

#include <vector>

namespace tvx {

namespace {

[[noreturn]] void not_in_model(const char *what) { raise_tavrix(XRV_ERROR_NOT_IN_MODEL, what); }

// A live index (numbered at the last update) of a handle of this model.
int live_index(nb::handle self, nb::handle h, const char *livename, const char *msg) {
  int idx = nb::cast<int>(h.attr("__cindex__")());
  long live = nb::cast<long>(inst_get(self, livename));
  if (idx < 0 || idx >= live || !model_owns(self, h)) not_in_model(msg);
  return idx;
}

int linear_constr_index(nb::handle self, nb::handle constr) {
  nb::object idx = global("_extract_constrlike_cindex")(constr, self);
  nb::object c = is_handle(constr) ? nb::borrow(constr) : nb::object(constr.attr("item")());
  if (!is_constr(c)) raise_py(PyExc_TypeError, pystr(constr) + " is not a linear constraint");
  return nb::cast<int>(idx);
}

}  // namespace

nb::float_ md::get_coeff(nb::handle self, nb::handle constr, nb::handle var) {
  // The indices come from __cindex__(), the variable's first: an argument
  // without it (a name, a number) fails at that lookup (AttributeError).
  // One with it that is no element handle is the wrong type.
  if (!is_handle(var)) {
    nb::getattr(var, "__cindex__");
    raise_py(PyExc_TypeError, pystr(var) + " is not a variable");
  }
  if (!is_handle(constr)) {
    nb::getattr(constr, "__cindex__");
    raise_py(PyExc_TypeError, pystr(constr) + " is not a constraint");
  }
  int col = live_index(self, var, "_Model__livevars", "Variable not in model");
  if (!is_var(var)) not_in_model("Variable not in model");
  int row = live_index(self, constr, "_Model__liveconstrs", "Constraint not in model");
  if (!is_constr(constr)) not_in_model("Constraint not in model");
  double v = 0.0;
  int rc = XRVgetcoeff(model_ptr(self), row, col, &v);
  if (rc) raise_tavrix(rc, self);
  return nb::float_(v);
}

void md::chg_coeff(nb::handle self, nb::handle constr, nb::handle var, nb::handle newvalue) {
  int col = nb::cast<int>(global("_extract_varlike_cindex")(var, nb::arg("model") = self));
  int row = linear_constr_index(self, constr);
  double v = as_double(newvalue);
  int rc = XRVchgcoeffs(model_ptr(self), 1, &row, &col, &v);
  if (rc) raise_tavrix(rc, self);
}

nb::object md::get_col(nb::handle self, nb::handle var) {
  int col = live_index(self, var, "_Model__livevars", "Variable not in model");
  if (!is_var(var)) not_in_model("Variable not in model");
  XRVmodel *mp = model_ptr(self);
  size_t nz = 0, beg = 0;
  int rc = XRVXgetvars(mp, &nz, nullptr, nullptr, nullptr, col, 1);
  if (rc) raise_tavrix(rc, self);
  std::vector<int> ind(nz + 1);
  std::vector<double> val(nz + 1);
  rc = XRVXgetvars(mp, &nz, &beg, ind.data(), val.data(), col, 1);
  if (rc) raise_tavrix(rc, self);
  nb::list coeffs, constrs;
  nb::object getconstr = self.attr("_Model__getConstr");
  for (size_t i = 0; i < nz; ++i) {
    constrs.append(getconstr((int)ind[i]));
    coeffs.append(nb::float_(val[i]));
  }
  return global("Column")(coeffs, constrs);
}

nb::object md::get_row(nb::handle self, nb::handle constr) {
  int row = linear_constr_index(self, constr);
  XRVmodel *mp = model_ptr(self);
  size_t nz = 0, beg = 0;
  int rc = XRVXgetconstrs(mp, &nz, nullptr, nullptr, nullptr, row, 1);
  if (rc) raise_tavrix(rc, self);
  std::vector<int> ind(nz + 1);
  std::vector<double> val(nz + 1);
  rc = XRVXgetconstrs(mp, &nz, &beg, ind.data(), val.data(), row, 1);
  if (rc) raise_tavrix(rc, self);
  nb::object le = linexpr_new(0.0);
  nb::object getvar = self.attr("_Model__getVar");
  for (size_t i = 0; i < nz; ++i) linexpr_add_term(le, val[i], getvar((int)ind[i]));
  return le;
}

nb::object md::get_qcrow(nb::handle self, nb::handle qc) {
  nb::object idx = global("_extract_constrlike_cindex")(qc, nb::arg("model") = self);
  nb::object q = is_handle(qc) ? nb::borrow(qc) : nb::object(qc.attr("item")());
  if (!is_qconstr(q)) raise_py(PyExc_TypeError, pystr(qc) + " is not a quadratic constraint");
  int k = nb::cast<int>(idx);
  XRVmodel *mp = model_ptr(self);
  int lnz = 0, qnz = 0;
  int rc = XRVgetqconstr(mp, k, &lnz, nullptr, nullptr, &qnz, nullptr, nullptr, nullptr);
  if (rc) raise_tavrix(rc, self);
  std::vector<int> lind((size_t)lnz + 1), qrow((size_t)qnz + 1), qcol((size_t)qnz + 1);
  std::vector<double> lval((size_t)lnz + 1), qval((size_t)qnz + 1);
  rc = XRVgetqconstr(mp, k, &lnz, lind.data(), lval.data(), &qnz, qrow.data(), qcol.data(), qval.data());
  if (rc) raise_tavrix(rc, self);
  nb::object result = global("QuadExpr")();
  nb::object getvar = self.attr("_Model__getVar");
  auto inplace_add = [&](nb::handle term) {
    PyObject *r = PyNumber_InPlaceAdd(result.ptr(), term.ptr());
    if (!r) raise_pending();
    result = nb::steal(r);
  };
  for (int i = 0; i < lnz; ++i) inplace_add(nb::float_(lval[i]) * getvar(lind[i]));
  for (int i = 0; i < qnz; ++i) inplace_add((nb::float_(qval[i]) * getvar(qrow[i])) * getvar(qcol[i]));
  return result;
}

}  // namespace tvx
