// MLinExpr: indexing and item assignment, clearing, constants, copies,
// normal form, sums and values.
//
// Indexing and assignment work on the full form (the expression is switched
// to it in place first).  Indexing shares the expression's LinExpr objects
// unless numpy's indexing made a new array; assignment rewrites the fields of
// the selected LinExpr objects and never replaces them, so that views taken
// earlier see the new values.
#include "matrix/mlinexpr.h"

#include "expr/scalar.h"

namespace tvx {
using namespace mx;

namespace {

// Wraps one object in a 0-d object array. The store through the empty-tuple index puts the same
// object in the array, not a copy, so a write to that LinExpr still reaches the matrix it came
// from.
nb::object zero_d(nb::handle item) {
  nb::object a = empty_obj(nb::tuple());
  a[nb::tuple()] = item;
  return a;
}


// The selected region of `learr` as an array over the same LinExpr objects.
nb::object region(nb::handle learr, nb::handle obj) {
  nb::object sub = nb::borrow(learr)[obj];
  // An index that picks out one element makes numpy return the bare LinExpr. Wrapping it lets the
  // callers take a size, a shape and items from it as from any other selection.
  if (lx::is_lx(sub)) return zero_d(sub);
  return sub;
}

// ---- indexing -----------------------------------------------------------------------------------
nb::object mle_getitem(nb::handle self, nb::handle obj) {
  (void)np();
  // Switching to full form changes how self is stored even though this is only a read.
  mle_convert_to_full(self);
  nb::object sub = field(self, "_learr")[obj];
  if (lx::is_lx(sub)) return mle_full(zero_d(sub));
  nb::object ret = mle_full(sub);
  // A numpy array that views another one has that array as its base, while one that owns its data
  // has None. So a slice such as m[0:2] keeps sharing its LinExpr objects, but a list index such
  // as m[[0, 1]] makes a new array and its elements are copied below.
  PyObject *base = PyObject_GetAttr(sub.ptr(), ikey("base"));
  if (!base) {
    PyErr_Clear();
    return ret;
  }
  bool none = base == Py_None;
  Py_DECREF(base);
  if (none) ret = call(ret, "copy");
  return ret;
}

// Overwrites the fields of dst while keeping its identity. The new contents are built completely
// before the move, so src may share data with dst. With share_chain false the cont of src is not
// carried over, so the caller must have flattened src first.
void set_from(lx::LinExprObj &dst, const lx::LinExprObj &src, bool share_chain) {
  lx::LinExprObj fresh;
  fresh.constant = src.constant;
  fresh.coeffs = src.coeffs;
  fresh.vars = src.vars;
  // The vector holds plain pointers, so copying it takes no references; dst needs one of its own
  // for each variable.
  for (PyObject *v : fresh.vars) Py_INCREF(v);
  if (share_chain) {
    fresh.cont = src.cont;
    Py_XINCREF(fresh.cont);
  }
  dst = std::move(fresh);
}

nb::object setitem_linexpr(nb::handle self, nb::handle obj, nb::handle value) {
  lx::LinExprObj &src = led(value.ptr());
  nb::object sub = region(field(self, "_learr"), obj);
  if (size_of(sub) == 0) raise_py(PyExc_ValueError, "Iteration of zero-sized operands is not enabled");
  nb::object k;
  // Copy of the value first: it may be one of the elements assigned to.
  lx::LinExprObj snap = lx::copy_of(src);
  for (PyObject *o : obj_items(sub, k)) {
    // The value itself may lie in the selection, and it already holds the right contents.
    if (o == value.ptr()) continue;
    set_from(led(o), snap, true);
  }
  return nb::none();
}

nb::object setitem_mlinexpr(nb::handle self, nb::handle obj, nb::handle value) {
  nb::object learr = field(self, "_learr");
  nb::object sub = region(learr, obj);
  // Assigning a selection to itself, as m[0:2] = m[0:2] does, has nothing to change.
  if (truthy(global("_all_refs_match")(sub, field(value, "_learr")))) return nb::none();
  // The value may overlap the target, as in m[1:] = m[:-1]. Reading from a copy keeps early writes
  // from altering elements still to be read.
  nb::object val = call(value, "copy");
  nb::object left = region(learr, obj);
  if (size_of(left) == 0) raise_py(PyExc_ValueError, "Iteration of zero-sized operands is not enabled");
  nb::object k1, k2;
  // Broadcasting can make several targets read the same source object. That is harmless because
  // set_from gives each target its own coefficient and variable vectors.
  std::vector<PyObject *> rhs = obj_items(np().attr("broadcast_to")(field(val, "_learr"), shape_of(left)), k2);
  std::vector<PyObject *> lhs = obj_items(left, k1);
  for (size_t i = 0; i < lhs.size(); ++i) {
    lx::LinExprObj &r = led(rhs[i]);
    lx::flatten(r);
    set_from(led(lhs[i]), r, false);
  }
  return nb::none();
}

// Assigns by clearing the selected elements and then adding the value to them in place, so the
// broadcasting and type handling of in-place addition serve assignment too.
nb::object setitem_iaddable(nb::handle self, nb::handle obj, nb::handle value) {
  nb::object index;
  if (PyTuple_CheckExact(obj.ptr())) {
    // The trailing Ellipsis makes numpy return an array even for a single element: index 2 becomes
    // (2, ...), which gives a 0-d view instead of the bare LinExpr.
    index = nb::borrow(obj) + nb::make_tuple(nb::ellipsis());
  } else {
    index = nb::make_tuple(obj, nb::ellipsis());
  }
  nb::object sub = mle_full(field(self, "_learr")[index]);
  // Without this the addition below would accumulate onto the old contents. An empty selection
  // raises here.
  mle_clear(sub);
  PyObject *r = PyNumber_InPlaceAdd(sub.ptr(), value.ptr());
  if (!r) raise_pending();
  Py_DECREF(r);
  return nb::none();
}

// Picks a route by the type of the value. What no earlier test accepts, such as a list of numbers,
// is converted to a float64 array at the end and then added like one.
nb::object mle_setitem(nb::handle self, nb::handle obj, nb::handle value) {
  (void)np();
  mle_convert_to_full(self);
  if (lx::is_lx(value)) return field(self, "_setitem_linexpr")(obj, value);
  if (lx::is_var_obj(value.ptr())) return field(self, "_setitem_linexpr")(obj, linexpr_from(value));
  if (is_mvar(value) || is_ndarray(value)) return field(self, "_setitem_iaddable")(obj, value);
  if (is_mle(value)) {
    nb::object v = nb::borrow(value);
    if (mle_compact(v)) {
      // The conversion works in place, so it is done on a copy and the caller's expression keeps
      // its compact form.
      v = call(v, "copy");
      mle_convert_to_full(v);
    }
    return field(self, "_setitem_mlinexpr")(obj, v);
  }
  if (isscalar(value)) return field(self, "_setitem_iaddable")(obj, value);
  refuse_complex(value, "The value");
  PyObject *arr = nullptr;
  {
    nb::object f = np().attr("asarray");
    nb::object kw = nb::dict();
    kw["dtype"] = np().attr("float64");
    nb::object args = nb::make_tuple(value);
    arr = PyObject_Call(f.ptr(), args.ptr(), kw.ptr());
  }
  if (!arr) {
    // The numpy error is dropped in favour of a ValueError that names the type of the value.
    PyErr_Clear();
    nb::object tp = nb::borrow(reinterpret_cast<PyObject *>(Py_TYPE(value.ptr())));
    raise_py(PyExc_ValueError, "Cannot assign " + pystr(tp) + " to MLinExpr");
  }
  return field(self, "_setitem_iaddable")(obj, nb::steal(arr));
}

// ---- clearing, constants, copies, normal form --------------------------------------------------
void refuse_zero_size(nb::handle arr) {
  if (size_of(arr) == 0) raise_py(PyExc_ValueError, "Iteration of zero-sized operands is not enabled");
}

nb::object clear_compact(nb::handle self) {
  // The parts list is replaced by a new one, while the constant array is kept and zeroed in place.
  set_field(self, "_matmulparts", nb::list());
  field(self, "_const").attr("fill")(0.0);
  return nb::none();
}

nb::object clear_full(nb::handle self) {
  nb::object learr = field(self, "_learr");
  refuse_zero_size(learr);
  nb::object k;
  // Each LinExpr is emptied where it stands, so views that share it are cleared as well.
  for (PyObject *o : obj_items(learr, k)) led(o) = lx::LinExprObj();
  return nb::none();
}

nb::object get_constant(nb::handle self) {
  // The caller gets its own array and can change it without touching the expression.
  if (mle_compact(self)) return call(field(self, "_const"), "copy");
  nb::object learr = field(self, "_learr");
  if (size_of(learr) == 0)
    raise_py(PyExc_ValueError, "cannot call `vectorize` on size 0 inputs unless `otypes` is set");
  nb::object out = np().attr("empty")(shape_of(learr), nb::arg("dtype") = np().attr("float64"));
  nb::object k;
  std::vector<PyObject *> items = obj_items(learr, k);
  View ov;
  ov.open(out, 'd', true, true);
  double *d = ov.data<double>();
  for (size_t i = 0; i < items.size(); ++i) {
    lx::LinExprObj &le = led(items[i]);
    // Constants held further down the chain must be folded in before the field is read. This
    // rewrites the element's storage, not its value.
    lx::flatten(le);
    d[i] = le.constant;
  }
  return out;
}

nb::object copy_compact(nb::handle self) {
  nb::list parts;
  if (nb::len(field(self, "_matmulparts")) > 0) {
    // Merges the parts of self in place, so afterwards both self and the copy hold a single part.
    mle_concat_parts(self);
    nb::object part = field(self, "_matmulparts")[0];
    parts.append(nb::make_tuple(call(part[0], "copy"), mvar_copy(part[1])));
  }
  nb::object b = call(field(self, "_const"), "copy");
  return mle_make_compact(parts, b);
}

nb::object copy_full(nb::handle self) {
  mle_convert_to_full(self);
  nb::object learr = field(self, "_learr");
  nb::object dest = empty_obj(shape_of(learr));
  nb::object k;
  std::vector<PyObject *> items = obj_items(learr, k);
  View ov;
  ov.open(dest, 'O', true, true);
  PyObject **p = ov.data<PyObject *>();
  for (size_t i = 0; i < items.size(); ++i) {
    nb::object c = linexpr_copy(items[i]);
    // Releases what the new array had in the slot before the slot takes over the reference to the
    // copied LinExpr.
    Py_XDECREF(p[i]);
    p[i] = c.release().ptr();
  }
  return mle_full(dest);
}

// Compact form has no LinExpr objects to flatten. Unlike normalizing, an empty matrix passes
// through without an error.
nb::object flatten_all(nb::handle self) {
  if (mle_compact(self)) return nb::none();
  nb::object k;
  for (PyObject *o : obj_items(field(self, "_learr"), k)) lx::flatten(led(o));
  return nb::none();
}

nb::object normalize_all(nb::handle self) {
  if (mle_compact(self)) return nb::none();
  nb::object learr = field(self, "_learr");
  refuse_zero_size(learr);
  nb::object k;
  for (PyObject *o : obj_items(learr, k)) lx::normalize(led(o));
  return nb::none();
}

// ---- sums and values ---------------------------------------------------------------------------
nb::object mle_sum(nb::handle self, nb::handle axis) {
  mle_convert_to_full(self);
  nb::object src = field(self, "_learr");
  AxisSum red = axis_sum(shape_of(src), axis);
  nb::object out = field(mle_cls(), "_zeros_full")(red.shape);
  // The loop below reads only each element's own constant and terms, so anything still chained
  // would be missing from the sum.
  flatten_all(self);
  nb::object k1, k2;
  std::vector<PyObject *> items = obj_items(src, k1);
  std::vector<PyObject *> sums = obj_items(field(out, "_learr"), k2);
  for (size_t f = 0; f < items.size(); ++f) {
    // The target table maps each element to its sum. For shape (2, 3) and axis 0, elements [0, 1]
    // and [1, 1] both go to sums[1].
    lx::LinExprObj &s = led(sums[(size_t)red.target[f]]);
    lx::LinExprObj &e = led(items[f]);
    s.constant += e.constant;
    // Pushing into the expression being read would grow its vectors during the loop.
    if (&s != &e) {
      s.reserve_more(e.size());
      for (size_t t = 0; t < e.size(); ++t) s.push(e.coeffs[t], e.vars[t]);
    }
  }
  return out;
}

// Compact form is evaluated as one matrix product plus the constants: A = [[1, 2]], X = [3, 4] and
// constant [5] give 11 + 5 = 16. Full form asks each element for its value in turn.
nb::object mle_getvalue(nb::handle self) {
  nb::object numpy = np();
  if (mle_compact(self)) {
    nb::object res = call(field(self, "_const"), "copy");
    // The addition below works in place, so it needs a float64 array separate from the stored
    // constants.
    res = numpy.attr("array")(res, nb::arg("dtype") = numpy.attr("float64"));
    if (nb::len(field(self, "_matmulparts")) > 0) {
      mle_concat_parts(self);
      nb::object part = field(self, "_matmulparts")[0];
      nb::object xv = field(part[1], "X");
      nb::object prod = nb::steal(PyNumber_MatrixMultiply(nb::object(part[0]).ptr(), xv.ptr()));
      if (!prod.is_valid()) raise_pending();
      // The product is brought to the shape of the constants, so the addition pairs elements one
      // to one instead of broadcasting.
      prod = numpy.attr("asarray")(prod).attr("reshape")(shape_of(res));
      res = nb::steal(PyNumber_InPlaceAdd(res.ptr(), prod.ptr()));
      if (!res.is_valid()) raise_pending();
    }
    return res;
  }
  nb::object learr = field(self, "_learr");
  nb::object out = numpy.attr("empty")(shape_of(learr), nb::arg("dtype") = numpy.attr("float64"));
  nb::object k;
  std::vector<PyObject *> items = obj_items(learr, k);
  View ov;
  ov.open(out, 'd', true, true);
  double *d = ov.data<double>();
  for (size_t i = 0; i < items.size(); ++i) d[i] = to_float(field(nb::handle(items[i]), "getValue")());
  return out;
}

}  // namespace

nb::object mle_copy(nb::handle self) {
  // A compact expression stays compact only while keep_compact() holds. Otherwise the full copy is
  // taken, which also converts self in place.
  if (mle_compact(self) && keep_compact()) return call(self, "_copy_compact");
  return call(self, "_copy_full");
}

void mle_clear(nb::handle self) {
  if (mle_compact(self)) call(self, "_clear_compact");
  else call(self, "_clear_full");
}

// The underscored names are looked up on the object by the functions above, so renaming one here
// breaks its caller at run time.
void init_mlinexpr_access(nb::handle cls) {
  method(cls, "__getitem__", &mle_getitem, na("obj"));
  method(cls, "__setitem__", &mle_setitem, na("obj"), na("value"));
  method(cls, "_setitem_linexpr", &setitem_linexpr, na("obj"), na("value"));
  method(cls, "_setitem_mlinexpr", &setitem_mlinexpr, na("obj"), na("value"));
  method(cls, "_setitem_iaddable", &setitem_iaddable, na("obj"), na("value"));
  method(cls, "clear", [](nb::handle self) { mle_clear(self); });
  method(cls, "_clear_compact", &clear_compact);
  method(cls, "_clear_full", &clear_full);
  method(cls, "getConstant", &get_constant);
  method(cls, "copy", &mle_copy);
  method(cls, "_copy_compact", &copy_compact);
  method(cls, "_copy_full", &copy_full);
  method(cls, "_flatten", &flatten_all);
  method(cls, "_normalize", &normalize_all);
  method(cls, "sum", &mle_sum, na("axis") = nb::none());
  method(cls, "getValue", &mle_getvalue);
}

}  // namespace tvx
