// Hand-over of a model to the engine (HiGHS): support checks, the model in
// the engine's column-wise form, the convexity test of a quadratic objective
// and the parameters as engine options.
#include "engines/highs/highs_model.h"

#include "params/param_table.h"
#include "parallel/HighsParallel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <new>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace xrv {

ModelKind model_kind(const ModelStore &s) {
  ModelKind k;
  for (char t : s.vtype) {
    switch (t) {
      case XRV_BINARY: ++k.num_bin; break;
      case XRV_INTEGER: ++k.num_int; break;
      case XRV_SEMICONT:
      case XRV_SEMIINT: ++k.num_semi; break;
      default: break;
    }
  }
  k.mip = k.num_bin + k.num_int + k.num_semi > 0;
  k.qp = s.qobj.size() > 0;
  return k;
}

int check_engine_support(XRVmodel *model, const ModelKind &kind, bool for_iis) {
  const ModelStore &s = model->store;
  const char *op = for_iis ? "IIS computation" : "Optimization";
  if (s.numqconstrs() > 0)
    return fail(model, XRV_ERROR_NOT_SUPPORTED,
                format("%s of models with quadratic constraints is not supported", op));
  if (s.numsos() > 0)
    return fail(model, XRV_ERROR_NOT_SUPPORTED,
                format("%s of models with SOS constraints is not supported", op));
  if (s.numgenconstrs() > 0)
    return fail(model, XRV_ERROR_NOT_SUPPORTED,
                format("%s of models with general constraints is not supported", op));
  if (s.objn.size() > 1)
    return fail(model, XRV_ERROR_NOT_SUPPORTED,
                format("%s of models with multiple objectives is not supported", op));
  if (!s.scenarios.empty())
    return fail(model, XRV_ERROR_NOT_SUPPORTED,
                format("%s of models with multiple scenarios is not supported", op));
  if (!s.pwlobj.empty())
    return fail(model, XRV_ERROR_NOT_SUPPORTED,
                format("%s of models with piecewise-linear objectives is not supported", op));
  if (for_iis) return 0;  // the objective plays no part in an IIS
  if (kind.qp && kind.mip)
    return fail(model, XRV_ERROR_NOT_SUPPORTED,
                "Optimization of models with a quadratic objective and integer variables "
                "(MIQP) is not supported");
  if (kind.qp) {
    const ParamIds &P = param_ids();
    std::string why;
    const int conv = objective_convexity(s, model->env->getd(P.PSDTol), &why);
    if (conv == 1) {
      if (model->env->geti(P.NonConvex) == 2)
        return fail(model, XRV_ERROR_NOT_SUPPORTED,
                    "Optimization of non-convex quadratic objectives is not supported (" + why +
                        ")");
      return fail(model, XRV_ERROR_Q_NOT_PSD, "Objective Q not PSD (" + why + ")");
    }
    if (conv == 2)
      env_log(model->env,
              "Warning: the quadratic objective is too large to verify its convexity here\n");
  }
  return 0;
}

void row_bounds(const ModelStore &s, int i, double &lo, double &up) {
  const double rhs = s.rhs[i];
  switch (s.sense[i]) {
    case XRV_LESS_EQUAL: {
      lo = -kHighsInf;
      up = engine_bound(rhs);
      auto it = s.range_lo.empty() ? s.range_lo.end() : s.range_lo.find(i);
      if (it != s.range_lo.end()) lo = engine_bound(it->second);
      break;
    }
    case XRV_GREATER_EQUAL:
      lo = engine_bound(rhs);
      up = kHighsInf;
      break;
    default:
      lo = up = engine_bound(rhs);
      break;
  }
  // A side that no value can meet (expr <= -infinity): any empty interval
  // states the same, and the engine takes that one.
  if (lo == kHighsInf || up == -kHighsInf) {
    lo = 1;
    up = 0;
  }
}

int build_engine_model(XRVmodel *model, const ModelKind &kind, bool relax, HighsModel &out) {
  ModelStore &s = model->store;
  s.flush_column_entries();
  const int n = s.numvars(), m = s.numconstrs();
  if (s.numnzs() > (int64_t)INT_MAX)
    return fail(model, XRV_ERROR_EXCEED_2B_NONZEROS,
                "The model has more than 2 billion nonzeros, more than the engine takes");
  HighsLp &lp = out.lp_;
  lp.num_col_ = n;
  lp.num_row_ = m;
  lp.sense_ = s.modelsense == XRV_MAXIMIZE ? ObjSense::kMaximize : ObjSense::kMinimize;
  lp.offset_ = s.objcon;
  lp.model_name_ = s.modelname;
  lp.col_cost_.assign(s.obj.begin(), s.obj.end());
  lp.col_lower_.resize(n);
  lp.col_upper_.resize(n);
  const bool integral = kind.mip && !relax;
  if (integral) lp.integrality_.assign(n, HighsVarType::kContinuous);
  for (int j = 0; j < n; ++j) {
    double lo = engine_bound(s.lb[j]), up = engine_bound(s.ub[j]);
    const char t = s.vtype[j];
    if (t == XRV_BINARY) {
      lo = std::max(lo, 0.0);
      up = std::min(up, 1.0);
    }
    if (lo == kHighsInf || up == -kHighsInf) {
      lo = 1;
      up = 0;
    }
    lp.col_lower_[j] = lo;
    lp.col_upper_[j] = up;
    if (integral) {
      switch (t) {
        case XRV_BINARY:
        case XRV_INTEGER: lp.integrality_[j] = HighsVarType::kInteger; break;
        case XRV_SEMICONT: lp.integrality_[j] = HighsVarType::kSemiContinuous; break;
        case XRV_SEMIINT: lp.integrality_[j] = HighsVarType::kSemiInteger; break;
        default: break;
      }
    } else if (relax && (t == XRV_SEMICONT || t == XRV_SEMIINT)) {
      // The relaxation of x in {0} u [l, u] is the hull [min(0, l), max(0, u)].
      lp.col_lower_[j] = std::min(lo, 0.0);
      lp.col_upper_[j] = std::max(up, 0.0);
    }
  }
  lp.row_lower_.resize(m);
  lp.row_upper_.resize(m);
  for (int i = 0; i < m; ++i) row_bounds(s, i, lp.row_lower_[i], lp.row_upper_[i]);

  // Column-wise matrix from the rows: count, place (rows arrive in order, so
  // a repeated entry of a row lands right after its first one and is summed
  // into it), then close the gaps that sums and zeros left.
  HighsSparseMatrix &a = lp.a_matrix_;
  a.format_ = MatrixFormat::kColwise;
  a.num_col_ = n;
  a.num_row_ = m;
  a.start_.assign((size_t)n + 1, 0);
  for (int64_t k = 0; k < s.numnzs(); ++k)
    if (s.rval[k] != 0.0) ++a.start_[(size_t)s.rind[k] + 1];
  for (int j = 0; j < n; ++j) a.start_[j + 1] += a.start_[j];
  const HighsInt nnz = a.start_[n];
  a.index_.resize(nnz);
  a.value_.resize(nnz);
  std::vector<HighsInt> next(a.start_.begin(), a.start_.end() - 1);
  bool gaps = false;
  for (int i = 0; i < m; ++i) {
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) {
      const double v = s.rval[k];
      if (v == 0.0) continue;
      const int j = s.rind[k];
      HighsInt &p = next[j];
      if (p > a.start_[j] && a.index_[p - 1] == i) {
        a.value_[p - 1] += v;
        gaps = true;
        continue;
      }
      a.index_[p] = i;
      a.value_[p] = v;
      ++p;
    }
  }
  if (gaps) {
    HighsInt out_pos = 0;
    for (int j = 0; j < n; ++j) {
      const HighsInt b = a.start_[j], e = next[j];
      a.start_[j] = out_pos;
      for (HighsInt p = b; p < e; ++p) {
        if (a.value_[p] == 0.0) continue;
        a.index_[out_pos] = a.index_[p];
        a.value_[out_pos] = a.value_[p];
        ++out_pos;
      }
    }
    a.start_[n] = out_pos;
    a.index_.resize(out_pos);
    a.value_.resize(out_pos);
  }

  // Quadratic objective: c'x + sum v x_r x_c is c'x + 1/2 x'Qx with Q
  // symmetric; the engine takes Q's lower triangle, column-wise, each
  // column's diagonal first.
  if (kind.qp) {
    struct Entry {
      int col, row;
      double val;
    };
    std::vector<Entry> e;
    e.reserve(s.qobj.size());
    for (size_t k = 0; k < s.qobj.size(); ++k) {
      const int r = s.qobj.row[k], c = s.qobj.col[k];
      const double v = s.qobj.val[k];
      if (v == 0.0) continue;
      if (r == c)
        e.push_back({r, r, 2 * v});
      else
        e.push_back({std::min(r, c), std::max(r, c), v});
    }
    std::sort(e.begin(), e.end(), [](const Entry &x, const Entry &y) {
      return x.col != y.col ? x.col < y.col : x.row < y.row;
    });
    HighsHessian &h = out.hessian_;
    h.dim_ = n;
    h.format_ = HessianFormat::kTriangular;
    h.start_.assign((size_t)n + 1, 0);
    h.index_.clear();
    h.value_.clear();
    for (size_t k = 0; k < e.size();) {
      size_t k2 = k;
      double v = 0;
      while (k2 < e.size() && e[k2].col == e[k].col && e[k2].row == e[k].row) v += e[k2++].val;
      if (v != 0.0) {
        h.index_.push_back(e[k].row);
        h.value_.push_back(v);
        ++h.start_[(size_t)e[k].col + 1];
      }
      k = k2;
    }
    for (int j = 0; j < n; ++j) h.start_[j + 1] += h.start_[j];
    if (h.index_.empty()) h.clear();
  }
  return 0;
}

// ---- convexity ----------------------------------------------------------------

namespace {

struct UnionFind {
  std::vector<int> p;
  explicit UnionFind(int n) : p((size_t)n) {
    for (int i = 0; i < n; ++i) p[i] = i;
  }
  int find(int x) {
    while (p[x] != x) x = p[x] = p[p[x]];
    return x;
  }
  void join(int a, int b) { p[find(a)] = find(b); }
};

// Dense LDL' without pivoting on a symmetric matrix: positive semidefinite
// when no pivot is clearly negative and every column under a zero pivot is
// zero.
bool dense_psd(std::vector<double> &a, int n, double tol) {
  double scale = 1.0;
  for (int i = 0; i < n; ++i) scale = std::max(scale, std::fabs(a[(size_t)i * n + i]));
  const double eps = tol * scale;
  for (int k = 0; k < n; ++k) {
    const double piv = a[(size_t)k * n + k];
    if (piv < -eps) return false;
    if (piv <= eps) {
      for (int i = k + 1; i < n; ++i)
        if (std::fabs(a[(size_t)i * n + k]) > std::sqrt(eps * scale)) return false;
      continue;
    }
    for (int i = k + 1; i < n; ++i) {
      const double l = a[(size_t)i * n + k] / piv;
      if (l == 0.0) continue;
      for (int j = k + 1; j <= i; ++j) a[(size_t)i * n + j] -= l * a[(size_t)j * n + k];
    }
  }
  return true;
}

}  // namespace

int objective_convexity(const ModelStore &s, double tol, std::string *why) {
  const double sign = s.modelsense == XRV_MAXIMIZE ? -1.0 : 1.0;
  const char *sense_word = sign > 0 ? "minimization" : "maximization";
  // The Hessian of sum v x_r x_c over the variables that occur in it.
  std::unordered_map<int, int> local;
  std::vector<int> vars;
  auto idx = [&](int j) {
    auto it = local.find(j);
    if (it != local.end()) return it->second;
    local.emplace(j, (int)vars.size());
    vars.push_back(j);
    return (int)vars.size() - 1;
  };
  std::unordered_map<uint64_t, double> off;
  std::vector<double> diag;
  for (size_t k = 0; k < s.qobj.size(); ++k) {
    const double v = sign * s.qobj.val[k];
    if (v == 0.0) continue;
    const int a = idx(s.qobj.row[k]), b = idx(s.qobj.col[k]);
    if (diag.size() < vars.size()) diag.resize(vars.size(), 0.0);
    if (a == b) {
      diag[a] += 2 * v;
    } else {
      const uint64_t key = ((uint64_t)std::min(a, b) << 32) | (uint32_t)std::max(a, b);
      off[key] += v;
    }
  }
  const int n = (int)vars.size();
  diag.resize(n, 0.0);
  UnionFind uf(n);
  std::vector<double> rowsum(n, 0.0);
  for (auto &kv : off) {
    if (kv.second == 0.0) continue;
    const int a = (int)(kv.first >> 32), b = (int)(kv.first & 0xffffffffu);
    uf.join(a, b);
    rowsum[a] += std::fabs(kv.second);
    rowsum[b] += std::fabs(kv.second);
  }
  for (int i = 0; i < n; ++i)
    if (diag[i] < -tol * std::max(1.0, std::fabs(diag[i]))) {
      *why = format("a negative diagonal entry for %s", sense_word);
      return 1;
    }
  // Components: a diagonally dominant one is PSD; others are factored.
  std::unordered_map<int, std::vector<int>> comps;
  for (int i = 0; i < n; ++i) comps[uf.find(i)].push_back(i);
  constexpr int kDenseLimit = 2000;
  bool unverified = false;
  for (auto &c : comps) {
    const auto &members = c.second;
    if (members.size() == 1) continue;
    bool dominant = true;
    for (int i : members)
      if (diag[i] + tol < rowsum[i]) {
        dominant = false;
        break;
      }
    if (dominant) continue;
    if ((int)members.size() > kDenseLimit) {
      unverified = true;
      continue;
    }
    const int k = (int)members.size();
    std::unordered_map<int, int> pos;
    for (int t = 0; t < k; ++t) pos.emplace(members[t], t);
    std::vector<double> a((size_t)k * k, 0.0);
    for (int t = 0; t < k; ++t) a[(size_t)t * k + t] = diag[members[t]];
    for (auto &kv : off) {
      const int x = (int)(kv.first >> 32), y = (int)(kv.first & 0xffffffffu);
      auto ix = pos.find(x);
      if (ix == pos.end()) continue;
      const int px = ix->second, py = pos.at(y);
      a[(size_t)std::max(px, py) * k + std::min(px, py)] += kv.second;
    }
    if (!dense_psd(a, k, tol)) {
      *why = format("the quadratic terms are not convex for %s", sense_word);
      return 1;
    }
  }
  return unverified ? 2 : 0;
}

// ---- options ---------------------------------------------------------------

namespace {

// How many threads can be started now, up to `wanted` (the caller's own
// counts as one), each with the memory a worker of the engine's pool takes,
// while `headroom` bytes stay free for the solve: each is started and left
// waiting until all are, then released.  The engine's pool aborts the
// process when it cannot start a worker, so its size is first tried here,
// where a failure is caught.  The memory is only reserved, never touched.
int startable_threads(int wanted, size_t per_thread, size_t headroom) {
  std::unique_ptr<char[]> room(new (std::nothrow) char[headroom]);
  if (!room) return 1;
  std::mutex mu;
  std::condition_variable cv;
  bool go = false;
  std::atomic<int> short_of_memory{0};
  std::vector<std::thread> started;
  try {
    started.reserve((size_t)wanted);
    for (int i = 1; i < wanted; ++i)
      started.emplace_back([&] {
        std::unique_ptr<char[]> block(new (std::nothrow) char[per_thread]);
        if (!block) short_of_memory.fetch_add(1);
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return go; });
      });
  } catch (const std::exception &) {
    // Out of threads or memory: what started is the answer.
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    go = true;
  }
  cv.notify_all();
  for (std::thread &th : started) th.join();
  return std::max(1, (int)started.size() + 1 - short_of_memory.load());
}

// The engine keeps one worker pool per calling thread, sized when it is
// first used; a solve asking for another size gets a new pool.  The pool is
// made here, of a size known to start: when fewer threads than asked for
// can start (address-space or process limits), half of those that did, so
// that the solve itself keeps room.  Returns the size and, in *short_of,
// the number asked for when it was cut (0 otherwise).
thread_local int t_pool_wanted = 0, t_pool_size = 0;

int engine_threads(int wanted, int *short_of) {
  const int hw = (int)std::thread::hardware_concurrency();
  const int threads = wanted > 0 ? wanted : std::max(1, (hw + 1) / 2);
  *short_of = 0;
  if (t_pool_wanted == threads && t_pool_size > 0) {
    if (t_pool_size < threads) *short_of = threads;
    return t_pool_size;
  }
  // Whatever pool this thread had goes (a no-op without one).
  Highs::resetGlobalScheduler(true);
  t_pool_wanted = t_pool_size = 0;
  constexpr size_t kHeadroom = size_t(256) << 20;
  int size = threads == 1 ? 1 : startable_threads(threads, 2 * sizeof(HighsSplitDeque), kHeadroom);
  if (size < threads) {
    size = std::max(1, size / 2);
    *short_of = threads;
  }
  highs::parallel::initialize_scheduler(size);
  t_pool_wanted = threads;
  t_pool_size = size;
  return size;
}

}  // namespace

void set_engine_infinity(Highs &h) {
  h.setOptionValue("infinite_bound", kHighsInf);
  h.setOptionValue("infinite_cost", kHighsInf);
}

void apply_engine_options(XRVmodel *model, const ModelKind &kind, Highs &h) {
  const XRVenv *env = model->env;
  const ParamIds &P = param_ids();
  h.setOptionValue("output_flag", env->geti(P.OutputFlag) != 0);
  h.setOptionValue("log_to_console", false);
  set_engine_infinity(h);
  int short_of = 0;
  const int threads = engine_threads(env->geti(P.Threads), &short_of);
  h.setOptionValue("threads", threads);
  if (short_of > 0)
    env_logf(model->env, "Not enough resources to start %d threads: solving with %d\n", short_of,
             threads);

  const double tl = env->getd(P.TimeLimit);
  if (tl < XRV_INFINITY) h.setOptionValue("time_limit", tl);
  const double il = env->getd(P.IterationLimit);
  if (il < XRV_INFINITY) h.setOptionValue("simplex_iteration_limit", (HighsInt)std::min(il, (double)INT_MAX));
  h.setOptionValue("ipm_iteration_limit", (HighsInt)env->geti(P.BarIterLimit));
  const double nl = env->getd(P.NodeLimit);
  if (nl < XRV_INFINITY) h.setOptionValue("mip_max_nodes", (HighsInt)std::min(nl, (double)INT_MAX));
  const int sl = env->geti(P.SolutionLimit);
  if (sl < XRV_MAXINT) h.setOptionValue("mip_max_improving_sols", (HighsInt)sl);

  h.setOptionValue("primal_feasibility_tolerance", env->getd(P.FeasibilityTol));
  h.setOptionValue("dual_feasibility_tolerance", env->getd(P.OptimalityTol));
  h.setOptionValue("mip_feasibility_tolerance", env->getd(P.IntFeasTol));
  h.setOptionValue("ipm_optimality_tolerance", std::max(env->getd(P.BarConvTol), 1e-12));
  h.setOptionValue("mip_rel_gap", env->getd(P.MIPGap));
  h.setOptionValue("mip_abs_gap", env->getd(P.MIPGapAbs));
  h.setOptionValue("mip_heuristic_effort", env->getd(P.Heuristics));
  h.setOptionValue("random_seed", (HighsInt)env->geti(P.Seed));

  // BestObjStop is in the user's sense, as the engine's target is.
  const double target = env->getd(P.BestObjStop);
  if (kind.mip && target > -XRV_INFINITY && target < XRV_INFINITY)
    h.setOptionValue("objective_target", target);

  const int presolve = env->geti(P.Presolve);
  h.setOptionValue("presolve", presolve < 0 ? "choose" : presolve == 0 ? "off" : "on");

  if (!kind.mip && !kind.qp) {
    switch (env->geti(P.Method)) {
      case 0:
        h.setOptionValue("solver", "simplex");
        h.setOptionValue("simplex_strategy", (HighsInt)kSimplexStrategyPrimal);
        break;
      case 1:
        h.setOptionValue("solver", "simplex");
        h.setOptionValue("simplex_strategy", (HighsInt)kSimplexStrategyDual);
        break;
      case 2: h.setOptionValue("solver", "ipm"); break;
      default: break;
    }
  }
  const int crossover = env->geti(P.Crossover);
  if (crossover >= 0) h.setOptionValue("run_crossover", crossover == 0 ? "off" : "on");
  const int scale = env->geti(P.ScaleFlag);
  if (scale >= 0) h.setOptionValue("simplex_scale_strategy", (HighsInt)(scale == 0 ? 0 : scale + 1));
  const int pricing = env->geti(P.SimplexPricing);
  if (pricing >= 0) {
    // Partial pricing has no counterpart: Dantzig is the nearest.
    const HighsInt w = pricing == 0 ? 0 : pricing == 2 ? 1 : 2;
    h.setOptionValue("simplex_dual_edge_weight_strategy", w);
    h.setOptionValue("simplex_primal_edge_weight_strategy", w);
  }
  const int rins = env->geti(P.RINS);
  if (rins >= 0) h.setOptionValue("mip_heuristic_run_rins", rins != 0);
  const int symmetry = env->geti(P.Symmetry);
  if (symmetry >= 0) h.setOptionValue("mip_detect_symmetry", symmetry != 0);
  if (env->geti(P.LPWarmStart) == 0) h.setOptionValue("use_warm_start", false);
  // With dual reductions the engine may stop at "infeasible or unbounded";
  // certificates need the definite answer.
  const bool either = env->geti(P.DualReductions) != 0 && env->geti(P.InfUnbdInfo) == 0;
  h.setOptionValue("allow_unbounded_or_infeasible", either);
}

}  // namespace xrv
