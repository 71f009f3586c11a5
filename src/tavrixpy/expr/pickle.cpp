// Pickling of LinExpr and QuadExpr: `__reduce__`, `__setstate__` and the
// module-level reconstructors `_unpickle_LinExpr` and `_unpickle_QuadExpr`.
//
// The pickled state is a tuple of the fields in alphabetical order of their
// names: (_coeffs, _constant, _continue, _vars) for LinExpr and
// (_QuadExpr__linexpr, _coeffs, _continue, _vars1, _vars2) for QuadExpr, plus
// the instance dictionary of a Python subclass.  A chained expression is
// pickled as it stands, link by link.
//
// A state is applied only after all of it was checked: the term lists must
// be lists of numbers and Var handles of equal length, the expression fields
// of the right type, and a chain link may not lead back to the object itself
// (a cycle would make every fold of the chain run forever).  A failed state
// leaves the object as it was.
#include "expr/quadexpr_impl.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace tvx {

namespace {

using lx::LinExprObj;
using qx::QuadExprObj;

// The accepted layout checksums; __reduce__ writes the first.
constexpr int64_t kLinSums[3] = {0x2b6e19d4a1c3f07, 0x5fa04c2e9b7d316, 0x13d8e6a0f4b2c59};
constexpr int64_t kQuadSums[3] = {0x4c91f3a7e05d2b8, 0x7e25b0d9c13a64f, 0x0a6f2d8b5e9c173};
const char *kLinFields = "(_coeffs, _constant, _continue, _vars)";
const char *kQuadFields = "(_QuadExpr__linexpr, _coeffs, _continue, _vars1, _vars2)";

[[noreturn]] void expected(const char *what, nb::handle got) {
  PyErr_Format(PyExc_TypeError, "Expected %s, got %.200s", what, Py_TYPE(got.ptr())->tp_name);
  raise_pending();
}

[[noreturn]] void cannot_convert(nb::handle got, const char *to) {
  PyErr_Format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(got.ptr())->tp_name, to);
  raise_pending();
}

// Item i of a state tuple (IndexError past its end, as tuple indexing gives).
nb::handle item(nb::handle state, Py_ssize_t i) {
  if (i >= PyTuple_GET_SIZE(state.ptr())) raise_py(PyExc_IndexError, "tuple index out of range");
  return PyTuple_GET_ITEM(state.ptr(), i);
}

void check_state_type(nb::handle state) {
  if (state.is_none()) raise_py(PyExc_TypeError, "'NoneType' object is not subscriptable");
  if (!PyTuple_Check(state.ptr())) expected("tuple", state);
}

// A list item: None or a list, else TypeError.
nb::handle list_item(nb::handle state, Py_ssize_t i) {
  nb::handle v = item(state, i);
  if (!v.is_none() && !PyList_Check(v.ptr())) expected("list", v);
  return v;
}

// The numbers of a coefficient list, converted as float() does.
std::vector<double> numbers(nb::handle list) {
  std::vector<double> out;
  if (list.is_none()) return out;
  // A private copy: converting can run code that changes the list.
  nb::object l = nb::steal(PySequence_List(list.ptr()));
  if (!l.is_valid()) raise_pending();
  Py_ssize_t n = PyList_GET_SIZE(l.ptr());
  out.reserve((size_t)n);
  for (Py_ssize_t i = 0; i < n; ++i) out.push_back(to_float(nb::handle(PyList_GET_ITEM(l.ptr(), i))));
  return out;
}

// The Var handles of a variable list, as new references held by `keep`.
std::vector<PyObject *> variables(nb::handle list, nb::list &keep) {
  std::vector<PyObject *> out;
  if (list.is_none()) return out;
  nb::object l = nb::steal(PySequence_List(list.ptr()));
  if (!l.is_valid()) raise_pending();
  Py_ssize_t n = PyList_GET_SIZE(l.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject *v = PyList_GET_ITEM(l.ptr(), i);
    if (!is_var(v)) expected("Var", v);
  }
  keep.append(l);
  out.reserve((size_t)n);
  for (Py_ssize_t i = 0; i < n; ++i) out.push_back(PyList_GET_ITEM(l.ptr(), i));
  return out;
}

void check_lengths(size_t a, size_t b, size_t c = (size_t)-1) {
  if (a != b || (c != (size_t)-1 && a != c))
    raise_py(PyExc_ValueError, "the term lists of the state have different lengths");
}

[[noreturn]] void raise_cycle() {
  raise_py(PyExc_ValueError, "the chain of the state leads back to the expression itself");
}

// Updates the instance dictionary from the extra item of a subclass state.
void apply_dict(nb::handle self, nb::handle state, Py_ssize_t fields) {
  if (PyTuple_GET_SIZE(state.ptr()) <= fields) return;
  PyObject *d = PyObject_GetAttrString(self.ptr(), "__dict__");
  if (!d) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) raise_pending();
    PyErr_Clear();
    return;
  }
  nb::object dict = nb::steal(d);
  dict.attr("update")(item(state, fields));
}

// The instance dictionary, or None.
nb::object instance_dict(nb::handle self) {
  PyObject **dp = _PyObject_GetDictPtr(self.ptr());
  if (!dp || !*dp) {
    // A dictionary not made yet is made by asking for it.
    PyObject *d = PyObject_GetAttrString(self.ptr(), "__dict__");
    if (!d) {
      if (!PyErr_ExceptionMatches(PyExc_AttributeError)) raise_pending();
      PyErr_Clear();
      return nb::none();
    }
    return nb::steal(d);
  }
  return nb::borrow(*dp);
}

nb::object as_list(const std::vector<double> &v) {
  nb::list out;
  for (double c : v) out.append(nb::float_(c));
  return out;
}
nb::object as_list(const std::vector<PyObject *> &v) {
  nb::list out;
  for (PyObject *o : v) out.append(nb::handle(o));
  return out;
}

nb::object reduce(nb::handle self, nb::tuple state, bool any_field, const char *reconstructor, int64_t sum) {
  nb::object dict = instance_dict(self);
  nb::object fn = global(reconstructor);
  nb::object type = nb::borrow(reinterpret_cast<PyObject *>(Py_TYPE(self.ptr())));
  if (!dict.is_none()) {
    state = nb::steal<nb::tuple>(PySequence_Concat(state.ptr(), nb::make_tuple(dict).ptr()));
    if (!state.is_valid()) raise_pending();
    any_field = true;
  }
  if (any_field) return nb::make_tuple(fn, nb::make_tuple(type, nb::int_(sum), nb::none()), state);
  return nb::make_tuple(fn, nb::make_tuple(type, nb::int_(sum), state));
}

// ---- LinExpr ---------------------------------------------------------------------------------
// The type test of the methods; an uninitialised object stays so.
void check_type(nb::handle self, bool quad) {
  if (quad ? !qx::is_qx(self) : !lx::is_lx(self))
    cannot_convert(self, quad ? "tavrixpy.QuadExpr" : "tavrixpy.LinExpr");
}

nb::object lin_reduce(nb::handle self) {
  check_type(self, false);
  if (!lx::is_ready(self.ptr())) {
    nb::tuple st = nb::make_tuple(nb::none(), 0.0, nb::none(), nb::none());
    return reduce(self, st, false, "_unpickle_LinExpr", kLinSums[0]);
  }
  const LinExprObj &e = lx::data(self);
  nb::object cont = e.cont ? nb::borrow(e.cont) : nb::none();
  nb::tuple st = nb::make_tuple(as_list(e.coeffs), nb::float_(e.constant), cont, as_list(e.vars));
  return reduce(self, st, true, "_unpickle_LinExpr", kLinSums[0]);
}

void lin_apply(nb::handle self, nb::handle state) {
  nb::handle coeffs = list_item(state, 0);
  double constant = PyFloat_AsDouble(item(state, 1).ptr());
  if (constant == -1.0 && PyErr_Occurred()) raise_pending();
  nb::handle cont = item(state, 2);
  if (!cont.is_none() && !lx::is_lx(cont)) cannot_convert(cont, "tavrixpy.LinExpr");
  nb::handle vars = list_item(state, 3);
  std::vector<double> c = numbers(coeffs);
  nb::list keep;
  std::vector<PyObject *> v = variables(vars, keep);
  check_lengths(c.size(), v.size());
  for (PyObject *l = cont.is_none() ? nullptr : cont.ptr(); l; l = lx::data(l).cont)
    if (l == self.ptr()) raise_cycle();
  LinExprObj d;
  d.constant = constant;
  d.coeffs = std::move(c);
  for (PyObject *x : v) Py_INCREF(x);
  d.vars = std::move(v);
  if (!cont.is_none()) {
    Py_INCREF(cont.ptr());
    d.cont = cont.ptr();
  }
  lx::data(self) = std::move(d);
  apply_dict(self, state, 4);
}

void lin_setstate(nb::handle self, nb::handle state) {
  lx::checked(self);
  check_state_type(state);
  lin_apply(self, state);
}

// ---- QuadExpr --------------------------------------------------------------------------------
nb::object quad_reduce(nb::handle self) {
  check_type(self, true);
  if (!nb::inst_ready(self.ptr())) {
    nb::tuple st = nb::make_tuple(nb::none(), nb::none(), nb::none(), nb::none(), nb::none());
    return reduce(self, st, false, "_unpickle_QuadExpr", kQuadSums[0]);
  }
  const QuadExprObj &q = qx::data(self);
  nb::object cont = q.cont ? nb::borrow(q.cont) : nb::none();
  nb::tuple st = nb::make_tuple(nb::borrow(q.lin), as_list(q.coeffs), cont, as_list(q.vars1), as_list(q.vars2));
  return reduce(self, st, true, "_unpickle_QuadExpr", kQuadSums[0]);
}

void quad_apply(nb::handle self, nb::handle state) {
  nb::handle lin = item(state, 0);
  if (!lin.is_none() && !lx::is_lx(lin)) cannot_convert(lin, "tavrixpy.LinExpr");
  nb::handle coeffs = list_item(state, 1);
  nb::handle cont = item(state, 2);
  if (!cont.is_none() && !qx::is_qx(cont)) cannot_convert(cont, "tavrixpy.QuadExpr");
  nb::handle vars1 = list_item(state, 3);
  nb::handle vars2 = list_item(state, 4);
  std::vector<double> c = numbers(coeffs);
  nb::list keep;
  std::vector<PyObject *> v1 = variables(vars1, keep), v2 = variables(vars2, keep);
  check_lengths(c.size(), v1.size(), v2.size());
  for (PyObject *l = cont.is_none() ? nullptr : cont.ptr(); l; l = qx::data(l).cont)
    if (l == self.ptr()) raise_cycle();
  QuadExprObj d;
  // The expression gets a linear part of its own: folding or normalising it
  // must not change another expression that was given the same object.
  d.lin = lx::wrap(lin.is_none() ? LinExprObj() : lx::copy_of(lx::data(lin))).release().ptr();
  d.coeffs = std::move(c);
  for (PyObject *x : v1) Py_INCREF(x);
  for (PyObject *x : v2) Py_INCREF(x);
  d.vars1 = std::move(v1);
  d.vars2 = std::move(v2);
  if (!cont.is_none()) {
    Py_INCREF(cont.ptr());
    d.cont = cont.ptr();
  }
  qx::data(self) = std::move(d);
  apply_dict(self, state, 5);
}

void quad_setstate(nb::handle self, nb::handle state) {
  qx::checked(self);
  check_state_type(state);
  quad_apply(self, state);
}

// ---- reconstructors --------------------------------------------------------------------------
nb::object unpickle(nb::handle type, nb::handle checksum, nb::handle state, nb::handle base, const int64_t (&sums)[3],
                    const char *fields, void (*apply)(nb::handle, nb::handle)) {
  long long sum = PyLong_AsLongLong(checksum.ptr());
  if (sum == -1 && PyErr_Occurred()) raise_pending();
  if (sum != sums[0] && sum != sums[1] && sum != sums[2]) {
    char accepted[96];
    std::snprintf(accepted, sizeof accepted, "0x%" PRIx64 ", 0x%" PRIx64 ", 0x%" PRIx64, (uint64_t)sums[0],
                  (uint64_t)sums[1], (uint64_t)sums[2]);
    nb::str fmt((std::string("Incompatible checksums (0x%x vs (") + accepted + ") = " + fields + ")").c_str());
    nb::object msg = nb::steal(PyUnicode_Format(fmt.ptr(), nb::make_tuple(nb::int_(sum)).ptr()));
    if (!msg.is_valid()) raise_pending();
    nb::object err = nb::module_::import_("pickle").attr("PickleError");
    PyErr_SetObject(err.ptr(), msg.ptr());
    raise_pending();
  }
  nb::object obj = base.attr("__new__")(type);
  if (!state.is_none()) {
    if (!PyTuple_Check(state.ptr())) expected("tuple", state);
    apply(obj, state);
  }
  return obj;
}

}  // namespace

// On the two types, when they are set up.
void init_expr_pickling(nb::module_ &) {
  method(state().LinExpr, "__reduce__", &lin_reduce);
  method(state().LinExpr, "__setstate__", &lin_setstate, na("state"));
  method(state().QuadExpr, "__reduce__", &quad_reduce);
  method(state().QuadExpr, "__setstate__", &quad_setstate, na("state"));
}

namespace {

// The reconstructors are plain built-in functions of the module, so that a
// pickle names them by module and name.
template <bool Quad>
PyObject *unpickle_entry(PyObject *, PyObject *const *args, Py_ssize_t nargs) {
  const char *name = Quad ? "_unpickle_QuadExpr" : "_unpickle_LinExpr";
  if (nargs != 3) {
    PyErr_Format(PyExc_TypeError, "%s() takes exactly 3 positional arguments (%zd given)", name, nargs);
    return nullptr;
  }
  return lx::slot_guard([&] {
    if (Quad) return unpickle(args[0], args[1], args[2], state().QuadExpr, kQuadSums, kQuadFields, &quad_apply);
    return unpickle(args[0], args[1], args[2], state().LinExpr, kLinSums, kLinFields, &lin_apply);
  });
}

PyMethodDef kUnpicklers[] = {
    {"_unpickle_LinExpr", (PyCFunction)(void (*)(void))unpickle_entry<false>, METH_FASTCALL,
     "_unpickle_LinExpr(type, checksum, state)\n--\n\nReconstructor of pickled LinExpr objects."},
    {"_unpickle_QuadExpr", (PyCFunction)(void (*)(void))unpickle_entry<true>, METH_FASTCALL,
     "_unpickle_QuadExpr(type, checksum, state)\n--\n\nReconstructor of pickled QuadExpr objects."},
};

}  // namespace

// The module-level reconstructors, bound last.
void init_unpicklers(nb::module_ &m) {
  nb::str modname("tavrixpy");
  for (PyMethodDef &def : kUnpicklers) {
    PyObject *f = PyCFunction_NewEx(&def, m.ptr(), modname.ptr());
    if (!f) raise_pending();
    bind(def.ml_name, nb::steal(f));
  }
}

}  // namespace tvx
