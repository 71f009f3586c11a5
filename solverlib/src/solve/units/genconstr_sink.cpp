// The sinks of the general-constraint units and the bounds they rest on
// (see genconstr_sink.h).
//
// Big-M values: an implication b = v => a'x <= r becomes a'x <= r + M (1 - [b = v])
// with M = max(a'x) - r from the bounds.  M is used only when it is finite and
// at most kBigMLimit; a larger one would let the engine's integrality tolerance
// (a binary at 1e-6 instead of 0) open the row by more than its feasibility
// tolerance, so such an implication goes to the global engine's indicator
// constraint instead.
#include "solve/units/genconstr_sink.h"
#include "store/value_rule.h"
#include "core/magnitudes.h"
#include "solve/engine_form.h"

#include "params/param_table.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

constexpr double kInf = HUGE_VAL;

// The stops the writers on this thread look at (WriterStops), and what a
// stop throws out of the writer.
thread_local bool (*t_stopped)(void *) = nullptr;
thread_local void *t_stopped_arg = nullptr;
struct WriterStopped {};

// A store bound as a double with real infinities.
double lower_of(double v) { return v <= -kNoBound ? -kInf : v; }
double upper_of(double v) { return v >= kNoBound ? kInf : v; }


// The largest |x| over [lo, up], and the distance of [lo, up] from 0.
double max_abs(double lo, double up) { return std::max(std::fabs(lo), std::fabs(up)); }
double min_abs(double lo, double up) {
  if (lo > 0) return lo;
  if (up < 0) return -up;
  return 0.0;
}

bool tighten(GenBounds &b, const ModelStore &s, int j, double lo, double up) {
  if (takes_whole_values(s.vtype[j])) {
    if (std::isfinite(lo)) lo = std::ceil(lo - 1e-9);
    if (std::isfinite(up)) up = std::floor(up + 1e-9);
  }
  bool changed = false;
  // Only tighten by a visible amount, so that the passes settle.
  if (lo > b.lb[j] + 1e-9 * std::max(1.0, std::fabs(lo))) {
    b.lb[j] = lo;
    changed = true;
  }
  if (up < b.ub[j] - 1e-9 * std::max(1.0, std::fabs(up))) {
    b.ub[j] = up;
    changed = true;
  }
  return changed;
}

}  // namespace

bool genconstr_result_range(const GenConstrData &gc, const std::vector<double> &lb,
                            const std::vector<double> &ub, double *lo_out, double *up_out) {
  double lo = -kInf, up = kInf;
  switch (gc.type) {
    case XRV_GENCONSTR_MAX:
    case XRV_GENCONSTR_MIN: {
      const bool mx = gc.type == XRV_GENCONSTR_MAX;
      const bool has_c = mx ? gc.constant > -XRV_INFINITY : gc.constant < XRV_INFINITY;
      lo = mx ? -kInf : kInf;
      up = mx ? -kInf : kInf;
      auto take = [&](double l, double u) {
        if (mx) {
          lo = std::max(lo, l);
          up = std::max(up, u);
        } else {
          lo = std::min(lo, l);
          up = std::min(up, u);
        }
      };
      for (int x : gc.vars) take(lb[x], ub[x]);
      if (has_c) take(gc.constant, gc.constant);
      break;
    }
    case XRV_GENCONSTR_ABS: {
      const int x = gc.xvar;
      lo = min_abs(lb[x], ub[x]);
      up = max_abs(lb[x], ub[x]);
      break;
    }
    case XRV_GENCONSTR_AND:
    case XRV_GENCONSTR_OR:
      lo = 0;
      up = 1;
      break;
    case XRV_GENCONSTR_NORM: {
      const double which = gc.constant;
      double sum_lo = 0, sum_up = 0, max_lo = 0, max_up = 0, sq_lo = 0, sq_up = 0, nz_lo = 0;
      for (int x : gc.vars) {
        const double l = min_abs(lb[x], ub[x]), u = max_abs(lb[x], ub[x]);
        sum_lo += l;
        sum_up += u;
        max_lo = std::max(max_lo, l);
        max_up = std::max(max_up, u);
        sq_lo += l * l;
        sq_up += u * u;
        if (l > 0) nz_lo += 1;
      }
      if (which == 0) {
        lo = nz_lo;
        up = (double)gc.vars.size();
      } else if (which == 1) {
        lo = sum_lo;
        up = sum_up;
      } else if (which == 2) {
        lo = std::sqrt(sq_lo);
        up = std::sqrt(sq_up);
      } else {
        lo = max_lo;
        up = max_up;
      }
      break;
    }
    case XRV_GENCONSTR_PWL: {
      // The values of the pieces over x's range.
      const int x = gc.xvar;
      const double L = lb[x], U = ub[x];
      const auto &xs = gc.vals, &ys = gc.vals2;
      const size_t np = xs.size();
      lo = kInf;
      up = -kInf;
      auto value_range = [&](double xa, double ya, double xb, double yb) {
        // The segment from (xa, ya) to (xb, yb) clipped to [L, U].
        const double a = std::max(xa, L), c = std::min(xb, U);
        if (a > c) return;
        const double slope = xb > xa ? (yb - ya) / (xb - xa) : 0.0;
        const double va = ya + slope * (a - xa), vc = ya + slope * (c - xa);
        lo = std::min({lo, va, vc});
        up = std::max({up, va, vc});
      };
      for (size_t k = 0; k + 1 < np; ++k)
        if (xs[k] < xs[k + 1]) value_range(xs[k], ys[k], xs[k + 1], ys[k + 1]);
      // The ends, continued with the end segments' slopes.
      const double s0 = np > 1 && xs[1] > xs[0] ? (ys[1] - ys[0]) / (xs[1] - xs[0]) : 0.0;
      const double s1 = np > 1 && xs[np - 1] > xs[np - 2]
                            ? (ys[np - 1] - ys[np - 2]) / (xs[np - 1] - xs[np - 2])
                            : 0.0;
      auto ray = [&](double slope, double x0, double y0, double end, bool left) {
        if (slope == 0 || std::isfinite(end)) {
          const double ye = y0 + (slope == 0 ? 0.0 : slope * (end - x0));
          lo = std::min({lo, y0, ye});
          up = std::max({up, y0, ye});
          return;
        }
        // Unbounded x along a sloped end: y grows without bound one way.
        lo = std::min(lo, y0);
        up = std::max(up, y0);
        if ((slope > 0) == left) lo = -kInf;
        else up = kInf;
      };
      // A ray includes its end point: with a jump at the first or last
      // point, that point's value is reached only through the ray.
      if (L <= xs[0]) ray(s0, xs[0], ys[0], L, true);
      if (U >= xs[np - 1]) ray(s1, xs[np - 1], ys[np - 1], U, false);
      if (lo > up) return false;  // x's range meets no piece: infeasible, nothing to derive
      break;
    }
    default:
      return false;
  }
  if (std::isnan(lo) || std::isnan(up)) return false;
  *lo_out = lo;
  *up_out = up;
  return true;
}

void own_bounds(const ModelStore &s, int j, double *lo_out, double *up_out) {
  double lo, up;
  s.value_range(j, &lo, &up);
  lo = lower_of(lo);
  up = upper_of(up);
  if (takes_whole_values(s.vtype[j])) {
    if (std::isfinite(lo)) lo = std::ceil(lo - 1e-9);
    if (std::isfinite(up)) up = std::floor(up + 1e-9);
  }
  *lo_out = lo;
  *up_out = up;
}

GenBounds genconstr_bounds(const ModelStore &s, const XRVenv *env) {
  GenBounds b;
  const int n = s.numvars();
  b.lb.resize((size_t)n);
  b.ub.resize((size_t)n);
  for (int j = 0; j < n; ++j) own_bounds(s, j, &b.lb[(size_t)j], &b.ub[(size_t)j]);
  b.slb = b.lb;
  b.sub = b.ub;
  if (s.genconstrs.empty()) return b;

  // What each kind implies for its result; a few passes let results feed
  // other constraints' operands.
  for (int pass = 0; pass < 4; ++pass) {
    bool changed = false;
    for (const GenConstrData &gc : s.genconstrs) {
      const int z = gc.resvar;
      if (z < 0 || z >= n) continue;
      double lo, up;
      if (!genconstr_result_range(gc, b.lb, b.ub, &lo, &up)) continue;
      changed |= tighten(b, s, z, lo, up);
    }
    if (!changed) break;
  }
  (void)env;
  return b;
}

// ---- GenSink --------------------------------------------------------------------------

GenSink::GenSink(const ModelStore &s, const XRVenv *e) : store(s), env(e), bounds(genconstr_bounds(s, e)) {}

double GenSink::lb(int j) const {
  return j < store.numvars() ? bounds.lb[(size_t)j] : xlb_[local(j)];
}
double GenSink::ub(int j) const {
  return j < store.numvars() ? bounds.ub[(size_t)j] : xub_[local(j)];
}
bool GenSink::is_integer(int j) const {
  return j < store.numvars() ? takes_whole_values(store.vtype[(size_t)j]) : xint_[local(j)] != 0;
}

WriterStops::WriterStops(bool (*stopped)(void *), void *arg)
    : prev_stopped_(t_stopped), prev_arg_(t_stopped_arg) {
  t_stopped = stopped;
  t_stopped_arg = arg;
}

WriterStops::~WriterStops() {
  t_stopped = prev_stopped_;
  t_stopped_arg = prev_arg_;
}

void GenSink::look_at_stops() {
  if ((++stated_ & 0xFFFF) == 0 && t_stopped && t_stopped(t_stopped_arg)) throw WriterStopped{};
}

int GenSink::add_col(double lo, double up, char vtype) {
  look_at_stops();
  const int j = do_add_col(lo, up, vtype);
  if (xfirst_ < 0) xfirst_ = j;
  if (local(j) != xlb_.size()) {
    // Not reached: an engine numbers the columns it adds consecutively.
    fail(" (internal: columns not numbered consecutively)");
  }
  xlb_.push_back(lower_of(lo));
  xub_.push_back(upper_of(up));
  xint_.push_back(takes_whole_values(vtype) ? 1 : 0);
  return j;
}

void GenSink::row(const std::vector<int> &ind, const std::vector<double> &val, double lo, double up) {
  look_at_stops();
  lo = std::isfinite(lo) ? lo : -XRV_INFINITY;
  up = std::isfinite(up) ? up : XRV_INFINITY;
  bool repeated = ind.size() > 32;  // long rows: merge without looking
  for (size_t a = 1; a < ind.size() && !repeated; ++a)
    for (size_t b = 0; b < a && !repeated; ++b) repeated = ind[a] == ind[b];
  if (!repeated) {
    do_row(ind, val, lo, up);
    return;
  }
  // Engines take each column once per row: merge repeats.
  std::vector<std::pair<int, double>> t;
  for (size_t k = 0; k < ind.size(); ++k) t.emplace_back(ind[k], val[k]);
  std::sort(t.begin(), t.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  std::vector<int> mi;
  std::vector<double> mv;
  for (const auto &e : t) {
    if (!mi.empty() && mi.back() == e.first) mv.back() += e.second;
    else {
      mi.push_back(e.first);
      mv.push_back(e.second);
    }
  }
  std::vector<int> ri;
  std::vector<double> rv;
  for (size_t k = 0; k < mi.size(); ++k)
    if (mv[k] != 0) {
      ri.push_back(mi[k]);
      rv.push_back(mv[k]);
    }
  do_row(ri, rv, lo, up);
}

void GenSink::activity(const std::vector<int> &ind, const std::vector<double> &val, double *lo,
                       double *up) const {
  double a = 0, c = 0;
  for (size_t k = 0; k < ind.size(); ++k) {
    const double v = val[k];
    if (v == 0) continue;
    const double l = lb(ind[k]), u = ub(ind[k]);
    if (v > 0) {
      a += v * l;
      c += v * u;
    } else {
      a += v * u;
      c += v * l;
    }
  }
  *lo = a;
  *up = c;
}

bool GenSink::bigm_ok(const std::vector<int> &ind, const std::vector<double> &val, char sense,
                      double rhs) const {
  double amin, amax;
  activity(ind, val, &amin, &amax);
  const bool need_up = sense != XRV_GREATER_EQUAL && amax > rhs;
  const bool need_lo = sense != XRV_LESS_EQUAL && amin < rhs;
  return (!need_up || amax - rhs <= kBigMLimit) && (!need_lo || rhs - amin <= kBigMLimit);
}

void GenSink::implies(int binvar, int binval, const std::vector<int> &ind,
                      const std::vector<double> &val, char sense, double rhs) {
  look_at_stops();
  // A trigger value the variable cannot take: nothing to state; one it
  // must take: a plain row.
  // A side of 1e20 or more (infinite: store/value_rule.h) where every
  // point meets it states nothing; where no point meets it, the trigger
  // value is excluded.
  const bool always = (sense == XRV_LESS_EQUAL && rhs >= kNoBound) || (sense == XRV_GREATER_EQUAL && rhs <= -kNoBound);
  if (always) return;
  if (std::fabs(rhs) >= kNoBound) {
    row({binvar}, {1.0}, 1 - binval, 1 - binval);
    return;
  }
  const double blo = lb(binvar), bup = ub(binvar);
  if ((binval == 1 && bup < 0.5) || (binval == 0 && blo > 0.5)) return;
  // The row goes to the engine multiplied as a row of the model would be
  // where its entries of 1e-9 and less matter (solve/engine_form.h): the
  // big-M, decided in the row's own units, with it.
  const double k = row_lift(ind.data(), val.data(), ind.size(), std::fabs(rhs), feastol(),
                            [this](int j) { return std::max(std::fabs(lb(j)), std::fabs(ub(j))); });
  std::vector<double> kval(val);
  if (k != 1.0)
    for (double &v : kval) v *= k;
  if ((binval == 1 && blo > 0.5) || (binval == 0 && bup < 0.5)) {
    row(ind, kval, sense == XRV_LESS_EQUAL ? -kInf : k * rhs, sense == XRV_GREATER_EQUAL ? kInf : k * rhs);
    return;
  }
  double amin, amax;
  activity(ind, val, &amin, &amax);
  const bool need_up = sense != XRV_GREATER_EQUAL && amax > rhs;
  const bool need_lo = sense != XRV_LESS_EQUAL && amin < rhs;
  const double mup = amax - rhs, mlo = rhs - amin;
  const double bigm = max_big_m(rhs);
  const bool up_ok = !need_up || (std::isfinite(mup) && mup <= bigm);
  const bool lo_ok = !need_lo || (std::isfinite(mlo) && mlo <= bigm);
  if (need_up && need_lo && !up_ok && !lo_ok) {
    native_indicator(binvar, binval, ind, kval, XRV_EQUAL, k * rhs);
    return;
  }
  std::vector<int> ri(ind);
  ri.push_back(binvar);
  if (need_up) {
    if (up_ok) {
      // binval 1: a'x + M b <= r + M;  binval 0: a'x - M b <= r
      std::vector<double> rv(kval);
      rv.push_back(k * (binval == 1 ? mup : -mup));
      row(ri, rv, -kInf, k * (binval == 1 ? rhs + mup : rhs));
    } else {
      native_indicator(binvar, binval, ind, kval, XRV_LESS_EQUAL, k * rhs);
    }
  }
  if (need_lo) {
    if (lo_ok) {
      // binval 1: a'x - M b >= r - M;  binval 0: a'x + M b >= r
      std::vector<double> rv(kval);
      rv.push_back(k * (binval == 1 ? -mlo : mlo));
      row(ri, rv, k * (binval == 1 ? rhs - mlo : rhs), kInf);
    } else {
      native_indicator(binvar, binval, ind, kval, XRV_GREATER_EQUAL, k * rhs);
    }
  }
}

double GenSink::feastol() const { return env ? env->getd(param_ids().FeasibilityTol) : 1e-6; }

double GenSink::max_big_m(double) const { return kBigMLimit; }

int GenSink::binary_view(int j) {
  const int n = store.numvars();
  // A store column's own bounds decide (the engine takes them as they
  // are), not the ones derived from general constraints.
  const bool binary = j < n ? (store.vtype[(size_t)j] == XRV_BINARY ||
                               (is_integer(j) && bounds.slb[(size_t)j] >= 0 &&
                                bounds.sub[(size_t)j] <= 1 && store.vtype[(size_t)j] != XRV_SEMIINT))
                            : (is_integer(j) && lb(j) >= 0 && ub(j) <= 1);
  if (binary) return j;
  const int b = add_col(0, 1, XRV_BINARY);
  row({j, b}, {1.0, -1.0}, 0, 0);
  return b;
}

void GenSink::and_(int res, const std::vector<int> &vars, bool is_and) {
  const double n = (double)vars.size();
  if (vars.empty()) {
    row({res}, {1.0}, is_and ? 1 : 0, is_and ? 1 : 0);
    return;
  }
  std::vector<int> ind{res};
  std::vector<double> val{1.0};
  for (int x : vars) {
    // and: res <= x;  or: res >= x
    if (is_and) row({res, x}, {1.0, -1.0}, -kInf, 0);
    else row({res, x}, {1.0, -1.0}, 0, kInf);
    ind.push_back(x);
    val.push_back(-1.0);
  }
  // and: res >= sum x - (n - 1);  or: res <= sum x
  if (is_and) row(ind, val, -(n - 1), kInf);
  else row(ind, val, -kInf, 0);
}

void GenSink::nonlinear(const NlExpr &, double, double) {
  fail(", kept exact (nonlinear)");
}

void GenSink::bound_row(int j) {
  const size_t k = (size_t)j;
  const bool lo = bounds.lb[k] > bounds.slb[k], up = bounds.ub[k] < bounds.sub[k];
  if (!lo && !up) return;
  row({j}, {1.0}, lo ? bounds.lb[k] : -kInf, up ? bounds.ub[k] : kInf);
}

void GenSink::fail(const std::string &why) {
  if (!why_.empty()) return;
  const int type = current_ >= 0 && current_ < store.numgenconstrs()
                       ? store.genconstrs[(size_t)current_].type
                       : -1;
  why_ = current_ >= 0 ? format("general constraint %d (%s)%s", current_,
                                genconstr_kind_name(type), why.c_str())
                       : why;
}

// ---- the three sinks ------------------------------------------------------------------

int CheckSink::do_add_col(double, double, char) { return store.numvars() + next_++; }

// HiGHS's MIP solver misses optima where a linear form holds values near
// 1e9: z = PWL(x) through (0, 0), (5, 1), (10, V) over x in [0, 10] was
// solved right up to V = 6e8 and answered OPTIMAL 1 from V = 8e8 (the same
// as rows written out by hand; SCIP solves both).  Such forms go to SCIP.
void CheckSink::do_row(const std::vector<int> &, const std::vector<double> &val, double lo, double up) {
  bool large = (std::fabs(lo) >= kLinearFormLimit && lo > -XRV_INFINITY) ||
               (std::fabs(up) >= kLinearFormLimit && up < XRV_INFINITY);
  for (double v : val) large = large || std::fabs(v) >= kLinearFormLimit;
  if (large) fail(" with values of 1e8 or more in its linear form");
}

void CheckSink::nonlinear(const NlExpr &, double, double) { fail(", kept exact (nonlinear)"); }

void CheckSink::native_indicator(int, int, const std::vector<int> &, const std::vector<double> &,
                                 char, double) {
  fail(" over variables without finite bounds (within 1e6)");
}

void ExtSink::native_indicator(int, int, const std::vector<int> &, const std::vector<double> &,
                               char, double) {
  // Not reached: linear_ok refuses what has no finite big-M.
  fail(" over variables without finite bounds");
}

void TargetSink::and_(int res, const std::vector<int> &vars, bool is_and) {
  // The engine's own and/or want distinct operands other than the result;
  // the linear rows take anything.
  std::vector<int> seen(vars);
  seen.push_back(res);
  std::sort(seen.begin(), seen.end());
  if (vars.empty() || std::adjacent_find(seen.begin(), seen.end()) != seen.end()) {
    GenSink::and_(res, vars, is_and);
    return;
  }
  if (is_and) t_.and_(res, (int)vars.size(), vars.data());
  else t_.or_(res, (int)vars.size(), vars.data());
}

// ---- running the writers --------------------------------------------------------------

bool has_kind(const ModelStore &s, int type) {
  for (const GenConstrData &gc : s.genconstrs)
    if (gc.type == type) return true;
  return false;
}

bool run_check(int type, KindWriter w, const ModelStore &s, const XRVenv *env, std::string *why) {
  CheckSink sink(s, env);
  try {
    w(type, sink);
  } catch (const WriterStopped &) {
    return true;
  }
  if (sink.failed()) *why = sink.why();
  return !sink.failed();
}

void run_linearize(int type, KindWriter w, const ModelStore &s, const XRVenv *env,
                   LinearExtension &ext) {
  ExtSink sink(s, env, ext);
  try {
    w(type, sink);
  } catch (const WriterStopped &) {
  }
}

void run_hand_over(int type, KindWriter w, const ModelStore &s, const XRVenv *env, GlobalTarget &t) {
  TargetSink sink(s, env, t);
  try {
    w(type, sink);
  } catch (const WriterStopped &) {
  }
}

}  // namespace xrv
