// Model.addLConstr: the short road to one linear row.  The terms of both
// sides go straight into one pair of term arrays (the right side negated),
// with no difference expression built.
//
// Every failure after the handle lists are set up, a library status
// included, is reported as TavrixError(0, "Invalid argument to
// Model.addLConstr") with the original error as its context; a NaN side
// is one of them, its context a TavrixError(XRV_ERROR_INVALID_ARGUMENT)
// that names the side.  Each variable
// must belong to this model and carry an index (a foreign, pending or
// removed variable would otherwise name another column).
#include "model/model_impl.h"
#include "expr/linexpr.h"
#include "expr/scalar.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace tvx {

namespace {

const char *const kInvalid = "Invalid argument to Model.addLConstr";

// The terms of one side, appended to the row's arrays.
struct RowArrays {
  std::vector<int> ind;
  std::vector<double> val;
  double rhs = 0.0;  // 0 - left constant + right constant
  const char *nan_side = nullptr;  // "left" or "right": the side whose constant is NaN
  void add_constant(double v, double sign) {
    if (std::isnan(v) && !nan_side) nan_side = sign > 0 ? "left" : "right";
    rhs += -sign * v;
  }
};

bool exact_linexpr(nb::handle o) { return Py_TYPE(o.ptr()) == (PyTypeObject *)state().LinExpr.ptr(); }

void add_var_term(nb::handle self, PyObject *cm, PyObject *var, double coef, RowArrays &r) {
  r.ind.push_back(checked_var_index_in(self, cm, var));
  r.val.push_back(coef);
}

void add_expr_terms(nb::handle self, PyObject *cm, nb::handle expr, double sign, RowArrays &r) {
  LinTerms t = linexpr_terms(expr);
  // Indices first (the checks run no Python code on a plain Var), values after.
  const size_t base = r.ind.size();
  r.ind.resize(base + t.n);
  r.val.resize(base + t.n);
  for (size_t i = 0; i < t.n; ++i) {
    r.val[base + i] = sign * t.coef[i];
    r.ind[base + i] = checked_var_index_in(self, cm, t.vars[i]);
  }
  r.add_constant(t.constant, sign);
}

// The left side: a LinExpr (exact type), a Var, or a number.
void left_side(nb::handle self, PyObject *cm, nb::handle lhs, RowArrays &r) {
  if (exact_linexpr(lhs)) {
    add_expr_terms(self, cm, lhs, 1.0, r);
  } else if (is_var(lhs)) {
    add_var_term(self, cm, lhs.ptr(), 1.0, r);
  } else {
    r.add_constant(to_float(lhs), 1.0);
  }
}

// The sense code: the first element of `s`, which must be a one-character
// string.
char sense_code(nb::handle s, bool first_of) {
  nb::object c = first_of ? nb::object(s[0]) : nb::borrow(s);
  if (!PyUnicode_Check(c.ptr()) || PyUnicode_GetLength(c.ptr()) != 1)
    raise_py(PyExc_TypeError, "the sense must be a one-character string");
  return (char)(PyUnicode_ReadChar(c.ptr(), 0) & 0xff);
}

nb::object add_lconstr_checked(nb::handle self, nb::handle lhs, nb::handle sense, nb::handle rhs,
                               nb::handle name) {
  nb::object cmobj = inst_get(self, "_cmodel");
  PyObject *cm = cmobj.ptr();
  RowArrays r;
  char sc;
  nb::object nm = nb::borrow(name);
  bool clean = true;  // XRVclean2 runs on the arrays (not for an empty row of separate sides)

  if (is_tempconstr(lhs)) {
    if (!rhs.is_none()) raise_tavrix(0, kInvalid);
    sc = sense_code(tempconstr_sense(lhs), false);
    nb::object L = tempconstr_lhs(lhs), R = tempconstr_rhs(lhs);
    left_side(self, cm, L, r);
    // The right side: a number first, then a LinExpr, else one variable.
    double v;
    if (try_float(R, &v)) {
      r.add_constant(v, -1.0);
    } else if (exact_linexpr(R)) {
      add_expr_terms(self, cm, R, -1.0, r);
    } else {
      add_var_term(self, cm, R.ptr(), -1.0, r);
    }
    if (!sense.is_none()) {
      if (!nb::str("").equal(name)) raise_tavrix(0, "Invalid sense or name to Model.addLConstr");
      nm = nb::borrow(sense);
    }
  } else {
    left_side(self, cm, lhs, r);
    if (exact_linexpr(rhs)) {
      add_expr_terms(self, cm, rhs, -1.0, r);
    } else if (is_var(rhs)) {
      add_var_term(self, cm, rhs.ptr(), -1.0, r);
    } else {
      double v;
      if (float_or_error(rhs.ptr(), &v)) {
        r.add_constant(v, -1.0);
      } else if (sense.is_none()) {
        PyErr_Clear();
      } else {
        raise_pending();
      }
    }
    if (!r.ind.empty() || !sense.is_none()) {
      sc = sense_code(sense, true);
      clean = !r.ind.empty();
    } else {
      // The truth-value form: True is 0 <= 0, False 0 <= -1.
      if (!rhs.is_none() || !PyBool_Check(lhs.ptr())) raise_tavrix(0, kInvalid);
      sc = '<';
      r.rhs = (r.rhs != 0.0 ? 1.0 : 0.0) - 1.0;
      clean = false;
    }
  }

  if (r.nan_side)
    raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, std::string("Invalid ") + r.nan_side + "-hand side of Model.addLConstr: NaN");
  nb::object keep;
  const char *cname = name_text(nm, keep);
  int nz = (int)r.ind.size();
  if (clean) XRVclean2(&nz, r.ind.data(), r.val.data());
  int rc = XRVaddconstr(model_ptr(self), nz, nz ? r.ind.data() : nullptr, nz ? r.val.data() : nullptr, sc,
                        r.rhs, cname);
  if (rc) raise_tavrix(rc, self);
  return nb::none();
}

// Raises TavrixError(0, kInvalid) with the pending error as its context.
[[noreturn]] void raise_invalid_with_context() {
  nb::object ctx = take_error();
  try {
    raise_tavrix(0, kInvalid);
  } catch (nb::python_error &e) {
    e.restore();
    chain_pending(ctx);
    throw nb::python_error();
  }
}

}  // namespace

nb::object md::add_lconstr(nb::handle self, nb::handle lhs, nb::handle sense, nb::handle rhs, nb::handle name) {
  model_setup(self);
  try {
    add_lconstr_checked(self, lhs, sense, rhs, name);
  } catch (nb::python_error &e) {
    e.restore();
    raise_invalid_with_context();
  } catch (const std::exception &e) {
    PyErr_SetString(PyExc_TypeError, e.what());
    raise_invalid_with_context();
  }
  return model_append_handle(self, ELEM_CONSTR);
}

}  // namespace tvx
