// Reports written to the model's log through Model.message, one call per
// line: the model listing (display), the attribute table (printAttr), the
// solution quality (printQuality, with _getConstrName) and the model
// statistics (printStats).  None of them updates or changes the model.
//
// Numbers are formatted with the interpreter's own % operator ("%g",
// "%12g ", "%.8e"), so the texts are exactly those of the host's formats.
#include "model/model_impl.h"

#include <cmath>
#include <string>
#include <vector>

namespace tvx {

namespace {

// fmt % args, the host's string formatting.
nb::str pyfmt(const char *fmt, nb::tuple args) {
  // The arguments must be a tuple: the % operator spreads a tuple over the format's fields.
  PyObject *r = PyUnicode_Format(nb::str(fmt).ptr(), args.ptr());
  if (!r) raise_pending();
  return nb::steal<nb::str>(r);
}
// Packs the arguments into a tuple, so that a list passed as one argument fills one %s field as a
// whole. The display method relies on this for its lists of names.
template <class... A>
nb::str pyf(const char *fmt, A &&...a) {
  return pyfmt(fmt, nb::make_tuple(std::forward<A>(a)...));
}

// Works for any object that supports indexing, and turns a failed lookup into a C++ exception that
// name_suffix can catch.
nb::object getitem(nb::handle o, nb::handle key) {
  PyObject *r = PyObject_GetItem(o.ptr(), key.ptr());
  if (!r) raise_pending();
  return nb::steal(r);
}

void msg(nb::handle self, nb::handle line) { self.attr("message")(line); }
void msg(nb::handle self, const char *line) { self.attr("message")(nb::str(line)); }

// Compares with Python semantics, so 1 equals 1.0. A comparison that raises is passed on and is
// not taken as unequal.
bool eq(nb::handle a, nb::handle b) {
  int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) raise_pending();
  return r == 1;
}
// Here op is one of the Py_LT family, with a on the left: cmp(ub, 1e30, Py_LT) asks whether ub is
// below 1e30.
bool cmp(nb::handle a, double b, int op) {
  nb::object f = nb::float_(b);
  int r = PyObject_RichCompareBool(a.ptr(), f.ptr(), op);
  if (r < 0) raise_pending();
  return r == 1;
}

// ---- display -------------------------------------------------------------------------

void warn_deprecated() {
  nb::object warnings = nb::module_::import_("warnings");
  // If the warning filters turn this warning into an error, it is thrown from here and display
  // stops before writing anything.
  warnings.attr("warn")("Model.display() is deprecated", nb::handle(PyExc_DeprecationWarning));
}

nb::str constr_line(nb::handle self, nb::handle c, bool quad) {
  nb::object sense = c.attr(quad ? "qcsense" : "sense");
  // Any sense other than equal or less-equal is shown as >=.
  const char *st = eq(sense, xrv_attr("EQUAL")) ? "=" : eq(sense, xrv_attr("LESS_EQUAL")) ? "<=" : ">=";
  nb::object name = c.attr(quad ? "qcName" : "constrName");
  // The row is read back from the model as an expression, and its text becomes the left-hand side
  // of the line.
  nb::object row = self.attr(quad ? "getQCRow" : "getRow")(c);
  nb::object rhs = c.attr(quad ? "qcrhs" : "rhs");
  return pyf("  %s: %s %s %g", nb::str(name), nb::str(row), nb::str(st), rhs);
}

}  // namespace

void md::display(nb::handle self, nb::handle obj) {
  // The full listing calls display again for each constraint, so this runs once for every nested
  // call as well.
  warn_deprecated();
  // With an argument only that constraint is written; an object that is neither a linear nor a
  // quadratic constraint writes nothing.
  if (!obj.is_none()) {
    if (isinstance_of(obj, state().Constr)) self.attr("_splitlongmessage")(constr_line(self, obj, false));
    else if (isinstance_of(obj, state().QConstr)) self.attr("_splitlongmessage")(constr_line(self, obj, true));
    return;
  }
  msg(self, eq(self.attr("modelsense"), xrv_attr("MAXIMIZE")) ? "Maximize" : "Minimize");
  self.attr("_splitlongmessage")(pyf("  %s", nb::str(self.attr("getObjective")())), "+-");
  msg(self, "Subject To");
  // Each constraint goes through the Python-level display method, which takes the single-object
  // branch above and so does not recurse further.
  for (nb::handle c : nb::list(self.attr("getConstrs")())) self.attr("display")(c);
  for (nb::handle qc : nb::list(self.attr("getQConstrs")())) self.attr("display")(qc);
  // One pass over the variables fills three lists, which are written afterwards as separate
  // sections. A variable can be in bds and in one of the name lists at once.
  nb::list binaries, generals, bds;
  for (nb::handle v : nb::list(self.attr("getVars")())) {
    nb::object vt = v.attr("vType");
    nb::object lb = v.attr("lb"), ub = v.attr("ub");
    if (eq(vt, xrv_attr("BINARY"))) {
      binaries.append(nb::str(v.attr("varName")));
      // Bounds are listed only where they differ from what the type implies: 0 and 1 for a binary
      // variable.
      if (!cmp(lb, 0.0, Py_EQ) || !cmp(ub, 1.0, Py_EQ)) bds.append(v);
    } else if (eq(vt, xrv_attr("INTEGER"))) {
      generals.append(nb::str(v.attr("varName")));
      // An integer variable is left out of the bounds section when its lower bound is 0 and its
      // upper bound is at least 1e9; with bounds 0 and 10 it is listed.
      if (!cmp(lb, 0.0, Py_EQ) || cmp(ub, 1e9, Py_LT)) bds.append(v);
    } else if (!cmp(lb, 0.0, Py_EQ) || cmp(ub, 1e30, Py_LT)) {
      bds.append(v);
    }
  }
  if (nb::len(bds) > 0) {
    msg(self, "Bounds");
    for (nb::handle v : bds) {
      nb::object lb = v.attr("lb"), ub = v.attr("ub");
      nb::str name = nb::str(v.attr("varName"));
      // Equality is tested first, so a fixed variable gets one value. Bounds -1e30 and 1e30 give
      // "free". Everything else gets both ends, even if one is infinite: lower 2 and upper 1e100
      // print as "2 <= x <= 1e+100".
      if (eq(lb, ub)) msg(self, pyf("  %s = %g", name, lb));
      else if (cmp(lb, -1e30, Py_LE) && cmp(ub, 1e30, Py_GE)) msg(self, pyf("  %s free", name));
      else msg(self, pyf("  %g <= %s <= %g", lb, name, ub));
    }
  }
  if (nb::len(binaries) > 0) {
    msg(self, "Binaries");
    // The list fills a single %s, so the names appear in Python's list notation, with brackets and
    // quotes.
    self.attr("_splitlongmessage")(pyf("  %s", binaries));
  }
  if (nb::len(generals) > 0) {
    msg(self, "General Integers");
    self.attr("_splitlongmessage")(pyf("  %s", generals));
  }
}

// ---- printAttr -------------------------------------------------------------------------

void md::print_attr(nb::handle self, nb::handle attrname, nb::handle filter) {
  nb::object args;
  // A string is itself iterable, so it must be tested first; otherwise its characters would be
  // taken as attribute names.
  if (PyUnicode_Check(attrname.ptr())) {
    nb::list l;
    l.append(attrname);
    args = l;
  } else if (isinstance_of(attrname, nb::module_::import_("collections.abc").attr("Iterable"))) {
    args = nb::borrow(attrname);
  } else {
    raise_tavrix(0, "Invalid argument");
  }
  // The names are read several times by position below, so the argument needs a length and integer
  // indexing besides being iterable.
  const Py_ssize_t count = (Py_ssize_t)nb::len(args);
  nb::object getattrinfo = global("_getattrinfo");
  std::vector<bool> numeric((size_t)count);
  long size = 0;
  for (Py_ssize_t i = 0; i < count; ++i) {
    nb::object name = args[nb::int_(i)];
    nb::tuple info = nb::borrow<nb::tuple>(getattrinfo(self, name));
    const long t = nb::cast<long>(info[0]), s = nb::cast<long>(info[1]);
    // Types 1 and 2 are printed with %g and take part in the near-zero test below. All others are
    // printed as text.
    numeric[(size_t)i] = t == 1 || t == 2;
    if (i == 0) size = s;
    else if (s != size) raise_tavrix(0, "Attribute types are not compatible");
  }
  static const char *const kLabels[] = {"", "Variable", "Constraint", "SOS", "QConstraint", "GenConstr"};
  // Codes 1 to 5 index the label, getter and name tables in this function, which must therefore
  // stay in the same order. Other codes are read as attributes of the model itself.
  const bool elements = size >= 1 && size <= 5;
  msg(self, "");
  nb::str header("");
  if (elements) header = pyf("%12s ", nb::str(kLabels[size]));
  for (Py_ssize_t i = 0; i < count; ++i) header = nb::str(header + pyf("%12s ", nb::object(args[nb::int_(i)])));
  msg(self, header);
  // Every column is 13 characters wide including its trailing space, which the rule leaves out.
  // One variable attribute gives 13 - 1 + 13 = 25 dashes. With no attributes the sum is -1, which
  // the next line turns into an empty rule.
  long pad = 13 * (long)count - 1 + (size >= 1 ? 13 : 0);
  msg(self, nb::str(std::string(pad > 0 ? (size_t)pad : 0, '-').c_str()));
  // Model attributes have a single value each, so they fill one line, and the name filter is not
  // applied.
  if (!elements) {
    nb::str line("");
    for (Py_ssize_t i = 0; i < count; ++i) {
      nb::object v = self.attr("getAttr")(nb::object(args[nb::int_(i)]));
      line = nb::str(line + pyf(numeric[(size_t)i] ? "%12g " : "%12s ", v));
    }
    msg(self, line);
    return;
  }
  static const char *const kGetters[] = {"", "getVars", "getConstrs", "getSOSs", "getQConstrs", "getGenConstrs"};
  static const char *const kNames[] = {"", "VarName", "ConstrName", "", "QCName", "GenConstrName"};
  nb::list objs(self.attr(kGetters[size])());
  nb::list names;
  // This kind has no entry in kNames, so its row names are made from the index, such as SOS0.
  if (size == 3) {
    for (nb::handle o : objs) names.append(nb::str("SOS") + nb::str(o.attr("__cindex__")()));
  } else {
    names = nb::list(self.attr("getAttr")(kNames[size], objs));
  }
  std::vector<nb::list> values;
  // Each attribute is fetched for all elements in one call, in the order of objs. So values[i][e]
  // is attribute i of element e, and names[e] is that element's name.
  for (Py_ssize_t i = 0; i < count; ++i) values.emplace_back(self.attr("getAttr")(nb::object(args[nb::int_(i)]), objs));
  nb::object fnmatch = nb::module_::import_("fnmatch").attr("fnmatch");
  for (size_t e = 0; e < nb::len(objs); ++e) {
    // The filter is a shell-style pattern matched against the element name.
    if (!PyObject_IsTrue(fnmatch(names[e], filter).ptr())) continue;
    bool show = false;
    // An element is shown if at least one attribute is text or has an absolute value above 1e-6.
    // Values 0 and 1e-7 hide it, while 0 and -0.5 show it with both columns. The loop stops at the
    // first hit.
    for (Py_ssize_t i = 0; i < count && !show; ++i) {
      if (!numeric[(size_t)i]) {
        show = true;
      } else {
        nb::object v = values[(size_t)i][e];
        nb::object a = nb::steal(PyNumber_Absolute(v.ptr()));
        if (!a.is_valid()) raise_pending();
        show = cmp(a, 1e-6, Py_GT);
      }
    }
    if (!show) continue;
    nb::str line = pyf("%12s ", nb::object(names[e]));
    for (Py_ssize_t i = 0; i < count; ++i)
      line = nb::str(line + pyf(numeric[(size_t)i] ? "%12g " : "%12s ", nb::object(values[(size_t)i][e])));
    msg(self, line);
  }
}

// ---- printQuality ----------------------------------------------------------------------------

nb::object md::get_constr_name(nb::handle self, nb::handle index) {
  // The index counts through linear, quadratic, SOS and general constraints in that order. Each
  // step that does not match subtracts the size of its group, so idx becomes the position in the
  // next one. With 5 linear and 2 quadratic constraints, index 6 becomes 1, the second quadratic
  // constraint.
  nb::object idx = nb::borrow(index);
  auto lt = [&](const char *count) {
    int r = PyObject_RichCompareBool(idx.ptr(), self.attr(count).ptr(), Py_LT);
    if (r < 0) raise_pending();
    return r == 1;
  };
  auto sub = [&](const char *count) {
    nb::object r = nb::steal(PyNumber_Subtract(idx.ptr(), self.attr(count).ptr()));
    if (!r.is_valid()) raise_pending();
    idx = r;
  };
  auto named = [&](const char *getter, const char *attr, const char *prefix) -> nb::object {
    nb::object h = getitem(self.attr(getter)(), idx);
    nb::object name = h.attr(attr);
    // An empty name is replaced by the prefix and the position within the group, such as R3 or
    // QC1.
    if (PyUnicode_Check(name.ptr()) && PyUnicode_GetLength(name.ptr()) > 0) return name;
    return nb::str(prefix) + nb::str(idx);
  };
  if (lt("NumConstrs")) return named("getConstrs", "ConstrName", "R");
  sub("NumConstrs");
  if (lt("NumQConstrs")) return named("getQConstrs", "QCName", "QC");
  sub("NumQConstrs");
  if (lt("NumSOS")) return nb::str("SOS") + nb::str(idx);
  // The last group has no range test: an index that is too large fails in the list lookup, and
  // name_suffix turns that error into an empty suffix.
  sub("NumSOS");
  return named("getGenConstrs", "GenConstrName", "GC");
}

namespace {

// " (name)" of an element, or "" when anything on the way fails.
nb::str name_suffix(nb::handle self, const char *indexattr, const char *getter, const char *nameattr,
                    bool complementarity = false) {
  // The name is only an addition to the line, so a missing index attribute or a failed lookup must
  // not stop the report.
  try {
    nb::object idx = self.attr(indexattr);
    nb::object name;
    // Without a getter the index may refer to any kind of constraint, and _getConstrName works out
    // which.
    if (getter) name = getitem(self.attr(getter)(), idx).attr(nameattr);
    else name = self.attr("_getConstrName")(idx);
    // An empty string in a 17-wide field gives 17 spaces before the name.
    if (complementarity) return nb::str(pyf("%17s (%s)", nb::str(""), nb::str(name)));
    return pyf(" (%s)", name);
  } catch (nb::python_error &) {
    return nb::str("");
  }
}

}  // namespace

// Writes the largest violations of the current solution. Models with IsMIP equal to 1 get a short
// unscaled form and return early; the others get unscaled and scaled values plus dual and
// complementarity lines where available.
void md::print_quality(nb::handle self) {
  msg(self, "");
  nb::object name = self.attr("ModelName");
  if (eq(name, nb::str(""))) name = nb::str("Unnamed");
  msg(self, nb::str("Solution quality statistics for model ") + nb::str(name) + nb::str(" :"));
  if (eq(self.attr("IsMIP"), nb::int_(1))) {
    // The title has already been written when this raises.
    if (eq(self.attr("SolCount"), nb::int_(0))) raise_tavrix(0, "No solution information available");
    nb::object bound = self.attr("BoundVio"), constr = self.attr("ConstrVio"), intv = self.attr("IntVio");
    msg(self, "  Maximum violation:");
    nb::str l = pyf("    %s : %.8e", nb::str("Bound      "), bound);
    // A name is added only for a violation above 0, since otherwise there is no element to point
    // at.
    if (cmp(bound, 0.0, Py_GT)) l = nb::str(l + name_suffix(self, "BoundVioIndex", "getVars", "varName"));
    msg(self, l);
    l = pyf("    %s : %.8e", nb::str("Constraint "), constr);
    if (cmp(constr, 0.0, Py_GT)) l = nb::str(l + name_suffix(self, "ConstrVioIndex", nullptr, nullptr));
    msg(self, l);
    l = pyf("    %s : %.8e", nb::str("Integrality"), intv);
    if (cmp(intv, 0.0, Py_GT)) l = nb::str(l + name_suffix(self, "IntVioIndex", "getVars", "varName"));
    msg(self, l);
    return;
  }
  nb::object bound, bounds, constr, constrs;
  // All four values are required and are read together, so if one is missing the error comes
  // before any violation line.
  try {
    bound = self.attr("BoundVio");
    bounds = self.attr("BoundSVio");
    constr = self.attr("ConstrVio");
    constrs = self.attr("ConstrSVio");
  } catch (nb::python_error &) {
    raise_tavrix(0, "No solution information available");
  }
  nb::object dual, duals;
  try {
    dual = self.attr("DualVio");
    duals = self.attr("DualSVio");
  } catch (nb::python_error &) {
    // The value -1 marks dual information as missing. It is also set when only DualSVio fails, so
    // the test below keeps the unset duals from being formatted.
    dual = nb::int_(-1);
  }
  nb::object compl_;
  try {
    compl_ = self.attr("ComplVio");
  } catch (nb::python_error &) {
    // A missing value counts as 0, which is below the 1e-12 limit, so the line is left out.
    compl_ = nb::int_(0);
  }
  msg(self, "  Maximum violation (unscaled/scaled):");
  nb::str l = pyf("    %s : %.8e / %.8e", nb::str("Bound          "), bound, bounds);
  if (cmp(bound, 0.0, Py_GT)) l = nb::str(l + name_suffix(self, "BoundVioIndex", "getVars", "varName"));
  msg(self, l);
  l = pyf("    %s : %.8e / %.8e", nb::str("Constraint     "), constr, constrs);
  if (cmp(constr, 0.0, Py_GT)) l = nb::str(l + name_suffix(self, "ConstrVioIndex", nullptr, nullptr));
  msg(self, l);
  // A dual violation of exactly 0 is still printed, but without a name.
  if (cmp(dual, -1.0, Py_GT)) {
    l = pyf("    %s : %.8e / %.8e", nb::str("Dual           "), dual, duals);
    if (cmp(dual, 0.0, Py_GT)) l = nb::str(l + name_suffix(self, "DualVioIndex", "getConstrs", "constrName"));
    msg(self, l);
  }
  if (cmp(compl_, 1e-12, Py_GT)) {
    l = pyf("    %s : %.8e", nb::str("Complementarity"), compl_);
    l = nb::str(l + name_suffix(self, "ComplVioIndex", "getVars", "varName", true));
    msg(self, l);
  }
}

// ---- printStats ----------------------------------------------------------------------------

void md::print_stats(nb::handle self) {
  // The values are used by position below, v[0] to v[18], so an attribute added or moved here
  // shifts those numbers.
  static const char *const kAttrs[] = {"NumConstrs", "NumVars", "NumNZs", "NumBinVars", "NumIntVars",
                                       "NumSOS", "NumQConstrs", "NumGenConstrs", "NumQCNZs", "NumPWLObjVars",
                                       "ModelName", "MinCoeff", "MaxCoeff", "MinObjCoeff", "MaxObjCoeff",
                                       "MinRHS", "MaxRHS", "MinBound", "MaxBound"};
  std::vector<nb::object> v;
  // Everything is read before the first line is written, so a failing attribute leaves no partial
  // report.
  for (const char *a : kAttrs) v.push_back(self.attr(a));
  nb::object rows = v[0], cols = v[1], nz = v[2], nbin = v[3], nint = v[4], nsos = v[5], nq = v[6], ng = v[7],
             nqnz = v[8], npwl = v[9], name = v[10];
  if (eq(name, nb::str(""))) name = nb::str("Unnamed");
  msg(self, "");
  msg(self, nb::str("Statistics for model ") + nb::str(name) + nb::str(":"));
  msg(self, pyf("  Linear constraint matrix    : %d Constrs, %d Vars, %d NZs", rows, cols, nz));
  nb::object binint = nb::steal(PyNumber_Add(nbin.ptr(), nint.ptr()));
  if (!binint.is_valid()) raise_pending();
  // The type lines appear only when the model has binary or integer variables.
  if (cmp(binint, 0.0, Py_GT)) {
    // Only the integer count is subtracted, and binaries are shown as part of it. With 10
    // variables, 4 integer and 3 binary, the lines read "6 Continuous," and "4 Integer (3
    // Binary)".
    nb::object ncont = nb::steal(PyNumber_Subtract(cols.ptr(), nint.ptr()));
    if (!ncont.is_valid()) raise_pending();
    msg(self, pyf("  Variable types              : %d Continuous,", ncont));
    if (cmp(nbin, 0.0, Py_GT)) msg(self, pyf("%d Integer (%d Binary)", nint, nbin));
    else msg(self, pyf("%d Integer", nint));
  }
  if (cmp(npwl, 0.0, Py_GT)) msg(self, pyf("  PWL Objective variables     : %d", npwl));
  if (cmp(nsos, 0.0, Py_GT)) msg(self, pyf("  SOS constraints             : %d", nsos));
  if (cmp(nq, 0.0, Py_GT)) msg(self, pyf("  Quadratic constraints       : %d Constrs, %d NZs", nq, nqnz));
  if (cmp(ng, 0.0, Py_GT)) msg(self, pyf("  General constraints         : %d Constrs", ng));
  msg(self, pyf("  Matrix coefficient range    : [ %g, %g ]", v[11], v[12]));
  msg(self, pyf("  Objective coefficient range : [ %g, %g ]", v[13], v[14]));
  // The bound range is written before the right-hand side range, although kAttrs holds them the
  // other way round; hence the jump to 17 and 18.
  msg(self, pyf("  Variable bound range        : [ %g, %g ]", v[17], v[18]));
  msg(self, pyf("  RHS coefficient range       : [ %g, %g ]", v[15], v[16]));
}

}  // namespace tvx
