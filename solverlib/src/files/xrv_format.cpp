// The library's own model format (.xrv): every part of the model store,
// written so that reading it back gives the same store bit for bit.  (A
// file written elsewhere that repeats an entry of a row, a quadratic term
// or an SOS member gets it summed, or kept once for an SOS, as it is read:
// the store follows the model, however often a file repeats an entry.)
//
// docs/files.md is the reference.  In short: a text file of sections, each a
// keyword and a count followed by that many records; tokens are separated by
// blanks, texts are bare or in double quotes with C escapes, numbers are
// written in their shortest exact form.  The first line is "XRVMODEL 1"
// and the last "END", so a truncated file is always detected.  Sections
// other than VARS and CONSTRS are written only when they hold something;
// the reader takes them in any order but each at most once.
#include "files/model_formats.h"
#include "files/mps_lp_common.h"
#include "files/text_io.h"
#include "params/param_files.h"
#include "store/genconstr.h"
#include "store/model_checks.h"
#include "store/value_rule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <climits>
#include <cstdint>
#include <unordered_set>

namespace xrv {

namespace {

constexpr int kVersion = 1;

// Parameters that name files are neither written into model files nor taken
// from them: a model file from elsewhere must not choose where the library
// writes its log or results.  The name such a parameter line sets, or "".
std::string file_param_of(std::string_view line) {
  static const char *const kPathParams[] = {"LogFile", "ResultFile", "NodefileDir", "SolFiles"};
  const size_t b = line.find_first_not_of(" \t");
  if (b == std::string_view::npos) return std::string();
  const size_t e = line.find_first_of(" \t", b);
  const std::string_view name = line.substr(b, e == std::string_view::npos ? e : e - b);
  for (const char *p : kPathParams)
    if (iequals(name, p)) return std::string(name);
  return std::string();
}

// ---- writing ---------------------------------------------------------------------------------

struct Out {
  FileWriter &w;
  std::string &b;
  explicit Out(FileWriter &fw) : w(fw), b(fw.buf()) {}
  Out &d(double v) {
    b += ' ';
    append_double(b, v);
    return *this;
  }
  Out &i(long long v) {
    b += ' ';
    append_int(b, v);
    return *this;
  }
  Out &c(char ch) {
    b += ' ';
    b += ch;
    return *this;
  }
  Out &t(const std::string &s) {
    b += ' ';
    append_quoted(b, s);
    return *this;
  }
  Out &kw(const char *word) {
    b += word;
    return *this;
  }
  void nl() {
    b += '\n';
    w.maybe_flush();
  }
};

template <class T>
bool differs(const std::vector<T> &v, T def) {
  for (const T &x : v)
    if (!(x == def)) return true;
  return false;
}

// An optional per-element array: one "index value" record per entry that
// differs from the default.
template <class T>
void attr_section(Out &o, const char *name, const std::vector<T> &v, int count, T def) {
  int n = 0;
  for (int k = 0; k < count && (size_t)k < v.size(); ++k) n += !(v[(size_t)k] == def);
  if (n == 0) return;
  o.kw("ATTR ").kw(name).i(n).nl();
  for (int k = 0; k < count && (size_t)k < v.size(); ++k) {
    if (v[(size_t)k] == def) continue;
    o.b += ' ';
    append_int(o.b, k);
    if constexpr (std::is_same_v<T, std::string>) o.t(v[(size_t)k]);
    else if constexpr (std::is_same_v<T, double>) o.d(v[(size_t)k]);
    else o.i(v[(size_t)k]);
    o.nl();
  }
}

void sparse_map(Out &o, const std::unordered_map<int, double> &m) {
  std::vector<std::pair<int, double>> e(m.begin(), m.end());
  std::sort(e.begin(), e.end());
  o.i((long long)e.size());
  for (auto &kv : e) o.i(kv.first).d(kv.second);
}

}  // namespace

int write_xrv_model(XRVmodel *model, FileWriter &w, std::string *err) {
  ModelStore &s = model->store;
  s.flush_column_entries();
  Out o(w);
  const int n = s.numvars(), m = s.numconstrs();
  o.kw("XRVMODEL").i(kVersion).nl();
  o.kw("NAME").t(s.modelname).nl();
  o.kw("SENSE").i(s.modelsense).nl();
  o.kw("OBJCON").d(s.objcon).nl();

  o.kw("VARS").i(n).nl();
  for (int j = 0; j < n; ++j) {
    o.d(s.lb[j]).d(s.ub[j]).d(s.obj[j]).c(s.vtype[j]).t(s.varnames.names[j]);
    o.nl();
  }
  o.kw("CONSTRS").i(m).nl();
  for (int i = 0; i < m; ++i) {
    o.c(s.sense[i]).d(s.rhs[i]).i(s.rbeg[i + 1] - s.rbeg[i]);
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) o.i(s.rind[k]).d(s.rval[k]);
    o.t(s.constrnames.names[i]);
    o.nl();
  }
  if (!s.range_lo.empty()) {
    std::vector<std::pair<int, double>> r(s.range_lo.begin(), s.range_lo.end());
    std::sort(r.begin(), r.end());
    o.kw("RANGES").i((long long)r.size()).nl();
    for (auto &kv : r) o.i(kv.first).d(kv.second).nl();
  }
  if (s.qobj.size() > 0) {
    o.kw("QOBJ").i((long long)s.qobj.size()).nl();
    for (size_t k = 0; k < s.qobj.size(); ++k) o.i(s.qobj.row[k]).i(s.qobj.col[k]).d(s.qobj.val[k]).nl();
  }
  if (s.numqconstrs() > 0) {
    o.kw("QCONSTRS").i(s.numqconstrs()).nl();
    for (int q = 0; q < s.numqconstrs(); ++q) {
      const QConstrData &qc = s.qconstrs[q];
      o.c(qc.sense).d(qc.rhs).i((long long)qc.lind.size());
      for (size_t k = 0; k < qc.lind.size(); ++k) o.i(qc.lind[k]).d(qc.lval[k]);
      o.i((long long)qc.q.size());
      for (size_t k = 0; k < qc.q.size(); ++k) o.i(qc.q.row[k]).i(qc.q.col[k]).d(qc.q.val[k]);
      o.t(s.qcnames.names[q]);
      o.nl();
    }
  }
  if (s.numsos() > 0) {
    o.kw("SOS").i(s.numsos()).nl();
    for (const SOSData &so : s.sos) {
      o.i(so.type).i((long long)so.ind.size());
      for (size_t k = 0; k < so.ind.size(); ++k) o.i(so.ind[k]).d(so.weight[k]);
      o.nl();
    }
  }
  if (s.numgenconstrs() > 0) {
    o.kw("GENCONSTRS").i(s.numgenconstrs()).nl();
    for (int g = 0; g < s.numgenconstrs(); ++g) {
      const GenConstrData &gc = s.genconstrs[g];
      o.i(gc.type).i(gc.resvar).i(gc.xvar).i(gc.binval).c(gc.sense).d(gc.constant);
      o.i(gc.funcset).d(gc.funcpieces).d(gc.funcpiecelength).d(gc.funcpieceerror).d(gc.funcpieceratio);
      o.d(gc.funcnonlinear);
      o.i((long long)gc.vars.size());
      for (int v : gc.vars) o.i(v);
      o.i((long long)gc.vals.size());
      for (double v : gc.vals) o.d(v);
      o.i((long long)gc.vals2.size());
      for (double v : gc.vals2) o.d(v);
      o.t(gc.options).t(s.genconstrnames.names[g]);
      o.nl();
    }
  }
  if (!s.objn.empty()) {
    o.kw("OBJN").i((long long)s.objn.size()).nl();
    for (const ObjectiveN &on : s.objn) {
      o.i(on.priority).d(on.weight).d(on.reltol).d(on.abstol).d(on.constant).t(on.name);
      int nz = 0;
      for (int j = 0; j < n && (size_t)j < on.coef.size(); ++j) nz += on.coef[j] != 0.0;
      o.i(nz);
      for (int j = 0; j < n && (size_t)j < on.coef.size(); ++j)
        if (on.coef[j] != 0.0) o.i(j).d(on.coef[j]);
      o.nl();
    }
  }
  if (!s.pwlobj.empty()) {
    std::vector<int> vars;
    for (auto &kv : s.pwlobj) vars.push_back(kv.first);
    std::sort(vars.begin(), vars.end());
    o.kw("PWLOBJ").i((long long)vars.size()).nl();
    for (int j : vars) {
      const PWLObj &p = s.pwlobj.at(j);
      o.i(j).i((long long)p.x.size());
      for (size_t k = 0; k < p.x.size(); ++k) o.d(p.x[k]).d(p.y[k]);
      o.nl();
    }
  }
  if (!s.scenarios.empty()) {
    o.kw("SCENARIOS").i((long long)s.scenarios.size()).nl();
    for (const ScenarioData &sc : s.scenarios) {
      o.t(sc.name);
      sparse_map(o, sc.lb);
      sparse_map(o, sc.ub);
      sparse_map(o, sc.obj);
      sparse_map(o, sc.rhs);
      o.nl();
    }
  }
  // Per-element data beyond the model proper: starts, hints, priorities,
  // tags, IIS forcing, lazy flags, warm-start bases.
  const double U = XRV_UNDEFINED;
  attr_section(o, "Start", s.start, n, U);
  attr_section(o, "VarHintVal", s.varhintval, n, U);
  attr_section(o, "VarHintPri", s.varhintpri, n, 0);
  attr_section(o, "BranchPriority", s.branchpriority, n, 0);
  attr_section(o, "Partition", s.partition, n, 0);
  attr_section(o, "PoolIgnore", s.poolignore, n, 0);
  attr_section(o, "IISLBForce", s.iislbforce, n, -1);
  attr_section(o, "IISUBForce", s.iisubforce, n, -1);
  attr_section(o, "PStart", s.pstart, n, U);
  attr_section(o, "VTag", s.vtag, n, std::string());
  attr_section(o, "Lazy", s.lazy, m, 0);
  attr_section(o, "IISConstrForce", s.iisconstrforce, m, -1);
  attr_section(o, "DStart", s.dstart, m, U);
  attr_section(o, "CTag", s.ctag, m, std::string());
  attr_section(o, "IISQConstrForce", s.iisqconstrforce, s.numqconstrs(), -1);
  attr_section(o, "QCTag", s.qctag, s.numqconstrs(), std::string());
  attr_section(o, "IISSOSForce", s.iissosforce, s.numsos(), -1);
  attr_section(o, "IISGenConstrForce", s.iisgenconstrforce, s.numgenconstrs(), -1);
  // A warm-start basis given by the user, as the store holds it.
  for (int which = 0; which < 2; ++which) {
    const std::vector<int> &b = which == 0 ? s.vbasis : s.cbasis;
    if (b.empty()) continue;
    o.kw(which == 0 ? "VBASIS" : "CBASIS").i((long long)b.size());
    for (int v : b) o.i(v);
    o.nl();
  }

  std::string params;
  {
    const std::string all = changed_params_text(model->env);
    for (size_t p = 0; p < all.size();) {
      const size_t nl = all.find('\n', p);
      const std::string_view line(all.data() + p, nl - p);
      if (!line.empty() && file_param_of(line).empty()) params.append(all, p, nl - p + 1);
      p = nl + 1;
    }
  }
  if (!params.empty()) {
    int lines = (int)std::count(params.begin(), params.end(), '\n');
    o.kw("PARAMS").i(lines).nl();
    o.b += params;
  }
  o.kw("END").nl();
  (void)err;
  return 0;
}

// ---- reading ---------------------------------------------------------------------------------

namespace {

// Counts are the file's word: storage grows with the records actually read,
// never by a count ahead of them, so memory follows what the model holds.
struct Reader {
  XRVmodel *model;
  ModelStore &s;
  Scanner sc;
  std::string *err;
  int n = 0, m = 0;
  SummedEntries terms;  // of the linear part or SOS being read
  int objn0_line = 0;   // the line of objective 0's OBJN record, where it has data

  Reader(XRVmodel *mdl, TextInput &in, std::string *e) : model(mdl), s(mdl->store), sc(in), err(e) {}

  bool bad(const std::string &msg) { return sc.fail(msg); }

  bool count(long long *c) {
    if (!sc.integer(c)) return false;
    if (*c < 0 || *c > (1LL << 40)) return bad("invalid count");
    return true;
  }
  // A count of elements (or of entries of one element), which an int holds.
  bool elements(long long *c) {
    if (!count(c)) return false;
    if (*c > INT_MAX) return bad("invalid count");
    return true;
  }
  // Room for the first records of a section of `c` of them.
  static size_t first(long long c) { return (size_t)std::min<long long>(c, 1 << 16); }
  bool index(int *k, int limit, const char *what) {
    if (!sc.integer(k)) return false;
    if (*k < 0 || *k >= limit) return bad(format("%s index %d out of range", what, *k));
    return true;
  }
  bool value(double *v) {
    if (!sc.number(v)) return false;
    if (std::isnan(*v)) return bad("NaN is not a value");
    return true;
  }
  // A bound or side: from 1e20 on infinite (value_rule.h).
  bool bound(double *v) {
    if (!value(v)) return false;
    *v = bound_value(*v);
    return true;
  }
  // A column's bounds, infinite on the wrong side refused.
  bool lower(double *v, long long j) {
    if (!bound(v)) return false;
    if (*v >= XRV_INFINITY) return bad(format("the lower bound of variable %lld is +infinity, which no value reaches", j));
    return true;
  }
  bool upper(double *v, long long j) {
    if (!bound(v)) return false;
    if (*v <= -XRV_INFINITY)
      return bad(format("the upper bound of variable %lld is -infinity, which no value stays below", j));
    return true;
  }
  bool coef(double *v) {
    if (!value(v)) return false;
    if (std::isinf(*v)) return bad("infinite coefficient");
    return true;
  }
  // An objective's constant: below the library's infinity.
  bool constant(double *v) {
    if (!value(v)) return false;
    const std::string fault = objective_constant_fault(*v);
    return fault.empty() || bad(fault);
  }
  bool ch(char *c, const char *allowed, const char *what) {
    std::string_view w;
    if (!sc.word(&w)) return false;
    if (w.size() != 1 || !std::strchr(allowed, w[0])) return bad(format("invalid %s '%.20s'", what, std::string(w).c_str()));
    *c = w[0];
    return true;
  }
  bool name(std::string *out) {
    if (!sc.text(out)) return false;
    if (out->size() > XRV_MAX_NAMELEN) return bad("name too long");
    return true;
  }
  bool text(std::string *out) { return sc.text(out); }

  bool vars() {
    long long c;
    if (!elements(&c)) return false;
    for (auto *v : {&s.lb, &s.ub, &s.obj}) v->reserve(first(c));
    s.vtype.reserve(first(c));
    s.varnames.names.reserve(first(c));
    std::string nm;
    for (long long j = 0; j < c; ++j) {
      double lb, ub, obj;
      char vt;
      if (!lower(&lb, j) || !upper(&ub, j) || !coef(&obj) || !ch(&vt, "CBISN", "variable type") || !name(&nm))
        return false;
      s.lb.push_back(lb), s.ub.push_back(ub), s.obj.push_back(obj), s.vtype.push_back(vt);
      s.varnames.names.push_back(std::move(nm));
    }
    s.varnames.index_valid = false;
    n = (int)c;
    return true;
  }

  bool constrs() {
    long long c;
    if (!elements(&c)) return false;
    s.sense.reserve(first(c)), s.rhs.reserve(first(c));
    s.constrnames.names.reserve(first(c));
    s.rbeg.assign(1, 0);
    s.rbeg.reserve(first(c) + 1);
    SummedEntries entries;
    std::string nm;
    for (long long i = 0; i < c; ++i) {
      long long nz;
      char sense;
      double rhs;
      if (!ch(&sense, "<>=", "sense") || !bound(&rhs) || !count(&nz)) return false;
      for (long long k = 0; k < nz; ++k) {
        int j;
        double v;
        if (!index(&j, n, "variable") || !coef(&v)) return false;
        entries.add(j, v);
      }
      entries.end();
      s.rbeg.push_back((int64_t)entries.key.size());
      if (!name(&nm)) return false;
      s.sense.push_back(sense), s.rhs.push_back(rhs);
      s.constrnames.names.push_back(std::move(nm));
    }
    s.rind = std::move(entries.key);
    s.rval = std::move(entries.val);
    s.constrnames.index_valid = false;
    m = (int)c;
    return true;
  }

  bool ranges() {
    long long c;
    if (!count(&c)) return false;
    for (long long k = 0; k < c; ++k) {
      int i;
      double lo;
      if (!index(&i, m, "constraint") || !bound(&lo)) return false;
      s.range_lo[i] = lo;
    }
    return true;
  }

  // Terms are kept as they come, as long as they may all be distinct: once
  // a section has more terms than the model's columns make pairs, repeated
  // pairs (in either order) are summed into their first term, which keeps
  // its order of the pair.  They are merged at twice that many terms (at
  // least 65,536), and again each time that many more are read, so that
  // a file that repeats a term never holds more; a file of distinct terms,
  // as this library writes them, is read as it is.
  bool quad(QuadTerms &q) {
    long long c;
    if (!count(&c)) return false;
    const uint64_t pairs = (uint64_t)n * ((uint64_t)n + 1) / 2;
    const size_t merge_at = (size_t)std::min<uint64_t>(std::max<uint64_t>(2 * pairs, 65536), SIZE_MAX / 2);
    size_t next = merge_at;
    bool merged = false;
    for (long long k = 0; k < c; ++k) {
      int a, b;
      double v;
      if (!index(&a, n, "variable") || !index(&b, n, "variable") || !coef(&v)) return false;
      q.row.push_back(a), q.col.push_back(b), q.val.push_back(v);
      if (q.size() >= next) {
        merge_repeated_pairs(q);
        merged = true;
        next = q.size() + merge_at;
      }
    }
    if (merged || q.size() > pairs) merge_repeated_pairs(q);
    return true;
  }

  static void merge_repeated_pairs(QuadTerms &q) {
    auto key = [&](size_t k) {
      const int a = q.row[k], b = q.col[k];
      return ((uint64_t)(uint32_t)std::min(a, b) << 32) | (uint32_t)std::max(a, b);
    };
    std::vector<size_t> order(q.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
      const uint64_t kx = key(x), ky = key(y);
      return kx != ky ? kx < ky : x < y;
    });
    std::vector<char> gone(q.size(), 0);
    for (size_t i = 0; i < order.size();) {
      size_t j = i + 1;
      for (; j < order.size() && key(order[j]) == key(order[i]); ++j) {
        q.val[order[i]] += q.val[order[j]];
        gone[order[j]] = 1;
      }
      i = j;
    }
    size_t out = 0;
    for (size_t k = 0; k < q.size(); ++k) {
      if (gone[k]) continue;
      q.row[out] = q.row[k], q.col[out] = q.col[k], q.val[out] = q.val[k];
      ++out;
    }
    q.row.resize(out), q.col.resize(out), q.val.resize(out);
  }

  // A repeated column is summed into its first entry, or for the members of
  // an SOS (`once`) kept once, at its first place and with its first weight.
  bool linear(std::vector<int> &ind, std::vector<double> &val, bool once = false) {
    long long c;
    if (!count(&c)) return false;
    for (long long k = 0; k < c; ++k) {
      int j;
      double v;
      if (!index(&j, n, "variable") || !coef(&v)) return false;
      once ? terms.add_once(j, v) : terms.add(j, v);
    }
    ind = terms.key;
    val = terms.val;
    terms.clear();
    return true;
  }

  bool qconstrs() {
    long long c;
    if (!elements(&c)) return false;
    for (long long k = 0; k < c; ++k) {
      QConstrData &qc = s.qconstrs.emplace_back();
      std::string &nm = s.qcnames.names.emplace_back();
      if (!ch(&qc.sense, "<>=", "sense") || !bound(&qc.rhs) || !linear(qc.lind, qc.lval) || !quad(qc.q) ||
          !name(&nm))
        return false;
    }
    s.qcnames.index_valid = false;
    return true;
  }

  bool sos() {
    long long c;
    if (!elements(&c)) return false;
    for (long long k = 0; k < c; ++k) {
      SOSData &so = s.sos.emplace_back();
      if (!sc.integer(&so.type)) return false;
      if (so.type != XRV_SOS_TYPE1 && so.type != XRV_SOS_TYPE2) return bad("invalid SOS type");
      if (!linear(so.ind, so.weight, true)) return false;
    }
    return true;
  }

  bool var_or_none(int *v) {
    if (!sc.integer(v)) return false;
    if (*v < -1 || *v >= n) return bad("variable index out of range");
    return true;
  }

  // `k` values read by `one` into `v`, grown as they come.
  template <class T, class One>
  bool values(std::vector<T> &v, One one) {
    long long k;
    if (!elements(&k)) return false;
    v.reserve(first(k));
    for (long long t = 0; t < k; ++t)
      if (!one(&v.emplace_back())) return false;
    return true;
  }

  bool genconstrs() {
    long long c;
    if (!elements(&c)) return false;
    for (long long g = 0; g < c; ++g) {
      GenConstrData &gc = s.genconstrs.emplace_back();
      std::string &nm = s.genconstrnames.names.emplace_back();
      long long funcset = 0;
      if (!sc.integer(&gc.type)) return false;
      if (gc.type < XRV_GENCONSTR_MAX || gc.type > XRV_GENCONSTR_LOGISTIC) return bad("invalid general constraint type");
      if (!var_or_none(&gc.resvar) || !var_or_none(&gc.xvar) || !sc.integer(&gc.binval) ||
          !ch(&gc.sense, "<>=", "sense") || !value(&gc.constant) || !sc.integer(&funcset) ||
          !value(&gc.funcpieces) ||
          !value(&gc.funcpiecelength) || !value(&gc.funcpieceerror) || !value(&gc.funcpieceratio) ||
          !value(&gc.funcnonlinear))
        return false;
      if (funcset < 0 || funcset > 31) return bad("invalid function settings");
      // An indicator's right-hand side and a MAX or MIN constant are sides.
      if (gc.type == XRV_GENCONSTR_INDICATOR || gc.type == XRV_GENCONSTR_MAX || gc.type == XRV_GENCONSTR_MIN)
        gc.constant = bound_value(gc.constant);
      if (gc.type == XRV_GENCONSTR_NORM && gc.constant >= kNoBound) gc.constant = XRV_INFINITY;  // maximum norm
      gc.funcset = (unsigned)funcset;
      auto val = [&](double *v) { return value(v); };
      if (!values(gc.vars, [&](int *v) { return index(v, n, "variable"); }) || !values(gc.vals, val) ||
          !values(gc.vals2, val) || !text(&gc.options) || !name(&nm))
        return false;
    }
    s.genconstrnames.index_valid = false;
    return true;
  }

  bool objn() {
    long long c;
    if (!elements(&c)) return false;
    for (long long k = 0; k < c; ++k) {
      ObjectiveN &on = s.objn.emplace_back();
      if (!sc.integer(&on.priority) || !value(&on.weight) || !value(&on.reltol) || !value(&on.abstol) ||
          !constant(&on.constant) || !name(&on.name))
        return false;
      on.coef.assign((size_t)n, 0.0);
      long long nz;
      if (!count(&nz)) return false;
      for (long long t = 0; t < nz; ++t) {
        int j;
        double v;
        if (!index(&j, n, "variable") || !coef(&v)) return false;
        on.coef[j] = v;
      }
      if (k == 0 && (nz != 0 || on.constant != 0.0)) objn0_line = sc.line();
    }
    return true;
  }

  bool pwlobj() {
    long long c;
    if (!count(&c)) return false;
    for (long long k = 0; k < c; ++k) {
      int j;
      long long np;
      if (!index(&j, n, "variable") || !elements(&np)) return false;
      PWLObj &p = s.pwlobj[j];
      p.x.clear(), p.y.clear();
      p.x.reserve(first(np)), p.y.reserve(first(np));
      for (long long t = 0; t < np; ++t)
        if (!coef(&p.x.emplace_back()) || !coef(&p.y.emplace_back())) return false;
      const std::string why = pwl_points_problem((int)np, p.x.data(), p.y.data());
      if (!why.empty()) return bad(why);
      if (np == 0) s.pwlobj.erase(j);  // no points: no such term, as setting it does
    }
    return true;
  }

  // One scenario's changes; `side` 'l' lower bounds, 'u' upper bounds, 'r'
  // right-hand sides (bounds and sides as in bound()), 0 objective
  // coefficients.
  bool sparse(std::unordered_map<int, double> &mp, int limit, const char *what, char side) {
    long long c;
    if (!count(&c)) return false;
    for (long long k = 0; k < c; ++k) {
      int j;
      double v;
      if (!index(&j, limit, what)) return false;
      if (side == 'l' ? !lower(&v, j) : side == 'u' ? !upper(&v, j) : side == 'r' ? !bound(&v) : !value(&v))
        return false;
      mp[j] = v;
    }
    return true;
  }

  bool scenarios() {
    long long c;
    if (!elements(&c)) return false;
    for (long long k = 0; k < c; ++k) {
      auto &scn = s.scenarios.emplace_back();
      if (!name(&scn.name) || !sparse(scn.lb, n, "variable", 'l') || !sparse(scn.ub, n, "variable", 'u') ||
          !sparse(scn.obj, n, "variable", 0) || !sparse(scn.rhs, m, "constraint", 'r'))
        return false;
    }
    return true;
  }

  template <class T>
  bool attr_into(std::vector<T> &v, int limit, T def) {
    long long c;
    if (!count(&c)) return false;
    if (c > 0 && v.size() < (size_t)limit) v.resize((size_t)limit, def);
    for (long long k = 0; k < c; ++k) {
      int i;
      if (!index(&i, limit, "element")) return false;
      if constexpr (std::is_same_v<T, std::string>) {
        if (!text(&v[i])) return false;
      } else if constexpr (std::is_same_v<T, double>) {
        if (!value(&v[i])) return false;
      } else {
        if (!sc.integer(&v[i])) return false;
      }
    }
    return true;
  }

  bool attr() {
    std::string_view w;
    if (!sc.word(&w)) return false;
    const std::string a(w);
    const double U = XRV_UNDEFINED;
    const int nq = s.numqconstrs(), ns = s.numsos(), ng = s.numgenconstrs();
    if (a == "Start") return attr_into(s.start, n, U);
    if (a == "VarHintVal") return attr_into(s.varhintval, n, U);
    if (a == "VarHintPri") return attr_into(s.varhintpri, n, 0);
    if (a == "BranchPriority") return attr_into(s.branchpriority, n, 0);
    if (a == "Partition") return attr_into(s.partition, n, 0);
    if (a == "PoolIgnore") return attr_into(s.poolignore, n, 0);
    if (a == "IISLBForce") return attr_into(s.iislbforce, n, -1);
    if (a == "IISUBForce") return attr_into(s.iisubforce, n, -1);
    if (a == "PStart") return attr_into(s.pstart, n, U);
    if (a == "VTag") return attr_into(s.vtag, n, std::string());
    if (a == "Lazy") return attr_into(s.lazy, m, 0);
    if (a == "IISConstrForce") return attr_into(s.iisconstrforce, m, -1);
    if (a == "DStart") return attr_into(s.dstart, m, U);
    if (a == "CTag") return attr_into(s.ctag, m, std::string());
    if (a == "IISQConstrForce") return attr_into(s.iisqconstrforce, nq, -1);
    if (a == "QCTag") return attr_into(s.qctag, nq, std::string());
    if (a == "IISSOSForce") return attr_into(s.iissosforce, ns, -1);
    if (a == "IISGenConstrForce") return attr_into(s.iisgenconstrforce, ng, -1);
    return bad("unknown attribute section '" + a.substr(0, 40) + "'");
  }

  bool basis(std::vector<int> &b, int limit) {
    long long c;
    if (!count(&c)) return false;
    if (c > limit) return bad("basis longer than the model");
    b.resize((size_t)c);
    for (int &v : b) {
      if (!sc.integer(&v)) return false;
      if (v < XRV_SUPERBASIC || v > XRV_BASIC) return bad("invalid basis status");
    }
    return true;
  }

  bool params() {
    long long c;
    if (!count(&c)) return false;
    sc.rest_of_line();
    ParamText settings(model->env, "the model file");
    for (long long k = 0; k < c; ++k) {
      if (sc.at_end()) return bad("unexpected end of file (cut short?)");
      const int lineno = sc.line();
      const std::string_view line = sc.rest_of_line();
      const std::string path_param = file_param_of(line);
      if (!path_param.empty()) {
        env_logf(model->env, "Ignoring parameter %s in the model file (file names are not taken from files)\n",
                 path_param.c_str());
        continue;
      }
      if (settings.line(line, lineno)) {
        *err = model->env->errmsg;
        return false;
      }
    }
    if (settings.apply()) {
      *err = model->env->errmsg;
      return false;
    }
    return true;
  }

  int run() {
    std::string_view w;
    long long version;
    if (!sc.next(&w) || w != "XRVMODEL") {
      *err = "not a model file of this library (no XRVMODEL header)";
      return XRV_ERROR_FILE_READ;
    }
    if (!sc.integer(&version)) return done(false);
    if (version < 1 || version > kVersion) {
      *err = format("model file version %lld is not supported (this library reads version %d)", version, kVersion);
      return XRV_ERROR_FILE_READ;
    }
    std::unordered_set<std::string> seen;
    bool ended = false, have_vars = false;
    while (!ended) {
      if (!sc.next(&w)) return done(bad("unexpected end of file (cut short?)"));
      const std::string kw(w);
      if (kw != "ATTR" && !seen.insert(kw).second) return done(bad("section " + kw + " given twice"));
      bool ok;
      if (kw == "END") {
        ended = true;
        ok = true;
      } else if (kw == "NAME") {
        ok = name(&s.modelname);
      } else if (kw == "SENSE") {
        ok = sc.integer(&s.modelsense) && (s.modelsense == 1 || s.modelsense == -1 || bad("invalid sense"));
      } else if (kw == "OBJCON") {
        ok = constant(&s.objcon);
      } else if (kw == "VARS") {
        ok = vars();
        have_vars = true;
      } else if (!have_vars) {
        ok = bad("section " + kw.substr(0, 40) + " before VARS");
      } else if (kw == "CONSTRS") {
        ok = constrs();
      } else if (!seen.count("CONSTRS")) {
        ok = bad("section " + kw.substr(0, 40) + " before CONSTRS");
      } else if (kw == "RANGES") {
        ok = ranges();
      } else if (kw == "QOBJ") {
        ok = quad(s.qobj);
      } else if (kw == "QCONSTRS") {
        ok = qconstrs();
      } else if (kw == "SOS") {
        ok = sos();
      } else if (kw == "GENCONSTRS") {
        ok = genconstrs();
      } else if (kw == "OBJN") {
        ok = objn();
      } else if (kw == "PWLOBJ") {
        ok = pwlobj();
      } else if (kw == "SCENARIOS") {
        ok = scenarios();
      } else if (kw == "ATTR") {
        ok = attr();
      } else if (kw == "VBASIS" || kw == "CBASIS") {
        ok = basis(kw == "VBASIS" ? s.vbasis : s.cbasis, kw == "VBASIS" ? n : m);
      } else if (kw == "PARAMS") {
        ok = params();
        if (!ok && !err->empty()) return XRV_ERROR_FILE_READ;
      } else {
        ok = bad("unknown section '" + kw.substr(0, 40) + "'");
      }
      if (!ok) return done(false);
    }
    if (!sc.at_end()) return done(bad("text after END"));
    if (!seen.count("VARS") || !seen.count("CONSTRS")) return done(bad("VARS or CONSTRS section missing"));
    for (int g = 0; g < s.numgenconstrs(); ++g) {
      const std::string why = genconstr_problem(s, s.genconstrs[(size_t)g]);
      if (!why.empty()) return done(bad(format("general constraint %d: %s", g, why.c_str())));
    }
    for (auto &on : s.objn) on.coef.resize((size_t)n, 0.0);
    // Objective 0 is the one of VARS and OBJCON: its record (written with
    // constant 0 and no terms) may repeat them, never say otherwise, and
    // keeps nothing of its own.
    if (objn0_line > 0) {
      ObjectiveN &on = s.objn[0];
      if (on.coef != s.obj || on.constant != s.objcon) {
        *err = format("line %d: the OBJN record of objective 0 disagrees with VARS and OBJCON, which hold objective "
                      "0 (its record has constant 0 and no terms)",
                      objn0_line);
        return XRV_ERROR_FILE_READ;
      }
      on.coef.assign((size_t)n, 0.0);
      on.constant = 0.0;
    }
    return 0;
  }

  int done(bool ok) {
    if (ok) return 0;
    *err = sc.error().empty() ? std::string("malformed model file") : sc.error();
    return XRV_ERROR_FILE_READ;
  }
};

}  // namespace

int read_xrv_model(XRVmodel *model, TextInput &in, std::string *err) {
  Reader r(model, in, err);
  const int rc = r.run();
  return rc ? rc : check_objective_read(model->store, err);
}

}  // namespace xrv
