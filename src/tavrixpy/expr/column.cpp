// Column: coefficient and constraint pairs, the column of a new variable in
// existing linear constraints (Model.addVar(column=...)) and what
// Model.getCol() returns.  An ordinary class whose two parallel lists
// `_coeffs` (floats) and `_constrs` (Constr handles) are instance attributes.
// Every way in converts the coefficients with float() and admits only Constr
// handles; all checks come before the first change.
#include "expr/linexpr_impl.h"

#include <unordered_map>

namespace tvx {

namespace {

const char *kColumnDoc =
    "Column class.  A column is a set of coefficient and constraint pairs that\n"
    "capture the linear constraints in which a variable participates (see\n"
    "Model.addVar()).  Create one with Column(coeffs, constrs), for example\n"
    "Column([1, 2], [c0, c1]).\n"
    "\n"
    "  addTerms(coeffs, constrs): Add coefficient and constraint pairs\n"
    "  size(): Number of terms\n"
    "  getCoeff(i): Coefficient of term i\n"
    "  getConstr(i): Constraint of term i\n"
    "  remove(which): Remove a term (by index or by constraint)\n"
    "  clear(): Remove all terms\n"
    "  copy(): Copy of the column\n";

nb::object get(nb::handle self, const char *name) {
  PyObject *r = PyObject_GetAttr(self.ptr(), ikey(name));
  if (!r) raise_pending();
  return nb::steal(r);
}
void set(nb::handle self, const char *name, nb::handle value) {
  if (PyObject_SetAttr(self.ptr(), ikey(name), value.ptr()) < 0) raise_pending();
}
// The attribute is read afresh on each call, so a list bound by normalize, remove or clear is seen
// at once.
nb::object coeffs_of(nb::handle self) { return get(self, "_coeffs"); }
nb::object constrs_of(nb::handle self) { return get(self, "_constrs"); }

// A list, or an instance of a list subclass, is appended to directly, which bypasses an overridden
// append; other objects need an append method of their own.
void append(nb::handle list, nb::handle value) {
  if (PyList_Check(list.ptr())) {
    if (PyList_Append(list.ptr(), value.ptr()) < 0) raise_pending();
  } else {
    list.attr("append")(value);
  }
}

// The result of += is released and not stored back. That is enough for a list, which changes in
// place and returns itself.
void extend(nb::handle list, nb::handle items) {
  PyObject *r = PyNumber_InPlaceAdd(list.ptr(), items.ptr());
  if (!r) raise_pending();
  Py_DECREF(r);
}

// float() of every element, into a new list; raises what float() raises.
nb::list float_list(nb::handle seq) {
  nb::list out;
  nb::object it = nb::steal(PyObject_GetIter(seq.ptr()));
  if (!it.is_valid()) raise_pending();
  // PyIter_Next returns null both at the end and on an error; the PyErr_Occurred test after the
  // loop tells the two apart.
  while (PyObject *raw = PyIter_Next(it.ptr())) {
    nb::object v = nb::steal(raw);
    out.append(nb::float_(to_float(v)));
  }
  if (PyErr_Occurred()) raise_pending();
  return out;
}

// The elements of `seq` as a new list, each required to be a Constr.
nb::list constr_list(nb::handle seq, const char *msg) {
  // The check runs on a private copy, so what was checked is exactly what the caller later stores,
  // even if seq changes meanwhile.
  nb::object l = nb::steal(PySequence_List(seq.ptr()));
  if (!l.is_valid()) raise_pending();
  Py_ssize_t n = PyList_GET_SIZE(l.ptr());
  for (Py_ssize_t i = 0; i < n; ++i)
    if (!is_constr(PyList_GET_ITEM(l.ptr(), i))) raise_invalid(msg);
  return nb::borrow<nb::list>(l);
}

Py_ssize_t length(nb::handle o) {
  Py_ssize_t n = PyObject_Length(o.ptr());
  if (n < 0) raise_pending();
  return n;
}

// The str() of the type, for instance "<class 'int'>", for use in error messages.
std::string type_text(nb::handle o) {
  return pystr(nb::handle(reinterpret_cast<PyObject *>(Py_TYPE(o.ptr()))));
}

// Both lists are bound before the arguments are looked at, so the object has its attributes even
// if the constructor then raises. Accepts nothing, two iterables of equal length, or one
// coefficient with one Constr.
void column_init(nb::handle self, nb::handle coeffs, nb::handle constrs) {
  set(self, "_coeffs", nb::list());
  set(self, "_constrs", nb::list());
  if (coeffs.is_none() && constrs.is_none()) return;
  if (lx::is_iterable(coeffs) && lx::is_iterable(constrs)) {
    // Comparing lengths first gives the plain error before any element is converted.
    if (length(coeffs) != length(constrs)) raise_invalid("Array lengths don't match");
    nb::list cl = constr_list(constrs, "Only linear constraints allowed");
    nb::list vals = float_list(coeffs);
    // The lengths are compared again because iterating or calling float() can run Python code, and
    // an object may yield a different number of items than its len() promised.
    if (PyList_GET_SIZE(vals.ptr()) != PyList_GET_SIZE(cl.ptr())) raise_invalid("Array lengths don't match");
    // Both lists grow only after every check has passed, which keeps entry i of one paired with
    // entry i of the other.
    extend(coeffs_of(self), vals);
    extend(constrs_of(self), cl);
    return;
  }
  if (is_constr(constrs)) {
    // The conversion comes before either append, so a coefficient that float() rejects leaves the
    // column unchanged.
    nb::object c = nb::float_(to_float(coeffs));
    append(coeffs_of(self), c);
    append(constrs_of(self), constrs);
    return;
  }
  raise_invalid("No constructor available for Column(" + type_text(coeffs) + ", " + type_text(constrs) + ")");
}

// Adds one pair or two equally long collections. Terms aren't merged here: adding 1 and then 2 for
// c0 leaves two terms until _normalize is called.
void add_terms(nb::handle self, nb::handle coeffs, nb::handle constrs) {
  if (is_constr(constrs)) {
    nb::object c = nb::float_(to_float(coeffs));
    append(coeffs_of(self), c);
    append(constrs_of(self), constrs);
    return;
  }
  if (lx::is_iterable(coeffs) && lx::is_iterable(constrs)) {
    Py_ssize_t n = length(coeffs);
    if (n != length(constrs)) raise_invalid("Array lengths don't match");
    // Two empty collections are accepted and change nothing.
    if (n == 0) return;
    nb::list cl = constr_list(constrs, "Second argument should be a list of Constr");
    nb::list vals = float_list(coeffs);
    if (PyList_GET_SIZE(vals.ptr()) != PyList_GET_SIZE(cl.ptr())) raise_invalid("Array lengths don't match");
    extend(coeffs_of(self), vals);
    extend(constrs_of(self), cl);
    return;
  }
  raise_invalid("Unsupported data type (" + type_text(constrs) + ") for constraint argument");
}

// Merges terms of the same constraint and drops zeros. Coefficients [1, 2, 3] on [c0, c1, c0]
// become [4, 2, 0] in the first pass and end as [4, 2] on [c0, c1]. Order follows the first
// appearance of each constraint.
void normalize(nb::handle self) {
  nb::object coeffs = coeffs_of(self), constrs = constrs_of(self);
  Py_ssize_t n = length(coeffs);
  // Constraint handles name the same constraint exactly when they are the
  // same object.
  std::unordered_map<PyObject *, Py_ssize_t> first;
  nb::int_ zero(0);
  for (Py_ssize_t i = 0; i < n; ++i) {
    nb::object c = constrs[nb::int_(i)];
    // try_emplace keeps the position already stored, so later duplicates all add into the first
    // one. The raw pointer keys stay valid because the constraint list holds references to the
    // handles.
    auto [it, fresh] = first.try_emplace(c.ptr(), i);
    if (!fresh) {
      nb::int_ p(it->second), k(i);
      nb::object sum = nb::steal(PyNumber_Add(nb::object(coeffs[p]).ptr(), nb::object(coeffs[k]).ptr()));
      if (!sum.is_valid()) raise_pending();
      coeffs[p] = sum;
      // The duplicate is zeroed rather than deleted, so positions stay stable during this pass;
      // the second pass removes it.
      coeffs[k] = zero;
    }
  }
  // The locals coeffs and constrs still refer to the old lists, which the loop below reads while
  // it fills the new ones.
  nb::list nc, nk;
  set(self, "_coeffs", nc);
  set(self, "_constrs", nk);
  for (Py_ssize_t i = 0; i < n; ++i) {
    nb::object c = coeffs[nb::int_(i)];
    // The test is exact, with no tolerance: 1e-20 stays, a sum of 1 and -1 goes, and NaN stays
    // because it differs from 0.
    int ne = PyObject_RichCompareBool(c.ptr(), zero.ptr(), Py_NE);
    if (ne < 0) raise_pending();
    if (ne) {
      nk.append(constrs[nb::int_(i)]);
      nc.append(c);
    }
  }
}

// An integer removes one term by position, and a Constr removes all terms on it. Any other type is
// silently ignored.
void remove(nb::handle self, nb::handle which) {
  // Python's bool is a kind of int, so True removes term 1. Negative positions count from the end.
  if (PyLong_Check(which.ptr())) {
    nb::object constrs = constrs_of(self), coeffs = coeffs_of(self);
    // An index out of range raises on this first deletion, before the coefficients are touched, so
    // the lists keep the same length.
    if (PyObject_DelItem(constrs.ptr(), which.ptr()) < 0) raise_pending();
    if (PyObject_DelItem(coeffs.ptr(), which.ptr()) < 0) raise_pending();
    return;
  }
  if (!is_constr(which)) return;
  nb::object coeffs = coeffs_of(self), constrs = constrs_of(self);
  Py_ssize_t n = length(coeffs);
  // The survivors go into new lists, so no index shifts during the loop: removing c0 from [1, 2,
  // 3] on [c0, c1, c0] leaves [2] on [c1]. If the constraint doesn't occur, the content stays the
  // same.
  nb::list nc, nk;
  for (Py_ssize_t i = 0; i < n; ++i) {
    nb::object k = constrs[nb::int_(i)];
    if (k.ptr() == which.ptr()) continue;
    nc.append(coeffs[nb::int_(i)]);
    nk.append(k);
  }
  set(self, "_coeffs", nc);
  set(self, "_constrs", nk);
}

// Each constraint is asked for its name, so an error from that query comes out of repr(). Terms
// are printed as stored, duplicates included, and each is followed by a space: "<tavrix.Column:
// 1.0 c0 2.0 c1 >" for constraints named c0 and c1.
nb::object repr(nb::handle self) {
  nb::object coeffs = coeffs_of(self), constrs = constrs_of(self);
  std::string s = "<tavrix.Column: ";
  Py_ssize_t n = length(coeffs);
  for (Py_ssize_t i = 0; i < n; ++i) {
    nb::object c = coeffs[nb::int_(i)];
    nb::object name = nb::object(constrs[nb::int_(i)]).attr("getAttr")("ConstrName");
    s += pystr(c) + " " + pystr(name) + " ";
  }
  s += ">";
  return nb::str(s.c_str(), s.size());
}

}  // namespace

// Builds the class, attaches its methods and then publishes it both in the shared state and under
// its Python name. The module argument is left unnamed because nothing here uses it.
void init_column(nb::module_ &) {
  nb::object cls = make_class("Column", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))),
                              kColumnDoc);
  // The None defaults make Column() an empty column.
  method(cls, "__init__", &column_init, na("coeffs") = nb::none(), na("constrs") = nb::none());
  method(cls, "__repr__", &repr);
  method(cls, "_normalize", &normalize);
  method(cls, "addTerms", &add_terms, na("coeffs"), na("constrs"),
         "ROUTINE:\n  addTerms(coeffs, constrs)\n\n"
         "PURPOSE:\n  Add one or more terms to a column.\n\n"
         "ARGUMENTS:\n  coeffs: A coefficient, or a list of coefficients.\n"
         "  constrs: A Constr, or a list of Constr objects.\n\n"
         "EXAMPLE:\n  col.addTerms(1.0, c0)\n  col.addTerms([1.0, 2.0], [c0, c1])\n");
  // Counts stored terms, not distinct constraints, so a constraint added twice counts twice.
  method(
      cls, "size", [](nb::handle self) { return length(coeffs_of(self)); },
      "ROUTINE:\n  size()\n\nPURPOSE:\n  Number of terms in the column.\n\n"
      "RETURN VALUE:\n  An int.\n\nEXAMPLE:\n  n = col.size()\n");
  // The index goes straight to the list, so -1 gives the last term and one out of range raises
  // IndexError.
  method(
      cls, "getCoeff", [](nb::handle self, nb::handle i) { return nb::object(coeffs_of(self)[i]); }, na("i"),
      "ROUTINE:\n  getCoeff(i)\n\nPURPOSE:\n  The coefficient of term i.\n\n"
      "ARGUMENTS:\n  i: The index of the term.\n\nRETURN VALUE:\n  A float.\n\n"
      "EXAMPLE:\n  coeff = col.getCoeff(0)\n");
  method(
      cls, "getConstr", [](nb::handle self, nb::handle i) { return nb::object(constrs_of(self)[i]); }, na("i"),
      "ROUTINE:\n  getConstr(i)\n\nPURPOSE:\n  The constraint of term i.\n\n"
      "ARGUMENTS:\n  i: The index of the term.\n\nRETURN VALUE:\n  A Constr.\n\n"
      "EXAMPLE:\n  constr = col.getConstr(0)\n");
  method(cls, "remove", &remove, na("which"),
         "ROUTINE:\n  remove(which)\n\nPURPOSE:\n  Remove terms from the column.\n\n"
         "ARGUMENTS:\n  which: The index of the term to remove, or a Constr whose terms\n"
         "    are all removed.\n\nEXAMPLE:\n  col.remove(0)\n  col.remove(c0)\n");
  // Binds fresh lists instead of emptying the old ones, so code that still holds an old list keeps
  // its content.
  method(
      cls, "clear",
      [](nb::handle self) {
        set(self, "_coeffs", nb::list());
        set(self, "_constrs", nb::list());
      },
      "ROUTINE:\n  clear()\n\nPURPOSE:\n  Remove all terms from the column.\n\nEXAMPLE:\n  col.clear()\n");
  // The copy runs through the constructor, which makes new lists, so changing one column leaves
  // the other alone. The Constr handles are shared, and the result is a plain Column even when
  // called on a subclass.
  method(
      cls, "copy",
      [](nb::handle self) { return state().Column(coeffs_of(self), constrs_of(self)); },
      "ROUTINE:\n  copy()\n\nPURPOSE:\n  A copy of the column.\n\n"
      "RETURN VALUE:\n  A new Column.\n\nEXAMPLE:\n  col2 = col.copy()\n");
  // The copy method reads this slot when it is called, not when it is defined, so setting it after
  // the methods is early enough.
  state().Column = cls;
  bind("Column", cls);
}

}  // namespace tvx
