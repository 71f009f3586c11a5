// Attribute reads and writes on models and their elements.
//
// Rules shared by every getter and setter:
//  - Names are matched without regard to case; an unknown name fails with
//    XRV_ERROR_UNKNOWN_ATTRIBUTE.
//  - Each getter and setter serves exactly one value type: an int attribute
//    is read only by the int getters, a double attribute only by the double
//    getters, and so on.  No widening is done (an int attribute cannot be
//    read as a double); a mismatch fails with XRV_ERROR_INVALID_ARGUMENT.
//  - Model attributes take the scalar form (XRVgetintattr ...), element
//    attributes the element and list forms.
//  - Reads see the model as of the last update: element indices run up to
//    the counts of that update.  Writes are queued and applied by the next
//    update, so they may name an element added since (up to the store size).
//  - Solution, IIS and solve-statistics attributes need a solve that produced
//    them; otherwise XRV_ERROR_DATA_NOT_AVAILABLE.
//  - Strings handed out point into the model's own storage (or to a static
//    empty string) and stay valid until the next call on the model.
//  - List forms check every index (and, for writes, every value) before they
//    read or queue anything.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "attrs/attr_table.h"
#include "store/model_store.h"
#include "params/param_table.h"
#include "store/genconstr.h"

namespace xrv {

namespace {

// Magnitudes from this value up count as infinite: normalise clamps bounds and right-hand sides to
// it, Range leaves them out, and the complementarity measure treats a bound that large as absent.
constexpr double kInf = XRV_INFINITY;
// Marks "no value" in starts, hints and scenario overrides. A read returns it for an entry that
// was not written, and writing it to a scenario override removes the override.
constexpr double kUndef = XRV_UNDEFINED;

// Gives the type names used in error texts. Every value other than char, int and double falls
// through to "string", so a new value type would need its own case.
const char *type_word(int t) {
  switch (t) {
    case ATTR_CHAR: return "char";
    case ATTR_INT: return "int";
    case ATTR_DBL: return "double";
    default: return "string";
  }
}

// Gives the owner names used in error texts. OWN_MODEL has no case of its own and is served by the
// default.
const char *owner_word(int o) {
  switch (o) {
    case OWN_VAR: return "variable";
    case OWN_CONSTR: return "linear constraint";
    case OWN_SOS: return "SOS constraint";
    case OWN_QCONSTR: return "quadratic constraint";
    case OWN_GENCONSTR: return "general constraint";
    default: return "model";
  }
}

// Number of elements of a kind that reads may index, taken from the counts of the last update. A
// model attribute gets 0, so an element index checked against it is refused.
int visible_count(const XRVmodel *m, int owner) {
  switch (owner) {
    case OWN_VAR: return m->vis_vars;
    case OWN_CONSTR: return m->vis_constrs;
    case OWN_SOS: return m->vis_sos;
    case OWN_QCONSTR: return m->vis_qconstrs;
    case OWN_GENCONSTR: return m->vis_genconstrs;
    default: return 0;
  }
}

// Number of elements of a kind in the store. Writes are checked against this count instead of
// visible_count, when they are queued and again when they are applied.
int store_count(const XRVmodel *m, int owner) {
  const ModelStore &s = m->store;
  switch (owner) {
    case OWN_VAR: return s.numvars();
    case OWN_CONSTR: return s.numconstrs();
    case OWN_SOS: return s.numsos();
    case OWN_QCONSTR: return s.numqconstrs();
    case OWN_GENCONSTR: return s.numgenconstrs();
    default: return 0;
  }
}

// Without an environment the parameter reads as 0, which selects the first objective, scenario,
// start or solution.
int param_int(const XRVmodel *m, int idx) { return m->env ? m->env->geti(idx) : 0; }

// Optional per-element data is kept in vectors that grow only when written;
// a missing entry reads as the default.
template <class T>
T opt(const std::vector<T> &v, int i, T def) {
  // A read does not grow the vector, so an element added after the last write of this attribute
  // reads as the default.
  return (size_t)i < v.size() ? v[(size_t)i] : def;
}
template <class T>
void put(std::vector<T> &v, int count, int i, T def, T val) {
  // The first write past the end grows the vector to the whole element count, not just to i. With
  // an empty vector, count 10 and i 3, it becomes ten defaults and then entry 3 is set; the next
  // write below 10 needs no resize.
  if ((size_t)i >= v.size()) v.resize((size_t)std::max(count, i + 1), def);
  v[(size_t)i] = val;
}

// Has static storage, so a pointer to it handed to a caller stays valid however the model changes.
const char kEmpty[] = "";

// ---- lookup and the checks common to every call ------------------------------

enum class Form { Scalar, Element };

// First step of the getters and setters: turns a name into its table entry and checks it against
// the kind of call. The checks run in a fixed order (model, name, type, form, writability), so a
// call that is wrong in two ways reports the earlier one. *out is written only on success, and
// callers may use it only after a 0 return.
int resolve(XRVmodel *m, const char *name, int type, Form form, bool set, const AttrDef **out) {
  if (int rc = check_model(m)) return rc;
  if (!name) return fail(m, XRV_ERROR_NULL_ARGUMENT, "No attribute name given");
  // The result is a position in kAttrDefs. apply_set indexes the same table by the numeric value
  // of AttrId, so the table must stay in the order of that enumeration.
  int idx = attr_find(name);
  if (idx < 0) return fail(m, XRV_ERROR_UNKNOWN_ATTRIBUTE, format("Unknown attribute '%s'", name));
  const AttrDef &d = kAttrDefs[idx];
  // The types must match exactly, because the getters later cast a plain double to the caller's
  // type and could not notice a mismatch themselves.
  if (d.type != type)
    return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                format("Attribute '%s' holds %s values; it cannot be %s as %s", d.name,
                       type_word(d.type), set ? "set" : "read", type_word(type)));
  // The two form checks are a pair: a scalar call has no index to give to an element attribute,
  // and an element call would have an index that a model attribute cannot use.
  if (form == Form::Scalar && d.owner != OWN_MODEL)
    return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                format("Attribute '%s' is a %s attribute; it is %s per element", d.name,
                       owner_word(d.owner), set ? "set" : "read"));
  if (form == Form::Element && d.owner == OWN_MODEL)
    return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                format("Attribute '%s' is a model attribute; it takes no element index", d.name));
  if (set && !d.settable)
    return fail(m, XRV_ERROR_INVALID_ARGUMENT, format("Unable to set attribute '%s' (read-only)", d.name));
  *out = &d;
  return 0;
}

// Reports an element index that does not fit; shared by the read side, which compares with the
// visible counts, and the write side, which compares with the store counts.
int bad_index(XRVmodel *m, const AttrDef &d) {
  return fail(m, XRV_ERROR_INDEX_OUT_OF_RANGE, format("Index out of range for attribute '%s'", d.name));
}

// Used when the attribute exists but the data behind it does not, for example when no solve has
// produced it.
int unavailable(XRVmodel *m, const AttrDef &d) {
  return fail(m, XRV_ERROR_DATA_NOT_AVAILABLE, format("Unable to retrieve attribute '%s'", d.name));
}

template <class F>
int guarded(XRVmodel *m, F &&f) {
  // The body builds error texts, activity vectors and queue entries, each of which may allocate.
  // Running it here turns a failed allocation into a return code instead of an exception leaving
  // through the C interface.
  try {
    return f();
  } catch (const std::bad_alloc &) {
    return fail(m, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  }
}

// ---- selectors: ObjNumber, ScenarioNumber, StartNumber ------------------------

enum class Sel { None, Objective, Scenario, Start };

// Tells which parameter picks the instance an attribute refers to. A new attribute that belongs to
// one objective or scenario must be listed here; otherwise check_selector leaves the selection at
// 0 and accepts any parameter value.
Sel selector_of(AttrId id) {
  switch (id) {
    case AttrId::ObjN: case AttrId::ObjNCon: case AttrId::ObjNPriority: case AttrId::ObjNWeight:
    case AttrId::ObjNRelTol: case AttrId::ObjNAbsTol: case AttrId::ObjNVal: case AttrId::ObjNName:
      return Sel::Objective;
    case AttrId::ScenNLB: case AttrId::ScenNUB: case AttrId::ScenNObj: case AttrId::ScenNRHS:
    case AttrId::ScenNName: case AttrId::ScenNX: case AttrId::ScenNObjBound:
    case AttrId::ScenNObjVal:
      return Sel::Scenario;
    case AttrId::Start:
      return Sel::Start;
    default:
      return Sel::None;
  }
}

// The value of a count attribute as it will be after the next update: the
// last queued write of it, or the current value.
int count_after_update(const XRVmodel *m, AttrId count_attr, int current) {
  // Searching from the back finds the newest write first: after queued values 2 and then 5 the
  // answer is 5. Without a queued write of that attribute the whole queue is walked, which is one
  // reason the list setters check the selector once per call and not once per element.
  for (auto it = m->pending.sets.rbegin(); it != m->pending.sets.rend(); ++it)
    if (it->id == count_attr) return (int)it->num;
  return current;
}

// Checks the selector parameter of a selector attribute against the number
// of objectives, scenarios or starts; `pending` counts queued count changes
// (for writes).  On success *sel is the selected number.
int check_selector(XRVmodel *m, const AttrDef &d, bool pending, int *sel) {
  *sel = 0;
  // Parameters are read through looked-up positions, whereas the names set below serve only the
  // error text.
  const ParamIds &P = param_ids();
  const char *param = nullptr, *countname = nullptr;
  int value = 0, count = 0;
  switch (selector_of(d.id)) {
    case Sel::None:
      // Attributes without a selector pass with selection 0, whatever the parameters are set to.
      return 0;
    case Sel::Objective:
      param = "ObjNumber", countname = "NumObj";
      value = param_int(m, P.ObjNumber);
      // With no additional objectives defined the count is 0, so even ObjNumber 0 is refused on a
      // read. That is what lets model_num and model_str index objn by the selection without
      // another check.
      count = (int)m->store.objn.size();
      // The queue is consulted only when the current count is too small. With no objectives yet
      // and NumObj queued as 3, a write for ObjNumber 2 passes. A queued decrease does not refuse
      // a write here; apply_set drops it later if its objective is gone.
      if (pending && value >= count) count = count_after_update(m, AttrId::NumObj, count);
      break;
    case Sel::Scenario:
      param = "ScenarioNumber", countname = "NumScenarios";
      value = param_int(m, P.ScenarioNumber);
      // Works as for objectives: reads need an existing scenario, while writes may address one
      // that a queued NumScenarios will create.
      count = (int)m->store.scenarios.size();
      if (pending && value >= count) count = count_after_update(m, AttrId::NumScenarios, count);
      break;
    case Sel::Start:
      // One start is kept; StartNumber must select it.
      param = "StartNumber", countname = "NumStart";
      value = param_int(m, P.StartNumber);
      // The count is fixed at 1, so 0 is the only StartNumber that passes, even when no start has
      // been stored yet.
      count = 1;
      break;
  }
  // With value 2 and count 2 the call fails, since selections run from 0 to count - 1. *sel then
  // keeps the 0 set at the top.
  if (value < 0 || value >= count)
    return fail(m, XRV_ERROR_INDEX_OUT_OF_RANGE,
                format("%s %d is out of range for attribute '%s' (%s is %d)", param, value, d.name,
                       countname, count));
  *sel = value;
  return 0;
}

// ---- model classification and statistics -------------------------------------

bool is_int_type(char t) { return t == XRV_BINARY || t == XRV_INTEGER || t == XRV_SEMIINT; }

// SOS and general constraints make a model discrete even if all its variables are continuous, and
// they are tested first to avoid the scan. Any type other than continuous counts, so a
// semi-continuous variable is enough.
bool is_mip(const XRVmodel *m) {
  const ModelStore &s = m->store;
  if (m->vis_sos > 0 || m->vis_genconstrs > 0) return true;
  for (int j = 0; j < m->vis_vars; ++j)
    if (s.vtype[j] != XRV_CONTINUOUS) return true;
  return false;
}

// Smallest and largest non-zero finite magnitude of a set of values.
struct Range {
  // Starts at infinity so the first value counted replaces it; min() hides this start value when
  // nothing was counted.
  double lo = std::numeric_limits<double>::infinity(), hi = 0.0;
  void add(double v) {
    v = std::fabs(v);
    // Zeros, infinite values and NaN say nothing about coefficient size and are skipped. Adding 0,
    // -4, 0.5 and an infinite bound gives a minimum of 0.5 and a maximum of 4.
    if (v == 0.0 || v >= kInf || std::isnan(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Every value counted is above zero, so hi is still 0 exactly when nothing was counted. An empty
  // range then reports 0 for both ends instead of infinity.
  double min() const { return hi == 0.0 ? 0.0 : lo; }
  double max() const { return hi; }
};

// Largest violation, where it occurs, and the sum of all violations.
struct Vio {
  // With no violation the maximum and sum stay 0 and the index stays -1, and this is what the
  // index attributes return for a clean result.
  double max = 0.0, sum = 0.0;
  int index = -1;
  void add(double v, int i) {
    // Written as a negated comparison so that NaN is dropped along with zero and negative values.
    // Callers may therefore pass signed amounts and rely on satisfied conditions being ignored.
    if (!(v > 0.0)) return;
    sum += v;
    // The strict comparison keeps the first of equal maxima. Adding 0.2 at 1, 0.5 at 3 and 0.5 at
    // 7 gives maximum 0.5, index 3 and sum 1.2.
    if (v > max) max = v, index = i;
  }
};

// FNV-1a over the model data, folded to 32 bits.  Names and tags are left
// out: the fingerprint tells models apart by what the solve sees.
struct Hasher {
  uint64_t h = 14695981039346656037ull;
  // Works on the bytes as they lie in memory, so the order of the calls and the width of each
  // value are part of the result. Unsigned arithmetic makes the multiplication wrap in a defined
  // way.
  void bytes(const void *p, size_t n) {
    const unsigned char *c = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
  }
  // Every integer is widened to 64 bits first, so an int and an int64_t of equal value contribute
  // the same bytes.
  void i(int64_t v) { bytes(&v, sizeof v); }
  void d(double v) {
    if (v == 0.0) v = 0.0;  // -0.0 and 0.0 alike
    bytes(&v, sizeof v);
  }
  void c(char v) { bytes(&v, 1); }
  // Mixes the upper half into the lower one before cutting to 32 bits, so all 64 bits influence
  // the result, which may be negative as an int.
  int result() const { return (int)(uint32_t)(h ^ (h >> 32)); }
};

// Feeds the model data to the hasher in one fixed order. Adding, removing or reordering a step
// changes the fingerprint of existing models. Matrix entries are hashed in stored order, so the
// same row with its entries in another order gives another value.
int fingerprint(const XRVmodel *m) {
  const ModelStore &s = m->store;
  Hasher h;
  // The counts go in first, so that the element data that follows is tied to the model's
  // dimensions.
  h.i(m->vis_vars), h.i(m->vis_constrs), h.i(m->vis_qconstrs), h.i(m->vis_sos),
      h.i(m->vis_genconstrs);
  h.i(s.modelsense), h.d(s.objcon);
  for (int j = 0; j < m->vis_vars; ++j) h.d(s.lb[j]), h.d(s.ub[j]), h.d(s.obj[j]), h.c(s.vtype[j]);
  for (int r = 0; r < m->vis_constrs; ++r) {
    h.c(s.sense[r]), h.d(s.rhs[r]);
    for (int64_t k = s.rbeg[r]; k < s.rbeg[r + 1]; ++k) h.i(s.rind[k]), h.d(s.rval[k]);
  }
  for (size_t k = 0; k < s.qobj.size(); ++k) h.i(s.qobj.row[k]), h.i(s.qobj.col[k]), h.d(s.qobj.val[k]);
  for (int q = 0; q < m->vis_qconstrs; ++q) {
    const QConstrData &qc = s.qconstrs[q];
    h.c(qc.sense), h.d(qc.rhs);
    for (size_t k = 0; k < qc.lind.size(); ++k) h.i(qc.lind[k]), h.d(qc.lval[k]);
    for (size_t k = 0; k < qc.q.size(); ++k) h.i(qc.q.row[k]), h.i(qc.q.col[k]), h.d(qc.q.val[k]);
  }
  for (int k = 0; k < m->vis_sos; ++k) {
    const SOSData &so = s.sos[k];
    h.i(so.type);
    for (size_t t = 0; t < so.ind.size(); ++t) h.i(so.ind[t]), h.d(so.weight[t]);
  }
  for (int g = 0; g < m->vis_genconstrs; ++g) {
    const GenConstrData &gc = s.genconstrs[g];
    h.i(gc.type), h.i(gc.resvar), h.i(gc.xvar), h.d(gc.constant), h.i(gc.binval), h.c(gc.sense);
    for (int v : gc.vars) h.i(v);
    for (double v : gc.vals) h.d(v);
    for (double v : gc.vals2) h.d(v);
  }
  // The variables with a piecewise-linear objective are sorted by index first, so the fingerprint
  // does not depend on the order in which the container yields them.
  std::vector<int> pwlvars;
  for (const auto &kv : s.pwlobj) pwlvars.push_back(kv.first);
  std::sort(pwlvars.begin(), pwlvars.end());
  for (int j : pwlvars) {
    const PWLObj &p = s.pwlobj.at(j);
    h.i(j);
    for (size_t k = 0; k < p.x.size(); ++k) h.d(p.x[k]), h.d(p.y[k]);
  }
  for (size_t k = 0; k < s.objn.size(); ++k) {
    const ObjectiveN &o = s.objn[k];
    h.i(o.priority), h.d(o.weight), h.d(o.reltol), h.d(o.abstol);
    // Objective 0 keeps its coefficients in obj and its constant in objcon, so only its priority,
    // weight and tolerances are added from here.
    if (k == 0) continue;  // the primary objective, hashed above
    h.d(o.constant);
    for (int j = 0; j < m->vis_vars && (size_t)j < o.coef.size(); ++j) h.d(o.coef[j]);
  }
  return h.result();
}

// A piecewise-linear function is convex when its slopes do not decrease from left to right. Points
// (0,0), (1,1), (3,5) have slopes 1 and 2 and pass; (0,0), (1,2), (2,3) have slopes 2 and 1 and
// fail.
bool pwl_convex(const PWLObj &p) {
  // Minus infinity lets the first segment pass with any slope. A function with fewer than two
  // points never enters the loop and counts as convex.
  double prev = -std::numeric_limits<double>::infinity();
  for (size_t k = 1; k < p.x.size(); ++k) {
    double dx = p.x[k] - p.x[k - 1];
    // This must come before the division: two points with the same x would divide by zero.
    if (dx <= 0.0) return false;  // a jump
    double slope = (p.y[k] - p.y[k - 1]) / dx;
    if (slope < prev) return false;
    prev = slope;
  }
  return true;
}

// ---- reading -------------------------------------------------------------------------

// What a read needs after the attribute's availability has been checked.
struct ReadCtx {
  // The getters fill only the model and the definition; prepare_read sets the other two fields,
  // and the value functions rely on them.
  XRVmodel *m;
  const AttrDef *d;
  int sel = 0;                                // selected objective / scenario
  // Points into the model's result and is not owned. It stays null for attributes that do not read
  // a solution through it.
  const std::vector<double> *sol = nullptr;   // the solution read (X, Xn, ObjNVal, ...)
};

// Result vectors are indexed without bounds checks later, so availability requires one entry for
// each visible element. A longer vector is accepted; a missing or short one makes the attribute
// unavailable.
bool sized(const std::vector<double> &v, int n) { return (int)v.size() >= n; }
bool sized(const std::vector<int> &v, int n) { return (int)v.size() >= n; }

// The solution selected by SolutionNumber: a pool member, or the solution
// itself when no pool was kept.
const std::vector<double> *pool_solution(const XRVmodel *m) {
  // The returned pointer refers to the model's own result and is good only as long as that result
  // is unchanged. Null means that the selected solution cannot be read.
  const SolveResult &r = m->result;
  int k = param_int(m, param_ids().SolutionNumber);
  if (k < 0 || k >= r.solcount) return nullptr;
  // A pool member that is too short for the visible variables is refused outright, with no
  // fallback to the main solution.
  if ((size_t)k < r.pool.size()) return sized(r.pool[k], m->vis_vars) ? &r.pool[k] : nullptr;
  // With three solutions counted but an empty pool, SolutionNumber 0 yields the main solution,
  // while 1 and 2 yield null.
  if (k == 0 && sized(r.x, m->vis_vars)) return &r.x;
  return nullptr;
}

// Compares positions in the enumeration, so the quality attributes must stay together between
// MaxVio and IntVioSum. An unrelated identifier placed inside that range would be treated as a
// quality measure here and in model_num.
bool is_quality(AttrId id) { return id >= AttrId::MaxVio && id <= AttrId::IntVioSum; }

// Checks that the attribute can be read now and fills the context.
int prepare_read(ReadCtx &c) {
  // Decides in one place whether an attribute has its data, so that elem_num, elem_str and
  // model_num can index and dereference without testing again. A new result attribute needs a case
  // here with the length check that matches how it is read.
  XRVmodel *m = c.m;
  const AttrDef &d = *c.d;
  const SolveResult &r = m->result;
  const bool solved = r.status != XRV_LOADED;
  // A solution count alone is not enough: the vector must also cover the visible variables, since
  // the quality measures walk over all of them.
  const bool has_x = r.solcount > 0 && sized(r.x, m->vis_vars);
  const bool has_dual = r.has_dual && sized(r.pi, m->vis_constrs) && sized(r.rc, m->vis_vars);
  const int nv = m->vis_vars, nc = m->vis_constrs;

  // Runs before the availability tests, so a selector out of range is reported as an index error
  // even when no solve has been made.
  if (int rc = check_selector(m, d, false, &c.sel)) return rc;

  // Attributes are taken as solve results unless a case says otherwise. Those served from the
  // model store clear reads_result and so stay readable while a solve is running.
  bool reads_result = true, ok = true;
  switch (d.id) {
    // Needs no earlier solve: a model that was only loaded still has a status and a solution count
    // to report.
    case AttrId::Status: case AttrId::SolCount: break;
    case AttrId::ObjVal: ok = r.solcount > 0; break;
    // Bounds, gap and node count need a finished solve and a discrete model; for a purely
    // continuous model they are reported as not available.
    case AttrId::ObjBound: case AttrId::ObjBoundC: case AttrId::PoolObjBound: case AttrId::MIPGap:
    case AttrId::NodeCount:
      ok = solved && is_mip(m);
      break;
    case AttrId::Runtime: case AttrId::Work: case AttrId::IterCount: case AttrId::BarIterCount:
      ok = solved;
      break;
    case AttrId::PoolObjVal: {
      int k = param_int(m, param_ids().SolutionNumber);
      // The alternative k == 0 covers a result without stored pool objectives; model_num then
      // answers with the objective value of the main solution.
      ok = k >= 0 && k < r.solcount && ((size_t)k < r.poolobj.size() || k == 0);
      break;
    }
    case AttrId::X: ok = has_x; c.sol = &r.x; break;
    // Remembers the chosen solution in the context, so the value is later taken from the same
    // vector that was checked here.
    case AttrId::Xn: case AttrId::ObjNVal:
      c.sol = pool_solution(m);
      ok = c.sol != nullptr;
      break;
    case AttrId::RC: ok = r.has_dual && sized(r.rc, nv); break;
    case AttrId::Pi: ok = r.has_dual && sized(r.pi, nc); break;
    case AttrId::Slack: ok = r.solcount > 0 && sized(r.slack, nc); break;
    case AttrId::QCPi: ok = r.has_dual && sized(r.qcpi, m->vis_qconstrs); break;
    case AttrId::QCSlack: ok = r.solcount > 0 && sized(r.qcslack, m->vis_qconstrs); break;
    case AttrId::VBasis: ok = r.has_basis && sized(r.vbasis, nv); break;
    case AttrId::CBasis: ok = r.has_basis && sized(r.cbasis, nc); break;
    case AttrId::UnbdRay: ok = r.has_ray && sized(r.unbdray, nv); break;
    case AttrId::FarkasDual: ok = r.has_farkas && sized(r.farkasdual, nc); break;
    case AttrId::FarkasProof: ok = r.has_farkas; break;
    case AttrId::IISMinimal: ok = r.has_iis; break;
    case AttrId::IISLB: ok = r.has_iis && sized(r.iis_lb, nv); break;
    case AttrId::IISUB: ok = r.has_iis && sized(r.iis_ub, nv); break;
    case AttrId::IISConstr: ok = r.has_iis && sized(r.iis_constr, nc); break;
    case AttrId::IISSOS: ok = r.has_iis && sized(r.iis_sos, m->vis_sos); break;
    case AttrId::IISQConstr: ok = r.has_iis && sized(r.iis_qconstr, m->vis_qconstrs); break;
    case AttrId::IISGenConstr: ok = r.has_iis && sized(r.iis_genconstr, m->vis_genconstrs); break;
    // Not produced by this library's solves.
    case AttrId::BarX: case AttrId::SAObjLow: case AttrId::SAObjUp: case AttrId::SALBLow:
    case AttrId::SALBUp: case AttrId::SAUBLow: case AttrId::SAUBUp: case AttrId::Kappa:
    case AttrId::KappaExact: case AttrId::VarPreStat:
      ok = false;
      break;
    case AttrId::ConcurrentWinMethod: ok = r.concurrent_win >= 0; break;
    // Multi-scenario results, of the scenario ScenarioNumber selects.
    case AttrId::ScenNObjBound: case AttrId::ScenNObjVal:
      // Both scenario vectors must cover the selection, although each attribute reads just one of
      // them.
      ok = (size_t)c.sel < r.scen_objval.size() && (size_t)c.sel < r.scen_objbound.size();
      break;
    case AttrId::ScenNX: ok = (size_t)c.sel < r.scen_x.size() && sized(r.scen_x[(size_t)c.sel], nv); break;
    case AttrId::PreFixVal:
      // The prefix value lives in the model store and not in the solve result, so a running solve
      // does not block it, but it still has to exist for every visible variable.
      reads_result = false;
      ok = sized(m->store.prefixval, nv);
      break;
    // Dual quality measures: for continuous linear models with duals.
    case AttrId::DualVio: case AttrId::DualSVio: case AttrId::DualVioIndex:
    case AttrId::DualSVioIndex: case AttrId::DualVioSum: case AttrId::DualSVioSum:
    case AttrId::DualResidual: case AttrId::DualSResidual: case AttrId::DualResidualIndex:
    case AttrId::DualSResidualIndex: case AttrId::DualResidualSum: case AttrId::DualSResidualSum:
    case AttrId::ComplVio: case AttrId::ComplVioIndex: case AttrId::ComplVioSum:
      // The dual formulas in quality use only the linear objective and the linear rows. Quadratic
      // terms, quadratic constraints, several objectives or discrete parts would make their
      // figures meaningless, so such models are refused.
      ok = has_x && has_dual && !is_mip(m) && m->store.qobj.size() == 0 && m->vis_qconstrs == 0 &&
           m->store.objn.empty();
      break;
    case AttrId::ConstrResidual: case AttrId::ConstrSResidual: case AttrId::ConstrResidualIndex:
    case AttrId::ConstrSResidualIndex: case AttrId::ConstrResidualSum:
    case AttrId::ConstrSResidualSum:
      // Residuals compare the activities with the stored slacks, so they need the slacks as well
      // as the solution.
      ok = has_x && sized(r.slack, nc);
      break;
    default:
      // The quality measures not listed above need just a solution. Everything else that arrives
      // here is model data and is always available.
      if (is_quality(d.id)) {
        ok = has_x;
        c.sol = &r.x;
      } else {
        reads_result = false;
      }
  }
  // Tested before ok, so during a solve the caller learns that the model is busy and not that the
  // data is missing.
  if (reads_result && m->solving.load())
    return fail(m, XRV_ERROR_OPTIMIZATION_IN_PROGRESS,
                format("Unable to retrieve attribute '%s' while the model is being solved", d.name));
  if (!ok) return unavailable(m, d);
  return 0;
}

// Value of an element attribute (char, int and double alike) after
// prepare_read and the index check.
double elem_num(const ReadCtx &c, int i) {
  // Returns every numeric element type as a double, which holds each char and int exactly; the
  // getters cast it back. Core data such as bounds is indexed directly, while optional data goes
  // through opt because its vector may be short or empty.
  const XRVmodel *m = c.m;
  const ModelStore &s = m->store;
  const SolveResult &r = m->result;
  switch (c.d->id) {
    // variables
    case AttrId::LB: return s.lb[i];
    case AttrId::UB: return s.ub[i];
    case AttrId::Obj: return s.obj[i];
    case AttrId::VType: return s.vtype[i];
    // Both attributes share this line because prepare_read has already pointed c.sol at the main
    // solution for one and at the selected pool member for the other.
    case AttrId::X: case AttrId::Xn: return (*c.sol)[i];
    case AttrId::ScenNX: return r.scen_x[(size_t)c.sel][(size_t)i];
    case AttrId::RC: return r.rc[i];
    case AttrId::Start: return opt(s.start, i, kUndef);
    case AttrId::VarHintVal: return opt(s.varhintval, i, kUndef);
    case AttrId::VarHintPri: return opt(s.varhintpri, i, 0);
    case AttrId::BranchPriority: return opt(s.branchpriority, i, 0);
    case AttrId::Partition: return opt(s.partition, i, 0);
    case AttrId::VBasis: return r.vbasis[i];
    case AttrId::PWLObjCvx: {
      // A variable without a piecewise-linear objective reads as 0, the same as one whose function
      // is not convex.
      auto it = s.pwlobj.find(i);
      return it != s.pwlobj.end() && pwl_convex(it->second) ? 1 : 0;
    }
    case AttrId::PoolIgnore: return opt(s.poolignore, i, 0);
    case AttrId::IISLB: return r.iis_lb[i];
    case AttrId::IISUB: return r.iis_ub[i];
    case AttrId::IISLBForce: return opt(s.iislbforce, i, -1);
    case AttrId::IISUBForce: return opt(s.iisubforce, i, -1);
    case AttrId::UnbdRay: return r.unbdray[i];
    case AttrId::PStart: return opt(s.pstart, i, kUndef);
    case AttrId::PreFixVal: return s.prefixval[i];
    // Objective 0 is read from the model's ordinary objective. The others may have short
    // coefficient vectors, where a missing entry means 0.
    case AttrId::ObjN: return c.sel == 0 ? s.obj[i] : opt(s.objn[c.sel].coef, i, 0.0);
    case AttrId::ScenNLB: case AttrId::ScenNUB: case AttrId::ScenNObj: case AttrId::ScenNRHS: {
      const ScenarioData &sc = s.scenarios[c.sel];
      // The four members have one common type, so the chain yields the member itself and the
      // reference binds to it without copying the map.
      const auto &map = c.d->id == AttrId::ScenNLB   ? sc.lb
                        : c.d->id == AttrId::ScenNUB ? sc.ub
                        : c.d->id == AttrId::ScenNObj ? sc.obj
                                                      : sc.rhs;
      auto it = map.find(i);
      // A scenario stores only what differs from the base model. An element without an entry reads
      // as undefined, not as the base value.
      return it == map.end() ? kUndef : it->second;
    }
    // linear constraints
    case AttrId::Sense: return s.sense[i];
    case AttrId::RHS: return s.rhs[i];
    case AttrId::Pi: return r.pi[i];
    case AttrId::Slack: return r.slack[i];
    case AttrId::CBasis: return r.cbasis[i];
    case AttrId::IISConstr: return r.iis_constr[i];
    case AttrId::IISConstrForce: return opt(s.iisconstrforce, i, -1);
    case AttrId::FarkasDual: return r.farkasdual[i];
    case AttrId::DStart: return opt(s.dstart, i, kUndef);
    case AttrId::Lazy: return opt(s.lazy, i, 0);
    // SOS
    case AttrId::IISSOS: return r.iis_sos[i];
    case AttrId::IISSOSForce: return opt(s.iissosforce, i, -1);
    // quadratic constraints
    case AttrId::QCSense: return s.qconstrs[i].sense;
    case AttrId::QCRHS: return s.qconstrs[i].rhs;
    case AttrId::IISQConstr: return r.iis_qconstr[i];
    case AttrId::IISQConstrForce: return opt(s.iisqconstrforce, i, -1);
    case AttrId::QCPi: return r.qcpi[i];
    case AttrId::QCSlack: return r.qcslack[i];
    // general constraints
    case AttrId::GenConstrType: return s.genconstrs[i].type;
    case AttrId::IISGenConstr: return r.iis_genconstr[i];
    case AttrId::IISGenConstrForce: return opt(s.iisgenconstrforce, i, -1);
    // The setting in force: the constraint's own, or the parameter's.
    case AttrId::FuncPieceError: return func_settings(m->env, s.genconstrs[i]).error;
    case AttrId::FuncPieceLength: return func_settings(m->env, s.genconstrs[i]).length;
    case AttrId::FuncPieceRatio: return func_settings(m->env, s.genconstrs[i]).ratio;
    case AttrId::FuncPieces: return func_settings(m->env, s.genconstrs[i]).pieces;
    case AttrId::FuncNonlinear: {
      const GenConstrData &gc = s.genconstrs[i];
      // The flag bit, not the stored number, tells whether the constraint has its own setting, so
      // a value set on purpose to the same number as the parameter still counts as its own.
      return (gc.funcset & FS_NONLINEAR) ? gc.funcnonlinear
                                         : (double)param_int(m, param_ids().FuncNonlinear);
    }
    default: return 0.0;  // not reached: prepare_read refuses the others
  }
}

const char *elem_str(const ReadCtx &c, int i) {
  const ModelStore &s = c.m->store;
  // Tags are optional and their vectors may be short, so a missing one reads as empty. The vector
  // is taken by reference, which makes the returned pointer refer to the stored string and not to
  // a temporary copy.
  auto tag = [i](const std::vector<std::string> &v) {
    return (size_t)i < v.size() ? v[(size_t)i].c_str() : kEmpty;
  };
  switch (c.d->id) {
    // Names are indexed directly, unlike tags, so the name store must hold an entry for each
    // visible element.
    case AttrId::VarName: return s.varnames.names[i].c_str();
    case AttrId::VTag: return tag(s.vtag);
    case AttrId::ConstrName: return s.constrnames.names[i].c_str();
    case AttrId::CTag: return tag(s.ctag);
    case AttrId::QCName: return s.qcnames.names[i].c_str();
    case AttrId::QCTag: return tag(s.qctag);
    case AttrId::GenConstrName: return s.genconstrnames.names[i].c_str();
    default: return kEmpty;
  }
}

// Row activities a_i x of the visible linear constraints.
std::vector<double> activities(const XRVmodel *m, const std::vector<double> &x) {
  // The entries of row r lie at positions rbeg[r] up to but not including rbeg[r + 1], so rbeg
  // needs one more entry than there are rows. For a row 2, 3 on variables 0 and 1 with x = (1, 4)
  // the activity is 14.
  const ModelStore &s = m->store;
  std::vector<double> act((size_t)m->vis_constrs, 0.0);
  for (int r = 0; r < m->vis_constrs; ++r) {
    double a = 0.0;
    for (int64_t k = s.rbeg[r]; k < s.rbeg[r + 1]; ++k) a += s.rval[k] * x[s.rind[k]];
    act[r] = a;
  }
  return act;
}

// For an inequality the result is signed and negative when the row has room to spare; Vio::add
// drops those. Activity 7 against right-hand side 5 gives 2 for a <= row and -2 for a >= row. An
// equality violates in both directions, hence the absolute value.
double row_violation(char sense, double act, double rhs) {
  switch (sense) {
    case XRV_LESS_EQUAL: return act - rhs;
    case XRV_GREATER_EQUAL: return rhs - act;
    default: return std::fabs(act - rhs);
  }
}

// The solution quality measures.  Bound, constraint and integrality
// violations look at the solution; constraint residuals compare it with the
// slacks; the dual measures (continuous linear models) look at the duals:
// DualVio at the signs of the constraint duals, DualResidual at
// c - A'pi - rc per variable, ComplVio at |rc| times the distance of the
// variable to its nearest finite bound.  ConstrVio covers the linear and then
// the quadratic constraints, numbered in that order.  No scaling is applied,
// so the scaled figures equal the unscaled ones.
int quality(const ReadCtx &c, double *v) {
  // Nothing is cached: each call walks over the rows or variables again, so reading several
  // measures costs a full pass for each one.
  const XRVmodel *m = c.m;
  const ModelStore &s = m->store;
  const SolveResult &r = m->result;
  const std::vector<double> &x = r.x;
  const int nv = m->vis_vars, nc = m->vis_constrs;
  // Picks the figure to return: 0 is the largest violation, 1 its position and 2 the sum. The
  // position is returned as a double like the other values, and is -1 when there is no violation.
  auto pick = [v](const Vio &w, int which) {
    *v = which == 0 ? w.max : which == 1 ? (double)w.index : w.sum;
  };
  switch (c.d->id) {
    case AttrId::MaxVio: case AttrId::BoundVio: case AttrId::BoundSVio: case AttrId::BoundVioIndex:
    case AttrId::BoundSVioIndex: case AttrId::BoundVioSum: case AttrId::BoundSVioSum:
    case AttrId::ConstrVio: case AttrId::ConstrSVio: case AttrId::ConstrVioIndex:
    case AttrId::ConstrSVioIndex: case AttrId::ConstrVioSum: case AttrId::ConstrSVioSum:
    case AttrId::IntVio: case AttrId::IntVioIndex: case AttrId::IntVioSum: {
      // All three kinds are collected together because MaxVio needs each of them; the inner switch
      // then picks what was asked for.
      Vio bound, constr, integ;
      for (int j = 0; j < nv; ++j) {
        // At most one of the two differences is positive when the bounds are in order, and the 0.0
        // covers a value between them.
        double bv = std::max({s.lb[j] - x[j], x[j] - s.ub[j], 0.0});
        char t = s.vtype[j];
        // Zero is also allowed for semi-continuous and semi-integer variables, so the violation is
        // the distance to the nearer allowed point. With bounds 2 and 10, a value of 0.5 misses
        // the lower bound by 1.5 but zero by only 0.5, so 0.5 counts.
        if (t == XRV_SEMICONT || t == XRV_SEMIINT) bv = std::min(bv, std::fabs(x[j]));
        bound.add(bv, j);
        // Distance to the nearest whole number: 2.75 gives 0.25. Semi-integer variables are
        // included here as well as in the bound check.
        if (is_int_type(t)) integ.add(std::fabs(x[j] - std::nearbyint(x[j])), j);
      }
      std::vector<double> act = activities(m, x);
      for (int i = 0; i < nc; ++i) constr.add(row_violation(s.sense[i], act[i], s.rhs[i]), i);
      for (int q = 0; q < m->vis_qconstrs; ++q) {
        const QConstrData &qc = s.qconstrs[q];
        double a = 0.0;
        for (size_t k = 0; k < qc.lind.size(); ++k) a += qc.lval[k] * x[qc.lind[k]];
        for (size_t k = 0; k < qc.q.size(); ++k) a += qc.q.val[k] * x[qc.q.row[k]] * x[qc.q.col[k]];
        // Quadratic constraints are numbered after the linear ones: with 3 linear rows, a
        // violation in quadratic constraint 1 is reported at index 4.
        constr.add(row_violation(qc.sense, a, qc.rhs), nc + q);
      }
      switch (c.d->id) {
        case AttrId::MaxVio: *v = std::max({bound.max, constr.max, integ.max}); break;
        case AttrId::BoundVio: case AttrId::BoundSVio: pick(bound, 0); break;
        case AttrId::BoundVioIndex: case AttrId::BoundSVioIndex: pick(bound, 1); break;
        case AttrId::BoundVioSum: case AttrId::BoundSVioSum: pick(bound, 2); break;
        case AttrId::ConstrVio: case AttrId::ConstrSVio: pick(constr, 0); break;
        case AttrId::ConstrVioIndex: case AttrId::ConstrSVioIndex: pick(constr, 1); break;
        case AttrId::ConstrVioSum: case AttrId::ConstrSVioSum: pick(constr, 2); break;
        case AttrId::IntVio: pick(integ, 0); break;
        case AttrId::IntVioIndex: pick(integ, 1); break;
        default: pick(integ, 2); break;
      }
      return 0;
    }
    case AttrId::ConstrResidual: case AttrId::ConstrSResidual: case AttrId::ConstrResidualIndex:
    case AttrId::ConstrSResidualIndex: case AttrId::ConstrResidualSum:
    case AttrId::ConstrSResidualSum: {
      Vio res;
      std::vector<double> act = activities(m, x);
      // For exact slacks the difference is zero. Right-hand side 10, activity 7 and slack 2.5
      // leave a residual of 0.5.
      for (int i = 0; i < nc; ++i) res.add(std::fabs(s.rhs[i] - act[i] - r.slack[i]), i);
      int which = (c.d->id == AttrId::ConstrResidual || c.d->id == AttrId::ConstrSResidual) ? 0
                  : (c.d->id == AttrId::ConstrResidualIndex || c.d->id == AttrId::ConstrSResidualIndex)
                      ? 1
                      : 2;
      pick(res, which);
      return 0;
    }
    case AttrId::DualVio: case AttrId::DualSVio: case AttrId::DualVioIndex:
    case AttrId::DualSVioIndex: case AttrId::DualVioSum: case AttrId::DualSVioSum: {
      // Minimising, a <= row has pi <= 0 and a >= row pi >= 0; maximising
      // reverses both.
      const double sgn = s.modelsense == XRV_MAXIMIZE ? -1.0 : 1.0;
      Vio dv;
      for (int i = 0; i < nc; ++i) {
        double p = sgn * r.pi[i];
        // Equality rows match neither branch, since their duals may take either sign.
        if (s.sense[i] == XRV_LESS_EQUAL) dv.add(p, i);
        else if (s.sense[i] == XRV_GREATER_EQUAL) dv.add(-p, i);
      }
      int which = (c.d->id == AttrId::DualVio || c.d->id == AttrId::DualSVio) ? 0
                  : (c.d->id == AttrId::DualVioIndex || c.d->id == AttrId::DualSVioIndex) ? 1
                                                                                         : 2;
      pick(dv, which);
      return 0;
    }
    case AttrId::DualResidual: case AttrId::DualSResidual: case AttrId::DualResidualIndex:
    case AttrId::DualSResidualIndex: case AttrId::DualResidualSum: case AttrId::DualSResidualSum: {
      // The matrix is stored by rows, so the product with the transpose is built up by spreading
      // each row's dual over the columns of that row, not by computing one column at a time.
      std::vector<double> atpi((size_t)nv, 0.0);
      for (int i = 0; i < nc; ++i)
        for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) atpi[s.rind[k]] += s.rval[k] * r.pi[i];
      Vio res;
      // The reduced cost should equal the objective coefficient minus the column's product with
      // the duals. With coefficient 5, product 3 and reduced cost 1.5 the residual is 0.5.
      for (int j = 0; j < nv; ++j) res.add(std::fabs(s.obj[j] - atpi[j] - r.rc[j]), j);
      int which = (c.d->id == AttrId::DualResidual || c.d->id == AttrId::DualSResidual) ? 0
                  : (c.d->id == AttrId::DualResidualIndex || c.d->id == AttrId::DualSResidualIndex)
                      ? 1
                      : 2;
      pick(res, which);
      return 0;
    }
    case AttrId::ComplVio: case AttrId::ComplVioIndex: case AttrId::ComplVioSum: {
      Vio cv;
      for (int j = 0; j < nv; ++j) {
        // Starts at infinity and is reduced only by finite bounds, so it remains infinite for a
        // free variable.
        double dist = std::numeric_limits<double>::infinity();
        if (s.lb[j] > -kInf) dist = std::min(dist, std::fabs(x[j] - s.lb[j]));
        if (s.ub[j] < kInf) dist = std::min(dist, std::fabs(s.ub[j] - x[j]));
        // A free variable is left out, because an infinite distance times a zero reduced cost
        // would be NaN. With lower bound 0, no upper bound, value 3 and reduced cost 0.5, the
        // violation is 1.5.
        if (std::isfinite(dist)) cv.add(std::fabs(r.rc[j]) * dist, j);
      }
      pick(cv, c.d->id == AttrId::ComplVio ? 0 : c.d->id == AttrId::ComplVioIndex ? 1 : 2);
      return 0;
    }
    default:
      return unavailable(c.m, *c.d);
  }
}

// Value of a numeric model attribute after prepare_read.
int model_num(const ReadCtx &c, double *v) {
  // Hands every value back as a double; get_scalar casts it to the caller's type. It relies on
  // prepare_read for the selection and for the presence of results, and on failure *v is not set.
  XRVmodel *m = c.m;
  const ModelStore &s = m->store;
  const SolveResult &r = m->result;
  const int nv = m->vis_vars, nc = m->vis_constrs;
  switch (c.d->id) {
    case AttrId::NumConstrs: *v = nc; return 0;
    case AttrId::NumVars: *v = nv; return 0;
    case AttrId::NumSOS: *v = m->vis_sos; return 0;
    case AttrId::NumQConstrs: *v = m->vis_qconstrs; return 0;
    case AttrId::NumGenConstrs: *v = m->vis_genconstrs; return 0;
    case AttrId::NumNZs: {
      // The start position just past the last visible row equals the number of non-zeros in the
      // visible rows. It is kept in 64 bits, so it is compared with the int range before it is
      // handed out as an int.
      int64_t nz = s.rbeg[nc];
      if (nz > std::numeric_limits<int>::max())
        return fail(m, XRV_ERROR_EXCEED_2B_NONZEROS,
                    "Number of non-zeros exceeds the int range; read DNumNZs instead");
      *v = (double)nz;
      return 0;
    }
    case AttrId::DNumNZs: *v = (double)s.rbeg[nc]; return 0;
    case AttrId::NumQNZs: *v = (double)s.qobj.size(); return 0;
    case AttrId::NumQCNZs: {
      size_t n = 0;
      // Counts only the quadratic terms; the linear parts of the constraints are not included.
      for (int q = 0; q < m->vis_qconstrs; ++q) n += s.qconstrs[q].q.size();
      *v = (double)n;
      return 0;
    }
    case AttrId::NumIntVars: case AttrId::NumBinVars: {
      int n = 0;
      // Binary variables count as integer variables too, so NumBinVars is never above NumIntVars.
      // Semi-integer variables count as integer, semi-continuous ones do not.
      for (int j = 0; j < nv; ++j)
        n += c.d->id == AttrId::NumBinVars ? s.vtype[j] == XRV_BINARY : is_int_type(s.vtype[j]);
      *v = n;
      return 0;
    }
    case AttrId::NumPWLObjVars: {
      int n = 0;
      // The map may hold entries for variables beyond the last update; only those with a visible
      // index count.
      for (const auto &kv : s.pwlobj) n += kv.first < nv;
      *v = n;
      return 0;
    }
    case AttrId::ModelSense: *v = s.modelsense; return 0;
    case AttrId::ObjCon: *v = s.objcon; return 0;
    case AttrId::IsMIP: *v = is_mip(m); return 0;
    case AttrId::IsQP: *v = s.qobj.size() > 0; return 0;
    case AttrId::IsQCP: *v = m->vis_qconstrs > 0; return 0;
    case AttrId::IsMultiObj: *v = !s.objn.empty(); return 0;
    case AttrId::IISMinimal: *v = r.iisminimal; return 0;
    case AttrId::MaxCoeff: case AttrId::MinCoeff: {
      Range g;
      for (int64_t k = 0; k < s.rbeg[nc]; ++k) g.add(s.rval[k]);
      *v = c.d->id == AttrId::MaxCoeff ? g.max() : g.min();
      return 0;
    }
    case AttrId::MaxBound: case AttrId::MinBound: {
      Range g;
      // Lower and upper bounds go into one range, and infinite bounds are skipped by Range. A
      // model with only zero and infinite bounds reports 0.
      for (int j = 0; j < nv; ++j) g.add(s.lb[j]), g.add(s.ub[j]);
      *v = c.d->id == AttrId::MaxBound ? g.max() : g.min();
      return 0;
    }
    case AttrId::MaxObjCoeff: case AttrId::MinObjCoeff: {
      Range g;
      for (int j = 0; j < nv; ++j) g.add(s.obj[j]);
      *v = c.d->id == AttrId::MaxObjCoeff ? g.max() : g.min();
      return 0;
    }
    case AttrId::MaxRHS: case AttrId::MinRHS: {
      Range g;
      for (int i = 0; i < nc; ++i) g.add(s.rhs[i]);
      *v = c.d->id == AttrId::MaxRHS ? g.max() : g.min();
      return 0;
    }
    case AttrId::MaxQCRHS: case AttrId::MinQCRHS: case AttrId::MaxQCCoeff: case AttrId::MinQCCoeff:
    case AttrId::MaxQCLCoeff: case AttrId::MinQCLCoeff: {
      // Right-hand sides, quadratic and linear coefficients are gathered in one pass, and the
      // inner switch returns the one requested.
      Range rhs, q, l;
      for (int k = 0; k < m->vis_qconstrs; ++k) {
        const QConstrData &qc = s.qconstrs[k];
        rhs.add(qc.rhs);
        for (double a : qc.q.val) q.add(a);
        for (double a : qc.lval) l.add(a);
      }
      switch (c.d->id) {
        case AttrId::MaxQCRHS: *v = rhs.max(); break;
        case AttrId::MinQCRHS: *v = rhs.min(); break;
        case AttrId::MaxQCCoeff: *v = q.max(); break;
        case AttrId::MinQCCoeff: *v = q.min(); break;
        case AttrId::MaxQCLCoeff: *v = l.max(); break;
        default: *v = l.min(); break;
      }
      return 0;
    }
    case AttrId::MaxQObjCoeff: case AttrId::MinQObjCoeff: {
      Range g;
      for (double a : s.qobj.val) g.add(a);
      *v = c.d->id == AttrId::MaxQObjCoeff ? g.max() : g.min();
      return 0;
    }
    case AttrId::ObjVal: *v = r.objval; return 0;
    case AttrId::ObjBound: case AttrId::PoolObjBound: *v = r.objbound; return 0;
    case AttrId::ObjBoundC: *v = r.objboundc; return 0;
    case AttrId::PoolObjVal: {
      int k = param_int(m, param_ids().SolutionNumber);
      *v = (size_t)k < r.poolobj.size() ? r.poolobj[k] : r.objval;
      return 0;
    }
    case AttrId::MIPGap: *v = r.mipgap; return 0;
    case AttrId::Runtime: *v = r.runtime; return 0;
    case AttrId::Work: *v = r.work; return 0;
    case AttrId::Status: *v = r.status; return 0;
    case AttrId::SolCount: *v = r.solcount; return 0;
    case AttrId::IterCount: *v = r.itercount; return 0;
    case AttrId::NodeCount: *v = r.nodecount; return 0;
    // The count is kept as a double and capped at the largest int, since casting a larger value to
    // int would be undefined.
    case AttrId::BarIterCount: *v = std::min(r.baritercount, (double)std::numeric_limits<int>::max()); return 0;
    case AttrId::FarkasProof: *v = r.farkasproof; return 0;
    // Only one start is stored, so the count tells whether the start vector exists, even if each
    // of its entries is still undefined.
    case AttrId::NumStart: *v = s.start.empty() ? 0 : 1; return 0;
    case AttrId::TuneResultCount: *v = (double)m->tune_results.size(); return 0;
    // Computed afresh on each read by a pass over the whole model. The 32-bit result passes
    // through a double without loss.
    case AttrId::Fingerprint: *v = fingerprint(m); return 0;
    // Mirrors the write in apply_set: the constant of objective 0 is the model's own, the others
    // keep theirs.
    case AttrId::ObjNCon: *v = c.sel == 0 ? s.objcon : s.objn[c.sel].constant; return 0;
    case AttrId::ObjNPriority: *v = s.objn[c.sel].priority; return 0;
    case AttrId::ObjNWeight: *v = s.objn[c.sel].weight; return 0;
    case AttrId::ObjNRelTol: *v = s.objn[c.sel].reltol; return 0;
    case AttrId::ObjNAbsTol: *v = s.objn[c.sel].abstol; return 0;
    case AttrId::ObjNVal: *v = objective_n_value(s, c.sel, c.sol->data(), nv); return 0;
    case AttrId::NumObj: *v = (double)s.objn.size(); return 0;
    case AttrId::NumScenarios: *v = (double)s.scenarios.size(); return 0;
    case AttrId::ConcurrentWinMethod: *v = r.concurrent_win; return 0;
    case AttrId::ScenNObjVal: *v = r.scen_objval[(size_t)c.sel]; return 0;
    case AttrId::ScenNObjBound: *v = r.scen_objbound[(size_t)c.sel]; return 0;
    default:
      // The quality measures have no cases above and are recognised by their range. Anything else
      // without a case ends as unavailable, so a new numeric model attribute must be added to this
      // switch.
      if (is_quality(c.d->id)) return quality(c, v);
      return unavailable(m, *c.d);
  }
}

const char *model_str(const ReadCtx &c) {
  // The pointers refer to strings inside the store. Indexing by the selection is covered by the
  // range check in prepare_read.
  const ModelStore &s = c.m->store;
  switch (c.d->id) {
    case AttrId::ModelName: return s.modelname.c_str();
    case AttrId::ObjNName: return s.objn[c.sel].name.c_str();
    case AttrId::ScenNName: return s.scenarios[c.sel].name.c_str();
    default: return kEmpty;
  }
}

// ---- writing ---------------------------------------------------------------------------

bool bounded_like(AttrId id) {
  // Lists the attributes whose values can be infinite. Objective coefficients are not among them
  // and are queued exactly as given.
  switch (id) {
    case AttrId::LB: case AttrId::UB: case AttrId::RHS: case AttrId::QCRHS:
    case AttrId::ScenNLB: case AttrId::ScenNUB: case AttrId::ScenNRHS:
      return true;
    default:
      return false;
  }
}

// Bounds and right-hand sides beyond the library's infinity are infinite;
// XRV_UNDEFINED stays as it is (a scenario value that changes nothing).
double normalise(AttrId id, double v) {
  // The undefined marker is tested before the clamps, so it survives whatever its size; otherwise
  // it could turn into an infinite bound and no longer remove a scenario override.
  if (!bounded_like(id) || v == kUndef) return v;
  if (v >= kInf) return kInf;
  if (v <= -kInf) return -kInf;
  return v;
}

// Prints 17 significant digits, enough to show a double exactly as the caller passed it, so a
// value just outside a limit is not rounded to look valid.
int invalid_value(XRVmodel *m, const AttrDef &d, double v, const char *expected) {
  return fail(m, XRV_ERROR_INVALID_ARGUMENT,
              format("Invalid value %.17g for attribute '%s' (%s)", v, d.name, expected));
}

int check_num_value(XRVmodel *m, const AttrDef &d, double v) {
  // NaN must be caught first, since the default case below accepts any value without looking at
  // it.
  if (std::isnan(v))
    return fail(m, XRV_ERROR_INVALID_ARGUMENT, format("Invalid value NaN for attribute '%s'", d.name));
  switch (d.id) {
    case AttrId::VType:
      // The character arrives widened to a double, which is exact, so it can be compared directly
      // with the type constants.
      if (v != XRV_CONTINUOUS && v != XRV_BINARY && v != XRV_INTEGER && v != XRV_SEMICONT &&
          v != XRV_SEMIINT) {
        char ch = (char)v;
        // Only printable characters are quoted in the message; others are shown as a number, so
        // control characters do not end up in the error text.
        if (ch >= 32 && ch < 127)
          return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                      format("Invalid value '%c' for attribute 'VType' (expected one of C, B, I, S, N)", ch));
        return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                    format("Invalid value %d for attribute 'VType' (expected one of C, B, I, S, N)", (int)v));
      }
      return 0;
    case AttrId::Sense: case AttrId::QCSense:
      if (v != XRV_LESS_EQUAL && v != XRV_GREATER_EQUAL && v != XRV_EQUAL) {
        char ch = (char)v;
        if (ch >= 32 && ch < 127)
          return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                      format("Invalid value '%c' for attribute '%s' (expected one of <, >, =)", ch, d.name));
        return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                    format("Invalid value %d for attribute '%s' (expected one of <, >, =)", (int)v, d.name));
      }
      return 0;
    case AttrId::ModelSense:
      return v == XRV_MINIMIZE || v == XRV_MAXIMIZE ? 0 : invalid_value(m, d, v, "expected 1 or -1");
    case AttrId::NumStart:
      return v == 0 || v == 1 ? 0 : invalid_value(m, d, v, "one start is kept: expected 0 or 1");
    case AttrId::NumObj: case AttrId::NumScenarios:
      return v >= 0 ? 0 : invalid_value(m, d, v, "expected 0 or more");
    case AttrId::ObjNRelTol: case AttrId::ObjNAbsTol:
      return v >= 0 ? 0 : invalid_value(m, d, v, "expected 0 or more");
    case AttrId::VBasis:
      // The range test does not ask for a whole number; it relies on the value coming from an int
      // setter, as the type check in resolve ensures for int attributes.
      return v <= 0 && v >= -3 ? 0 : invalid_value(m, d, v, "expected 0, -1, -2 or -3");
    case AttrId::CBasis:
      return v == 0 || v == -1 ? 0 : invalid_value(m, d, v, "expected 0 or -1");
    case AttrId::PoolIgnore:
      return v == 0 || v == 1 ? 0 : invalid_value(m, d, v, "expected 0 or 1");
    case AttrId::IISLBForce: case AttrId::IISUBForce: case AttrId::IISConstrForce:
    case AttrId::IISSOSForce: case AttrId::IISQConstrForce: case AttrId::IISGenConstrForce:
    case AttrId::FuncNonlinear:
      return v >= -1 && v <= 1 ? 0 : invalid_value(m, d, v, "expected -1, 0 or 1");
    case AttrId::Lazy:
      return v >= 0 && v <= 3 ? 0 : invalid_value(m, d, v, "expected 0 to 3");
    case AttrId::Partition:
      return v >= -1 ? 0 : invalid_value(m, d, v, "expected -1 or more");
    case AttrId::FuncPieceRatio:
      // Minus one is a value of its own, not the end of a range: -1 and 0.3 pass, -0.5 fails.
      return (v >= 0 && v <= 1) || v == -1 ? 0 : invalid_value(m, d, v, "expected -1 or 0 to 1");
    case AttrId::FuncPieces:
      return v >= -2 && v <= 10000000 ? 0 : invalid_value(m, d, v, "expected -2 to 10000000");
    case AttrId::FuncPieceError: case AttrId::FuncPieceLength:
      // Zero and negative values are refused, so these two settings have no special value, unlike
      // the ratio and the number of pieces.
      return v >= 1e-5 && v <= 1e6 ? 0 : invalid_value(m, d, v, "expected 1e-05 to 1e+06");
    default:
      return 0;
  }
}

int check_str_value(XRVmodel *m, const AttrDef &d, const char *v) {
  // A null pointer is an error, whereas an empty string is a valid value and can be used to clear
  // a name or tag.
  if (!v) return fail(m, XRV_ERROR_NULL_ARGUMENT, format("No value given for attribute '%s'", d.name));
  const bool tag = d.id == AttrId::VTag || d.id == AttrId::CTag || d.id == AttrId::QCTag;
  const size_t limit = tag ? XRV_MAX_TAGLEN : XRV_MAX_NAMELEN;
  // The length is counted in bytes, so text with multi-byte characters reaches the limit with
  // fewer characters.
  const size_t len = std::strlen(v);
  if (len > limit)
    return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                format("Value for attribute '%s' too long (at most %zu characters)", d.name, limit));
  if (!valid_utf8(v, len))
    return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                format("Value for attribute '%s' is not valid UTF-8 text", d.name));
  return 0;
}

// Checks everything but the value for a write; *sel receives the selector.
int prepare_write(XRVmodel *m, const AttrDef &d, int *sel) {
  // Passing true makes queued changes of NumObj and NumScenarios count, so a caller can enlarge
  // the number and fill in the new entries before a single update.
  return check_selector(m, d, true, sel);
}

// Room for `more` queued writes.  The queue grows geometrically: reserving
// just enough on every call would copy the whole queue each time, and many
// list writes before an update would cost quadratic time.
void reserve_queue(XRVmodel *m, size_t more) {
  auto &q = m->pending.sets;
  // With capacity 100, 90 entries queued and 20 more wanted, the free room of 10 is too small, and
  // the queue grows to 200 instead of 110.
  if (q.capacity() - q.size() < more) q.reserve(std::max(q.size() + more, 2 * q.capacity()));
}

void queue(XRVmodel *m, const AttrDef &d, int elem, double num, const char *str, int sel) {
  // The selection is stored with the write, so changing ObjNumber or ScenarioNumber before the
  // update does not redirect it. The text is copied, so the caller's buffer may be reused at once.
  PendingSet p{d.id, elem, normalise(d.id, num), str ? std::string(str) : std::string(), sel};
  m->pending.sets.push_back(std::move(p));
}

int bad_write_index(XRVmodel *m, const AttrDef &d, int i) {
  // Checks against the store and not the visible count, so an element added since the last update
  // can already be written.
  return i < 0 || i >= store_count(m, d.owner) ? bad_index(m, d) : 0;
}

// ---- the C entry points, generic over the value type -----------------------------------

template <class T>
int get_scalar(XRVmodel *m, const char *name, int type, T *valueP) {
  return guarded(m, [&]() -> int {
    // resolve sets d, so it has to come before anything that uses the definition. The caller's
    // variable is written only after every step has succeeded and keeps its value on failure.
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, type, Form::Scalar, false, &d)) return rc;
    if (!valueP) return fail(m, XRV_ERROR_NULL_ARGUMENT, "No address given for the value");
    ReadCtx c{m, d};
    if (int rc = prepare_read(c)) return rc;
    double v = 0.0;
    if (int rc = model_num(c, &v)) return rc;
    *valueP = static_cast<T>(v);
    return 0;
  });
}

template <class T>
int get_element(XRVmodel *m, const char *name, int type, int element, T *valueP) {
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, type, Form::Element, false, &d)) return rc;
    if (!valueP) return fail(m, XRV_ERROR_NULL_ARGUMENT, "No address given for the value");
    // The index is checked before the availability of the data, so a bad index is reported as such
    // even on an unsolved model.
    if (element < 0 || element >= visible_count(m, d->owner)) return bad_index(m, *d);
    ReadCtx c{m, d};
    if (int rc = prepare_read(c)) return rc;
    // The choice is made at compile time because a double cannot be cast to a pointer; the branch
    // that does not fit the value type is not instantiated.
    if constexpr (std::is_same_v<T, char *>)
      *valueP = const_cast<char *>(elem_str(c, element));
    else
      *valueP = static_cast<T>(elem_num(c, element));
    return 0;
  });
}

int check_list_args(XRVmodel *m, const AttrDef &d, int len, const int *ind, const void *values) {
  if (len < 0) return fail(m, XRV_ERROR_INVALID_ARGUMENT, format("Negative length for attribute '%s'", d.name));
  // An empty list may come with null arrays. It still passes through the remaining checks, so an
  // unavailable attribute fails even for length 0.
  if (len > 0 && (!ind || !values))
    return fail(m, XRV_ERROR_NULL_ARGUMENT, format("No index or value array given for attribute '%s'", d.name));
  return 0;
}

template <class T>
int get_list(XRVmodel *m, const char *name, int type, int len, const int *ind, T *values) {
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, type, Form::Element, false, &d)) return rc;
    if (int rc = check_list_args(m, *d, len, ind, values)) return rc;
    const int n = visible_count(m, d->owner);
    // All indices are checked in a loop of their own, so a bad one at the end leaves the caller's
    // array untouched.
    for (int k = 0; k < len; ++k)
      if (ind[k] < 0 || ind[k] >= n) return bad_index(m, *d);
    ReadCtx c{m, d};
    // Once is enough for the list, since the selection and the presence of the data do not depend
    // on the element.
    if (int rc = prepare_read(c)) return rc;
    for (int k = 0; k < len; ++k) {
      if constexpr (std::is_same_v<T, char *>)
        values[k] = const_cast<char *>(elem_str(c, ind[k]));
      else
        values[k] = static_cast<T>(elem_num(c, ind[k]));
    }
    return 0;
  });
}

int set_scalar_num(XRVmodel *m, const char *name, int type, double value) {
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, type, Form::Scalar, true, &d)) return rc;
    int sel = 0;
    if (int rc = prepare_write(m, *d, &sel)) return rc;
    // The value is checked when it is set, because apply_set has no way to report a bad one.
    if (int rc = check_num_value(m, *d, value)) return rc;
    // Element -1 marks a write to the model itself; apply_set skips its index check for model
    // attributes.
    queue(m, *d, -1, value, nullptr, sel);
    return 0;
  });
}

int set_element_num(XRVmodel *m, const char *name, int type, int element, double value) {
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, type, Form::Element, true, &d)) return rc;
    if (int rc = bad_write_index(m, *d, element)) return rc;
    int sel = 0;
    if (int rc = prepare_write(m, *d, &sel)) return rc;
    if (int rc = check_num_value(m, *d, value)) return rc;
    queue(m, *d, element, value, nullptr, sel);
    return 0;
  });
}

template <class T>
int set_list_num(XRVmodel *m, const char *name, int type, int len, const int *ind, const T *values) {
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, type, Form::Element, true, &d)) return rc;
    if (int rc = check_list_args(m, *d, len, ind, values)) return rc;
    // Indices, selector and values are all checked before the first entry is queued, so a list
    // with one bad item changes nothing.
    for (int k = 0; k < len; ++k)
      if (int rc = bad_write_index(m, *d, ind[k])) return rc;
    int sel = 0;
    if (int rc = prepare_write(m, *d, &sel)) return rc;
    for (int k = 0; k < len; ++k)
      if (int rc = check_num_value(m, *d, (double)values[k])) return rc;
    // With the room taken beforehand, a failed growth of the queue happens before the first entry
    // is added, and the loop below does not reallocate it.
    reserve_queue(m, (size_t)len);
    for (int k = 0; k < len; ++k) queue(m, *d, ind[k], (double)values[k], nullptr, sel);
    return 0;
  });
}

int set_scalar_str(XRVmodel *m, const char *name, const char *value) {
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, ATTR_STR, Form::Scalar, true, &d)) return rc;
    int sel = 0;
    if (int rc = prepare_write(m, *d, &sel)) return rc;
    // Names and tags go through the text checks instead of the numeric ones; the number queued
    // beside the text is a placeholder that apply_set does not use for them.
    if (int rc = check_str_value(m, *d, value)) return rc;
    queue(m, *d, -1, 0.0, value, sel);
    return 0;
  });
}

int set_element_str(XRVmodel *m, const char *name, int element, const char *value) {
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, ATTR_STR, Form::Element, true, &d)) return rc;
    if (int rc = bad_write_index(m, *d, element)) return rc;
    int sel = 0;
    if (int rc = prepare_write(m, *d, &sel)) return rc;
    if (int rc = check_str_value(m, *d, value)) return rc;
    queue(m, *d, element, 0.0, value, sel);
    return 0;
  });
}

int set_list_str(XRVmodel *m, const char *name, int len, const int *ind, char *const *values) {
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, ATTR_STR, Form::Element, true, &d)) return rc;
    if (int rc = check_list_args(m, *d, len, ind, values)) return rc;
    for (int k = 0; k < len; ++k)
      if (int rc = bad_write_index(m, *d, ind[k])) return rc;
    int sel = 0;
    if (int rc = prepare_write(m, *d, &sel)) return rc;
    // Each string is checked for null, length and encoding before any of them is queued.
    for (int k = 0; k < len; ++k)
      if (int rc = check_str_value(m, *d, values[k])) return rc;
    reserve_queue(m, (size_t)len);
    for (int k = 0; k < len; ++k) queue(m, *d, ind[k], 0.0, values[k], sel);
    return 0;
  });
}

// Carries out one queued write on the store. A settable attribute must have a case in this switch,
// or its writes are accepted, queued and then silently lost in the default.
void apply_set(XRVmodel *model, const PendingSet &p) {
  ModelStore &s = model->store;
  const AttrDef &d = kAttrDefs[static_cast<int>(p.id)];
  const int i = p.elem;
  const int n = store_count(model, d.owner);
  // A write whose element does not fit the store at this moment is dropped. Model attributes carry
  // -1 and are exempt.
  if (d.owner != OWN_MODEL && (i < 0 || i >= n)) return;
  const double v = p.num;
  const int iv = (int)v;
  switch (p.id) {
    // model
    case AttrId::ModelName: s.modelname = p.str; break;
    case AttrId::ModelSense: s.modelsense = iv; break;
    case AttrId::ObjCon: s.objcon = v; break;
    case AttrId::NumStart:
      // Writing 0 discards the start. Writing 1 creates one with all entries undefined, but only
      // if none exists, so values already stored are kept.
      if (iv == 0) s.start.clear();
      else if (s.start.empty()) s.start.assign((size_t)s.numvars(), kUndef);
      break;
    case AttrId::NumObj: {
      // Added objectives begin with a zero coefficient for each variable in the store. Growing
      // keeps the existing ones; shrinking cuts from the end, and enlarging again does not bring
      // the removed ones back.
      ObjectiveN fresh;
      fresh.coef.assign((size_t)s.numvars(), 0.0);
      s.objn.resize((size_t)iv, fresh);
      break;
    }
    case AttrId::NumScenarios: s.scenarios.resize((size_t)iv); break;
    case AttrId::ObjNCon: case AttrId::ObjNPriority: case AttrId::ObjNWeight:
    case AttrId::ObjNRelTol: case AttrId::ObjNAbsTol: case AttrId::ObjNName: case AttrId::ObjN: {
      // The number of objectives may have dropped since the write.
      if ((size_t)p.sel >= s.objn.size()) break;
      ObjectiveN &o = s.objn[p.sel];
      switch (p.id) {
        // The conditional picks the variable to assign to: objective 0 writes the model's own
        // constant, so ObjCon and ObjNCon for objective 0 always agree.
        case AttrId::ObjNCon: (p.sel == 0 ? s.objcon : o.constant) = v; break;
        case AttrId::ObjNPriority: o.priority = iv; break;
        case AttrId::ObjNWeight: o.weight = v; break;
        case AttrId::ObjNRelTol: o.reltol = v; break;
        case AttrId::ObjNAbsTol: o.abstol = v; break;
        case AttrId::ObjNName: o.name = p.str; break;
        default:  // ObjN; objective 0 is the primary objective
          // Objective 0 shares its coefficients with Obj, as it does on reading. For the others
          // put lengthens the vector when variables were added after the objective.
          if (p.sel == 0) s.obj[i] = v;
          else put(o.coef, s.numvars(), i, 0.0, v);
          break;
      }
      break;
    }
    case AttrId::ScenNName: case AttrId::ScenNLB: case AttrId::ScenNUB: case AttrId::ScenNObj:
    case AttrId::ScenNRHS: {
      if ((size_t)p.sel >= s.scenarios.size()) break;
      ScenarioData &sc = s.scenarios[p.sel];
      // The name belongs to the scenario and has no element, so it is finished here, before i is
      // used as a key.
      if (p.id == AttrId::ScenNName) {
        sc.name = p.str;
        break;
      }
      auto &map = p.id == AttrId::ScenNLB   ? sc.lb
                  : p.id == AttrId::ScenNUB ? sc.ub
                  : p.id == AttrId::ScenNObj ? sc.obj
                                             : sc.rhs;
      // Removing the entry, instead of storing the marker, keeps the map limited to real
      // overrides; elem_num reports a missing key as undefined.
      if (v == kUndef) map.erase(i);
      else map[i] = v;
      break;
    }
    // variables
    case AttrId::LB: s.lb[i] = v; break;
    case AttrId::UB: s.ub[i] = v; break;
    case AttrId::Obj: s.obj[i] = v; break;
    case AttrId::VType: s.vtype[i] = (char)iv; break;
    case AttrId::VarName: s.varnames.set((size_t)i, p.str); break;
    case AttrId::Start:
      if (s.start.empty()) s.start.assign((size_t)n, kUndef);
      put(s.start, n, i, kUndef, v);
      break;
    case AttrId::VarHintVal: put(s.varhintval, n, i, kUndef, v); break;
    case AttrId::VarHintPri: put(s.varhintpri, n, i, 0, iv); break;
    case AttrId::BranchPriority: put(s.branchpriority, n, i, 0, iv); break;
    case AttrId::Partition: put(s.partition, n, i, 0, iv); break;
    // Goes into the store, while elem_num reads VBasis from the solve result. The first write also
    // gives every other variable a status, nonbasic at its lower bound.
    case AttrId::VBasis: put(s.vbasis, n, i, XRV_NONBASIC_LOWER, iv); break;
    case AttrId::PoolIgnore: put(s.poolignore, n, i, 0, iv); break;
    case AttrId::IISLBForce: put(s.iislbforce, n, i, -1, iv); break;
    case AttrId::IISUBForce: put(s.iisubforce, n, i, -1, iv); break;
    case AttrId::PStart: put(s.pstart, n, i, kUndef, v); break;
    case AttrId::VTag: put(s.vtag, n, i, std::string(), p.str); break;
    // linear constraints
    case AttrId::Sense: s.sense[i] = (char)iv; break;
    case AttrId::RHS: s.rhs[i] = v; break;
    case AttrId::ConstrName: s.constrnames.set((size_t)i, p.str); break;
    // Rows without a written status default to basic, the counterpart of the nonbasic default for
    // variables.
    case AttrId::CBasis: put(s.cbasis, n, i, XRV_BASIC, iv); break;
    case AttrId::IISConstrForce: put(s.iisconstrforce, n, i, -1, iv); break;
    case AttrId::DStart: put(s.dstart, n, i, kUndef, v); break;
    case AttrId::Lazy: put(s.lazy, n, i, 0, iv); break;
    case AttrId::CTag: put(s.ctag, n, i, std::string(), p.str); break;
    // SOS
    case AttrId::IISSOSForce: put(s.iissosforce, n, i, -1, iv); break;
    // quadratic constraints
    case AttrId::QCSense: s.qconstrs[i].sense = (char)iv; break;
    case AttrId::QCRHS: s.qconstrs[i].rhs = v; break;
    case AttrId::QCName: s.qcnames.set((size_t)i, p.str); break;
    case AttrId::IISQConstrForce: put(s.iisqconstrforce, n, i, -1, iv); break;
    case AttrId::QCTag: put(s.qctag, n, i, std::string(), p.str); break;
    // general constraints
    case AttrId::GenConstrName: s.genconstrnames.set((size_t)i, p.str); break;
    case AttrId::IISGenConstrForce: put(s.iisgenconstrforce, n, i, -1, iv); break;
    // The flag bit makes the constraint's own value count instead of the parameter. Value and bit
    // have to be set together, here and in the four cases below; a value without its bit would be
    // ignored on reading FuncNonlinear.
    case AttrId::FuncPieceError: s.genconstrs[i].funcpieceerror = v; s.genconstrs[i].funcset |= FS_PIECEERROR; break;
    case AttrId::FuncPieceLength: s.genconstrs[i].funcpiecelength = v; s.genconstrs[i].funcset |= FS_PIECELENGTH; break;
    case AttrId::FuncPieceRatio: s.genconstrs[i].funcpieceratio = v; s.genconstrs[i].funcset |= FS_PIECERATIO; break;
    case AttrId::FuncPieces: s.genconstrs[i].funcpieces = v; s.genconstrs[i].funcset |= FS_PIECES; break;
    case AttrId::FuncNonlinear: s.genconstrs[i].funcnonlinear = v; s.genconstrs[i].funcset |= FS_NONLINEAR; break;
    default: break;  // read-only attributes are never queued
  }
}

}  // namespace

void apply_pending_set(XRVmodel *model, const PendingSet &p) {
  // The update cannot report a failure; an allocation that fails leaves the
  // model as it was for this one write.
  try {
    apply_set(model, p);
  } catch (const std::bad_alloc &) {
  }
}

}  // namespace xrv

using namespace xrv;

extern "C" {

// Checks the model and the name only; neither type nor availability is looked at, so a later read
// can still fail.
int XRVprefetchattr(XRVmodel *model, const char *attrname) {
  if (int rc = check_model(model)) return rc;
  if (!attrname) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No attribute name given");
  if (attr_find(attrname) < 0)
    return fail(model, XRV_ERROR_UNKNOWN_ATTRIBUTE, format("Unknown attribute '%s'", attrname));
  return 0;  // every attribute is read straight from the model store
}

// The type of valueP selects the template instance, and the type code must match it, because the
// code is what resolve compares with the attribute table.
int XRVgetintattr(XRVmodel *model, const char *attrname, int *valueP) {
  return get_scalar(model, attrname, ATTR_INT, valueP);
}
int XRVgetdblattr(XRVmodel *model, const char *attrname, double *valueP) {
  return get_scalar(model, attrname, ATTR_DBL, valueP);
}
int XRVgetstrattr(XRVmodel *model, const char *attrname, char **valueP) {
  // Does not use get_scalar, which fetches numbers through model_num; the order of checks is the
  // same.
  return guarded(model, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(model, attrname, ATTR_STR, Form::Scalar, false, &d)) return rc;
    if (!valueP) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No address given for the value");
    ReadCtx c{model, d};
    if (int rc = prepare_read(c)) return rc;
    *valueP = const_cast<char *>(model_str(c));
    return 0;
  });
}

// Every int fits a double exactly, so one numeric path can serve both the int and the double
// setter.
int XRVsetintattr(XRVmodel *model, const char *attrname, int value) {
  return set_scalar_num(model, attrname, ATTR_INT, value);
}
int XRVsetdblattr(XRVmodel *model, const char *attrname, double value) {
  return set_scalar_num(model, attrname, ATTR_DBL, value);
}
int XRVsetstrattr(XRVmodel *model, const char *attrname, const char *value) {
  return set_scalar_str(model, attrname, value);
}

int XRVgetcharattrelement(XRVmodel *model, const char *attrname, int element, char *valueP) {
  return get_element(model, attrname, ATTR_CHAR, element, valueP);
}
int XRVgetintattrelement(XRVmodel *model, const char *attrname, int element, int *valueP) {
  return get_element(model, attrname, ATTR_INT, element, valueP);
}
int XRVgetdblattrelement(XRVmodel *model, const char *attrname, int element, double *valueP) {
  return get_element(model, attrname, ATTR_DBL, element, valueP);
}
// The caller receives a pointer into the model, not a copy, and must neither free it nor write
// through it.
int XRVgetstrattrelement(XRVmodel *model, const char *attrname, int element, char **valueP) {
  return get_element(model, attrname, ATTR_STR, element, valueP);
}

// The character travels as its numeric code; check_num_value compares that code and apply_set
// casts it back.
int XRVsetcharattrelement(XRVmodel *model, const char *attrname, int element, char value) {
  return set_element_num(model, attrname, ATTR_CHAR, element, (double)value);
}
int XRVsetintattrelement(XRVmodel *model, const char *attrname, int element, int value) {
  return set_element_num(model, attrname, ATTR_INT, element, value);
}
int XRVsetdblattrelement(XRVmodel *model, const char *attrname, int element, double value) {
  return set_element_num(model, attrname, ATTR_DBL, element, value);
}
int XRVsetstrattrelement(XRVmodel *model, const char *attrname, int element, const char *value) {
  return set_element_str(model, attrname, element, value);
}

int XRVgetcharattrlist(XRVmodel *model, const char *attrname, int len, int *ind, char *values) {
  return get_list(model, attrname, ATTR_CHAR, len, ind, values);
}
int XRVgetintattrlist(XRVmodel *model, const char *attrname, int len, int *ind, int *values) {
  return get_list(model, attrname, ATTR_INT, len, ind, values);
}
int XRVgetdblattrlist(XRVmodel *model, const char *attrname, int len, int *ind, double *values) {
  return get_list(model, attrname, ATTR_DBL, len, ind, values);
}
int XRVgetstrattrlist(XRVmodel *model, const char *attrname, int len, int *ind, char **values) {
  return get_list(model, attrname, ATTR_STR, len, ind, values);
}

int XRVsetcharattrlist(XRVmodel *model, const char *attrname, int len, int *ind, char *values) {
  return set_list_num(model, attrname, ATTR_CHAR, len, ind, values);
}
int XRVsetintattrlist(XRVmodel *model, const char *attrname, int len, int *ind, int *values) {
  return set_list_num(model, attrname, ATTR_INT, len, ind, values);
}
int XRVsetdblattrlist(XRVmodel *model, const char *attrname, int len, int *ind, double *values) {
  return set_list_num(model, attrname, ATTR_DBL, len, ind, values);
}
// The strings are copied into the queue, so the caller may release them as soon as the call
// returns.
int XRVsetstrattrlist(XRVmodel *model, const char *attrname, int len, int *ind, char **values) {
  return set_list_str(model, attrname, len, ind, values);
}

// Whether a read of the attribute would succeed now: the attribute exists,
// its selector (objective, scenario, start) is in range and the solve data
// it needs is there.  An answer, not a status: it records no error.
int XRVisattravailable(XRVmodel *model, const char *attrname) {
  // A null name or a model that fails the registry check gives 0 before the model is touched; no
  // error text can be left in either case.
  if (!registry_alive(model, Kind::Model) || !attrname) return 0;
  const int idx = attr_find(attrname);
  if (idx < 0) return 0;
  // A failing prepare_read goes through the same error reporting as a real read, so the previous
  // text is put aside and restored for a caller who asks for it later.
  const std::string saved = model->errmsg;
  ReadCtx c{model, &kAttrDefs[idx]};
  // Only the attribute's data is tested. The value type and any element index are left to the
  // actual read, and a result attribute counts as not available while a solve is running.
  const int rc = prepare_read(c);
  model->errmsg = saved;
  return rc == 0 ? 1 : 0;
}

}  // extern "C"
