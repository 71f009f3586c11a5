// MVar: a numpy object array of Var handles with numpy's shape operations,
// attribute arrays, operators and sums.
//
// The operators hold no algebra of their own: products with a numeric matrix
// go straight to the compact constructors of MLinExpr, products of two MVar
// objects to MQuadExpr, and everything else to the MLinExpr equal to the
// variables (`_toexpr`).  Every result is a new object; the MVar and its
// handles are never changed.
#include "matrix/mattr.h"
#include "matrix/mlinexpr.h"
#include "expr/scalar.h"

namespace tvx {
using namespace mx;

namespace {

const char *kMVarDoc =
    "Matrix variable handle, acting as an array of Var objects.\n"
    "\n"
    "You create such objects through Model.addMVar() or MVar.fromlist().\n"
    "Its concepts, properties and methods follow those of numpy's ndarray; see\n"
    "the numpy documentation for the meaning of shape, dimensions and\n"
    "broadcasting.\n";

nb::object arr_of(nb::handle self) { return nb::borrow(self).attr("_vararr"); }

// Writes through the generic setter, so the class's own `__setattr__` is not entered. A failed
// store raises the pending Python exception.
void set_plain(nb::handle self, const char *name, nb::handle value) {
  nb::str n(name);
  if (PyObject_GenericSetAttr(self.ptr(), n.ptr(), value.ptr()) < 0) raise_pending();
}

// Takes a Var, an ndarray or anything numpy can turn into an array. An ndarray is the one input
// accepted without a deprecation warning, which is why the internal callers hand over arrays.
void mvar_init(nb::handle self, nb::object arr) {
  if (isinstance_of(arr, global("Var"))) {
    nb::module_::import_("warnings").attr("warn")(
        "The MVar constructor is deprecated, use MVar.fromvar instead",
        nb::handle(PyExc_DeprecationWarning));
    // Wrapping the Var in a list gives an MVar of shape (1,), whereas `fromvar` goes through
    // `zero_d` and gives shape ().
    nb::list l;
    l.append(arr);
    arr = l;
  } else if (!isinstance_of(arr, np().attr("ndarray"))) {
    nb::module_::import_("warnings").attr("warn")(
        "The MVar constructor is deprecated, use MVar.fromlist instead",
        nb::handle(PyExc_DeprecationWarning));
  }
  // The copy gives each MVar an array of its own. numpy returns views for many transposes,
  // reshapes and slices, and without the copy those MVars would share storage with their source.
  // The copy is shallow: the Var objects inside are the same ones.
  nb::object copy = np().attr("array")(arr, nb::arg("copy") = true);
  nb::object cmodel = nb::none();
  // The model comes from the first element alone. An empty array has no element to ask, so
  // `_cmodel` becomes None, a case that `mvar_dir` tests for.
  if (nb::cast<Py_ssize_t>(copy.attr("size")) > 0) cmodel = copy.attr("flat")[nb::int_(0)].attr("_cmodel");
  set_plain(self, "_vararr", copy);
  set_plain(self, "_cmodel", cmodel);
}

// Builds the result through the Python class, so `mvar_init` runs and copies the array. Pass an
// ndarray here: a bare Var would raise the deprecation warning and come out with shape (1,), hence
// the `zero_d` calls before it.
nb::object make(nb::handle arr) { return global("MVar")(arr); }

// A 0-d object array holding `item`, made without numpy inspecting the item.
nb::object zero_d(nb::handle item) {
  nb::object a = np().attr("empty")(nb::tuple(), nb::arg("dtype") = "O");
  a[nb::tuple()] = item;
  return a;
}

// A flat list holding only Vars takes a quick route through `fromiter`; nested lists and other
// inputs go through `np.array` and are checked element by element afterwards. An empty list stays
// on the quick route where numpy allows it and gives shape (0,).
nb::object mvar_fromlist(nb::object varlist) {
  nb::object numpy = np();
  nb::object Var = global("Var");
  nb::object array;
  bool fast = false;
  if (PyList_Check(varlist.ptr())) {
    // `fromiter` accepts the object dtype from numpy 1.23 on. NumpyVersion compares the parts as
    // numbers; as plain strings "1.9.0" would sort after "1.23.0".
    nb::object ver = numpy.attr("lib").attr("NumpyVersion")(numpy.attr("__version__"));
    fast = PyObject_RichCompareBool(ver.ptr(), nb::str("1.23.0").ptr(), Py_GE) == 1;
    if (fast)
      for (nb::handle item : varlist)
        if (!isinstance_of(item, Var)) {
          fast = false;
          break;
        }
  }
  // `fromiter` stores the items as they come without looking for nested sequences, so the scan
  // above must have shown that each one is a Var. Passing the count lets numpy allocate the array
  // once.
  if (fast) {
    array = numpy.attr("fromiter")(varlist, nb::arg("count") = nb::len(varlist), nb::arg("dtype") = "O");
  } else {
    array = numpy.attr("array")(varlist, nb::arg("dtype") = "O");
    // The check runs on the converted array, so it sees the leaves of a nested list: [[v0, v1],
    // [v2, v3]] passes with shape (2, 2). A ragged [[v0, v1], [v2]] becomes an object array of two
    // lists, and the first of these raises the ValueError.
    for (nb::handle el : array.attr("flat"))
      if (!isinstance_of(el, Var))
        raise_py(PyExc_ValueError, "MVar.fromlist expects a list of Vars, '" + pystr(el) +
                                       "' is not valid input");
  }
  return make(array);
}

nb::object mvar_getitem(nb::handle self, nb::handle obj) {
  nb::object r = arr_of(self)[obj];
  // A full index makes numpy return the element itself instead of an array. For x of shape (3,),
  // x[0] is a bare Var here and is wrapped again, so indexing yields an MVar of shape () and
  // `item()` is needed to reach the Var.
  if (isinstance_of(r, global("Var"))) r = zero_d(r);
  return make(r);
}

// Returns the column index of each variable as an int32 array in the shape of the MVar. The
// attribute reads and writes, `_indexed_data` and the printing all start from this array. It is
// built anew on each call, so it reflects the indices at that moment.
nb::object mvar_idxarr(nb::handle self) {
  nb::object numpy = np();
  nb::object arr = arr_of(self);
  nb::object out = numpy.attr("empty")(field(arr, "shape"), nb::arg("dtype") = numpy.attr("int32"));
  nb::object k;
  std::vector<PyObject *> items = obj_items(arr, k);
  // Written straight into the C-ordered result.
  nb::object flat = out.attr("reshape")(-1);
  {
    View fv;
    fv.open(flat, 'i', true);
    int *d = fv.data<int>();
    for (size_t i = 0; i < items.size(); ++i) {
      PyObject *o = items[i];
      // A Var's index is read directly from its C++ handle; any other element must offer a
      // `_colno` attribute that converts to an integer.
      if (is_var(nb::handle(o))) {
        d[i] = handle_of(nb::handle(o))->index;
      } else {
        PyObject *c = PyObject_GetAttr(o, ikey("_colno"));
        if (!c) raise_pending();
        long v = PyLong_AsLong(c);
        Py_DECREF(c);
        // -1 is also a legal index, the one `mvar_repr` reports as awaiting update, so the value
        // alone does not prove a failed conversion. Only a pending Python error does.
        if (v == -1 && PyErr_Occurred()) raise_pending();
        d[i] = (int)v;
      }
    }
  }
  return out;
}

// ---- printing ---------------------------------------------------------------------------------
nb::object mvar_repr(nb::handle self) {
  nb::object numpy = np();
  nb::object arr = arr_of(self);
  nb::object idx = mvar_idxarr(self);
  std::string head = "MVar " + pystr(field(arr, "shape"));
  View iv;
  nb::object flat = numpy.attr("ascontiguousarray")(idx).attr("reshape")(-1);
  iv.open(flat, 'i');
  bool pending = false, removed = false;
  // Negative indices encode a state: -1 marks a variable awaiting update, -2 and below a removed
  // one. The flags are independent, so indices 0, -1, -2 print both remarks after the shape.
  for (Py_ssize_t k = 0; k < iv.size(); ++k) {
    int c = iv.data<int>()[k];
    if (c == -1) pending = true;
    if (c <= -2) removed = true;
  }
  std::string body = array_body(arr, false);
  return nb::str(("<" + head + (pending ? " *awaiting update*" : "") + (removed ? " (some removed)" : "") +
                  ">\n" + body).c_str());
}

// Merges the names of the class, of the instance dictionary and, while the model is there and not
// released, of the model's variable attributes. The set drops names that occur in more than one
// source, and the result is sorted.
nb::object mvar_dir(nb::handle self) {
  nb::object names = nb::steal(PySet_New(nullptr));
  nb::object d = nb::steal(PyObject_Dir(reinterpret_cast<PyObject *>(Py_TYPE(self.ptr()))));
  if (!d.is_valid()) raise_pending();
  for (nb::handle n : d) PySet_Add(names.ptr(), n.ptr());
  nb::object dict = field(self, "__dict__");
  for (nb::handle n : dict) PySet_Add(names.ptr(), n.ptr());
  nb::object cm = field(self, "_cmodel");
  if (!cm.is_none() && !is_released(cm))
    for (nb::handle n : global("_attrlist")(cm, 1)) PySet_Add(names.ptr(), n.ptr());
  nb::object l = nb::steal(PySequence_List(names.ptr()));
  if (PyList_Sort(l.ptr()) < 0) raise_pending();
  return l;
}

// ---- attribute arrays ---------------------------------------------------------------------------
[[noreturn]] void var_no_attr(nb::handle attrname) {
  raise_py(PyExc_AttributeError, "'tavrixpy.Var' object has no attribute '" + pystr(attrname) + "'");
}

// Backs both `getAttr` and plain attribute access such as x.LB. The name is looked up first, then
// the values are read by column index and returned in the shape of the MVar.
nb::object mvar_getattr_array(nb::handle self, nb::handle attrname) {
  nb::object numpy = np();
  // This exit comes before the name lookup, so an unknown attribute name goes unreported here. An
  // empty float array can only be reshaped to a shape with a zero in it, such as (0, 3).
  if (without_model(self, arr_of(self)))
    return numpy.attr("array")(nb::list()).attr("reshape")(field(arr_of(self), "shape"));
  nb::tuple info = nb::borrow<nb::tuple>(attr_info(self, attrname));
  int attrtype = nb::cast<int>(info[0]);
  // The second entry of the info must be 1, the same number `mvar_dir` passes to list the names.
  // An attribute of another kind is reported as if Var did not have it.
  if (!py_eq(info[1], nb::int_(1))) var_no_attr(attrname);
  return attr_array_read(self, attrname, attrtype, mvar_idxarr(self), field(arr_of(self), "shape"));
}

void mvar_setattr_array(nb::handle self, nb::handle attrname, nb::handle value) {
  (void)np();
  // Without a model there is nothing to write, and the call returns silently with neither the name
  // nor the value checked.
  if (without_model(self, arr_of(self))) return;
  nb::tuple info = nb::borrow<nb::tuple>(attr_info(self, attrname));
  int attrtype = nb::cast<int>(info[0]);
  if (!py_eq(info[1], nb::int_(1))) var_no_attr(attrname);
  if (py_eq(info[2], nb::int_(0)))
    raise_py(PyExc_AttributeError, "Attribute '" + pystr(attrname) + "' cannot be set");
  // The value is fitted to the MVar's shape before anything is written, so its order matches the
  // index array, which has that same shape. The name and the permission to set it have been
  // checked by then.
  nb::object flat = attr_flat_value(self, value, attrtype, field(arr_of(self), "shape"));
  attr_array_write(self, attrname, attrtype, mvar_idxarr(self), flat);
}

void mvar_prefetch(nb::handle self, nb::handle attrname) {
  if (without_model(self, arr_of(self))) return;
  global("_prefetchattr")(self, attrname);
}

// Every name that ordinary lookup did not find is a variable attribute.
nb::object mvar_getattr(nb::handle self, nb::str name) { return field(self, "getAttr")(name); }

// Names with a leading underscore are stored on the object; others go to `setAttr`, so x.UB = 1
// changes the model attribute. This also holds for names of properties such as `shape`, because
// the generic setter is not reached for them. An empty name raises the IndexError that name[0]
// would give in Python.
void mvar_setattr(nb::handle self, nb::str name, nb::object value) {
  if (PyUnicode_GetLength(name.ptr()) < 1) raise_py(PyExc_IndexError, "string index out of range");
  if (PyUnicode_ReadChar(name.ptr(), 0) == '_') {
    if (PyObject_GenericSetAttr(self.ptr(), name.ptr(), value.ptr()) < 0) raise_pending();
    return;
  }
  field(self, "setAttr")(name, value);
}

// Picks from `a`, which is ordered by column index, the entry of each variable and lays the
// entries out in the MVar's shape. With a = [10, 20, 30] and indices [[2, 0]] the result is [[30,
// 10]].
nb::object mvar_indexed_data(nb::handle self, nb::handle a, nb::handle dtype) {
  nb::object numpy = np();
  nb::object conv = numpy.attr("array")(a, nb::arg("dtype") = dtype);
  nb::object out = numpy.attr("empty_like")(arr_of(self), nb::arg("dtype") = dtype);
  nb::object sel = conv[field(mvar_idxarr(self), "flat")];
  nb::object all = nb::slice(nb::none(), nb::none(), nb::none());
  field(out, "flat")[all] = sel;
  return out;
}

// ---- operators -----------------------------------------------------------------------------------
nb::object toexpr(nb::handle self) { return mle_from_mvar(state().MLinExpr, self, false); }

// x * a or a * x for a numeric array whose broadcast shape the compact form
// does not take: numpy's product over the handles, one LinExpr per element.
nb::object full_product(nb::handle self, nb::handle other, bool self_left) {
  nb::object arr = self_left ? py_binop(PyNumber_Multiply, arr_of(self), other)
                             : py_binop(PyNumber_Multiply, other, arr_of(self));
  // When both operands are 0-d, numpy returns the bare element instead of an array. It is put back
  // into a 0-d array so that the loop and the constructors below can treat both cases alike.
  if (!is_ndarray(arr)) {
    nb::object a = empty_obj(nb::tuple());
    a[nb::tuple()] = arr;
    arr = a;
  }
  nb::object k;
  bool quad = false;
  for (PyObject *o : obj_items(arr, k)) {
    if (lx::is_lx(o)) continue;
    if (is_quadexpr(o)) {
      quad = true;
      continue;
    }
    raise_py(PyExc_TypeError, std::string("unsupported operand type for MVar product: '") + Py_TYPE(o)->tp_name + "'");
  }
  // An array holding variables gives quadratic elements.
  if (quad) {
    nb::object learr = field(state().MLinExpr, "_split_lin_quad")(arr);
    return state().MQuadExpr(nb::arg("qearr") = arr, nb::arg("ndle") = mle_full(learr));
  }
  return mle_full(arr);
}

// Serves `__mul__` and `__rmul__`; `self_left` tells on which side the MVar stood, and the
// operands keep that order. The tests run from MVar to ndarray to scalar, and what is left, such
// as an expression, is multiplied with the MLinExpr of the variables.
nb::object mvar_mul(nb::handle self, nb::handle other, bool self_left) {
  if (is_mvar(other))
    return self_left ? field(state().MQuadExpr, "_from_mvar_times_mvar")(self, other)
                     : field(state().MQuadExpr, "_from_mvar_times_mvar")(other, self);
  if (is_ndarray(other)) {
    // The broadcast shape is worked out before any expression is built, because it decides between
    // the compact product and the one made element by element.
    nb::tuple rs = self_left ? broadcast_shapes(field(arr_of(self), "shape"), shape_of(other))
                             : broadcast_shapes(shape_of(other), field(arr_of(self), "shape"));
    if (allows_compact(rs))
      return self_left ? py_binop(PyNumber_Multiply, toexpr(self), other) : py_binop(PyNumber_Multiply, other, toexpr(self));
    return full_product(self, other, self_left);
  }
  if (isscalar(other)) {
    // The expression was created for this call alone, so it can be scaled in place without a
    // second copy. The side does not matter for a scalar, and `self_left` is not consulted.
    nb::object ret = toexpr(self);
    return py_binop(PyNumber_InPlaceMultiply, ret, other);
  }
  return self_left ? py_binop(PyNumber_Multiply, toexpr(self), other) : py_binop(PyNumber_Multiply, other, toexpr(self));
}

// Numeric matrices, dense or sparse, go to a direct constructor, while the product of two MVars
// starts from the expression of the left one. A scalar raises ValueError, since matmul needs at
// least one dimension. For other types NotImplemented lets Python try the right operand's
// `__rmatmul__`.
nb::object mvar_matmul(nb::handle self, nb::handle other) {
  (void)np();
  (void)sp();
  if (is_ndarray(other) || is_sparse(other))
    return field(state().MLinExpr, "_from_matmul_left")(nb::arg("x") = self, nb::arg("A") = other);
  if (is_mvar(other)) return py_binop(PyNumber_MatrixMultiply, toexpr(self), other);
  if (isscalar(other)) raise_py(PyExc_ValueError, "Input operand does not have enough dimensions");
  return not_implemented();
}

// Has no branch for an MVar on the left, since Python calls that operand's own `__matmul__`
// instead.
nb::object mvar_rmatmul(nb::handle self, nb::handle other) {
  (void)np();
  (void)sp();
  if (is_ndarray(other) || is_sparse(other))
    return field(state().MLinExpr, "_from_matmul_right")(nb::arg("A") = other, nb::arg("x") = self);
  if (isscalar(other)) raise_py(PyExc_ValueError, "Input operand does not have enough dimensions");
  return not_implemented();
}

nb::object mvar_pow(nb::handle self, nb::handle other) {
  nb::object o = nb::borrow(other);
  // `item()` unpacks an array holding one number, so np.array([2]) works as an exponent; numpy
  // raises ValueError for an array of any other size.
  if (is_ndarray(o)) o = o.attr("item")();
  double d;
  if (!float_or_error(o.ptr(), &d)) {
    // The conversion error must be cleared first: Python does not accept a returned value while an
    // exception is still set.
    PyErr_Clear();
    return not_implemented();
  }
  // Goes back through `__mul__`, which sees two MVars and builds the elementwise quadratic
  // product.
  if (d == 2.0) return py_binop(PyNumber_Multiply, self, self);
  raise_tavrix(0, "MVar can only be raised to a power of two");
}

// Compares nothing: x <= b yields a TempConstr holding both sides and the sense, not a truth
// value.
nb::object mvar_compare(nb::handle self, const char *sense, nb::handle rhs) {
  return state().TempConstr(self, xrv_attr(sense), rhs);
}

// ---- sums ---------------------------------------------------------------------------------------
nb::object mvar_sum(nb::handle self, nb::handle axis) {
  (void)np();
  nb::object arr = arr_of(self);
  // `red.target` maps the flat position of each variable to the flat position of its sum. For
  // shape (2, 2), axis 0 maps positions 0, 1, 2, 3 to 0, 1, 0, 1, and axis 1 maps them to 0, 0, 1,
  // 1.
  AxisSum red = axis_sum(shape_of(arr), axis);
  nb::object out = field(state().MLinExpr, "_zeros_full")(red.shape);
  nb::object k1, k2;
  std::vector<PyObject *> vars = obj_items(arr, k1);
  std::vector<PyObject *> sums = obj_items(field(out, "_learr"), k2);
  // Appends to the LinExpr objects inside `out` directly, which is fine because `out` was made
  // just above. A Var occurring twice is pushed twice, and a sum that receives no variable stays
  // zero.
  for (size_t f = 0; f < vars.size(); ++f) led(sums[(size_t)red.target[f]]).push(1.0, vars[f]);
  return out;
}

}  // namespace

void init_mvar(nb::module_ &) {
  nb::object cls = make_class("MVar", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), kMVarDoc);
  // numpy's operators give way to an operand of higher priority that has the reflected method.
  // Without this, ndarray * MVar would be worked out by numpy over the elements instead of
  // reaching `__rmul__`.
  cls.attr("__array_priority__") = nb::int_(100);
  method(cls, "__init__", &mvar_init, na("arr"));
  method(cls, "__dir__", &mvar_dir);
  method(cls, "__repr__", &mvar_repr);
  method(cls, "copy", [](nb::handle self) { return make(arr_of(self)); },
         "ROUTINE:\n  copy()\n\nPURPOSE:\n  Return a copy of this MVar: a new MVar over the same Var objects.\n\n"
         "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  A new MVar object.\n\nEXAMPLE:\n  y = x.copy()\n");
  method(cls, "tolist", [](nb::handle self) { return arr_of(self).attr("tolist")(); },
         "ROUTINE:\n  tolist()\n\nPURPOSE:\n  Return the Var objects of this MVar as a (nested) list.\n\n"
         "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  A list of Var objects.\n\nEXAMPLE:\n  varlist = x.tolist()\n");
  static_method(cls, "fromlist", &mvar_fromlist, na("varlist"),
                "ROUTINE:\n  fromlist(varlist)\n\nPURPOSE:\n  Build an MVar from a list of Var objects; the shape follows\n"
                "  the nesting of the list.\n\nARGUMENTS:\n  varlist (list of Var): The variables.\n\n"
                "RETURN VALUE:\n  An MVar object.\n\nEXAMPLE:\n  x = MVar.fromlist([v0, v1, v2])\n");
  static_method(cls, "fromvar", [](nb::object var) {
    return make(zero_d(var));
  }, na("var"),
  "ROUTINE:\n  fromvar(var)\n\nPURPOSE:\n  Build a 0-dimensional MVar holding one Var object.\n\n"
  "ARGUMENTS:\n  var (Var): The variable.\n\nRETURN VALUE:\n  An MVar object of shape ().\n\nEXAMPLE:\n  x = MVar.fromvar(v)\n");
  method(cls, "transpose", [](nb::handle self) { return make(arr_of(self).attr("transpose")()); },
         "ROUTINE:\n  transpose()\n\nPURPOSE:\n  Return the MVar with its axes reversed.\n\n"
         "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  A new MVar object.\n\nEXAMPLE:\n  y = x.transpose()\n");
  ro_property(cls, "T", [](nb::handle self) { return nb::borrow(self).attr("transpose")(); },
              "PROPERTY:\n  T\n\nPURPOSE:\n  The transposed MVar (axes reversed).\n");
  // The shape is passed on unpacked, so reshape(2, 3) and reshape((2, 3)) both work. With order
  // 'F', four variables v0 to v3 reshaped to (2, 2) become [[v0, v2], [v1, v3]].
  method(cls, "reshape", [](nb::handle self, nb::args shape, nb::object order) {
    nb::object r = arr_of(self).attr("reshape")(*shape, nb::arg("order") = order);
    return make(r);
  }, nb::arg("shape"), nb::kw_only(), na("order") = "C",
  "ROUTINE:\n  reshape(*shape, order='C')\n\nPURPOSE:\n  Return an MVar of the same variables in a new shape.\n\n"
  "ARGUMENTS:\n  shape: The new shape (ints or one tuple; -1 once allowed).\n"
  "  order: 'C' (rows) or 'F' (columns).\n\nRETURN VALUE:\n  A new MVar object.\n\nEXAMPLE:\n  y = x.reshape(-1)\n");
  method(cls, "__getitem__", &mvar_getitem, na("obj"));
  method(cls, "item", [](nb::handle self) { return arr_of(self).attr("item")(); },
         "ROUTINE:\n  item()\n\nPURPOSE:\n  For an MVar of size 1, return its Var object.\n\n"
         "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  A Var object.\n\nEXAMPLE:\n  v = x[0].item()\n");
  ro_property(cls, "_typename", [](nb::handle) { return nb::str("MVar"); });
  ro_property(cls, "_typeenum", [](nb::handle) { return nb::int_(1); });
  method(cls, "__getattr__", &mvar_getattr, na("name"));
  method(cls, "__setattr__", &mvar_setattr, na("name"), na("value"));
  method(cls, "__mul__", [](nb::handle s, nb::handle o) { return mvar_mul(s, o, true); }, na("other"));
  method(cls, "__pow__", &mvar_pow, na("other"));
  method(cls, "__matmul__", &mvar_matmul, na("other"));
  method(cls, "__add__", [](nb::handle s, nb::handle o) { return py_binop(PyNumber_Add, toexpr(s), o); }, na("other"));
  method(cls, "__radd__", [](nb::handle s, nb::handle o) { return py_binop(PyNumber_Add, o, toexpr(s)); }, na("other"));
  method(cls, "__sub__", [](nb::handle s, nb::handle o) { return py_binop(PyNumber_Subtract, toexpr(s), o); }, na("other"));
  // Subtraction depends on the side, so the other operand stays on the left: b - x becomes b -
  // expr.
  method(cls, "__rsub__", [](nb::handle s, nb::handle o) { return py_binop(PyNumber_Subtract, o, toexpr(s)); }, na("other"));
  method(cls, "__rmul__", [](nb::handle s, nb::handle o) { return mvar_mul(s, o, false); }, na("other"));
  method(cls, "__rmatmul__", &mvar_rmatmul, na("other"));
  // Runs through `__mul__` with a scalar, so the result is an MLinExpr and no longer an MVar.
  method(cls, "__neg__", [](nb::handle s) { return py_binop(PyNumber_Multiply, s, nb::int_(-1)); });
  // Returns the very same object, neither a copy nor an expression.
  method(cls, "__pos__", [](nb::handle s) { return nb::borrow(s); });
  method(cls, "__truediv__", [](nb::handle s, nb::handle o) { return py_binop(PyNumber_TrueDivide, toexpr(s), o); },
         na("other"));
  // With axis None all dimensions of length 1 are dropped, so (1, 3, 1) becomes (3,). numpy raises
  // an error when a named axis has another length.
  method(cls, "_squeeze", [](nb::handle self, nb::object axis) {
    return make(arr_of(self).attr("squeeze")(nb::arg("axis") = axis));
  }, na("axis") = nb::none());
  method(cls, "_toexpr", [](nb::handle s) { return toexpr(s); });
  method(cls, "_idxarr", &mvar_idxarr);
  method(cls, "sum", &mvar_sum, na("axis") = nb::none(),
         "ROUTINE:\n  sum(axis=None)\n\nPURPOSE:\n  Sum the elements of the MVar.\n\n"
         "ARGUMENTS:\n  axis (int, optional): Sum along the specified axis. None means\n"
         "    summation along all axes.\n\nRETURN VALUE:\n  An MLinExpr representing the sum.\n\n"
         "EXAMPLE:\n  x = model.addMVar((2, 2))\n  x.sum(axis=0)  # x[0, j] + x[1, j] for each j\n"
         "  x.sum(axis=1)  # x[i, 0] + x[i, 1] for each i\n  x.sum()        # all four variables\n");
  // For a 3 by 3 MVar, offset=1 gives x[0, 1] and x[1, 2]. numpy returns a read-only view here,
  // and the constructor's copy turns it into an array of its own.
  method(cls, "diagonal", [](nb::handle self, nb::object offset, nb::object axis1, nb::object axis2) {
    return make(arr_of(self).attr("diagonal")(offset, axis1, axis2));
  }, na("offset") = 0, na("axis1") = 0, na("axis2") = 1,
  "ROUTINE:\n  diagonal(offset=0, axis1=0, axis2=1)\n\nPURPOSE:\n  Return the diagonal of the MVar as an MVar.\n\n"
  "ARGUMENTS:\n  offset (int): Above (positive) or below (negative) the main diagonal.\n"
  "  axis1, axis2 (int): The axes of the 2-D planes taken.\n\nRETURN VALUE:\n  A new MVar object.\n\n"
  "EXAMPLE:\n  d = x.diagonal()\n");
  method(cls, "_indexed_data", &mvar_indexed_data, na("a"), na("dtype"));
  method(cls, "getAttr", &mvar_getattr_array, na("attrname"),
         "ROUTINE:\n  getAttr(attrname)\n\nPURPOSE:\n  Request the values of a variable attribute.\n\n"
         "ARGUMENTS:\n  attrname (string): The attribute name.\n\nRETURN VALUE:\n  NumPy ndarray of values.\n\n"
         "EXAMPLE:\n  x = model.addMVar(3)\n  model.update()\n  lb = x.getAttr(\"LB\")\n\n"
         "NOTES:\n  See help(XRV.attr) for a list of the attributes.\n");
  method(cls, "setAttr", &mvar_setattr_array, na("attrname"), na("value"),
         "ROUTINE:\n  setAttr(attrname, value)\n\nPURPOSE:\n  Change the values of a variable attribute.\n\n"
         "ARGUMENTS:\n  attrname (string): The attribute name.\n"
         "  value (ndarray): The new values; the dtype should suit the attribute\n"
         "    type (an integer attribute takes integer values).  A scalar is\n"
         "    promoted to the appropriate shape.\n\nRETURN VALUE:\n  None.\n\n"
         "EXAMPLE:\n  x = model.addMVar(3)\n  model.update()\n  x.setAttr(\"UB\", 1.0)\n\n"
         "NOTES:\n  Attribute changes are handled in a lazy fashion: their effect is\n"
         "  visible only after the next Model.update() or Model.optimize().\n"
         "  See help(XRV.attr) for a list of the attributes.\n");
  method(cls, "prefetchAttr", &mvar_prefetch, na("attrname"));
  ro_property(cls, "shape", [](nb::handle self) -> nb::object { return arr_of(self).attr("shape"); },
              "The shape of the matrix variable, as a tuple of ints");
  ro_property(cls, "ndim", [](nb::handle self) -> nb::object { return arr_of(self).attr("ndim"); },
              "The number of dimensions of this matrix variable");
  ro_property(cls, "size", [](nb::handle self) -> nb::object { return arr_of(self).attr("size"); },
              "The number of elements in this matrix variable");
  method(cls, "__le__", [](nb::handle s, nb::handle r) { return mvar_compare(s, "LESS_EQUAL", r); }, na("rhs"));
  method(cls, "__ge__", [](nb::handle s, nb::handle r) { return mvar_compare(s, "GREATER_EQUAL", r); }, na("rhs"));
  method(cls, "__eq__", [](nb::handle s, nb::handle r) { return mvar_compare(s, "EQUAL", r); }, na("rhs"));
  // Must be defined explicitly: otherwise Python would derive != from `__eq__` by negating the
  // truth value of the TempConstr.
  method(cls, "__ne__", [](nb::handle, nb::handle) -> nb::object {
    raise_tavrix(-1, "Inequality constraints not supported");
  }, na("rhs"));
  // Equality is defined without a hash: instances are unhashable.
  cls.attr("__hash__") = nb::none();
  state().MVar = cls;
  bind("MVar", cls);
}

}  // namespace tvx
