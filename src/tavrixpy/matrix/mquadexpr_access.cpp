// MQuadExpr: indexing and assignment, copies, normal form, sums, values and
// clearing.
//
// Indexing and assignment work on the full form (the expression is switched
// to it in place first).  Indexing shares the expression's QuadExpr objects
// unless numpy's indexing made a new array; assignment rewrites the term
// lists of the selected QuadExpr objects and never replaces them, so that
// views and elements taken earlier see the new values.  Elements of the full
// form hold quadratic terms only: linear terms and constants live in the
// affine part `_ndle`.
#include "matrix/mquadexpr.h"

#include "matrix/mlinexpr.h"

namespace tvx {
using namespace mx;

namespace {


// dst's quadratic terms become a copy of src's; its linear part stays.  A
// chain of dst is folded first, so that nothing it held is lost.
void set_quad_terms(qx::QuadExprObj &dst, const qx::QuadExprObj &src) {
  // The whole copy is built before dst is touched, so dst and src may be the same object. Only
  // src's own lists are read: a source with a pending chain must be flattened by the caller, as
  // setitem_mquadexpr does.
  qx::QuadExprObj fresh;
  fresh.coeffs = src.coeffs;
  fresh.vars1 = src.vars1;
  fresh.vars2 = src.vars2;
  // Each entry of the variable lists stands for an owned reference, so a copied pointer needs its
  // own count. Without it, dropping one list would take away variables the other still names.
  for (PyObject *v : fresh.vars1) Py_INCREF(v);
  for (PyObject *v : fresh.vars2) Py_INCREF(v);
  qx::flatten(dst);
  std::swap(dst.coeffs, fresh.coeffs);
  std::swap(dst.vars1, fresh.vars1);  // the old terms go with `fresh`
  std::swap(dst.vars2, fresh.vars2);
}

// Empties the element in place, linear terms included. The QuadExpr object stays in its slot, so
// arrays and expressions that share it see the zero as well.
void clear_element(PyObject *o) {
  qx::QuadExprObj &q = qed(o);
  q.linear().reset();
  q.drop_quad();
}

// ---- indexing ---------------------------------------------------------------------------------------
nb::object mqe_getitem(nb::handle self, nb::handle obj) {
  (void)np();
  // Even a read changes self's form: after e[i] the expression is full, with the same value.
  mqe_convert_to_full(self);
  // The same key indexes both arrays, which keeps the shapes of the affine and the quadratic part
  // equal. A bad key raises here, before a result is begun.
  nb::object ndle = field(self, "_ndle")[obj];
  nb::object sub = field(self, "_qearr")[obj];
  // A key that picks one element yields the bare QuadExpr. It is wrapped, not copied, so in-place
  // changes to the result reach self.
  if (qx::is_qx(sub)) return mqe_make_full(wrap0d(sub), ndle);
  nb::object ret = mqe_make_full(sub, ndle);
  // A numpy array that views another has that array as its base; one that owns its memory has
  // None. A slice such as e[0:2] therefore stays shared with self, while a result with base None
  // still points at self's QuadExpr objects and gets copies of them below.
  PyObject *base = PyObject_GetAttr(sub.ptr(), ikey("base"));
  if (!base) {
    PyErr_Clear();
    return ret;
  }
  bool none = base == Py_None;
  Py_DECREF(base);
  if (none) return mqe_copy(ret);
  return ret;
}

void clear_quad_array(nb::handle qearr) {
  (void)np();
  refuse_empty(qearr);
  nb::object k;
  // The raw pointers are borrowed from the array; k is declared outside the loop so that it
  // outlives them.
  for (PyObject *o : obj_items(qearr, k)) clear_element(o);
}

// Assigns a value without quadratic terms. With e[0] holding x*x + 1, e[0] = 5.0 empties the term
// list of element 0 and leaves 5.0 in the affine part.
nb::object setitem_linear(nb::handle self, nb::handle obj, nb::handle value) {
  (void)np();
  nb::object sub = field(self, "_qearr")[obj];
  if (qx::is_qx(sub)) clear_element(sub.ptr());
  else clear_quad_array(sub);
  nb::object ndle = field(self, "_ndle");
  if (PyObject_SetItem(ndle.ptr(), obj.ptr(), value.ptr()) < 0) raise_pending();
  return nb::none();
}

nb::object setitem_mquadexpr(nb::handle self, nb::handle obj, nb::handle value) {
  nb::object numpy = np();
  nb::object ndle = field(self, "_ndle");
  // numpy-style item assignment on the affine part does its own broadcasting; the quadratic part
  // below has to be broadcast by hand to match it.
  if (PyObject_SetItem(ndle.ptr(), obj.ptr(), field(value, "_ndle").ptr()) < 0) raise_pending();
  nb::object qearr = field(self, "_qearr");
  nb::object sub = qearr[obj];
  if (qx::is_qx(sub)) sub = wrap0d(sub);
  // For e[i] += f Python calls __getitem__, __iadd__ and then __setitem__, so the value comes back
  // holding the very objects that sit in the selected slots. Their terms are already up to date,
  // and only the affine assignment above was needed.
  if (truthy(global("_all_refs_match")(sub, field(value, "_qearr")))) return nb::none();
  // The value is copied before any element is rewritten, since it may overlap the target. With
  // quadratic parts a, b, c, e[1:] = e[:-1] gives a, a, b; without the copy, the second step would
  // read the a just written and give a, a, a.
  nb::object val = mqe_copy(value);
  nb::object left = qearr[obj];
  if (qx::is_qx(left)) left = wrap0d(left);
  refuse_empty(left);
  nb::object k1, k2;
  // One source element may fill many slots, so rhs can repeat a pointer; set_quad_terms copies the
  // terms, so the slots stay independent. A shape that does not fit raises here, before the first
  // element changes.
  std::vector<PyObject *> rhs = obj_items(numpy.attr("broadcast_to")(field(val, "_qearr"), shape_of(left)), k2);
  std::vector<PyObject *> lhs = obj_items(left, k1);
  for (size_t i = 0; i < lhs.size(); ++i) {
    qx::QuadExprObj &l = qed(lhs[i]);
    qx::QuadExprObj &r = qed(rhs[i]);
    qx::flatten(r);
    set_quad_terms(l, r);
  }
  return nb::none();
}

nb::object mqe_setitem(nb::handle self, nb::handle obj, nb::handle value) {
  (void)np();
  mqe_convert_to_full(self);
  if (lx::is_var_obj(value.ptr()) || lx::is_lx(value) || is_mvar(value) || is_mle(value) || is_ndarray(value))
    return field(self, "_setitem_linear")(obj, value);
  if (qx::is_qx(value))
    return field(self, "_setitem_mquadexpr")(obj, mqe_from_quad_expr(state().MQuadExpr, value));
  if (is_mqe(value)) {
    nb::object v = nb::borrow(value);
    // The switch to full form is done on a copy, so the caller's value keeps its compact form.
    if (mqe_compact(v)) {
      v = mqe_copy(v);
      mqe_convert_to_full(v);
    }
    return field(self, "_setitem_mquadexpr")(obj, v);
  }
  if (isscalar(value)) return field(self, "_setitem_linear")(obj, value);
  PyObject *arr = nullptr;
  {
    nb::object f = np().attr("asarray");
    nb::dict kw;
    kw["dtype"] = np().attr("float64");
    nb::object args = nb::make_tuple(value);
    // Whatever is left, such as a nested list of numbers, must convert to a float64 array.
    arr = PyObject_Call(f.ptr(), args.ptr(), kw.ptr());
  }
  if (!arr) {
    // The pending error is taken off first because building the message runs Python code; it is
    // then attached to the ValueError as context.
    nb::object ctx = take_error();
    nb::object tp = nb::borrow(reinterpret_cast<PyObject *>(Py_TYPE(value.ptr())));
    PyErr_SetString(PyExc_ValueError, ("Cannot assign " + pystr(tp) + " to MQuadExpr").c_str());
    chain_pending(ctx);
    throw nb::python_error();
  }
  return field(self, "_setitem_linear")(obj, nb::steal(arr));
}

// ---- copies -------------------------------------------------------------------------------------------
nb::object copy_compact(nb::handle self) {
  // Copying the parts also joins them, so the new expression starts with at most one part.
  nb::list parts = mqe_copy_quadparts(self);
  return mqe_make_compact(parts, mle_copy(field(self, "_ndle")));
}

// ---- sums ---------------------------------------------------------------------------------------------
nb::object mqe_sum(nb::handle self, nb::handle axis) {
  (void)np();
  mqe_convert_to_full(self);
  nb::object qearr = field(self, "_qearr");
  AxisSum red = axis_sum(shape_of(qearr), axis);
  nb::object ndle_sum = field(field(self, "_ndle"), "sum")(axis);
  massert(py_eq(field(ndle_sum, "shape"), red.shape));
  // Forcing the full form gives the result a _qearr with one QuadExpr per summed element, which
  // the loop below fills.
  nb::object out = mqe_from_mlinexpr(state().MQuadExpr, ndle_sum, true);
  // The loop reads the stored term lists directly, so pending chains have to be folded into them
  // first.
  mqe_flatten(self);
  nb::object k1, k2;
  std::vector<PyObject *> items = obj_items(qearr, k1);
  std::vector<PyObject *> sums = obj_items(field(out, "_qearr"), k2);
  for (size_t f = 0; f < items.size(); ++f) {
    // target maps a flat element index to a flat result index. For shape (2, 3) and axis 0,
    // elements 1 and 4 both go to result 1. Terms are appended without a normalising step here.
    qx::QuadExprObj &s = qed(sums[(size_t)red.target[f]]);
    qx::QuadExprObj &e = qed(items[f]);
    // Appending an object's terms to itself would grow the list while it is being read.
    if (&s != &e) {
      s.reserve_more(e.size());
      for (size_t t = 0; t < e.size(); ++t) s.push(e.coeffs[t], e.vars1[t], e.vars2[t]);
    }
  }
  return out;
}

// ---- values, constants and clearing --------------------------------------------------------------
nb::object mqe_getvalue(nb::handle self) {
  nb::object numpy = np();
  nb::object ret = call(field(self, "_ndle"), "getValue");
  if (mqe_compact(self)) {
    // The quadratic value is the number x'Qy, taken from left to right. With x = y = (1, 2) and Q
    // = diag(1, 3) it is 1 + 12 = 13. A Q of None means there is no quadratic part, and the affine
    // value is the answer.
    nb::tuple t = mqe_extract_xqy(self);
    if (nb::object(t[1]).is_none()) return ret;
    nb::object xv = field(t[0], "X"), yv = field(t[2], "X");
    nb::object p = nb::steal(PyNumber_MatrixMultiply(xv.ptr(), nb::object(t[1]).ptr()));
    if (!p.is_valid()) raise_pending();
    p = nb::steal(PyNumber_MatrixMultiply(p.ptr(), yv.ptr()));
    if (!p.is_valid()) raise_pending();
    // The object handed back by the in-place add is the one to return, because Python allows it to
    // be a new object.
    nb::object r = nb::steal(PyNumber_InPlaceAdd(ret.ptr(), p.ptr()));
    if (!r.is_valid()) raise_pending();
    return r;
  }
  nb::object qearr = field(self, "_qearr");
  nb::object vals = numpy.attr("empty")(shape_of(qearr), nb::arg("dtype") = numpy.attr("float64"));
  {
    nb::object k;
    std::vector<PyObject *> items = obj_items(qearr, k);
    View ov;
    ov.open(vals, 'd', true, true);
    for (size_t i = 0; i < items.size(); ++i)
      ov.data<double>()[i] = to_float(field(nb::handle(items[i]), "getValue")());
  }
  nb::object r = nb::steal(PyNumber_InPlaceAdd(ret.ptr(), vals.ptr()));
  if (!r.is_valid()) raise_pending();
  return r;
}

// The compact form gets a new empty list of parts, while the full form is cleared element by
// element, which also zeroes views that share those elements. A full expression without elements
// raises through refuse_empty.
void mqe_clear(nb::handle self) {
  call(field(self, "_ndle"), "clear");
  if (mqe_compact(self)) set_field(self, "_quadparts", nb::list());
  else clear_quad_array(field(self, "_qearr"));
}

const char *kCopyDoc =
    "ROUTINE:\n"
    "  copy()\n"
    "\n"
    "PURPOSE:\n"
    "  Create a copy of this expression.\n"
    "\n"
    "ARGUMENTS:\n"
    "  None.\n"
    "\n"
    "EXAMPLE:\n"
    "  orig = 2 * model.addMVar(3)**2 + 1.0\n"
    "  copy = orig.copy()\n"
    "  copy += 2.0  # Leaves 'orig' untouched\n";

const char *kSumDoc =
    "ROUTINE:\n"
    "  sum(axis=None)\n"
    "\n"
    "PURPOSE:\n"
    "  Sum the elements of the expression, over all axes or along the given\n"
    "  axes.\n"
    "\n"
    "ARGUMENTS:\n"
    "  axis: None (all axes), an int, or a tuple of ints.\n"
    "\n"
    "RETURN VALUE:\n"
    "  A new MQuadExpr object.\n"
    "\n"
    "EXAMPLE:\n"
    "  expr.sum(axis=0)  # sum along the rows\n"
    "  expr.sum(axis=1)  # sum along the columns\n"
    "  expr.sum()        # sum all elements into a 0-d expression\n";

const char *kGetValueDoc =
    "ROUTINE:\n"
    "  getValue()\n"
    "\n"
    "PURPOSE:\n"
    "  Compute the value of every element of the expression in the current\n"
    "  solution.\n"
    "\n"
    "RETURN VALUE:\n"
    "  A numpy ndarray (float64) of the expression's shape.\n"
    "\n"
    "EXAMPLE:\n"
    "  values = expr.getValue()\n";

}  // namespace

// Returns a list of zero or one (x, Q, y) tuples. Self's own parts are joined in place on the way,
// which leaves its value alone. The full form, whose parts are None, raises the TypeError Python
// gives for len(None).
nb::list mqe_copy_quadparts(nb::handle self) {
  (void)sp();
  nb::list out;
  nb::object parts = field(self, "_quadparts");
  if (parts.is_none()) raise_py(PyExc_TypeError, "object of type 'NoneType' has no len()");
  if (nb::len(parts) == 0) return out;
  mqe_concat_parts(self);
  nb::object part = field(self, "_quadparts")[0];
  nb::object x = nb::borrow(part)[0], Q = nb::borrow(part)[1], y = nb::borrow(part)[2];
  nb::object xc = call(x, "copy");
  // The explicit copy gives Q its own data array, so callers may scale it in place without
  // changing self.
  nb::object Qc = sp().attr("coo_matrix")(Q, nb::arg("copy") = true);
  nb::object yc = call(y, "copy");
  out.append(nb::make_tuple(xc, Qc, yc));
  return out;
}

nb::object mqe_copy_full(nb::handle self) {
  nb::object ndle = mle_copy(field(self, "_ndle"));
  nb::object qearr = field(self, "_qearr");
  nb::object dest = empty_obj(mqe_shape(self));
  nb::object k;
  std::vector<PyObject *> items = obj_items(qearr, k);
  View ov;
  ov.open(dest, 'O', true, true);
  PyObject **p = ov.data<PyObject *>();
  for (size_t i = 0; i < items.size(); ++i) {
    nb::object c = qx::wrap(qx::copy_of(qed(items[i])));
    // The slot's previous reference is released before the new one is stored, and the slot then
    // owns the copy.
    Py_XDECREF(p[i]);
    p[i] = c.release().ptr();
  }
  return mqe_make_full(dest, ndle);
}

nb::object mqe_copy(nb::handle self) {
  if (mqe_compact(self)) return copy_compact(self);
  return mqe_copy_full(self);
}

// In compact form only the affine part is normalised. A full expression without elements raises,
// so callers must rule that out, as matmul_full does.
void mqe_normalize(nb::handle self) {
  call(field(self, "_ndle"), "_normalize");
  if (mqe_compact(self)) return;
  nb::object qearr = field(self, "_qearr");
  refuse_empty(qearr);
  nb::object k;
  for (PyObject *o : obj_items(qearr, k)) qx::normalize(qed(o));
}

// Folds the chains of the quadratic elements only; the affine part is not touched, and an array
// without elements is accepted.
void mqe_flatten(nb::handle self) {
  if (mqe_compact(self)) return;
  nb::object k;
  for (PyObject *o : obj_items(field(self, "_qearr"), k)) {
    if (qx::is_qx(o)) qx::flatten(qx::data(o));
    else call(nb::handle(o), "_flatten");
  }
}

// The underscore methods are part of the control flow: __setitem__ finds _setitem_linear and
// _setitem_mquadexpr by these names, so a renamed entry must be changed there too.
void init_mquadexpr_access(nb::handle cls) {
  method(cls, "__getitem__", &mqe_getitem, na("obj"));
  method(cls, "__setitem__", &mqe_setitem, na("obj"), na("value"));
  method(cls, "_setitem_linear", &setitem_linear, na("obj"), na("value"));
  method(cls, "_setitem_mquadexpr", &setitem_mquadexpr, na("obj"), na("value"));
  method(cls, "copy", [](nb::handle self) { return mqe_copy(self); }, kCopyDoc);
  method(cls, "_copy_compact", &copy_compact);
  method(cls, "_copy_quadparts", [](nb::handle self) { return mqe_copy_quadparts(self); });
  method(cls, "_copy_full", [](nb::handle self) { return mqe_copy_full(self); });
  method(cls, "_normalize", [](nb::handle self) { mqe_normalize(self); });
  method(cls, "_flatten", [](nb::handle self) { mqe_flatten(self); });
  method(cls, "sum", &mqe_sum, na("axis") = nb::none(), kSumDoc);
  method(cls, "getValue", &mqe_getvalue, kGetValueDoc);
  method(cls, "_getConstant", [](nb::handle self) { return call(field(self, "_ndle"), "getConstant"); });
  method(cls, "clear", [](nb::handle self) { mqe_clear(self); }, "Reset this expression to all-zero.");
  static_method(cls, "_clear_quad_array", [](nb::handle qearr) { clear_quad_array(qearr); }, na("qearr"));
}

}  // namespace tvx
