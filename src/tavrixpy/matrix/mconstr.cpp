// MConstr, MQConstr and MGenConstr: numpy object arrays of constraint
// handles with their shape operations, printed form, index codes and
// attribute arrays.  The three classes are one family, defined here from a
// table of what differs (MConstrSpec); each handle keeps the array it was
// given and the model handle of its first element.
#include "matrix/mconstr.h"
#include "matrix/mattr.h"

#include <string>

namespace tvx {
using namespace mx;

namespace {

// Builds a Python class from a spec and fills it with lambdas that capture the spec's values by
// copy. An instance keeps its state in two fields, the object array and `_cmodel`, both written by
// the constructor through set_plain, which bypasses the class's own `__setattr__`. Reading or
// writing a public attribute runs from `__getattr__` or `__setattr__` to getAttr or setAttr, where
// attr_info is checked against the element type, idxarr turns the handles into int32 codes, and
// attr_array_read or attr_array_write does the transfer. The codes are read again from the handles
// on each such call and not stored, so they follow handles whose index changes.
void set_plain(nb::handle self, const char *name, nb::handle value) {
  nb::str n(name);
  if (PyObject_GenericSetAttr(self.ptr(), n.ptr(), value.ptr()) < 0) raise_pending();
}

// The type number picks the test: 2 for Constr, 4 for QConstr, and whatever else for GenConstr
// (MGenConstr passes 5). elem_name follows the same mapping, so a new type number has to be added
// to both.
bool element_ok(nb::handle el, int te) {
  switch (te) {
    case 2: return is_constr(el);
    case 4: return is_qconstr(el);
    default: return is_genconstr(el);
  }
}

const char *elem_name(int te) { return te == 2 ? "Constr" : te == 4 ? "QConstr" : "GenConstr"; }

// Returns an int32 array of the same shape as the handle array, holding one index code per handle.
// Callers read -1 as not yet in the model and values below -1 as removed.
nb::object idxarr(nb::handle self, const std::string &field_name, bool is_genconstr_arr = false) {
  nb::object numpy = np();
  nb::object arr = field(self, field_name.c_str());
  // empty_like keeps the memory layout of the handle array as well as its shape, so `out` may be
  // Fortran-ordered and cannot be filled through a View, which needs C order. The codes therefore
  // go into a flat C-ordered array first.
  nb::object out = numpy.attr("empty_like")(arr, nb::arg("dtype") = numpy.attr("int32"));
  nb::object k;
  std::vector<PyObject *> items = obj_items(arr, k);
  nb::object flat = numpy.attr("empty")((Py_ssize_t)items.size(), nb::arg("dtype") = numpy.attr("int32"));
  {
    View fv;
    fv.open(flat, 'i', true);
    for (size_t i = 0; i < items.size(); ++i) {
      nb::handle o(items[i]);
      if (is_handle(o)) {
        fv.data<int>()[i] = handle_of(o)->index;
      } else {
        fv.data<int>()[i] = nb::cast<int>(field(o, field_name == "_qconstrarr" ? "_qconstrno" : field_name == "_constrarr" && is_genconstr_arr ? "_genconstrno" : "_rowno"));
      }
    }
  }
  // Assigning through `flat` walks `out` in C order whatever its layout, which is the order
  // obj_items used. Code k thus lands at the position of handle k, also when the source is
  // Fortran-ordered.
  field(out, "flat")[nb::slice(nb::none(), nb::none(), nb::none())] = flat;
  return out;
}

// The count of the library's rows (or quadratic constraints) at the last
// update; None without a model.  The status is not examined.
nb::object count_of(nb::handle self, const char *attr) {
  nb::object cm = field(self, "_cmodel");
  if (cm.is_none()) return nb::none();
  // Starts at 0 because the status is ignored: a call that leaves n untouched then yields 0 and
  // not an indeterminate value.
  int n = 0;
  XRVgetintattr(ptr_as<XRVmodel>(cm), attr, &n);
  return nb::int_(n);
}

}  // namespace

// Defines the members as lambdas first and attaches them at the end, where the counted classes and
// MGenConstr get different sets. The lambdas outlive this call, so they hold copies of the names
// and numbers and no reference to `spec` or to a local.
nb::object define_mconstr_class(const MConstrSpec &spec) {
  const std::string cls_name = spec.cls;
  const std::string field_name = spec.field;
  const int te = spec.typeenum;
  // A count name marks the linear and quadratic classes. It decides the base list, whether the
  // repr compares indices with the model's count, and whether the class gets a count method and
  // prefetchAttr.
  const bool counted = spec.countname != nullptr;
  // Used for counted classes alone, so the value it takes for type 5 is not read.
  const char *countattr = te == 2 ? "NumConstrs" : "NumQConstrs";
  // MGenConstr is written without a base list.
  nb::object bases = counted ? nb::object(nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))))
                             : nb::object(nb::tuple());
  nb::object cls = make_class(spec.cls, bases, spec.doc);
  auto arr = [field_name](nb::handle self) -> nb::object { return field(self, field_name.c_str()); };
  // Stores the array as given (no copy); the model handle is its first
  // element's.
  method(cls, "__init__", [field_name](nb::handle self, nb::object constrarr) {
    // The type check is an assertion and vanishes under -O, like those made through massert.
    if (!Py_OptimizeFlag && !isinstance_of(constrarr, np().attr("ndarray")))
      raise_py(PyExc_AssertionError, "");
    // An empty array has no first element to ask, so its model stays None and the methods below
    // have to cope with that. `flat[0]` also works for a 0-D array, which getitem produces. The
    // other elements are not compared with the first one's model.
    nb::object cmodel = nb::none();
    if (nb::cast<Py_ssize_t>(constrarr.attr("size")) > 0)
      cmodel = constrarr.attr("flat")[nb::int_(0)].attr("_cmodel");
    set_plain(self, "_cmodel", cmodel);
    set_plain(self, field_name.c_str(), constrarr);
  }, na(spec.ctorarg));
  method(cls, "__dir__", [te](nb::handle self) {
    // A set merges names that occur in more than one source: the class, the instance dictionary
    // and the model's attribute list for this element type. Sorting comes last because a set has
    // no order.
    nb::object names = nb::steal(PySet_New(nullptr));
    nb::object d = nb::steal(PyObject_Dir(reinterpret_cast<PyObject *>(Py_TYPE(self.ptr()))));
    if (!d.is_valid()) raise_pending();
    for (nb::handle n : d) PySet_Add(names.ptr(), n.ptr());
    for (nb::handle n : field(self, "__dict__")) PySet_Add(names.ptr(), n.ptr());
    nb::object cm = field(self, "_cmodel");
    // The attribute list is asked of a live model. With None or a released one, the listing holds
    // just the class and instance names.
    if (!cm.is_none() && !is_released(cm))
      for (nb::handle n : global("_attrlist")(cm, te)) PySet_Add(names.ptr(), n.ptr());
    nb::object l = nb::steal(PySequence_List(names.ptr()));
    if (PyList_Sort(l.ptr()) < 0) raise_pending();
    return l;
  });
  method(cls, "__repr__", [cls_name, field_name, counted, countattr](nb::handle self) {
    // The text starts from class name and shape, and the notes are appended to it. Three pending
    // linear constraints print as "<MConstr (3,) *awaiting model update*>".
    std::string base = cls_name + " " + pystr(field(field(self, field_name.c_str()), "shape"));
    std::string upd, rem;
    nb::object cm = field(self, "_cmodel");
    if (!cm.is_none() && !is_released(cm)) {
      // The count stays -1 for general constraints, and the `counted` test in the loop keeps it
      // from being compared. The cast below is sound because count_of returns None only without a
      // model, which the enclosing test excludes.
      long count = -1;
      if (counted) count = nb::cast<long>(count_of(self, countattr));
      nb::object idx = idxarr(self, field_name);
      nb::object flat = np().attr("ascontiguousarray")(idx).attr("reshape")(-1);
      View iv;
      iv.open(flat, 'i');
      for (Py_ssize_t k = 0; k < iv.size(); ++k) {
        int c = iv.data<int>()[k];
        // An index can be assigned before the model's count includes it. With a count of 5, code 4
        // is in the model, while 5 is still pending, as is -1. For general constraints -1 is the
        // sole sign of a pending element.
        if (c == -1 || (counted && c >= count)) upd = " *awaiting model update*";
        // Tested apart from the pending case, so an array with codes -1 and -2 shows both notes.
        if (c <= -2) rem = " (some removed)";
      }
    }
    return nb::str(("<" + base + upd + rem + ">").c_str());
  });
  auto getitem = [cls_name, te](nb::handle self, nb::handle obj) -> nb::object {
    nb::object arr_sel = field(self, te == 4 ? "_qconstrarr" : "_constrarr")[obj];
    // Full indexing, such as m[0] on a 1-D array, gives a bare handle and not an array. It is
    // wrapped in a 0-D array because the constructor needs an ndarray, so the result is again a
    // matrix object, of shape (). A basic slice is a numpy view, and since the constructor does
    // not copy, the new object shares its entries with this one.
    if (element_ok(arr_sel, te)) {
      nb::object a = empty_obj(nb::tuple());
      a[nb::tuple()] = arr_sel;
      arr_sel = a;
    }
    return global(cls_name.c_str())(arr_sel);
  };
  // Python calls `__getattr__` after the normal lookup has failed, so real members such as `shape`
  // do not come here. Other names are taken as model attributes: m.RHS becomes m.getAttr("RHS").
  auto getattr_fn = [](nb::handle self, nb::str name) -> nb::object { return field(self, "getAttr")(name); };
  auto setattr_fn = [](nb::handle self, nb::str name, nb::object value) {
    // An empty name is possible through setattr(m, "", v). It has to be refused before its first
    // character is read.
    if (PyUnicode_GetLength(name.ptr()) < 1) raise_py(PyExc_IndexError, "string index out of range");
    // Names with a leading underscore are instance state and go into the object itself. Other
    // names are sent to setAttr as model attributes, so a misspelt public name is not silently
    // stored on the instance.
    if (PyUnicode_ReadChar(name.ptr(), 0) == '_') {
      if (PyObject_GenericSetAttr(self.ptr(), name.ptr(), value.ptr()) < 0) raise_pending();
      return;
    }
    field(self, "setAttr")(name, value);
  };
  auto item = [arr](nb::handle self) -> nb::object { return arr(self).attr("item")(); };
  auto tolist = [arr](nb::handle self) -> nb::object { return arr(self).attr("tolist")(); };
  auto shape = [arr](nb::handle self) -> nb::object { return arr(self).attr("shape"); };
  auto size = [arr](nb::handle self) -> nb::object { return arr(self).attr("size"); };
  auto ndim = [arr](nb::handle self) -> nb::object { return arr(self).attr("ndim"); };
  auto tname = [cls_name](nb::handle) -> nb::object { return nb::str(cls_name.c_str()); };
  auto tenum = [te](nb::handle) -> nb::object { return nb::int_(te); };
  auto idx = [field_name](nb::handle self) { return idxarr(self, field_name); };
  auto fromlist = [cls_name, te](nb::handle c, nb::handle lst) -> nb::object {
    // numpy infers the shape from the nesting: two lists of three handles give shape (2, 3). Lists
    // of unequal length give a 1-D array whose entries are lists, and the element check below then
    // refuses them.
    nb::object a = np().attr("array")(lst, nb::arg("dtype") = "O");
    nb::object k;
    for (PyObject *el : obj_items(a, k))
      if (!element_ok(nb::handle(el), te))
        raise_py(PyExc_ValueError, cls_name + ".fromlist expects a list of " + elem_name(te) + "s, '" +
                                       pystr(el) + "' is not valid input");
    // Calls the class the method was invoked on, so a subclass gets an instance of itself.
    return nb::borrow(c)(a);
  };
  std::string get_refusal = te == 2 ? "'tavrixpy.Constr' object has no attribute '"
                            : te == 4 ? "'tavrixpy.MQConstr' object has no attribute '"
                                      : "'tavrixpy.GenConstr' object has no attribute '";
  // Reading and writing name the class differently for general constraints alone: GenConstr when
  // reading, MGenConstr when writing. The other two kinds use one text for both.
  std::string set_refusal = te == 5 ? "'tavrixpy.MGenConstr' object has no attribute '" : get_refusal;
  // Rejects general constraints that are not in the model before their codes reach the attribute
  // calls. For the other kinds it does nothing, and the codes are passed on as they are.
  auto gen_check = [te](nb::handle idxa) {
    if (te != 5) return;
    nb::object flat = np().attr("ascontiguousarray")(idxa).attr("reshape")(-1);
    View iv;
    iv.open(flat, 'i');
    // The whole array is scanned before anything is raised, so the error does not depend on
    // element order: codes -3 and -1 together report the pending element, not the removed one.
    bool pending = false, removed = false;
    for (Py_ssize_t k = 0; k < iv.size(); ++k) {
      if (iv.data<int>()[k] == -1) pending = true;
      if (iv.data<int>()[k] < -1) removed = true;
    }
    if (pending) raise_tavrix(XRV_ERROR_NOT_IN_MODEL, "GenConstr has not yet been added to the model");
    if (removed) raise_tavrix(XRV_ERROR_NOT_IN_MODEL, "GenConstr was removed from the model");
  };
  auto get_attr = [te, get_refusal, field_name, gen_check](nb::handle self, nb::handle attrname) -> nb::object {
    // Without a model the result is an empty float array in the handle array's shape. numpy allows
    // that reshape just for shapes with no elements, such as (0,) or (2, 0).
    if (without_model(self, field(self, field_name.c_str())))
      return np().attr("array")(nb::list()).attr("reshape")(field(field(self, field_name.c_str()), "shape"));
    nb::tuple info = nb::borrow<nb::tuple>(attr_info(self, attrname));
    int attrtype = nb::cast<int>(info[0]);
    // info[1] is the element type the attribute belongs to. An attribute of another kind, such as
    // one of variables, is refused here as an unknown attribute.
    if (!py_eq(info[1], nb::int_(te))) raise_py(PyExc_AttributeError, get_refusal + pystr(attrname) + "'");
    nb::object idxa = idxarr(self, field_name);
    gen_check(idxa);
    return attr_array_read(self, attrname, attrtype, idxa, field(field(self, field_name.c_str()), "shape"));
  };
  auto set_attr = [te, set_refusal, field_name, gen_check](nb::handle self, nb::handle attrname, nb::handle value) {
    (void)np();
    if (without_model(self, field(self, field_name.c_str()))) return;
    nb::tuple info = nb::borrow<nb::tuple>(attr_info(self, attrname));
    int attrtype = nb::cast<int>(info[0]);
    if (!py_eq(info[1], nb::int_(te))) raise_py(PyExc_AttributeError, set_refusal + pystr(attrname) + "'");
    // info[2] equal to 0 marks an attribute that cannot be set. The test follows the type check,
    // so an attribute of another element kind is reported as missing and not as read-only.
    if (py_eq(info[2], nb::int_(0)))
      raise_py(PyExc_AttributeError, "Attribute '" + pystr(attrname) + "' cannot be set");
    nb::object shp = field(field(self, field_name.c_str()), "shape");
    // The value is converted before the codes are taken and checked, so a conversion error is
    // reported ahead of a not-in-model error. Both come before attr_array_write, hence neither
    // leaves a partial write behind.
    nb::object flat = attr_flat_value(self, value, attrtype, shp);
    nb::object idxa = idxarr(self, field_name);
    gen_check(idxa);
    attr_array_write(self, attrname, attrtype, idxa, flat);
  };
  auto prefetch = [field_name](nb::handle self, nb::handle attrname) {
    if (without_model(self, field(self, field_name.c_str()))) return;
    global("_prefetchattr")(self, attrname);
  };
  std::string noun = te == 2 ? "constraint" : te == 4 ? "quadratic constraint" : "general constraint";
  // Static storage keeps the character pointers handed to method() and ro_property() valid after
  // this function returns. Each element type has a row of its own, so defining one class does not
  // overwrite the texts of another.
  static std::string docs[3][4];
  std::string *d = docs[te == 2 ? 0 : te == 4 ? 1 : 2];
  d[0] = "ROUTINE:\n        getAttr(attrname)\n\n        PURPOSE:\n          Request the values of a " + noun +
         " attribute.\n\n        ARGUMENTS:\n          attrname (string): The attribute name.\n\n"
         "        RETURN VALUE:\n          NumPy ndarray of values.\n\n        EXAMPLE:\n          rhs = constrs.getAttr(\"RHS\")\n\n"
         "        NOTES:\n          See help(XRV.attr) for a list of the attributes.\n";
  d[1] = "ROUTINE:\n        setAttr(attrname, value)\n\n        PURPOSE:\n          Change the values of a " + noun +
         " attribute.\n\n        ARGUMENTS:\n          attrname (string): The attribute name.\n"
         "          value (ndarray): The new values; the dtype should suit the attribute\n"
         "          type.  A scalar is " + std::string(te == 4 ? "broadcast" : "promoted") + " to the appropriate shape.\n\n"
         "        RETURN VALUE:\n          None.\n\n        EXAMPLE:\n          constrs.setAttr(\"RHS\", 1.0)\n\n"
         "        NOTES:\n          Attribute changes are handled in a lazy fashion: their effect is\n"
         "          visible only after the next Model.update() or Model.optimize().\n"
         "          See help(XRV.attr) for a list of the attributes.\n";
  std::string elem = elem_name(te);
  d[2] = "ROUTINE:\n        tolist()\n\n        PURPOSE:\n          Convert this matrix " +
         std::string(te == 2 ? "constraint into a list of individual Constr\n        objects." :
                     te == 4 ? "quadratic constraint into a list of individual\n        QConstr objects." :
                               "general constraint into a list of individual\n        GenConstr objects.") +
         "\n\n        ARGUMENTS:\n          None.\n\n        RETURN VALUE:\n          List of " + elem + " objects.\n";
  d[3] = "ROUTINE:\n        fromlist(" + std::string(spec.listarg) + ")\n\n        PURPOSE:\n          Convert a list of " +
         (te == 2 ? std::string("constraints") : te == 4 ? std::string("quadratic constraints") : std::string("general constraints")) +
         " into an " + cls_name + " object. The\n        shape is inferred from the contents of the list - a list of " +
         elem + "\n        objects produces a 1-D " + cls_name + " object, a list of lists of\n        " + elem +
         " objects produces a 2-D " + cls_name + ", etc.\n\n        RETURN VALUE:\n          " + cls_name +
         " object corresponding to the input " + noun + "s.\n";
  std::string shape_doc = te == 2 ? "The shape of the matrix constraint, as a tuple of ints"
                          : te == 4 ? "The shape of this matrix quadratic constraint, as a tuple of ints"
                                    : "The shape of the matrix general constraint, as a tuple of ints ";
  static std::string sdocs[3][3];
  std::string *sd = sdocs[te == 2 ? 0 : te == 4 ? 1 : 2];
  sd[0] = shape_doc;
  sd[1] = "The number of " + elem + " objects encapsulated by this matrix" +
          (te == 2 ? std::string("\n        constraint") : te == 4 ? std::string(" quadratic\n        constraint") : std::string(" general\n        constraint"));
  sd[2] = te == 2 ? "The number of dimensions of this matrix constraint"
          : te == 4 ? "The number of dimensions of this matrix quadratic constraint"
                    : "The number of dimensions of this matrix general constraint";
  // The two branches attach the same lambdas, but the count method and prefetchAttr exist on
  // counted classes alone, and `item` has a docstring on MGenConstr alone.
  if (counted) {
    method(cls, "__getitem__", getitem, na("obj"));
    method(cls, "__getattr__", getattr_fn, na("name"));
    method(cls, "__setattr__", setattr_fn, na("name"), na("value"));
    method(cls, "item", item);
    method(cls, "_idxarr", idx);
    method(cls, spec.countname, [countattr](nb::handle self) { return count_of(self, countattr); });
    method(cls, "tolist", tolist, d[2].c_str());
    class_method(cls, "fromlist", fromlist, na("cls"), na(spec.listarg), d[3].c_str());
    method(cls, "getAttr", get_attr, na("attrname"), d[0].c_str());
    method(cls, "setAttr", set_attr, na("attrname"), na("value"), d[1].c_str());
    method(cls, "prefetchAttr", prefetch, na("attrname"));
    ro_property(cls, "shape", shape, sd[0].c_str());
    ro_property(cls, "size", size, sd[1].c_str());
    ro_property(cls, "ndim", ndim, sd[2].c_str());
    ro_property(cls, "_typename", tname);
    ro_property(cls, "_typeenum", tenum);
  } else {
    // MGenConstr.
    ro_property(cls, "shape", shape, sd[0].c_str());
    ro_property(cls, "size", size, sd[1].c_str());
    ro_property(cls, "ndim", ndim, sd[2].c_str());
    method(cls, "item", item,
           "If this matrix general constraint contains exactly one GenConstr\n        object, return the object");
    method(cls, "tolist", tolist, d[2].c_str());
    class_method(cls, "fromlist", fromlist, na("cls"), na(spec.listarg), d[3].c_str());
    ro_property(cls, "_typename", tname);
    ro_property(cls, "_typeenum", tenum);
    method(cls, "__getitem__", getitem, na("obj"));
    method(cls, "_idxarr", idx);
    method(cls, "getAttr", get_attr, na("attrname"), d[0].c_str());
    method(cls, "setAttr", set_attr, na("attrname"), na("value"), d[1].c_str());
    method(cls, "__getattr__", getattr_fn, na("name"));
    method(cls, "__setattr__", setattr_fn, na("name"), na("value"));
  }
  // The name bound here is the one getitem passes to global() when it wraps a selection.
  bind(spec.cls, cls);
  return cls;
}

void init_mconstr(nb::module_ &) {
  // Type 2 selects Constr elements and the NumConstrs count, which the class exposes as the method
  // `_numrows()`.
  static const MConstrSpec spec{
      "MConstr",
      "Matrix constraint handle, acting as an array of Constr objects.\n"
      "    Usually you don't create such objects directly, but receive them as a\n"
      "    result of Model.addConstr(MLinExpr).\n"
      "    ",
      "_constrarr", "constrarr", "constrlist", "_numrows", 2, true};
  state().MConstr = define_mconstr_class(spec);
}

}  // namespace tvx
