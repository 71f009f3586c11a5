// The Model methods a callback calls while the solve runs (cbGet,
// cbGetSolution, cbGetNodeRel, cbSetSolution, cbUseSolution, cbCut, cbLazy,
// cbProceed, cbStopOneMultiObj) and singularVectors.
//
// Rules a maintainer must know:
//  - Every cb* method works on the dispatcher of the running solve
//    (Model._callback) and is refused unless that dispatcher is running the
//    user's function on the calling thread: the library's callback data is
//    valid only then.
//  - What reaches the library is checked first (variables of this model and
//    of this solve, values that are numbers, lengths that match): a call
//    that fails hands nothing on, also for matrix rows.
#include "expr/linexpr.h"
#include "expr/scalar.h"
#include "matrix/mcommon.h"
#include "model/callback.h"
#include "model/model_impl.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace tvx {

namespace {

// ---- the dispatcher ----------------------------------------------------------------------

// Model._callback, checked to be serving a callback point on this thread.
// A model that has never run a callback (no dispatcher) is refused in the
// same way as one whose callback has returned.
nb::object dispatcher_of(nb::handle self, const char *method) {
  nb::object d = inst_get(self, "_callback");
  if (d.is_none() || !active_model(d.ptr()))
    raise_tavrix(XRV_ERROR_CALLBACK,
                 std::string("Model.") + method +
                     "() can only be called from the callback function while it runs, on the "
                     "thread that runs it");
  return d;
}

long code_of(const char *name) { return nb::cast<long>(xrv_attr("Callback").attr(name)); }

long where_of(nb::handle d) { return nb::cast<long>(d.attr("_where")); }

// Raises errno 10011 with `msg` unless the dispatcher's where code is one of
// the names in `accepted`.
void check_where(nb::handle d, std::initializer_list<const char *> accepted, const char *msg) {
  nb::object where = d.attr("_where");
  nb::object cb = xrv_attr("Callback");
  for (const char *name : accepted) {
    int ne = PyObject_RichCompareBool(where.ptr(), cb.attr(name).ptr(), Py_NE);
    if (ne < 0) raise_pending();
    if (ne == 0) return;
  }
  raise_tavrix(XRV_ERROR_CALLBACK, msg);
}

void *cbdata_of(nb::handle d) { return ptr_of(d.attr("_cbdata")); }

int solve_vars(nb::handle d) { return nb::cast<int>(d.attr("_n")); }

[[noreturn]] void not_in_model() { raise_tavrix(0, "Variable not in model"); }

// The library index of a Var of this model within the solve's `n` columns.
// A foreign, pending or removed variable is not in the model; one added
// after the solve started is beyond the solve's vectors.
int solve_index(nb::handle self, nb::handle var, int n) {
  if (!is_var(var)) {
    raise_py(PyExc_TypeError,
             std::string("Expected a Var, got ") + Py_TYPE(var.ptr())->tp_name);
  }
  Handle *h = handle_of(var);
  const int idx = cindex_of(h->index);
  if (h->index == -1 || h->index == -2 || !model_owns(self, var)) not_in_model();
  if (idx >= n) raise_py(PyExc_IndexError, "list index out of range");
  return idx;
}

// The index array of an MVar of this model, every entry checked as above.
nb::object mvar_solve_indices(nb::handle self, nb::handle mv, int n) {
  nb::object cm = mv.attr("_cmodel");
  nb::object idx = mv.attr("_idxarr")();
  const Py_ssize_t size = nb::cast<Py_ssize_t>(idx.attr("size"));
  if (size == 0) return idx;
  if (cm.is_none() || !model_owns(self, mv)) not_in_model();
  nb::object flat = mx::np().attr("ascontiguousarray")(idx).attr("reshape")(-1);
  mx::View v;
  v.open(flat, 'i');
  const int *p = v.data<int>();
  for (Py_ssize_t k = 0; k < v.size(); ++k) {
    if (p[k] < 0) not_in_model();
    if (p[k] >= n) raise_py(PyExc_IndexError, "index out of range of the solve's variables");
  }
  return idx;
}

// ---- answers in the shape of `vars` -------------------------------------------------------

}  // namespace

nb::object md::map_coldata(nb::handle coldata, nb::handle v, nb::handle dtype) {
  if (is_var(v)) return coldata[v.attr("__cindex__")()];
  if (mx::is_mvar(v)) return v.attr("_indexed_data")(coldata, dtype);
  const bool is_dict = PyDict_Check(v.ptr());
  nb::object items = is_dict ? nb::object(nb::list(v.attr("values")())) : nb::borrow(v);
  nb::list out;
  const Py_ssize_t len = nb::len(items);
  if (len > 0) {
    const bool vars = is_var(items[nb::int_(0)]);
    for (Py_ssize_t i = 0; i < len; ++i) {
      nb::object e = items[nb::int_(i)];
      out.append(vars ? coldata[e.attr("__cindex__")()] : e.attr("_indexed_data")(coldata, dtype));
    }
  }
  if (is_dict) {
    nb::object zip = nb::module_::import_("builtins").attr("zip");
    return global("tupledict")(zip(v.attr("keys")(), out));
  }
  return out;
}

namespace {

// The same for a cached solve vector, after checking every variable asked
// for: only values of this model's variables are answered.
nb::object answer(nb::handle self, nb::handle coldata, nb::handle v, int n) {
  nb::object dtype = nb::str("d");
  if (is_var(v)) {
    const int j = solve_index(self, v, n);
    return coldata[nb::int_(j)];
  }
  if (mx::is_mvar(v)) {
    mvar_solve_indices(self, v, n);
    return v.attr("_indexed_data")(coldata, dtype);
  }
  const bool is_dict = PyDict_Check(v.ptr());
  nb::object items = is_dict ? nb::object(nb::list(v.attr("values")())) : nb::borrow(v);
  const Py_ssize_t len = nb::len(items);
  if (len > 0) {
    const bool vars = is_var(items[nb::int_(0)]);
    for (Py_ssize_t i = 0; i < len; ++i) {
      nb::object e = items[nb::int_(i)];
      if (vars)
        solve_index(self, e, n);
      else if (mx::is_mvar(e))
        mvar_solve_indices(self, e, n);
    }
  }
  return md::map_coldata(coldata, v, dtype);
}

// ---- information ------------------------------------------------------------------------

}  // namespace

nb::object md::cb_get(nb::handle self, nb::handle what) {
  nb::object d = dispatcher_of(self, "cbGet");
  const int w = as_int32(what);
  void *cbdata = cbdata_of(d);
  int type = 0, size = 0;
  if (int rc = XRVgetcbwhatinfo(cbdata, w, &type, &size)) raise_tavrix(rc, self);
  if (size == 1) raise_tavrix(0, "Array data requested from cbGet()");
  const int where = (int)where_of(d);
  switch (type) {
    case 1: {
      int v = 0;
      if (int rc = XRVcbget(cbdata, where, w, &v)) raise_tavrix(rc, "Callback error");
      return nb::int_(v);
    }
    case 2: {
      double v = 0.0;
      if (int rc = XRVcbget(cbdata, where, w, &v)) raise_tavrix(rc, "Callback error");
      return nb::float_(v);
    }
    case 3: {
      const char *v = nullptr;
      if (int rc = XRVcbget(cbdata, where, w, (void *)&v)) raise_tavrix(rc, "Callback error");
      return from_bytes(nb::bytes(v ? v : ""));
    }
    default:
      raise_tavrix(XRV_ERROR_INTERNAL,
                   "Callback item " + std::to_string(w) + " has a type cbGet() cannot read");
  }
}

namespace {

// Reads a solve vector of the callback point once into the dispatcher's
// cache `cache` and answers from it.
nb::object vector_query(nb::handle self, nb::handle d, const char *cache, int what,
                        const char *failure, nb::handle vars) {
  nb::object data = d.attr(cache);
  const int n = solve_vars(d);
  if (data.is_none()) {
    std::vector<double> buf((size_t)n);
    const int rc = XRVcbget(cbdata_of(d), (int)where_of(d), what, buf.data());
    if (rc) raise_tavrix(rc, failure);
    nb::list l;
    for (double v : buf) l.append(nb::float_(v));
    d.attr(cache) = l;
    data = l;
  }
  return answer(self, data, vars, n);
}

}  // namespace

nb::object md::cb_get_solution(nb::handle self, nb::handle vars) {
  nb::object d = dispatcher_of(self, "cbGetSolution");
  check_where(d, {"MIPSOL", "MULTIOBJ"}, "where != XRV.Callback.MIPSOL");
  nb::object cb = xrv_attr("Callback");
  int eq = PyObject_RichCompareBool(d.attr("_where").ptr(), cb.attr("MIPSOL").ptr(), Py_EQ);
  if (eq < 0) raise_pending();
  const int what = nb::cast<int>(cb.attr(eq ? "MIPSOL_SOL" : "MULTIOBJ_SOL"));
  return vector_query(self, d, "_sol", what, "Failed to retrieve solution in callback", vars);
}

nb::object md::cb_get_noderel(nb::handle self, nb::handle vars) {
  nb::object d = dispatcher_of(self, "cbGetNodeRel");
  check_where(d, {"MIPNODE"}, "where != XRV.Callback.MIPNODE");
  const int what = (int)code_of("MIPNODE_REL");
  return vector_query(self, d, "_noderel", what, "Node relaxation not available", vars);
}

namespace {

// ---- heuristic solutions --------------------------------------------------------------------

const char *const kSolWhere = "where != XRV.Callback.MIP, XRV.Callback.MIPNODE, or XRV.Callback.MIPSOL";

// A value of a heuristic solution, checked when it is given: a real number
// (anything else, a str or a complex number among them, is a TypeError),
// neither NaN nor infinite.  XRV.UNDEFINED leaves its variable open; a value
// outside its variable's bounds is taken and makes the solution infeasible
// when it is handed over.
double solution_value(nb::handle v) {
  PyObject *o = v.ptr();
  if (PyFloat_CheckExact(o)) {
    const double x = PyFloat_AS_DOUBLE(o);
    if (std::isnan(x)) raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Solution value is NaN");
    if (std::isinf(x)) raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Solution value is infinite");
    return x;
  }
  double x = -1.0;
  const bool complex = !PyFloat_Check(o) && !PyLong_Check(o) && refused_complex(o);
  if (!complex) x = PyFloat_AsDouble(o);
  if (complex || (x == -1.0 && PyErr_Occurred())) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) raise_pending();
    PyErr_Clear();
    raise_py(PyExc_TypeError,
             std::string("Solution value must be a real number, not '") + Py_TYPE(o)->tp_name + "'");
  }
  if (std::isnan(x)) raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Solution value is NaN");
  if (std::isinf(x)) raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Solution value is infinite");
  return x;
}

}  // namespace

void md::cb_set_solution(nb::handle self, nb::handle vars, nb::handle solution) {
  nb::object d = dispatcher_of(self, "cbSetSolution");
  check_where(d, {"MIP", "MIPNODE", "MIPSOL"}, kSolWhere);
  const int n = solve_vars(d);
  // Every (index, value) pair is checked before the first is written: a
  // refused call leaves the pending solution as it was (or none).
  std::vector<std::pair<int, double>> writes;
  if (is_var(vars)) {
    const double value = solution_value(solution);
    writes.emplace_back(solve_index(self, vars, n), value);
  } else if (PyDict_Check(vars.ptr())) {
    for (nb::handle key : vars.attr("keys")()) {
      const double value = solution_value(solution[key]);
      nb::object var = vars[key];
      writes.emplace_back(solve_index(self, var, n), value);
    }
  } else if (mx::is_mvar(vars)) {
    nb::object np = mx::np();
    if (!isinstance_of(solution, np.attr("ndarray")))
      raise_py(PyExc_ValueError, "'vars' is an MVar; 'solution' must be an ndarray");
    nb::object vshape = vars.attr("shape"), sshape = solution.attr("shape");
    if (!mx::py_eq(vshape, sshape))
      raise_py(PyExc_ValueError, "Mismatch between solution shape " + pystr(sshape) +
                                     " and MVar shape " + pystr(vshape));
    nb::object idx = mvar_solve_indices(self, vars, n);
    nb::object ii = idx.attr("flat"), vv = solution.attr("flat");
    nb::object it_i = nb::steal(PyObject_GetIter(ii.ptr())), it_v = nb::steal(PyObject_GetIter(vv.ptr()));
    if (!it_i.is_valid() || !it_v.is_valid()) raise_pending();
    while (true) {
      nb::object i = nb::steal(PyIter_Next(it_i.ptr()));
      if (!i.is_valid()) break;
      nb::object v = nb::steal(PyIter_Next(it_v.ptr()));
      if (!v.is_valid()) break;
      writes.emplace_back(nb::cast<int>(i), solution_value(v));
    }
    if (PyErr_Occurred()) raise_pending();
  } else {
    const Py_ssize_t len = nb::len(vars);
    if (PyObject_HasAttrString(solution.ptr(), "__len__")) {
      const Py_ssize_t slen = nb::len(solution);
      if (slen != len)
        raise_py(PyExc_ValueError, "'vars' has " + std::to_string(len) + " entries but 'solution' has " +
                                       std::to_string(slen));
    }
    for (Py_ssize_t i = 0; i < len; ++i) {
      const double value = solution_value(solution[nb::int_(i)]);
      nb::object var = vars[nb::int_(i)];
      writes.emplace_back(solve_index(self, var, n), value);
    }
  }
  nb::object pending = d.attr("_setsol");
  if (pending.is_none()) {
    nb::object undefined = xrv_attr("UNDEFINED");
    nb::list l;
    for (int j = 0; j < n; ++j) l.append(undefined);
    d.attr("_setsol") = l;
    pending = l;
  }
  for (auto &w : writes) pending[nb::int_(w.first)] = nb::float_(w.second);
}

nb::object md::cb_use_solution(nb::handle self) {
  nb::object d = dispatcher_of(self, "cbUseSolution");
  check_where(d, {"MIP", "MIPNODE", "MIPSOL"}, kSolWhere);
  return d.attr("_solnow")();
}

namespace {

// ---- cuts and lazy constraints --------------------------------------------------------------

struct Row {
  std::vector<int> ind;
  std::vector<double> val;
  double rhs;
};

// One linear row from the difference `lhs` (a LinExpr), checked.
Row row_of(nb::handle self, nb::handle lhs, int n) {
  if (!is_linexpr(lhs)) {
    PyErr_Format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(lhs.ptr())->tp_name,
                 "LinExpr");
    raise_pending();
  }
  LinTerms t = linexpr_terms(lhs);
  Row r;
  r.ind.resize(t.n);
  r.val.resize(t.n);
  for (size_t k = 0; k < t.n; ++k) {
    r.ind[k] = solve_index(self, t.vars[k], n);
    r.val[k] = t.coef[k];
    if (!std::isfinite(r.val[k])) raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Coefficient is Nan or Inf");
  }
  r.rhs = -t.constant;
  if (std::isnan(r.rhs)) raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Right-hand side is NaN");
  return r;
}

}  // namespace

void md::cut_or_lazy(nb::handle self, nb::handle lhs, nb::handle sense, bool is_cut) {
  nb::object d = dispatcher_of(self, is_cut ? "cbCut" : "cbLazy");
  const int n = solve_vars(d);
  std::vector<Row> rows;
  if (mx::is_mle(lhs)) {
    lhs.attr("_convert_to_full")();
    nb::object keep;
    for (PyObject *e : mx::obj_items(lhs.attr("_learr"), keep)) rows.push_back(row_of(self, e, n));
  } else {
    rows.push_back(row_of(self, lhs, n));
  }
  nb::object first = sense[nb::int_(0)];
  std::string sc = nb::cast<std::string>(nb::str(first));
  const char s = sc.empty() ? '\0' : sc[0];
  void *cbdata = cbdata_of(d);
  for (Row &r : rows) {
    int nz = (int)r.ind.size();
    XRVclean2(&nz, r.ind.data(), r.val.data());
    r.ind.resize((size_t)nz);
    r.val.resize((size_t)nz);
  }
  // The library refuses rows with values beyond its rule on large numbers
  // (a coefficient or a finite side of magnitude 1e15 or more, sides from
  // 1e20 on being infinite): such rows go first, so that a refusal leaves
  // no row of the call added.
  auto large = [](const Row &r) {
    const double a = std::fabs(r.rhs);
    if (a >= 1e15 && a < 1e20) return true;
    for (double v : r.val)
      if (std::fabs(v) >= 1e15) return true;
    return false;
  };
  std::stable_partition(rows.begin(), rows.end(), large);
  for (Row &r : rows) {
    const int nz = (int)r.ind.size();
    const int rc = is_cut ? XRVcbcut(cbdata, nz, r.ind.data(), r.val.data(), s, r.rhs)
                          : XRVcblazy(cbdata, nz, r.ind.data(), r.val.data(), s, r.rhs);
    if (rc) raise_tavrix(rc, self);
  }
}

void md::cut_or_lazy_front(nb::handle self, nb::handle lhs, nb::handle sense, nb::handle rhs, bool is_cut) {
  nb::object d = dispatcher_of(self, is_cut ? "cbCut" : "cbLazy");
  if (is_cut)
    check_where(d, {"MIPNODE"}, "where != XRV.Callback.MIPNODE");
  else
    check_where(d, {"MIPNODE", "MIPSOL"}, "where != XRV.Callback.MIPNODE or XRV.Callback.MIPSOL");
  nb::object diff, s;
  if (is_tempconstr(lhs)) {
    diff = nb::steal(PyNumber_Subtract(tempconstr_lhs(lhs).ptr(), tempconstr_rhs(lhs).ptr()));
    s = tempconstr_sense(lhs);
  } else {
    diff = nb::steal(PyNumber_Subtract(lhs.ptr(), rhs.ptr()));
    s = nb::borrow(sense);
  }
  if (!diff.is_valid()) raise_pending();
  nb::borrow(self).attr("_cbCutOrLazy")(diff, s, nb::bool_(is_cut));
}

// ---- solve control -------------------------------------------------------------------------

void md::cb_proceed(nb::handle self) {
  nb::object d = dispatcher_of(self, "cbProceed");
  if (int rc = XRVcbproceed(cbdata_of(d))) raise_tavrix(rc, self);
}

void md::cb_stop_one_multiobj(nb::handle self, nb::handle objnum) {
  nb::object d = dispatcher_of(self, "cbStopOneMultiObj");
  XRVmodel *mp = model_ptr(self);
  void *cbdata = cbdata_of(d);
  const int k = as_int32(objnum);
  if (int rc = XRVcbstoponemultiobj(mp, cbdata, k)) raise_tavrix(rc, self);
}

// ---- singular vectors -----------------------------------------------------------------------

nb::object md::singular_vectors(nb::handle self) {
  const int m = nb::cast<int>(nb::borrow(self).attr("numConstrs"));
  std::vector<double> left((size_t)std::max(m, 0)), right((size_t)std::max(m, 0));
  if (int rc = XRVsingularvectors(model_ptr(self), left.data(), right.data())) raise_tavrix(rc, self);
  nb::list l, r;
  for (int i = 0; i < m; ++i) {
    l.append(nb::float_(left[(size_t)i]));
    r.append(nb::float_(right[(size_t)i]));
  }
  return nb::make_tuple(l, r);
}

}  // namespace tvx
