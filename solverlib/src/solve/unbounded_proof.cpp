// UNBOUNDED only with its proof (unbounded_proof.h).
#include "solve/unbounded_proof.h"

#include "core/magnitudes.h"
#include "engines/highs/highs_engine.h"
#include "params/param_table.h"
#include "solve/certificates.h"
#include "solve/model_kind.h"
#include "solve/verdict.h"
#include "store/activities.h"
#include "store/value_rule.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

bool infinite(double v) { return std::fabs(v) >= XRV_INFINITY; }
bool semi(char t) { return t == XRV_SEMICONT || t == XRV_SEMIINT; }

// Nodes of the search for an integral direction.
constexpr double kDirectionNodes = 1000;
// The box of the integral cone's directions.
constexpr double kIntegralDirectionBox = 1000;
// Largest denominator taken from a direction's value on an integer column.
constexpr int64_t kMaxDenominator = 1000000;

// The side a cone row keeps: '<' 0, '>' 0 or '=' 0 for a row with those
// finite sides; false for a row without any.
bool cone_sense(double lo, double up, char *sense) {
  if (!infinite(lo) && !infinite(up)) *sense = XRV_EQUAL;
  else if (!infinite(lo)) *sense = XRV_GREATER_EQUAL;
  else if (!infinite(up)) *sense = XRV_LESS_EQUAL;
  else return false;
  return true;
}

struct Cone {
  ModelStore store;
  bool exact = true;  // no direction of it: none of the model (its objective linear or convex)
};

// The recession cone of the linear part of `s` at the point x, as a store
// whose points are the directions d asked for (unbounded_proof.h).
Cone cone_of(const ModelStore &s, int sense, const double *x, const std::vector<SideRow> &lazy, double feas,
             bool relax, bool convex) {
  const int n = s.numvars();
  Cone c;
  c.exact = convex;
  // Directions within a box, the objective falling along them as fast as
  // it can: normalised so (c'd <= -1 instead), a rest of 2.4e-8 a unit of
  // costs of 2e3 that cancel asked for directions of 4e7, whose rows HiGHS
  // held to its tolerances only, and it called the cone empty.  The costs
  // go multiplied by the power of two that puts the largest at 2^22: a rest
  // of 1e-11 of them then lies far above the engine's dual tolerance, and
  // its rounding below it.  The integral cone's box leaves integer columns
  // room for steps of other sizes than the continuous ones'.
  const double width = relax ? 1.0 : kIntegralDirectionBox;
  double cmax = 0.0;
  for (int j = 0; j < n; ++j) cmax = std::max(cmax, std::fabs(s.obj[j]));
  int e = 0;
  std::frexp(cmax, &e);
  const double cost_scale = cmax > 0.0 ? std::ldexp(1.0, 23 - e) : 1.0;
  std::vector<char> still((size_t)n, 0);
  for (const QConstrData &q : s.qconstrs) {
    if (qrow_holds_everywhere(q)) continue;
    for (size_t k = 0; k < q.q.size(); ++k) still[(size_t)q.q.row[k]] = still[(size_t)q.q.col[k]] = 1;
    c.exact = false;
  }
  for (int j = 0; j < n; ++j) {
    const char t = s.vtype[j];
    if (semi(t) && std::fabs(x[j]) <= feas) {
      still[(size_t)j] = 1;
      c.exact = false;
    }
    double lo, up;
    s.column_bounds(j, &lo, &up);
    const double clo = still[(size_t)j] || !infinite(lo) ? 0.0 : -width;
    const double cup = still[(size_t)j] || !infinite(up) ? 0.0 : width;
    c.store.append_var(clo, cup, sense * s.obj[j] * cost_scale,
                       !relax && takes_whole_values(t) ? XRV_INTEGER : XRV_CONTINUOUS, nullptr);
  }
  std::vector<int> ind;
  std::vector<double> val;
  char cs;
  for (int i = 0; i < s.numconstrs(); ++i) {
    double lo, up;
    row_sides(s, i, &lo, &up);
    if (!cone_sense(lo, up, &cs)) continue;
    const int64_t b = s.rbeg[(size_t)i], e = s.rbeg[(size_t)i + 1];
    c.store.append_row((int)(e - b), &s.rind[(size_t)b], &s.rval[(size_t)b], cs, 0.0, nullptr);
  }
  for (const SideRow &row : lazy)
    if (cone_sense(row.lo, row.up, &cs))
      c.store.append_row((int)row.ind.size(), row.ind.data(), row.val.data(), cs, 0.0, nullptr);
  // A quadratic row's linear part moves towards no side (its quadratic
  // columns stay).
  for (const QConstrData &q : s.qconstrs) {
    if (q.lind.empty() || qrow_holds_everywhere(q)) continue;
    const char qs = q.sense == XRV_LESS_EQUAL ? XRV_LESS_EQUAL : q.sense == XRV_GREATER_EQUAL ? XRV_GREATER_EQUAL : XRV_EQUAL;
    c.store.append_row((int)q.lind.size(), q.lind.data(), q.lval.data(), qs, 0.0, nullptr);
  }
  // Qd = 0, row by row of Q + Q'.
  if (s.qobj.size() > 0) {
    std::vector<std::vector<std::pair<int, double>>> h((size_t)n);
    for (size_t k = 0; k < s.qobj.size(); ++k) {
      const int r = s.qobj.row[k], col = s.qobj.col[k];
      const double v = s.qobj.val[k];
      h[(size_t)r].emplace_back(col, v);
      h[(size_t)col].emplace_back(r, v);
    }
    for (int k = 0; k < n; ++k) {
      if (h[(size_t)k].empty()) continue;
      std::sort(h[(size_t)k].begin(), h[(size_t)k].end());
      ind.clear();
      val.clear();
      for (const auto &e : h[(size_t)k]) {
        if (!ind.empty() && ind.back() == e.first) val.back() += e.second;
        else {
          ind.push_back(e.first);
          val.push_back(e.second);
        }
      }
      c.store.append_row((int)ind.size(), ind.data(), val.data(), XRV_EQUAL, 0.0, nullptr);
    }
  }
  return c;
}

// The denominator of v as a fraction with a denominator of at most
// kMaxDenominator (continued fractions), 0 when there is none to tol.
int64_t denominator(double v, double tol) {
  double a = std::fabs(v);
  int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double rest = a;
  for (int it = 0; it < 40; ++it) {
    const double fl = std::floor(rest);
    const int64_t ai = (int64_t)fl;
    const int64_t p2 = ai * p1 + p0, q2 = ai * q1 + q0;
    if (q2 > kMaxDenominator) return 0;
    if (std::fabs(a - (double)p2 / (double)q2) <= tol) return q2;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    const double frac = rest - fl;
    if (frac <= 0) return 0;
    rest = 1.0 / frac;
  }
  return 0;
}

// d scaled so that its values on integer columns (`every`: on all columns)
// are integers, and those rounded; false when no scale within
// kIntegralDirectionScale does it.
bool make_integral(const ModelStore &s, std::vector<double> &d, bool every = false) {
  auto whole = [&](int j) { return every || takes_whole_values(s.vtype[j]); };
  double dmax = 0, imax = 0;
  for (int j = 0; j < s.numvars(); ++j) {
    dmax = std::max(dmax, std::fabs(d[(size_t)j]));
    if (whole(j)) imax = std::max(imax, std::fabs(d[(size_t)j]));
  }
  if (!(dmax > 0) || !std::isfinite(dmax)) return false;
  if (imax == 0) return true;  // no integer column moves
  // The largest value on an integer column 1, the others as fractions of it
  // (a basic solution's ratios have small denominators).  Not the largest
  // of all: a continuous column with entries of 1e-10 moves 1e10 times as
  // far as an integer one with entries of 1, which rounded to 0 beside it.
  for (double &v : d) v /= imax;
  double scale = 1;
  for (int j = 0; j < s.numvars(); ++j) {
    if (!whole(j) || d[(size_t)j] == 0.0) continue;
    const double v = d[(size_t)j] * scale;
    const int64_t q = denominator(v, 1e-9 * std::max(1.0, std::fabs(v)));
    if (q == 0) return false;
    scale *= (double)q;
    if (scale > kIntegralDirectionScale) return false;
  }
  for (int j = 0; j < s.numvars(); ++j) {
    d[(size_t)j] *= scale;
    if (whole(j)) d[(size_t)j] = std::round(d[(size_t)j]);
  }
  return true;
}

// Whether x is a point of the model beyond doubt: point_miss's check, and
// each linear row (lazy rows included) met to its tolerance in a sum whose
// rounding is bounded (point_miss allows the rounding of the row's largest
// term, which at 5e97 hides any side).
bool sure_point(EngineSolve &es, const std::vector<double> &x) {
  const ModelStore &s = *es.job.store;
  if ((int)x.size() < s.numvars() || es.miss(x.data())) return false;
  const double feas = es.tol.feas;
  auto meets = [&](const int *ind, const double *val, size_t len, double lo, double up) {
    CompensatedSum a;
    for (size_t k = 0; k < len; ++k) a.add_product(val[k], x[(size_t)ind[k]]);
    const double v = a.value(), e = a.error();
    return (infinite(lo) || v + e >= lo - feas * (1 + std::fabs(lo))) &&
           (infinite(up) || v - e <= up + feas * (1 + std::fabs(up)));
  };
  for (int i = 0; i < s.numconstrs(); ++i) {
    double lo, up;
    row_sides(s, i, &lo, &up);
    const int64_t b = s.rbeg[(size_t)i];
    if (!meets(&s.rind[(size_t)b], &s.rval[(size_t)b], (size_t)(s.rbeg[(size_t)i + 1] - b), lo, up)) return false;
  }
  for (const SideRow &row : es.ctx.lazy_constraints())
    if (!meets(row.ind.data(), row.val.data(), row.ind.size(), row.lo, row.up)) return false;
  return true;
}

}  // namespace

int cone_ray(EngineSolve &es, const std::vector<double> &x, std::vector<double> &d) {
  SolveContext &ctx = es.ctx;
  const SolveJob &job = es.job;
  const ModelStore &s = *job.store;
  const ParamIds &P = param_ids();
  const int n = s.numvars();
  const std::vector<SideRow> lazy = ctx.lazy_constraints();
  bool has_int = false;
  for (int j = 0; j < n; ++j) has_int = has_int || takes_whole_values(s.vtype[j]);
  std::string why;
  const bool convex = s.qobj.size() == 0 || objective_convexity(s, job.env->getd(P.PSDTol), &why) == 0;
  // Where a callback adds lazy rows, the rows known so far are those of
  // the points it was shown: a row it adds further out may hold the ray (a
  // cap at 1e9 on a chain whose costs fall 1e-8 a unit, which no box moved
  // along; boxes prove rays from their own optima, open_columns.h).
  const bool seen = !(es.plan.lazy && ctx.cb);
  for (int pass = 0; pass < 2 && !ctx.stopping(); ++pass) {
    // An LP first; an integral cone where its direction is not integral.
    const bool relax = pass == 0;
    if (!relax && !has_int) break;
    Cone c = cone_of(s, ctx.sense, x.data(), lazy, es.tol.feas, relax, convex);
    XRVenv quiet(job.env->params);
    quiet.params.num[P.OutputFlag] = 0;
    quiet.params.num[P.LazyConstraints] = 0;
    quiet.params.num[P.PreCrush] = 0;
    quiet.params.num[P.FeasibilityTol] = 1e-9;
    if (!relax) quiet.params.num[P.NodeLimit] = kDirectionNodes;
    Plan cp;
    if (decide_route(job.model, c.store, &quiet, cp, true) != 0 || cp.engine != Engine::HiGHS) break;
    SolveResult dr;
    if (highs_solve_derived(job, c.store, quiet, cp, 1, dr, &ctx) != 0) break;
    if (dr.solcount == 0 || (int)dr.x.size() < n) continue;
    d.assign(dr.x.begin(), dr.x.begin() + n);
    // The box holds d = 0: no direction moves.
    if (std::all_of(d.begin(), d.end(), [](double v) { return v == 0.0; })) return c.exact ? -1 : 0;
    if (has_int && !make_integral(s, d)) continue;
    // A basic direction's values are ratios of the rows' entries: made
    // whole numbers where they are of small denominators (1/3 came back as
    // 0.33333333333333331), the rows' moves along it are exact, and so is
    // a fall of the objective of a few units in the last place of its
    // terms (improving_ray).  A fall that small lies below the engine's
    // resolution, which may end at either end of a line of the cone (it
    // chose (0.5, 0.5, -0.5, -1), along which costs of 2.5e7 rise by
    // 2e-9, for the ray the other way): the checks see both.
    std::vector<double> whole = d;
    if (!make_integral(s, whole, true)) whole.clear();
    std::vector<double> back = d, whole_back = whole;
    for (double &v : back) v = -v;
    for (double &v : whole_back) v = -v;
    for (std::vector<double> *e : {&whole, &d, &whole_back, &back}) {
      if (e->empty()) continue;
      const int found = improving_ray(s, ctx.sense, x.data(), *e, true, has_int, lazy) ? (seen ? 1 : 2) : 0;
      if (found) {
        if (e != &d) d = std::move(*e);
        return found;
      }
    }
    if (dr.status == XRV_OPTIMAL && !(dr.objval < 0.0)) return c.exact ? -1 : 0;
  }
  return 0;
}

// step: unbounded proof
void settle_unbounded(EngineSolve &es) {
  SolveResult &r = *es.job.result;
  if (r.status != XRV_UNBOUNDED || !r.unbounded_unchecked) return;
  SolveContext &ctx = es.ctx;
  const SolveJob &job = es.job;
  const ModelStore &s = *job.store;
  const ParamIds &P = param_ids();
  const int n = s.numvars();
  const std::string who = engine_name(es.plan.engine);
  ctx.flush_log();
  // What is known without a proof: the points of the model the answer
  // holds, and the claim (verdict.h: SUBOPTIMAL with the best point,
  // INF_OR_UNBD without one).
  auto unproven = [&](const std::vector<double> &at) {
    Evidence ev;
    ev.claim = XRV_UNBOUNDED;
    if (!at.empty()) ev.points.emplace_back(ctx.objective_of(at.data()), at);
    for (size_t k = 0; k < r.pool.size(); ++k)
      if (sure_point(es, r.pool[k])) ev.add_point(r.poolobj[k], r.pool[k], ctx.sense, ctx.pool_cap);
    const double iters = r.itercount, bar = r.baritercount;
    decide_verdict(es, ev, r);
    r.itercount = iters, r.baritercount = bar;
  };
  if (!ray_checkable(s)) {
    ctx.log(who + " calls the model unbounded, which no checked ray can show for its SOS, general "
                  "constraints or piecewise-linear terms: not reported\n");
    unproven({});
    return;
  }
  // The point.
  std::vector<double> x;
  for (const std::vector<double> &p : r.pool)
    if (sure_point(es, p)) {
      x = p;
      break;
    }
  double nodes = r.nodecount;
  if (x.empty() && !ctx.stopping()) {
    ModelStore f = s;
    std::fill(f.obj.begin(), f.obj.end(), 0.0);
    f.qobj.clear();
    f.objcon = 0.0;
    Plan fp;
    if (decide_route(job.model, f, job.env, fp) == 0) {
      EngineSolve fs(job, ctx, fp);
      SolveResult fr;
      fr.is_mip = r.is_mip;
      Variant v;
      v.node_limit = std::max(10000.0, 10 * r.nodecount);
      const EngineOutcome out = fs.solve(f, fr, v, es.plan.lazy || es.plan.cuts ? Voice::NoLog : Voice::Silent);
      nodes += fr.nodecount;
      if (out.answered() && fr.solcount > 0 && sure_point(es, fr.x)) x = fr.x;
    }
  }
  if (x.empty()) {
    ctx.log(who + " calls the model unbounded, but no point of it was found: infeasible or unbounded\n");
    r.set_no_answer(ctx.stopping() ? ctx.stop_status() : XRV_INF_OR_UNBD, ctx.sense);
    r.nodecount = nodes;
    return;
  }
  // The ray.
  const std::vector<SideRow> lazy = ctx.lazy_constraints();
  bool has_int = false;
  for (int j = 0; j < n; ++j) has_int = has_int || takes_whole_values(s.vtype[j]);
  std::vector<double> d = r.unbdray;
  bool ray = (int)d.size() >= n && improving_ray(s, ctx.sense, x.data(), d, true, has_int, lazy);
  if (!ray && !ctx.stopping()) {
    // Along a single column without a bound on that side, with the results
    // that follow it (the single-column check's rays): an engine's ray over
    // a unit's linear form need not keep to the function it stands for.
    SolveResult at;
    at.x = x;
    std::vector<double> from;
    int col = -1;
    if (es.column_ray(*job.store, at, from, d, col)) {
      x = std::move(from);
      ray = true;
    }
  }
  bool none = false;  // no direction of the cone
  if (!ray) {
    const int found = cone_ray(es, x, d);
    ray = found == 1;
    none = found < 0;
  }
  if (ray) {
    ctx.log("A point of the model and an improving ray of it, both checked: the model is unbounded\n");
    const bool lp = !r.is_mip && s.qobj.size() == 0 && s.numqconstrs() == 0;
    r.unbounded_unchecked = false;
    r.unbdpoint = x;
    r.has_ray = lp && job.env->geti(P.InfUnbdInfo) != 0;
    clean_direction(s, d);
    if (r.has_ray) r.unbdray = d;
    else r.unbdray.clear();
    return;
  }
  if (ctx.stopping()) {
    r.set_no_answer(ctx.stop_status(), ctx.sense);
    r.nodecount = nodes;
    return;
  }
  ctx.log(none ? who + " calls the model unbounded, but it has no improving ray: the verdict is not reported\n"
               : who + " calls the model unbounded, but no improving ray of it was found: the verdict is not "
                       "reported\n");
  unproven(x);
  r.nodecount = nodes;
}

}  // namespace xrv
