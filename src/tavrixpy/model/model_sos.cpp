// SOS constraints: Model.addSOS adds one special ordered set over variables
// with weights (default 1, 2, ..., n) in one library call; Model.getSOS
// reads one back as (type, variables, weights).  The library judges the
// type; members must be variables of this model with an index.
#include "model/model_impl.h"
#include "expr/scalar.h"

#include <climits>
#include <vector>

namespace tvx {

nb::object md::add_sos(nb::handle self, nb::handle type, nb::handle vars, nb::handle wts) {
  model_setup(self);
  Py_ssize_t n = PyObject_Length(vars.ptr());
  if (n < 0) raise_pending();
  if (n > INT_MAX) raise_py(PyExc_OverflowError, "Python int too large to convert to C int");
  if (!wts.is_none()) {
    Py_ssize_t nw = PyObject_Length(wts.ptr());
    if (nw < 0) raise_pending();
    if (nw != n) raise_tavrix(0, "Length of weight list differs from length of variable list");
  }
  std::vector<int> ind((size_t)n);
  std::vector<double> wt((size_t)n);
  int t = as_int32(type);
  nb::object extract = global("_extract_varlike_cindex");
  for (Py_ssize_t i = 0; i < n; ++i) {
    nb::object pos = nb::int_(i);
    nb::object v = nb::steal(PyObject_GetItem(vars.ptr(), pos.ptr()));
    if (!v.is_valid()) raise_pending();
    ind[i] = nb::cast<int>(extract(v, nb::arg("model") = self));
    if (wts.is_none()) {
      wt[i] = (double)i + 1.0;
    } else {
      nb::object w = nb::steal(PyObject_GetItem(wts.ptr(), pos.ptr()));
      if (!w.is_valid()) raise_pending();
      wt[i] = to_float(w);
    }
  }
  int beg = 0;
  int rc = XRVaddsos(model_ptr(self), 1, (int)n, &t, &beg, ind.data(), wt.data());
  if (rc) raise_tavrix(rc, self);
  return model_append_handle(self, ELEM_SOS);
}

nb::tuple md::get_sos(nb::handle self, nb::handle sos) {
  // Another kind of handle, or one of another model, would name another
  // SOS constraint of this model.
  if (!is_sos(sos)) raise_py(PyExc_TypeError, pystr(sos) + " is not an SOS constraint");
  int s = nb::cast<int>(sos.attr("__cindex__")());
  if (s < 0 || !model_owns(self, sos)) raise_tavrix(XRV_ERROR_NOT_IN_MODEL, "SOS not in model");
  XRVmodel *mp = model_ptr(self);
  int count = 0;
  int rc = XRVgetsos(mp, &count, nullptr, nullptr, nullptr, nullptr, s, 1);
  if (rc) raise_tavrix(rc, self);
  std::vector<int> ind((size_t)count + 1);
  std::vector<double> wt((size_t)count + 1);
  int type = 0, begin = 0;
  rc = XRVgetsos(mp, &count, &type, &begin, ind.data(), wt.data(), s, 1);
  if (rc) raise_tavrix(rc, self);
  nb::list vars, weights;
  nb::object getvar = self.attr("_Model__getVar");
  for (int i = 0; i < count; ++i) {
    vars.append(getvar(ind[i]));
    weights.append(nb::float_(wt[i]));
  }
  return nb::make_tuple(type, vars, weights);
}

}  // namespace tvx
