// LinExpr storage and operations: construction, adding terms, the chain and
// its folding, scaling, normalisation, and the C++ interface of linexpr.h.
#include "expr/linexpr_impl.h"

#include <algorithm>
#include <unordered_map>

namespace tvx {

// ---- errors shared by the expression code ------------------------------------------
bool refused_complex(PyObject *o) {
  // True comes back with a TypeError already set, so the caller only has to propagate it; false
  // comes back with no error set by this check.
  bool complex = PyComplex_Check(o);
  if (!complex) {
    // numpy's complex scalars; numpy is looked at only once something has
    // imported it (no numpy object exists before).
    static PyObject *complexfloating = nullptr;
    // Cached only once the lookup has succeeded, so a call made before numpy is imported does not
    // prevent a later call from finding it.
    if (!complexfloating) {
      PyObject *numpy = PyImport_GetModule(ikey("numpy"));
      if (!numpy) {
        PyErr_Clear();
        return false;
      }
      complexfloating = PyObject_GetAttrString(numpy, "complexfloating");
      Py_DECREF(numpy);
      if (!complexfloating) {
        PyErr_Clear();
        return false;
      }
    }
    // A failing instance check counts as "not complex": its error is cleared, so that it cannot
    // surface in some later, unrelated call.
    const int r = PyObject_IsInstance(o, complexfloating);
    if (r < 0) {
      PyErr_Clear();
      return false;
    }
    complex = r == 1;
  }
  if (complex)
    PyErr_Format(PyExc_TypeError, "float() argument must be a string or a real number, not '%.200s'",
                 Py_TYPE(o)->tp_name);
  return complex;
}

// Moves the pending Python error out as an exception object and leaves the error indicator clear.
// The traceback is attached to the object because it would otherwise be lost with the fetched
// triple. With no error pending the result is an invalid (null) object, which chain_pending
// accepts.
nb::object take_error() {
  PyObject *t = nullptr, *v = nullptr, *tb = nullptr;
  PyErr_Fetch(&t, &v, &tb);
  PyErr_NormalizeException(&t, &v, &tb);
  if (tb && v) PyException_SetTraceback(v, tb);
  Py_XDECREF(t);
  Py_XDECREF(tb);
  return nb::steal(v);
}

// Makes `ctx` the __context__ of the error now pending, as Python does for an exception raised
// while another is being handled.
void chain_pending(nb::handle ctx) {
  if (!ctx.is_valid() || ctx.is_none()) return;
  PyObject *t = nullptr, *v = nullptr, *tb = nullptr;
  PyErr_Fetch(&t, &v, &tb);
  PyErr_NormalizeException(&t, &v, &tb);
  // An exception must not become its own context, since that would make the context chain a cycle.
  if (v && v != ctx.ptr()) {
    // PyException_SetContext steals a reference, while the caller keeps its own, hence the extra
    // one.
    Py_INCREF(ctx.ptr());
    PyException_SetContext(v, ctx.ptr());
  }
  PyErr_Restore(t, v, tb);
}

void raise_invalid(const char *msg) { raise_tavrix(xrv_int("ERROR_INVALID_ARGUMENT"), msg); }
void raise_invalid(const std::string &msg) { raise_tavrix(xrv_int("ERROR_INVALID_ARGUMENT"), msg); }

// The conversion error is taken aside first, because raising the new error needs a clear
// indicator. It then returns as the context of the new one, so the traceback still shows why a
// coefficient could not be converted.
void raise_invalid_from_pending(const char *msg) {
  nb::object ctx = take_error();
  try {
    raise_invalid(msg);
  } catch (nb::python_error &e) {
    e.restore();
    chain_pending(ctx);
    throw nb::python_error();
  }
}

namespace lx {

// Turns a C++ exception into a pending Python error without throwing, for callers that must report
// failure the C API way. Types of builtin_exception not listed in the switch become RuntimeError,
// and exceptions of no known class become SystemError.
void raise_from_exception(const std::exception &e) noexcept {
  if (auto *b = dynamic_cast<const nb::builtin_exception *>(&e)) {
    PyObject *t = PyExc_RuntimeError;
    switch (b->type()) {
      case nb::exception_type::stop_iteration: t = PyExc_StopIteration; break;
      case nb::exception_type::index_error: t = PyExc_IndexError; break;
      case nb::exception_type::key_error: t = PyExc_KeyError; break;
      case nb::exception_type::value_error: t = PyExc_ValueError; break;
      case nb::exception_type::type_error: t = PyExc_TypeError; break;
      case nb::exception_type::buffer_error: t = PyExc_BufferError; break;
      case nb::exception_type::import_error: t = PyExc_ImportError; break;
      case nb::exception_type::attribute_error: t = PyExc_AttributeError; break;
      default: break;
    }
    PyErr_SetString(t, e.what());
  } else if (dynamic_cast<const std::bad_alloc *>(&e)) {
    PyErr_NoMemory();
  } else if (dynamic_cast<const std::bad_cast *>(&e)) {
    PyErr_SetString(PyExc_TypeError, e.what());
  } else {
    PyErr_SetString(PyExc_SystemError, e.what());
  }
}

// ---- shared names -----------------------------------------------------------------------
Names &names() {
  // Never destroyed: the objects live as long as the interpreter.
  static Names *n = [] {
    auto *p = new Names();
    p->one_float = nb::float_(1.0);
    p->zero_float = nb::float_(0.0);
    p->minus_one_int = nb::int_(-1);
    p->two_int = nb::int_(2);
    // Interned strings let attribute lookups match by pointer in the usual case.
    auto intern = [](const char *s) { return nb::steal(PyUnicode_InternFromString(s)); };
    p->s_sameAs = intern("sameAs");
    p->s_safename = intern("_safename");
    p->s_x = intern("x");
    p->s_lhs = intern("_lhs");
    p->s_sense = intern("_sense");
    p->s_rhs = intern("_rhs");
    p->s_item = intern("item");
    p->s_sum = intern("sum");
    p->s_axis = intern("axis");
    p->iterable = nb::module_::import_("collections.abc").attr("Iterable");
    return p;
  }();
  return *n;
}

// collections.abc.Iterable looks for __iter__, so an object that offers only __getitem__ does not
// count as iterable here.
bool is_iterable(nb::handle o) { return isinstance_of(o, names().iterable); }

PyObject *key(Key k) {
  static PyObject *keys[K_COUNT] = {};
  if (!keys[0]) {
    // The value of a Key is the index into this table, so the order of the texts has to follow the
    // order of the enumerators.
    static const char *text[K_COUNT] = {"MVar",     "MLinExpr",   "MQuadExpr",     "GenExpr", "QuadExpr",
                                        "tupledict", "LESS_EQUAL", "GREATER_EQUAL", "EQUAL"};
    for (int i = 0; i < K_COUNT; ++i) {
      keys[i] = PyUnicode_InternFromString(text[i]);
      if (!keys[i]) raise_pending();
    }
  }
  return keys[k];
}

// The reference is borrowed from the globals dictionary. Null means that the name is not bound
// there, which isinstance_of_cls treats as "not an instance"; a lookup that fails with an error
// throws instead.
PyObject *global_or_null(Key k) {
  PyObject *v = PyDict_GetItemWithError(state().globals.ptr(), key(k));
  if (!v && PyErr_Occurred()) raise_pending();
  return v;
}

nb::object sense_const(Key k) {
  PyObject *r = PyObject_GetAttr(state().XRV.ptr(), key(k));
  if (!r) raise_pending();
  return nb::steal(r);
}

bool isinstance_of_cls(nb::handle o, PyObject *cls) {
  if (!cls) return false;
  int r = PyObject_IsInstance(o.ptr(), cls);
  if (r < 0) raise_pending();
  return r == 1;
}

bool isinstance_global(nb::handle o, Key k) { return isinstance_of_cls(o, global_or_null(k)); }

// ---- storage ----------------------------------------------------------------------------
LinExprObj &LinExprObj::operator=(LinExprObj &&o) noexcept {
  if (this != &o) {
    // The old contents are parked in `old` and go at the end of this block, when this object
    // already holds the new ones. Python code run by those releases therefore never meets a
    // half-assigned expression.
    LinExprObj old(std::move(*this));
    constant = o.constant;
    coeffs = std::move(o.coeffs);
    vars = std::move(o.vars);
    cont = o.cont;
    // The link now belongs to this object; left in `o` as well, its one reference would be dropped
    // twice.
    o.cont = nullptr;
    o.coeffs.clear();
    o.vars.clear();
  }
  return *this;
}

void LinExprObj::reset() noexcept {
  // Detach first: releasing a Var can run Python code.
  std::vector<PyObject *> old;
  old.swap(vars);
  // Swapping with a temporary gives the memory back, which clear() would not do.
  std::vector<double>().swap(coeffs);
  PyObject *c = cont;
  cont = nullptr;
  constant = 0.0;
  for (PyObject *v : old) Py_DECREF(v);
  release_chain(c);
}

void LinExprObj::reserve_more(size_t n) {
  // Geometric growth: appending term by term must stay amortised O(1).
  size_t need = size() + n;
  if (need <= coeffs.capacity() && need <= vars.capacity()) return;
  // Example: with 4 terms and capacity 4, one more term needs 5, and the vectors grow to max(5, 8,
  // 4) = 8, so the next three appends do not reallocate. Growing both vectors here also lets
  // callers append to each without a failure in between that would leave them at different
  // lengths.
  size_t cap = std::max({need, 2 * coeffs.capacity(), size_t(4)});
  coeffs.reserve(cap);
  vars.reserve(cap);
}

// Consumes one reference to `link`. The walk is a loop because letting each link's deallocation
// release the next would recurse once per link, and a long sum built with `+` could exhaust the C
// stack.
void release_chain(PyObject *link) noexcept {
  while (link) {
    // This is the last reference, so the link is about to die. Its reference to the next link is
    // taken over first, which leaves its deallocation no chain to follow.
    if (Py_REFCNT(link) == 1) {
      LinExprObj &d = reinterpret_cast<LinExprPy *>(link)->d;
      PyObject *next = d.cont;
      d.cont = nullptr;
      Py_DECREF(link);
      link = next;
    } else {
      // Another expression still uses this link and everything below it, so only our own reference
      // goes and the walk ends.
      Py_DECREF(link);
      return;
    }
  }
}

namespace {
PyTypeObject *g_type = nullptr;

// The free list of LinExpr objects of the exact type.  A listed object is
// untracked, holds no references and keeps its term vectors' capacity when
// they are short.
constexpr int kFreeMax = 256;
// Counted in terms, not bytes.
constexpr size_t kKeepCapacity = 256;
PyObject *g_free[kFreeMax];
int g_nfree = 0;

// Drops the terms, the constant and the chain; short vectors keep their
// capacity.
void empty_out(LinExprObj &d) noexcept {
  // The chain is detached now and released last, so the object no longer refers to it while the
  // terms go.
  PyObject *c = d.cont;
  d.cont = nullptr;
  d.constant = 0.0;
  if (d.coeffs.capacity() > kKeepCapacity || d.vars.capacity() > kKeepCapacity) {
    d.reset();
  } else {
    // Not reachable from Python any more: the references go in place.
    for (PyObject *v : d.vars) Py_DECREF(v);
    d.vars.clear();
    d.coeffs.clear();
  }
  release_chain(c);
}
}  // namespace

void set_linexpr_type(PyTypeObject *t) { g_type = t; }
PyTypeObject *linexpr_type() { return g_type; }

PyObject *linexpr_tp_new(PyTypeObject *type, PyObject *, PyObject *) {
  // tp_alloc returns zeroed memory in which no C++ constructor has run, so the storage is
  // constructed in place below. The deallocator pairs this with an explicit destructor call.
  PyObject *o = type->tp_alloc(type, 0);
  if (!o) return nullptr;
  LinExprPy *p = reinterpret_cast<LinExprPy *>(o);
  new (&p->d) LinExprObj();
  p->ready = false;
  return o;
}

void linexpr_tp_dealloc(PyObject *o) {
  // Read up front: after tp_free the object can no longer be asked for its type, whose reference
  // is dropped last.
  PyTypeObject *tp = Py_TYPE(o);
  // The collector must not visit the object while its vectors and chain are being taken apart.
  PyObject_GC_UnTrack(o);
  LinExprPy *p = reinterpret_cast<LinExprPy *>(o);
  // Subclass instances may have another size or extra fields, so only objects of the exact type
  // are recycled.
  if (tp == g_type && g_nfree < kFreeMax) {
    empty_out(p->d);
    // Whatever ran while the terms were released may have filled the list.
    if (g_nfree < kFreeMax) {
      g_free[g_nfree++] = o;
      // An instance of a heap type owns a reference to its type. A listed object gives it up here
      // and gets a new one from PyObject_Init when it is reused.
      Py_DECREF(tp);
      return;
    }
  }
  p->d.~LinExprObj();
  tp->tp_free(o);
  Py_DECREF(tp);
}

// Hands out an empty expression without going through __init__, preferring a recycled object over
// a new allocation.
nb::object new_empty() {
  PyObject *o;
  if (g_nfree > 0) {
    o = g_free[--g_nfree];
    // Resets the reference count and takes the type reference again. The storage is not
    // constructed a second time: it is still alive, emptied, and its vectors bring their capacity
    // along.
    PyObject_Init(o, g_type);
    // Undoes the untracking done at deallocation. A freshly allocated object needs no such call,
    // as tp_alloc has already tracked it.
    PyObject_GC_Track(o);
  } else {
    o = g_type->tp_alloc(g_type, 0);
    if (!o) raise_pending();
    new (&reinterpret_cast<LinExprPy *>(o)->d) LinExprObj();
  }
  reinterpret_cast<LinExprPy *>(o)->ready = true;
  return nb::steal(o);
}

// The result refers into the Python object, so the caller has to keep `o` alive while using it.
LinExprObj &checked(nb::handle o) {
  if (!is_lx(o)) {
    PyErr_Format(PyExc_TypeError, "expected a LinExpr, got '%s'", Py_TYPE(o.ptr())->tp_name);
    raise_pending();
  }
  return data(o);
}

// Moves the terms, the constant and the chain into a new Python object. The references change
// owner without being counted again, and `d` is left owning none.
nb::object wrap(LinExprObj &&d) {
  nb::object o = new_empty();
  LinExprObj &t = reinterpret_cast<LinExprPy *>(o.ptr())->d;
  if (d.coeffs.capacity() == 0 && d.size() == 0) {
    // Nothing to take over: the recycled vectors stay.
    t.constant = d.constant;
    t.cont = d.cont;
    // Without this the destructor of `d` would release the link that the new object now holds.
    d.cont = nullptr;
  } else {
    t = std::move(d);
  }
  return o;
}

// `dst` must hold no terms and no chain: its pointers are overwritten without being released.
// assign() reuses whatever capacity its vectors already have.
void copy_into(LinExprObj &dst, const LinExprObj &src) {
  dst.coeffs.assign(src.coeffs.begin(), src.coeffs.end());
  dst.vars.assign(src.vars.begin(), src.vars.end());
  for (PyObject *v : dst.vars) Py_INCREF(v);
  dst.constant = src.constant;
  // The chain is shared, not copied, which works because links are read-only. The cost of a copy
  // therefore depends on the head alone.
  dst.cont = src.cont;
  Py_XINCREF(dst.cont);
}

LinExprObj copy_of(const LinExprObj &src) {
  LinExprObj r;
  r.constant = src.constant;
  r.coeffs = src.coeffs;
  r.vars = src.vars;
  // Nothing between copying the pointers and counting them may throw, or the destructor of `r`
  // would drop references it never took.
  for (PyObject *v : r.vars) Py_INCREF(v);
  r.cont = src.cont;
  Py_XINCREF(r.cont);
  return r;
}

// Folds the chain into the head and leaves the links untouched, since other expressions may share
// them. Example: the head 3z + 1 on the link 2y + 2 on the link x + 5 becomes x + 2y + 3z, with
// the constant ((5 + 2) + 1) = 8. Floating-point addition depends on order, so the order of
// summation is part of the result.
void flatten(LinExprObj &e) {
  if (!e.cont) return;
  std::vector<LinExprObj *> links;  // shallowest first
  size_t total = e.size();
  for (PyObject *c = e.cont; c;) {
    LinExprObj &l = data(c);
    links.push_back(&l);
    total += l.size();
    c = l.cont;
  }
  std::vector<double> nc;
  std::vector<PyObject *> nv;
  // With the full size reserved, no later insertion can fail after references have been taken.
  nc.reserve(total);
  nv.reserve(total);
  // Deepest link first, the head's own terms last; the constant summed in
  // that same order.
  double k = 0.0;
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    const LinExprObj &l = **it;
    k += l.constant;
    nc.insert(nc.end(), l.coeffs.begin(), l.coeffs.end());
    for (PyObject *v : l.vars) {
      Py_INCREF(v);
      nv.push_back(v);
    }
  }
  k += e.constant;
  nc.insert(nc.end(), e.coeffs.begin(), e.coeffs.end());
  nv.insert(nv.end(), e.vars.begin(), e.vars.end());  // the head's references move over
  // Cleared without releasing: the references now belong to `nv`.
  e.vars.clear();
  e.coeffs.swap(nc);
  e.vars.swap(nv);
  e.constant = k;
  // The chain is released only once the head is complete, because dropping a last reference can
  // run Python code that looks at this expression.
  PyObject *old = e.cont;
  e.cont = nullptr;
  release_chain(old);
}

// ---- adding ---------------------------------------------------------------------------
namespace {

// self += mult * src (the LinExpr branch of add); src is not chained.
void add_scaled(LinExprObj &self, const LinExprObj &src, nb::handle mult) {
  PyObject *m = mult.ptr();
  if (PyFloat_CheckExact(m) || PyLong_CheckExact(m) || PyBool_Check(m)) {
    double md = to_float(mult);
    // The count is fixed before anything is appended, so adding an expression to itself ends.
    // Example: x + 2y with multiplier 3 becomes x + 2y + 3x + 6y.
    size_t n = src.size();
    // src may be self: size the result first, then read src by index.
    self.reserve_more(n);
    self.constant = self.constant + md * src.constant;
    for (size_t i = 0; i < n; ++i) self.coeffs.push_back(md * src.coeffs[i]);
    for (size_t i = 0; i < n; ++i) {
      PyObject *v = src.vars[i];
      Py_INCREF(v);
      self.vars.push_back(v);
    }
    return;
  }
  // Python arithmetic with the multiplier as given.  It can run any code,
  // so work on a copy of the terms.
  LinExprObj snap = copy_of(src);
  // The products and the new constant are all computed before `self` is touched, so an exception
  // from the multiplier's arithmetic leaves the expression as it was.
  nb::object prod = nb::steal(PyNumber_Multiply(m, nb::float_(snap.constant).ptr()));
  if (!prod.is_valid()) raise_pending();
  nb::object sum = nb::steal(PyNumber_Add(nb::float_(self.constant).ptr(), prod.ptr()));
  if (!sum.is_valid()) raise_pending();
  double newconst = to_float(sum);
  for (double &c : snap.coeffs) {
    nb::object p = nb::steal(PyNumber_Multiply(m, nb::float_(c).ptr()));
    if (!p.is_valid()) raise_pending();
    c = to_float(p);
  }
  self.reserve_more(snap.size());
  self.constant = newconst;
  self.coeffs.insert(self.coeffs.end(), snap.coeffs.begin(), snap.coeffs.end());
  self.vars.insert(self.vars.end(), snap.vars.begin(), snap.vars.end());  // references move over
  // Emptied without releasing, as `self` now owns these references.
  snap.vars.clear();
}

// Exact types only: a bool or a subclass of int or float takes the general route, where Python's
// own operators apply.
bool is_exact_number(PyObject *o) { return PyFloat_CheckExact(o) || PyLong_CheckExact(o); }

}  // namespace

// Appends mult * arg1 to the head. The chain of `self` is not folded, because chained terms come
// before the head's in order anyway. Duplicates are not merged here; normalize does that.
void add(LinExprObj &self, nb::handle arg1, nb::handle mult) {
  PyObject *a = arg1.ptr();
  if (is_var_obj(a)) {
    double m = to_float(mult);
    if (!finite(m)) raise_invalid("Coefficient is Nan or Inf");
    self.push(m, a);
    return;
  }
  if (is_lx(a)) {
    LinExprObj &src = data(a);
    if (src.cont) {
      // The source is folded in a private copy, so adding it does not alter how it is stored.
      LinExprObj flat = copy_of(src);
      flatten(flat);
      add_scaled(self, flat, mult);
    } else {
      add_scaled(self, src, mult);
    }
    return;
  }
  double av;
  if (is_exact_number(a) && PyFloat_CheckExact(mult.ptr()) && try_float(arg1, &av)) {
    // mult * arg1 for two plain numbers, as Python computes it.
    double v = PyFloat_AS_DOUBLE(mult.ptr()) * av;
    // Two plain numbers can still give NaN, for example infinity times 0. An infinite constant is
    // accepted, unlike an infinite coefficient.
    if (std::isnan(v)) raise_invalid("Constant is Nan");
    self.constant += v;
    return;
  }
  if (isscalar(arg1)) {
    nb::object prod = nb::steal(PyNumber_Multiply(mult.ptr(), a));
    if (!prod.is_valid()) raise_pending();
    add_constant(self, prod);
    return;
  }
  nb::object tp = nb::borrow(reinterpret_cast<PyObject *>(Py_TYPE(a)));
  raise_invalid("Unsupported type (" + pystr(tp) + ") for LinExpr addition argument");
}

// A Var, the common case, is handled without creating a Python float for the multiplier.
void add(LinExprObj &self, nb::handle arg1, double mult) {
  if (is_var_obj(arg1.ptr())) {
    if (!finite(mult)) raise_invalid("Coefficient is Nan or Inf");
    self.push(mult, arg1.ptr());
    return;
  }
  add(self, arg1, nb::float_(mult));
}

void add_constant(LinExprObj &self, nb::handle constant) {
  double v = to_float(constant);
  if (std::isnan(v)) raise_invalid("Constant is Nan");
  self.constant += v;
}

// Takes one coefficient with one Var, or two iterables of equal length. Every check and conversion
// comes before the first append, so a failing call adds nothing.
void add_terms(LinExprObj &self, nb::handle newcoeffs, nb::handle newvars) {
  if (is_var_obj(newvars.ptr())) {
    double c = to_float(newcoeffs);
    if (!finite(c)) raise_invalid("Coefficient is Nan or Inf");
    self.push(c, newvars.ptr());
    return;
  }
  if (!(is_iterable(newcoeffs) && is_iterable(newvars))) raise_invalid("Unrecognized arguments");
  // New lists of our own: nothing outside can change them while the
  // coefficients are converted.
  nb::object vl = nb::steal(PySequence_List(newvars.ptr()));
  if (!vl.is_valid()) raise_pending();
  nb::object cl = nb::steal(PySequence_List(newcoeffs.ptr()));
  if (!cl.is_valid()) raise_pending();
  Py_ssize_t n = PyList_GET_SIZE(vl.ptr());
  if (PyList_GET_SIZE(cl.ptr()) != n) raise_invalid("Array lengths don't match");
  if (n == 0) return;
  PyObject **vi = PySequence_Fast_ITEMS(vl.ptr());
  for (Py_ssize_t i = 0; i < n; ++i)
    if (!is_var_obj(vi[i])) raise_invalid("Second argument should be a list of Var");
  std::vector<double> nc((size_t)n);
  {
    PyObject **ci = PySequence_Fast_ITEMS(cl.ptr());
    for (Py_ssize_t i = 0; i < n; ++i)
      if (!float_or_error(ci[i], &nc[(size_t)i]))
        raise_invalid_from_pending("First argument should be a list of floats");
  }
  for (double c : nc)
    if (!finite(c)) raise_invalid("Coefficient is Nan or Inf");
  // With room in both vectors, the appends below cannot run out of memory halfway and leave them
  // unequal.
  self.reserve_more((size_t)n);
  self.coeffs.insert(self.coeffs.end(), nc.begin(), nc.end());
  for (Py_ssize_t i = 0; i < n; ++i) {
    Py_INCREF(vi[i]);
    self.vars.push_back(vi[i]);
  }
}

// ---- construction ----------------------------------------------------------------------
LinExprObj construct(nb::handle arg1, nb::handle arg2) {
  // Everything is collected in this local value, so an exception on the way discards the partial
  // result and its references.
  LinExprObj r;
  PyObject *a = arg1.ptr();
  if (arg2.is_none()) {
    if (arg1.is_none()) return r;
    // Our own types never convert to a number: skip the attempt for them.
    bool own = Py_TYPE(a) == g_type || Py_TYPE(a) == handle_types().var;
    double d;
    if (!own && try_float(arg1, &d)) {
      // Zero gives the empty expression at once. Other numbers fall through the tests below and
      // become the constant near the end of this branch.
      int eq = PyObject_RichCompareBool(a, names().zero_float.ptr(), Py_EQ);
      if (eq < 0) raise_pending();
      if (eq) return r;
    }
    if (is_var_obj(a)) {
      r.push(1.0, a);
      return r;
    }
    if (!own && is_iterable(arg1)) {
      nb::object it = nb::steal(PyObject_GetIter(a));
      if (!it.is_valid()) raise_pending();
      nb::object zero = nb::int_(0), one = nb::int_(1);
      while (true) {
        nb::object t = nb::steal(PyIter_Next(it.ptr()));
        if (!t.is_valid()) {
          if (PyErr_Occurred()) raise_pending();
          break;
        }
        // The Var is read and checked before the coefficient, so a pair with both members wrong is
        // reported for its Var.
        nb::object v = nb::steal(PyObject_GetItem(t.ptr(), one.ptr()));
        if (!v.is_valid()) raise_pending();
        if (!is_var_obj(v.ptr())) raise_invalid("Second tuple member should be a Var");
        nb::object c = nb::steal(PyObject_GetItem(t.ptr(), zero.ptr()));
        if (!c.is_valid()) raise_pending();
        // PyFloat_AsDouble refuses strings, so a coefficient given as the text 2 raises TypeError
        // here, whatever to_float would accept.
        double cd = PyFloat_AsDouble(c.ptr());  // the real-number test of math.isnan
        if (cd == -1.0 && PyErr_Occurred()) raise_pending();
        if (!finite(cd)) raise_invalid("Coefficient is Nan or Inf");
        r.push(to_float(c), v.ptr());
      }
      return r;
    }
    // The copy shares the source's chain and does not fold it.
    if (is_lx(a)) return copy_of(data(a));
    double v = PyFloat_AsDouble(a);
    // -1.0 is both a valid value and the error mark, so only a pending error tells the two apart.
    if (v == -1.0 && PyErr_Occurred()) raise_pending();
    if (std::isnan(v)) raise_invalid("Constant is Nan");
    add(r, arg1, names().one_float);
    return r;
  }
  if (is_var_obj(arg2.ptr())) {
    r.push(to_float(arg1), arg2.ptr());
    return r;
  }
  // Both arguments need a length, so a generator is refused with TypeError at this point.
  Py_ssize_t n1 = PyObject_Length(a);
  if (n1 < 0) raise_pending();
  Py_ssize_t n2 = PyObject_Length(arg2.ptr());
  if (n2 < 0) raise_pending();
  if (n1 != n2) raise_invalid("Linear expression arguments of different length");
  std::vector<double> nc;
  nc.reserve((size_t)n1);
  {
    nb::object it = nb::steal(PyObject_GetIter(a));
    if (!it.is_valid()) raise_pending();
    while (nb::object c = nb::steal(PyIter_Next(it.ptr()))) nc.push_back(to_float(c));
    if (PyErr_Occurred()) raise_pending();
  }
  for (double c : nc)
    if (!finite(c)) raise_invalid("Coefficient is Nan or Inf");
  r.coeffs.reserve(nc.size());
  r.vars.reserve(nc.size());
  nb::object it = nb::steal(PyObject_GetIter(arg2.ptr()));
  if (!it.is_valid()) raise_pending();
  size_t k = 0;
  while (nb::object v = nb::steal(PyIter_Next(it.ptr()))) {
    if (!is_var_obj(v.ptr())) raise_invalid("Second argument should be a list of Var");
    // Sequences whose iteration disagrees with their length would leave the
    // term lists unequal.
    if (k >= nc.size()) raise_invalid("Linear expression arguments of different length");
    r.push(nc[k++], v.ptr());
  }
  if (PyErr_Occurred()) raise_pending();
  // Catches an argument that yields fewer variables than there are coefficients. Example: 3
  // coefficients and a sequence that claims length 3 but yields 2 stop with k = 2.
  if (k != nc.size()) raise_invalid("Linear expression arguments of different length");
  return r;
}

// ---- scaling --------------------------------------------------------------------------
void mul(LinExprObj &self, double f) {
  if (f == 1.0) return;
  if (!finite(f)) raise_invalid("Multiplier is Nan or Inf");
  // The links may be shared and must not be scaled, so the whole expression is brought into the
  // head first. A factor of one returns earlier and leaves the chain alone.
  flatten(self);
  self.constant *= f;
  for (double &c : self.coeffs) c = f * c;
}

void mul(LinExprObj &self, nb::handle arg1) {
  double f;
  if (!try_float(arg1, &f)) raise_invalid("Invalid argument to LinExpr multiplication");
  if (PyFloat_CheckExact(arg1.ptr())) {
    mul(self, f);
    return;
  }
  // For anything but an exact float, Python's own comparison decides whether the factor is one, so
  // 1 and True also return without folding.
  int eq = PyObject_RichCompareBool(arg1.ptr(), names().one_float.ptr(), Py_EQ);
  if (eq < 0) raise_pending();
  if (eq) return;
  if (!finite(f)) raise_invalid("Multiplier is Nan or Inf");
  flatten(self);
  self.constant *= f;
  for (double &c : self.coeffs) c = f * c;
}

// ---- normalisation ----------------------------------------------------------------------
void normalize(LinExprObj &self) {
  // Merges each variable's terms into its first occurrence and drops zero coefficients; the
  // remaining terms keep their order. Example: 2x + 3y - 2x + y gives 0 for x and 4 for y, so only
  // 4y remains.
  flatten(self);
  size_t n = self.size();
  if (n == 0) return;
  std::vector<double> &c = self.coeffs;
  std::vector<PyObject *> &v = self.vars;
  // Variables with an index are matched by it; variables without one (codes
  // below zero: awaiting the update, removed) only by identity.
  int maxcode = -1;
  for (PyObject *x : v) maxcode = std::max(maxcode, var_code(x));
  // An array indexed by code is used while it stays in proportion to the term count, otherwise a
  // hash map. Example: 10 terms allow codes up to 4 * 10 + 1024 = 1064, so a largest code of 1000
  // uses the array and 5000 the map.
  bool dense = maxcode >= 0 && (size_t)maxcode <= 4 * n + 1024;
  std::vector<ptrdiff_t> first_dense;
  std::unordered_map<int, size_t> first_sparse;
  std::unordered_map<PyObject *, size_t> first_ident;
  // -1 marks a code not seen yet, since 0 is a valid position.
  if (dense) first_dense.assign((size_t)maxcode + 1, -1);
  for (size_t i = 0; i < n; ++i) {
    int code = var_code(v[i]);
    size_t j = i;
    if (code < 0) {
      auto [it, fresh] = first_ident.try_emplace(v[i], i);
      if (!fresh) j = it->second;
    } else if (dense) {
      ptrdiff_t &slot = first_dense[(size_t)code];
      if (slot < 0) slot = (ptrdiff_t)i;
      else j = (size_t)slot;
    } else {
      auto [it, fresh] = first_sparse.try_emplace(code, i);
      if (!fresh) j = it->second;
    }
    if (j != i) {
      c[j] += c[i];
      // The merged duplicate becomes a zero term, which the compaction below removes.
      c[i] = 0.0;
    }
  }
  // Compacts in place: k never exceeds i, so no term is overwritten before it has been read.
  size_t k = 0;
  std::vector<PyObject *> dropped;
  for (size_t i = 0; i < n; ++i) {
    if (c[i] != 0.0) {  // NaN stays
      c[k] = c[i];
      v[k] = v[i];
      ++k;
    } else {
      dropped.push_back(v[i]);
    }
  }
  c.resize(k);
  v.resize(k);
  // Released last, when both vectors are consistent again, because a release can run Python code
  // that reads this expression.
  for (PyObject *x : dropped) Py_DECREF(x);
}

}  // namespace lx

// ---- C++ interface ------------------------------------------------------------------------
bool is_linexpr(nb::handle o) { return lx::is_lx(o); }

LinTerms linexpr_terms(nb::handle expr) {
  lx::LinExprObj &d = lx::checked(expr);
  // Changes only how the terms are stored, not the value, and makes the head hold all of them for
  // the pointers returned here.
  lx::flatten(d);
  return LinTerms{d.coeffs.data(), d.vars.data(), d.size(), d.constant};
}

nb::object linexpr_new(double constant) {
  lx::LinExprObj d;
  d.constant = constant;
  return lx::wrap(std::move(d));
}

nb::object linexpr_from(nb::handle arg) { return lx::wrap(lx::construct(arg, nb::none())); }

void linexpr_add_term(nb::handle expr, double coef, nb::handle var) {
  lx::LinExprObj &d = lx::checked(expr);
  if (!is_var(var)) raise_py(PyExc_TypeError, "expected a Var");
  d.push(coef, var.ptr());
}

bool linexpr_isscalar(nb::handle value, double *out) {
  double d;
  bool r = try_float(value, &d);
  // On failure `out` keeps its former content, and a null `out` asks for the answer alone.
  if (r && out) *out = d;
  return r;
}

}  // namespace tvx
