// quicksum: sums terms into one expression by in-place addition.
#include "expr/quadexpr_impl.h"

namespace tvx {

namespace {

const char *kDoc =
    "ROUTINE:\n"
    "  quicksum(list)\n\n"
    "PURPOSE:\n"
    "  A quicker version of the Python built-in 'sum' function for building\n"
    "  Tavrix expressions.\n\n"
    "ARGUMENTS:\n"
    "  list: A list of terms.\n\n"
    "RETURN VALUE:\n"
    "  An expression that represents the sum of the input arguments.\n\n"
    "EXAMPLE:\n"
    "  expr = quicksum([x, y, z])\n"
    "  expr = quicksum([1.0, 2*y, 3*z*z])\n";

nb::object quicksum(nb::handle list) {
  // Under a warning filter that turns warnings into errors, PyErr_WarnEx returns -1 and the sum
  // stops here; otherwise the values are summed by a second call.
  if (lx::isinstance_global(list, lx::K_tupledict)) {
    if (PyErr_WarnEx(PyExc_DeprecationWarning, "Calling quicksum on a tupledict is deprecated, use .sum() instead.",
                     1) < 0)
      raise_pending();
    return quicksum(list.attr("values")());
  }
  // Matrix objects are not iterated: their own `sum` runs with axis=0, and its result is returned
  // as it is.
  for (lx::Key k : {lx::K_MVar, lx::K_MLinExpr, lx::K_MQuadExpr})
    if (lx::isinstance_global(list, k)) return list.attr(lx::names().s_sum)(nb::arg("axis") = 0);

  nb::object it = nb::steal(PyObject_GetIter(list.ptr()));
  if (!it.is_valid()) raise_pending();
  nb::object result = linexpr_new();
  // While the result is a plain LinExpr or QuadExpr, `result += term` is done
  // here directly; a term that turns it into another type hands the rest of
  // the sum to that type's `+=`.
  enum { LIN, QUAD, OTHER } mode = LIN;
  // `acc` and `qacc` point into the object held by `result`, so they must be set again whenever
  // `result` is replaced.
  lx::LinExprObj *acc = &lx::data(result);
  qx::QuadExprObj *qacc = nullptr;
  Py_ssize_t hint = PyObject_LengthHint(list.ptr(), 0);
  // The hint only sizes buffers, so an error raised while asking for it is dropped and the sum
  // goes on.
  if (hint < 0) PyErr_Clear();
  else if (hint > 0) {
    acc->coeffs.reserve((size_t)hint);
    acc->vars.reserve((size_t)hint);
  }
  PyTypeObject *vartype = handle_types().var, *lxtype = lx::linexpr_type();
  while (PyObject *raw = PyIter_Next(it.ptr())) {
    nb::object term = nb::steal(raw);
    if (mode == LIN) {
      // `result` itself is kept out because inserting a vector's own range into it is undefined
      // behaviour.
      if (Py_TYPE(raw) == lxtype && raw != result.ptr()) {
        // A plain expression without a chain: its terms and constant are
        // appended as `add` would (multiplier 1.0).
        const lx::LinExprObj &src = lx::data(raw);
        if (!src.cont) {
          size_t n = src.size();
          if (n == 1) {
            acc->push(src.coeffs[0], src.vars[0]);
          } else if (n > 1) {
            acc->reserve_more(n);
            acc->coeffs.insert(acc->coeffs.end(), src.coeffs.begin(), src.coeffs.end());
            // The vector holds bare pointers, so each copied variable needs its own reference.
            // Nothing in this loop runs Python code, so `src` cannot change during it.
            for (PyObject *v : src.vars) {
              Py_INCREF(v);
              acc->vars.push_back(v);
            }
          }
          // Reached for n == 0 too: an expression of only a constant adds just that.
          acc->constant = acc->constant + src.constant;
          continue;
        }
      }
      if (Py_TYPE(raw) == vartype || is_var(term)) {
        acc->push(1.0, raw);
        continue;
      }
      if (lx::is_lx(raw) || isscalar(term)) {
        lx::add(*acc, term, lx::names().one_float);
        continue;
      }
    } else if (mode == QUAD) {
      if (qx::is_qx(raw) || Py_TYPE(raw) == vartype || is_var(term) || lx::is_lx(raw) || isscalar(term)) {
        qx::add(*qacc, term, lx::names().one_float);
        continue;
      }
    }
    // Reached by terms the current mode does not take, such as a QuadExpr in LIN mode, and by
    // every term in OTHER mode.
    PyObject *r = PyNumber_InPlaceAdd(result.ptr(), raw);
    if (!r) raise_pending();
    // This may free the old result and leave `acc` or `qacc` dangling; the exact type of the new
    // one decides which is set again.
    result = nb::steal(r);
    mode = OTHER;
    if (Py_TYPE(r) == lx::linexpr_type()) {
      mode = LIN;
      acc = &lx::data(result);
    } else if (Py_TYPE(r) == qx::quadexpr_type()) {
      mode = QUAD;
      qacc = &qx::data(result);
      if (hint > 0) qacc->reserve_more((size_t)hint);
    }
  }
  // PyIter_Next returns null both at the end and on an error; only the error indicator tells them
  // apart.
  if (PyErr_Occurred()) raise_pending();
  // Spare capacity reserved from a length hint is not kept.
  lx::LinExprObj *lin = mode == LIN ? acc : mode == QUAD ? &qacc->linear() : nullptr;
  // Up to 1024 spare slots are tolerated. With 100 terms, a capacity of 5000 is trimmed (5000 >
  // 1124) and one of 1000 stays.
  if (lin && lin->coeffs.capacity() > lin->coeffs.size() + 1024) {
    lin->coeffs.shrink_to_fit();
    lin->vars.shrink_to_fit();
  }
  if (mode == QUAD && qacc->coeffs.capacity() > qacc->size() + 1024) {
    qacc->coeffs.shrink_to_fit();
    qacc->vars1.shrink_to_fit();
    qacc->vars2.shrink_to_fit();
  }
  return result;
}

}  // namespace

void init_quicksum(nb::module_ &m) { m.def("quicksum", &quicksum, na("list"), kDoc); }

}  // namespace tvx
