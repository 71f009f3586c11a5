// Solution (.sol), start (.mst), basis (.bas) and attribute (.attr) files;
// formats in docs/files.md.
//
// Elements are named in these files by their names; an element without a
// name is written as "C<j>" (variable), "R<i>" (linear constraint) or
// "QC<k>", and such a name is read back as that element when no element
// carries it as its own name.  Names that hold blanks, quotes, '#' or '\'
// are written in double quotes.  Reading looks at the elements as of the
// last update.
#include "files/solution_files.h"
#include "files/model_formats.h"
#include "files/text_io.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xrv {

namespace {

// Index of the element named `name` among the first `count`, or -1: its own
// name first, then the generated form prefix<index>.
int find_element(const NameList &names, int count, const std::string &name, const char *prefix) {
  int k = names.find(name);
  if (k >= 0 && k < count) return k;
  const size_t pl = std::strlen(prefix);
  if (name.size() > pl && name.compare(0, pl, prefix) == 0) {
    int v = 0;
    auto r = std::from_chars(name.data() + pl, name.data() + name.size(), v);
    if (r.ec == std::errc() && r.ptr == name.data() + name.size() && v >= 0 && v < count &&
        names.names[(size_t)v].empty() && std::to_string(v) == name.substr(pl))
      return v;
  }
  return -1;
}

std::string element_name(const NameList &names, int k, const char *prefix) {
  const std::string &n = names.names[(size_t)k];
  return n.empty() ? prefix + std::to_string(k) : n;
}

// What is wrong with a text the scanner refused: that it holds a NUL byte or
// is not UTF-8, otherwise `malformed`.
std::string text_fault(const Scanner &sc, const char *malformed) {
  for (const char *why : {"text holds a NUL byte", "text is not valid UTF-8"}) {
    const std::string &e = sc.error();
    const size_t n = std::strlen(why);
    if (e.size() >= n && e.compare(e.size() - n, n, why) == 0) return std::string(malformed) + ": " + why;
  }
  return malformed;
}

// One "name value" line of a start or solution file; false for a malformed
// line.  The name is the first token when quoted, otherwise everything up
// to the last run of blanks.
bool split_name_value(std::string_view line, std::string *name, std::string_view *value) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
  };
  line = trim(line);
  if (!line.empty() && line.front() == '"') {
    size_t e = 1;
    while (e < line.size() && line[e] != '"') e += line[e] == '\\' ? 2 : 1;
    if (e >= line.size()) return false;
    if (!unescape(line.substr(1, e - 1), name)) return false;
    *value = trim(line.substr(e + 1));
    return !value->empty() && value->find_first_of(" \t") == std::string_view::npos;
  }
  size_t sp = line.find_last_of(" \t");
  if (sp == std::string_view::npos) return false;
  name->assign(trim(line.substr(0, sp)));
  *value = line.substr(sp + 1);
  return !name->empty();
}

// The lines of a file that are neither blank nor comments ('#' first), with
// the number of the line last given, and the refusals every reader of
// these files shares.
struct Lines {
  TextInput &in;
  XRVmodel *model;
  const char *filename;
  long long values;  // how many values the file can set
  long long count = 0;
  int lineno = 0;

  // The next line that is neither blank nor a comment; false at the end of
  // the text, or past the limit (over() says which).
  bool next(std::string_view *line) {
    while (in.next_line(line)) {
      lineno = in.last_line();
      const size_t b = line->find_first_not_of(" \t\r");
      if (b == std::string_view::npos || (*line)[b] == '#') continue;
      return ++count <= value_line_limit(values);
    }
    return false;
  }
  bool over() const { return count > value_line_limit(values); }

  // Refuses the file: past the limit, for an error of the text itself
  // (found where the reading stopped, or within TextInput::kSettle bytes
  // after a line the reader refused: a file cut short fails as such), or
  // for the reader's own reason `why`.
  int refuse(const std::string &why = std::string()) {
    if (over())
      return fail(model, XRV_ERROR_FILE_READ,
                  format("File '%s' holds more than %lld lines of values by line %d: twice the %lld values it "
                         "can set in this model and a million more (an element named again and again?)",
                         filename, value_line_limit(values), lineno, values));
    if (!why.empty()) in.drain(TextInput::kSettle, [](std::string_view) {});
    if (in.failed())
      return fail(model, XRV_ERROR_FILE_READ, format("Unable to read file '%s': %s", filename, in.error().c_str()));
    return fail(model, XRV_ERROR_FILE_READ, why);
  }
  // After the last line: whether the reading ended on a refusal.
  bool refused() const { return over() || in.failed(); }
};

void header(FileWriter &w, const char *what, const ModelStore &s) {
  std::string &b = w.buf();
  b += "# ";
  b += what;
  b += " for model ";
  b += s.modelname.empty() ? std::string("(unnamed)") : s.modelname;
  b += '\n';
}

void name_value(FileWriter &w, const std::string &name, double v) {
  std::string &b = w.buf();
  append_text(b, name);
  b += ' ';
  append_double(b, v);
  b += '\n';
  w.maybe_flush();
}

}  // namespace

std::string var_file_name(const ModelStore &s, int j) { return element_name(s.varnames, j, "C"); }
std::string constr_file_name(const ModelStore &s, int i) { return element_name(s.constrnames, i, "R"); }

// ---- solutions and starts ---------------------------------------------------------------

int write_solution_file(XRVmodel *model, FileWriter &w) {
  const ModelStore &s = model->store;
  const SolveResult &r = model->result;
  const int n = model->vis_vars;
  if (r.solcount <= 0 || (int)r.x.size() < n)
    return fail(model, XRV_ERROR_DATA_NOT_AVAILABLE, "No solution available to write");
  header(w, "Solution", s);
  std::string &b = w.buf();
  b += "# Objective value = ";
  append_double(b, r.objval);
  b += '\n';
  for (int j = 0; j < n; ++j) name_value(w, var_file_name(s, j), r.x[j]);
  return 0;
}

int write_start_file(XRVmodel *model, FileWriter &w) {
  const ModelStore &s = model->store;
  const SolveResult &r = model->result;
  const int n = model->vis_vars;
  const bool from_solution = r.solcount > 0 && (int)r.x.size() >= n;
  if (!from_solution && s.start.empty())
    return fail(model, XRV_ERROR_DATA_NOT_AVAILABLE, "No solution or MIP start available to write");
  header(w, "MIP start", s);
  for (int j = 0; j < n; ++j) {
    double v = from_solution ? r.x[j] : (size_t)j < s.start.size() ? s.start[j] : XRV_UNDEFINED;
    if (v == XRV_UNDEFINED) continue;
    // Integer variables get integral values, as a start for them should.
    if (from_solution && s.vtype[j] != XRV_CONTINUOUS && s.vtype[j] != XRV_SEMICONT) v = std::nearbyint(v);
    name_value(w, var_file_name(s, j), v);
  }
  return 0;
}

int read_start_file(XRVmodel *model, TextInput &in, const char *filename) {
  ModelStore &s = model->store;
  const int n = model->vis_vars;
  std::vector<double> start((size_t)s.numvars(), XRV_UNDEFINED);
  Lines lines{in, model, filename, n};
  std::string_view line, value;
  std::string name;
  long long unknown = 0;
  int given = 0;
  std::string first_unknown;
  while (lines.next(&line)) {
    double v;
    if (!split_name_value(line, &name, &value) || !parse_number(value, &v) || std::isnan(v))
      return lines.refuse(format("Malformed line %d of start file '%s'", lines.lineno, filename));
    if (name.find('\0') != std::string::npos || !valid_utf8(name))
      return lines.refuse(format("Name on line %d of start file '%s' %s", lines.lineno, filename,
                                 name.find('\0') != std::string::npos ? "holds a NUL byte" : "is not valid UTF-8"));
    const int j = find_element(s.varnames, n, name, "C");
    if (j < 0) {
      if (unknown++ == 0) first_unknown = name;
      continue;
    }
    if (std::isinf(v)) v = v > 0 ? XRV_INFINITY : -XRV_INFINITY;
    if (start[(size_t)j] == XRV_UNDEFINED) ++given;
    start[(size_t)j] = v;
  }
  if (lines.refused()) return lines.refuse();
  s.start = std::move(start);
  env_logf(model->env, "Read MIP start with %d values from file %s\n", given, filename);
  if (unknown)
    env_logf(model->env, "Warning: %lld names in file %s are not variables of the model (first: %s)\n",
             unknown, filename, first_unknown.c_str());
  return 0;
}

// ---- bases ----------------------------------------------------------------------------------
//
// The MPS basis format: every column is nonbasic at its lower bound and every
// row basic unless a line says otherwise.  " XU c r" / " XL c r": column c
// basic, row r nonbasic at its upper / lower side; " UL c": column c nonbasic
// at its upper bound; " LL c": at its lower bound; " BS c": basic column
// (for bases whose basic columns and nonbasic rows do not pair up); " SB c":
// column c nonbasic between its bounds (a free column at zero).

int write_basis_file(XRVmodel *model, FileWriter &w) {
  const ModelStore &s = model->store;
  const SolveResult &r = model->result;
  const int n = model->vis_vars, m = model->vis_constrs;
  const std::vector<int> *vb = nullptr, *cb = nullptr;
  if (r.has_basis && (int)r.vbasis.size() >= n && (int)r.cbasis.size() >= m) {
    vb = &r.vbasis;
    cb = &r.cbasis;
  } else if (!s.vbasis.empty() || !s.cbasis.empty()) {
    vb = &s.vbasis;
    cb = &s.cbasis;
  } else {
    return fail(model, XRV_ERROR_DATA_NOT_AVAILABLE, "No basis available to write");
  }
  auto vstat = [&](int j) { return (size_t)j < vb->size() ? (*vb)[(size_t)j] : XRV_NONBASIC_LOWER; };
  auto cstat = [&](int i) { return (size_t)i < cb->size() ? (*cb)[(size_t)i] : XRV_BASIC; };
  std::string &b = w.buf();
  b += "NAME          ";
  b += s.modelname.empty() ? std::string("UNNAMED") : s.modelname;
  b += '\n';
  std::vector<int> basic_cols, nonbasic_rows;
  for (int j = 0; j < n; ++j)
    if (vstat(j) == XRV_BASIC) basic_cols.push_back(j);
  for (int i = 0; i < m; ++i)
    if (cstat(i) != XRV_BASIC) nonbasic_rows.push_back(i);
  const size_t pairs = std::min(basic_cols.size(), nonbasic_rows.size());
  auto line = [&](const char *code, const std::string &a, const std::string *c) {
    b += ' ';
    b += code;
    b += ' ';
    append_text(b, a);
    if (c) {
      b += ' ';
      append_text(b, *c);
    }
    b += '\n';
    w.maybe_flush();
  };
  for (size_t k = 0; k < pairs; ++k) {
    const int i = nonbasic_rows[k];
    const std::string rn = constr_file_name(s, i);
    line(cstat(i) == XRV_NONBASIC_UPPER ? "XU" : "XL", var_file_name(s, basic_cols[k]), &rn);
  }
  for (size_t k = pairs; k < basic_cols.size(); ++k) line("BS", var_file_name(s, basic_cols[k]), nullptr);
  for (size_t k = pairs; k < nonbasic_rows.size(); ++k) {
    const int i = nonbasic_rows[k];
    line(cstat(i) == XRV_NONBASIC_UPPER ? "UL" : "LL", constr_file_name(s, i), nullptr);
  }
  for (int j = 0; j < n; ++j) {
    if (vstat(j) == XRV_NONBASIC_UPPER) line("UL", var_file_name(s, j), nullptr);
    else if (vstat(j) == XRV_SUPERBASIC) line("SB", var_file_name(s, j), nullptr);
  }
  b += "ENDATA\n";
  return 0;
}

int read_basis_file(XRVmodel *model, TextInput &in, const char *filename) {
  ModelStore &s = model->store;
  const int n = model->vis_vars, m = model->vis_constrs;
  std::vector<int> vb((size_t)n, XRV_NONBASIC_LOWER), cb((size_t)m, XRV_BASIC);
  Lines lines{in, model, filename, (long long)n + m};
  std::string_view line;
  bool ended = false;
  auto bad = [&](const std::string &why) {
    return lines.refuse(format("%s on line %d of basis file '%s'", why.c_str(), lines.lineno, filename));
  };
  while (!ended && lines.next(&line)) {
    Scanner sc(line);
    std::string_view code;
    sc.next(&code);
    if (code == "NAME") continue;
    if (code == "ENDATA") {
      ended = true;
      break;
    }
    std::string a, c;
    if (!sc.text(&a)) return bad(text_fault(sc, "Malformed line"));
    const bool pair = code == "XU" || code == "XL";
    if (pair && !sc.text(&c)) return bad(text_fault(sc, "Malformed line"));
    if (!sc.at_end()) return bad("Malformed line");
    int j = find_element(s.varnames, n, a, "C");
    if (pair) {
      int i = find_element(s.constrnames, m, c, "R");
      if (j < 0 || i < 0) return bad("Unknown variable or constraint name");
      vb[(size_t)j] = XRV_BASIC;
      cb[(size_t)i] = code == "XU" ? XRV_NONBASIC_UPPER : XRV_NONBASIC_LOWER;
    } else if (code == "UL" || code == "LL") {
      const int st = code == "UL" ? XRV_NONBASIC_UPPER : XRV_NONBASIC_LOWER;
      if (j >= 0) {
        vb[(size_t)j] = st;
      } else {
        int i = find_element(s.constrnames, m, a, "R");
        if (i < 0) return bad("Unknown variable or constraint name");
        cb[(size_t)i] = st;
      }
    } else if (code == "BS" || code == "SB") {
      if (j < 0) return bad("Unknown variable name");
      vb[(size_t)j] = code == "BS" ? XRV_BASIC : XRV_SUPERBASIC;
    } else {
      return bad("Unknown basis code");
    }
  }
  if (lines.refused()) return lines.refuse();
  if (!ended)
    return fail(model, XRV_ERROR_FILE_READ,
                format("Basis file '%s' does not end with ENDATA (cut short?)", filename));
  in.skip_rest();  // what follows ENDATA is not read, but the file is checked whole
  if (in.failed()) return lines.refuse();
  s.vbasis = std::move(vb);
  s.cbasis = std::move(cb);
  env_logf(model->env, "Read basis from file %s\n", filename);
  return 0;
}

// ---- attribute files ---------------------------------------------------------------------
//
// One "Attribute element value" line per element whose value differs from
// the default, for the per-element data that is not part of the model
// proper (starts, hints, priorities, partitions, tags, lazy flags, IIS
// forcing, primal and dual starts).

namespace {

enum class Owner { Var, Constr, QConstr };

struct AttrSpec {
  const char *name;
  Owner owner;
  int kind;  // 0 double, 1 int, 2 string
};

const AttrSpec kAttrFileSpecs[] = {
    {"Start", Owner::Var, 0},         {"VarHintVal", Owner::Var, 0},       {"VarHintPri", Owner::Var, 1},
    {"BranchPriority", Owner::Var, 1}, {"Partition", Owner::Var, 1},       {"PoolIgnore", Owner::Var, 1},
    {"IISLBForce", Owner::Var, 1},    {"IISUBForce", Owner::Var, 1},       {"PStart", Owner::Var, 0},
    {"VTag", Owner::Var, 2},          {"Lazy", Owner::Constr, 1},          {"IISConstrForce", Owner::Constr, 1},
    {"DStart", Owner::Constr, 0},     {"CTag", Owner::Constr, 2},          {"IISQConstrForce", Owner::QConstr, 1},
    {"QCTag", Owner::QConstr, 2},
};

struct AttrRef {
  std::vector<double> *d = nullptr;
  std::vector<int> *i = nullptr;
  std::vector<std::string> *t = nullptr;
  double ddef = 0;
  int idef = 0;
};

AttrRef attr_ref(ModelStore &s, const char *name) {
  AttrRef r;
  const double U = XRV_UNDEFINED;
  std::string n = name;
  if (n == "Start") r.d = &s.start, r.ddef = U;
  else if (n == "VarHintVal") r.d = &s.varhintval, r.ddef = U;
  else if (n == "VarHintPri") r.i = &s.varhintpri;
  else if (n == "BranchPriority") r.i = &s.branchpriority;
  else if (n == "Partition") r.i = &s.partition;
  else if (n == "PoolIgnore") r.i = &s.poolignore;
  else if (n == "IISLBForce") r.i = &s.iislbforce, r.idef = -1;
  else if (n == "IISUBForce") r.i = &s.iisubforce, r.idef = -1;
  else if (n == "PStart") r.d = &s.pstart, r.ddef = U;
  else if (n == "VTag") r.t = &s.vtag;
  else if (n == "Lazy") r.i = &s.lazy;
  else if (n == "IISConstrForce") r.i = &s.iisconstrforce, r.idef = -1;
  else if (n == "DStart") r.d = &s.dstart, r.ddef = U;
  else if (n == "CTag") r.t = &s.ctag;
  else if (n == "IISQConstrForce") r.i = &s.iisqconstrforce, r.idef = -1;
  else if (n == "QCTag") r.t = &s.qctag;
  return r;
}

std::string qc_name(const ModelStore &s, int q) { return element_name(s.qcnames, q, "QC"); }

}  // namespace

int write_attr_file(XRVmodel *model, FileWriter &w) {
  ModelStore &s = model->store;
  header(w, "Attributes", s);
  std::string &b = w.buf();
  for (const AttrSpec &a : kAttrFileSpecs) {
    AttrRef r = attr_ref(s, a.name);
    const int count = a.owner == Owner::Var ? model->vis_vars
                      : a.owner == Owner::Constr ? model->vis_constrs
                                                 : model->vis_qconstrs;
    for (int k = 0; k < count; ++k) {
      std::string value;
      if (r.d) {
        if ((size_t)k >= r.d->size() || (*r.d)[k] == r.ddef) continue;
        append_double(value, (*r.d)[k]);
      } else if (r.i) {
        if ((size_t)k >= r.i->size() || (*r.i)[k] == r.idef) continue;
        append_int(value, (*r.i)[k]);
      } else {
        if ((size_t)k >= r.t->size() || (*r.t)[k].empty()) continue;
        append_quoted(value, (*r.t)[k]);
      }
      b += a.name;
      b += ' ';
      append_text(b, a.owner == Owner::Var ? var_file_name(s, k)
                     : a.owner == Owner::Constr ? constr_file_name(s, k)
                                                : qc_name(s, k));
      b += ' ';
      b += value;
      b += '\n';
      w.maybe_flush();
    }
  }
  return 0;
}

int read_attr_file(XRVmodel *model, TextInput &in, const char *filename) {
  ModelStore &s = model->store;
  const size_t nspecs = sizeof kAttrFileSpecs / sizeof kAttrFileSpecs[0];
  auto count_of = [&](const AttrSpec &a) {
    return a.owner == Owner::Var ? model->vis_vars : a.owner == Owner::Constr ? model->vis_constrs
                                                                              : model->vis_qconstrs;
  };
  // The values each attribute gets, one per element (a later line wins):
  // what is kept follows the values set, however often a line repeats.
  struct Values {
    std::vector<int> slot;  // element -> 1 + its place below, 0 when not set
    std::vector<int> index;
    std::vector<double> num;
    std::vector<std::string> str;
  };
  std::vector<Values> values(nspecs);
  long long settable = 0;
  for (const AttrSpec &a : kAttrFileSpecs) settable += count_of(a);
  Lines lines{in, model, filename, settable};
  std::string_view line;
  long long unknown = 0;
  size_t set = 0;
  auto bad = [&](const std::string &why) {
    return lines.refuse(format("%s on line %d of attribute file '%s'", why.c_str(), lines.lineno, filename));
  };
  std::string elem, str;
  while (lines.next(&line)) {
    Scanner sc(line);
    std::string_view aname;
    sc.next(&aname);
    size_t a = nspecs;
    for (size_t k = 0; k < nspecs; ++k)
      if (iequals(aname, kAttrFileSpecs[k].name)) a = k;
    if (a == nspecs) return bad("Unknown attribute '" + std::string(aname.substr(0, 40)) + "'");
    const AttrSpec &spec = kAttrFileSpecs[a];
    if (!sc.text(&elem)) return bad(text_fault(sc, "Malformed line"));
    double num = 0.0;
    if (spec.kind == 2) {
      if (!sc.text(&str)) return bad(text_fault(sc, "Malformed value"));
      if (str.size() > XRV_MAX_TAGLEN) return bad("Tag too long");
    } else {
      if (!sc.number(&num) || std::isnan(num)) return bad("Malformed value");
      if (spec.kind == 1 && (num != std::floor(num) || std::fabs(num) > 2e9))
        return bad("Attribute takes integer values");
    }
    if (!sc.at_end()) return bad("Malformed line");
    const int e = spec.owner == Owner::Var      ? find_element(s.varnames, model->vis_vars, elem, "C")
                  : spec.owner == Owner::Constr ? find_element(s.constrnames, model->vis_constrs, elem, "R")
                                                : find_element(s.qcnames, model->vis_qconstrs, elem, "QC");
    if (e < 0) {
      ++unknown;
      continue;
    }
    Values &v = values[a];
    if (v.slot.empty()) v.slot.assign((size_t)count_of(spec), 0);
    int &slot = v.slot[(size_t)e];
    if (slot == 0) {
      v.index.push_back(e);
      v.num.emplace_back();
      if (spec.kind == 2) v.str.emplace_back();
      slot = (int)v.index.size();
      ++set;
    }
    v.num[(size_t)slot - 1] = num;
    if (spec.kind == 2) v.str[(size_t)slot - 1].swap(str);
  }
  if (lines.refused()) return lines.refuse();
  for (size_t a = 0; a < nspecs; ++a) {
    const Values &v = values[a];
    if (v.index.empty()) continue;
    const AttrSpec &spec = kAttrFileSpecs[a];
    AttrRef r = attr_ref(s, spec.name);
    const size_t count = (size_t)(spec.owner == Owner::Var      ? s.numvars()
                                  : spec.owner == Owner::Constr ? s.numconstrs()
                                                                : s.numqconstrs());
    for (size_t k = 0; k < v.index.size(); ++k) {
      const size_t e = (size_t)v.index[k];
      if (r.d) {
        if (r.d->size() < count) r.d->resize(count, r.ddef);
        (*r.d)[e] = v.num[k];
      } else if (r.i) {
        if (r.i->size() < count) r.i->resize(count, r.idef);
        (*r.i)[e] = (int)v.num[k];
      } else {
        if (r.t->size() < count) r.t->resize(count);
        (*r.t)[e] = v.str[k];
      }
    }
  }
  env_logf(model->env, "Read %zu attribute values from file %s\n", set, filename);
  if (unknown)
    env_logf(model->env, "Warning: %lld lines of file %s name elements not in the model\n", unknown, filename);
  return 0;
}

}  // namespace xrv

// ---- the IIS as an LP file ---------------------------------------------------------------
//
// The constraints of the IIS with the variables they hold, and the bounds of
// the IIS; every other bound is left out (the variable is free on that
// side), so the file is itself an infeasible model.  Elements keep the
// names of the model, unnamed ones the names C<j> / R<i> of their index in
// the model.

namespace xrv {

int write_iis_file(XRVmodel *model, FileWriter &w) {
  const ModelStore &s = model->store;
  const SolveResult &r = model->result;
  const int n = model->vis_vars, m = model->vis_constrs;
  if (!r.has_iis || (int)r.iis_lb.size() < n || (int)r.iis_ub.size() < n || (int)r.iis_constr.size() < m)
    return fail(model, XRV_ERROR_DATA_NOT_AVAILABLE, "No IIS available to write (compute one first)");
  XRVmodel tmp;
  tmp.env = model->env;
  ModelStore &t = tmp.store;
  t.modelname = s.modelname.empty() ? std::string("IIS") : s.modelname + "_IIS";
  std::vector<int> newcol((size_t)n, -1);
  auto use_var = [&](int j) {
    if (newcol[(size_t)j] >= 0) return newcol[(size_t)j];
    const double lo = r.iis_lb[j] ? s.lb[j] : -XRV_INFINITY;
    const double up = r.iis_ub[j] ? s.ub[j] : XRV_INFINITY;
    char vt = s.vtype[j];
    if (vt == XRV_BINARY && !(lo == 0.0 && up == 1.0)) vt = XRV_INTEGER;
    t.append_var(lo, up, 0.0, vt, var_file_name(s, j).c_str());
    return newcol[(size_t)j] = t.numvars() - 1;
  };
  for (int j = 0; j < n; ++j)
    if (r.iis_lb[j] || r.iis_ub[j]) use_var(j);
  std::vector<int> ind;
  std::vector<double> val;
  for (int i = 0; i < m; ++i) {
    if (!r.iis_constr[i]) continue;
    ind.clear();
    val.clear();
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) {
      ind.push_back(use_var(s.rind[k]));
      val.push_back(s.rval[k]);
    }
    t.append_row((int)ind.size(), ind.data(), val.data(), s.sense[i], s.rhs[i], constr_file_name(s, i).c_str());
    auto it = s.range_lo.find(i);
    if (it != s.range_lo.end()) t.range_lo[t.numconstrs() - 1] = it->second;
  }
  for (int q = 0; q < model->vis_qconstrs && q < (int)r.iis_qconstr.size(); ++q) {
    if (!r.iis_qconstr[q]) continue;
    QConstrData qc = s.qconstrs[q];
    for (int &j : qc.lind) j = use_var(j);
    for (int &j : qc.q.row) j = use_var(j);
    for (int &j : qc.q.col) j = use_var(j);
    t.qconstrs.push_back(std::move(qc));
    t.qcnames.names.push_back(s.qcnames.names[q].empty() ? "QC" + std::to_string(q) : s.qcnames.names[q]);
  }
  for (int k = 0; k < model->vis_sos && k < (int)r.iis_sos.size(); ++k) {
    if (!r.iis_sos[k]) continue;
    SOSData so = s.sos[k];
    for (int &j : so.ind) j = use_var(j);
    t.sos.push_back(std::move(so));
  }
  tmp.vis_vars = t.numvars();
  tmp.vis_constrs = t.numconstrs();
  tmp.vis_qconstrs = t.numqconstrs();
  tmp.vis_sos = t.numsos();
  std::string err;
  if (int rc = write_lp_model(&tmp, w, &err)) return fail(model, rc, err);
  return 0;
}

}  // namespace xrv
