// Hand-over of a model to the engine (HiGHS): the model in the engine's
// column-wise form (with the units' extra columns and rows after the
// store's) and the parameters as engine options.
#include "engines/highs/highs_model.h"
#include "engines/highs/highs_engine.h"
#include "solve/model_scale.h"
#include "solve/solvable_values.h"
#include "solve/engine_form.h"

#include "core/cpu_count.h"
#include "params/param_table.h"
#include "solve/routing.h"
#include "parallel/HighsParallel.h"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <new>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace xrv {

int check_iis_support(XRVmodel *model, const ModelStore &s) {
  const char *op = "IIS computation";
  if (!s.scenarios.empty())
    return fail(model, XRV_ERROR_NOT_SUPPORTED,
                format("%s of models with multiple scenarios is not supported", op));
  int row, col;
  double val;
  if (find_large_coefficient(s, kRefusedValue, &row, &col, &val))
    return fail(model, XRV_ERROR_NOT_SUPPORTED,
                format("%s of models with matrix coefficients of magnitude %g or more is not "
                       "supported (coefficient %s of column %d in row %d)",
                       op, kRefusedValue, value_text(val).c_str(), col, row));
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

namespace {

// The column-wise matrix of the store's rows from `first` on and then
// `ext`'s into `a` (its start_ n + 1 zeros): count, place (rows arrive in
// order, so a repeated entry of a row lands right after its first one and
// is summed into it), then close the gaps that sums and zeros left.
void place_rows(const ModelStore &s, const LinearExtension *ext, int first, int m0, int m, HighsSparseMatrix &a) {
  const int n = a.num_col_;
  HighsInt *start = a.start_.data();
  {
    const int *ind = s.rind.data();
    const double *val = s.rval.data();
    const int64_t nz = s.numnzs();
    for (int64_t k = s.rbeg[(size_t)first]; k < nz; ++k) start[ind[k] + 1] += val[k] != 0.0;
  }
  if (ext)
    for (size_t k = 0; k < ext->rind.size(); ++k)
      if (ext->rval[k] != 0.0) ++start[(size_t)ext->rind[k] + 1];
  for (int j = 0; j < n; ++j) start[j + 1] += start[j];
  const HighsInt nnz = start[n];
  a.index_.resize(nnz);
  a.value_.resize(nnz);
  // `next[j]` is where column j's next entry goes.  Rows arrive in order,
  // so an entry of row i whose column's last entry is also row i's repeats
  // that column in the row: it is summed into it.
  std::vector<HighsInt> next(a.start_.begin(), a.start_.end() - 1);
  HighsInt *nx = next.data(), *aind = a.index_.data();
  double *aval = a.value_.data();
  bool gaps = false;
  auto place = [&](int i, const int *ind, const double *val, int64_t kb, int64_t ke) {
    for (int64_t k = kb; k < ke; ++k) {
      const double v = val[k];
      if (v == 0.0) continue;
      const int j = ind[k];
      const HighsInt p = nx[j];
      if (p > start[j] && aind[p - 1] == i) {
        aval[p - 1] += v;
        gaps = true;
        continue;
      }
      aind[p] = i;
      aval[p] = v;
      nx[j] = p + 1;
    }
  };
  for (int i = first; i < m0; ++i) place(i, s.rind.data(), s.rval.data(), s.rbeg[i], s.rbeg[i + 1]);
  for (int i = m0; i < m; ++i)
    place(i, ext->rind.data(), ext->rval.data(), ext->rbeg[i - m0], ext->rbeg[i - m0 + 1]);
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
}

}  // namespace

int build_engine_model(XRVmodel *model, ModelStore &s, const ModelKind &kind, bool relax,
                       const LinearExtension *ext, HighsModel &out, int first_row) {
  s.flush_column_entries();
  if (ext && ext->empty()) ext = nullptr;
  const int n0 = s.numvars(), m0 = s.numconstrs();
  const int n = n0 + (ext ? ext->num_cols() : 0), m = m0 + (ext ? ext->num_rows() : 0);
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
  lp.col_cost_.resize(n, 0.0);
  lp.col_lower_.resize(n);
  lp.col_upper_.resize(n);
  double *clo = lp.col_lower_.data(), *cup = lp.col_upper_.data();
  const bool integral = (kind.mip || (ext && ext->num_cols() > 0)) && !relax;
  if (integral) lp.integrality_.assign(n, HighsVarType::kContinuous);
  // Columns the units retype or rebound (copies only when there are such).
  std::vector<char> vtype;
  std::vector<double> lbv, ubv;
  const char *vtp = s.vtype.data();
  const double *lbp = s.lb.data(), *ubp = s.ub.data();
  if (ext) {
    vtype.assign(s.vtype.begin(), s.vtype.end());
    lbv.assign(s.lb.begin(), s.lb.end());
    ubv.assign(s.ub.begin(), s.ub.end());
    for (auto &rt : ext->retype) vtype[rt.first] = rt.second;
    for (auto &rb : ext->rebound) {
      lbv[rb.first] = rb.second.first;
      ubv[rb.first] = rb.second.second;
    }
    vtype.insert(vtype.end(), ext->vtype.begin(), ext->vtype.end());
    lbv.insert(lbv.end(), ext->lb.begin(), ext->lb.end());
    ubv.insert(ubv.end(), ext->ub.begin(), ext->ub.end());
    vtp = vtype.data();
    lbp = lbv.data();
    ubp = ubv.data();
  }
  for (int j = 0; j < n; ++j) {
    double lo = engine_bound(lbp[j]), up = engine_bound(ubp[j]);
    char t = vtp[j];
    if (t == XRV_BINARY) {
      lo = std::max(lo, 0.0);
      up = std::min(up, 1.0);
    }
    if (lo == kHighsInf || up == -kHighsInf) {
      lo = 1;
      up = 0;
    }
    // A relaxation takes x in {0} u [l, u] over semi_value_range.
    if (relax) semi_value_range(t == XRV_SEMICONT || t == XRV_SEMIINT, &lo, &up);
    clo[j] = lo;
    cup[j] = up;
    if (integral) {
      switch (t) {
        case XRV_BINARY:
        case XRV_INTEGER: lp.integrality_[j] = HighsVarType::kInteger; break;
        case XRV_SEMICONT: lp.integrality_[j] = HighsVarType::kSemiContinuous; break;
        case XRV_SEMIINT: lp.integrality_[j] = HighsVarType::kSemiInteger; break;
        default: break;
      }
    }
  }
  lp.row_lower_.resize(m);
  lp.row_upper_.resize(m);
  double *rlo = lp.row_lower_.data(), *rup = lp.row_upper_.data();
  if (s.range_lo.empty()) {
    // The common case inline: one side from the sense, no range to look up.
    const char *sense = s.sense.data();
    const double *rhs = s.rhs.data();
    for (int i = 0; i < m0; ++i) {
      const double b = engine_bound(rhs[i]);
      double lo = b, up = b;
      if (sense[i] == XRV_LESS_EQUAL) lo = -kHighsInf;
      else if (sense[i] == XRV_GREATER_EQUAL) up = kHighsInf;
      if (lo == kHighsInf || up == -kHighsInf) {
        lo = 1;
        up = 0;
      }
      rlo[i] = lo;
      rup[i] = up;
    }
  } else {
    for (int i = 0; i < m0; ++i) row_bounds(s, i, rlo[i], rup[i]);
  }
  for (int i = m0; i < m; ++i) {
    rlo[i] = engine_bound(ext->rlo[i - m0]);
    rup[i] = engine_bound(ext->rup[i - m0]);
  }

  // The column-wise matrix from the rows (place_rows), without those the
  // caller knows the engine holds.
  HighsSparseMatrix &a = lp.a_matrix_;
  a.format_ = MatrixFormat::kColwise;
  a.num_col_ = n;
  a.num_row_ = m;
  a.start_.assign((size_t)n + 1, 0);
  place_rows(s, ext, std::min(first_row, m0), m0, m, a);

  // Quadratic objective: c'x + sum v x_r x_c is c'x + 1/2 x'Qx with Q
  // symmetric; the engine takes Q's lower triangle, column-wise, each
  // column's diagonal first.
  if (kind.qp) {
    // One counting pass puts each entry (row, value) of the lower triangle
    // into its column's segment of the Hessian's own arrays; each segment
    // then merges its repeated rows (in the terms' order) and is sorted by
    // row.  The arrays are filled in place: no other copy of the terms.
    const QuadTerms &q = s.qobj;
    const size_t nq = q.size();
    HighsHessian &h = out.hessian_;
    h.dim_ = n;  // extra columns have no quadratic terms
    h.format_ = HessianFormat::kTriangular;
    std::vector<size_t> pos((size_t)n + 1, 0);
    for (size_t k = 0; k < nq; ++k)
      if (q.val[k] != 0.0) ++pos[(size_t)std::min(q.row[k], q.col[k]) + 1];
    for (int j = 0; j < n; ++j) pos[j + 1] += pos[j];
    const size_t m = pos[n];
    h.index_.resize(m);
    h.value_.resize(m);
    std::vector<size_t> seg(pos.begin(), pos.end());  // where each column's segment begins
    for (size_t k = 0; k < nq; ++k) {
      const int r = q.row[k], c = q.col[k];
      const double v = q.val[k];
      if (v == 0.0) continue;
      const size_t p = pos[(size_t)std::min(r, c)]++;
      h.index_[p] = std::max(r, c);
      h.value_[p] = r == c ? 2 * v : v;
    }
    std::vector<size_t> at((size_t)n, SIZE_MAX);  // a row's place in the current segment
    std::vector<std::pair<HighsInt, double>> buf;
    h.start_.assign((size_t)n + 1, 0);
    size_t out_pos = 0;
    for (int j = 0; j < n; ++j) {
      const size_t b = seg[j], e = seg[(size_t)j + 1], first = out_pos;
      h.start_[j] = (HighsInt)first;
      for (size_t p = b; p < e; ++p) {
        const HighsInt r = h.index_[p];
        const size_t w = at[(size_t)r];
        if (w != SIZE_MAX && w >= first && w < out_pos && h.index_[w] == r) {
          h.value_[w] += h.value_[p];
        } else {
          at[(size_t)r] = out_pos;
          h.index_[out_pos] = r;
          h.value_[out_pos] = h.value_[p];
          ++out_pos;
        }
      }
      // Zero sums go; the rest is sorted by row.
      size_t kept = first;
      bool sorted = true;
      for (size_t p = first; p < out_pos; ++p)
        if (h.value_[p] != 0.0) {
          if (kept > first && h.index_[p] < h.index_[kept - 1]) sorted = false;
          h.index_[kept] = h.index_[p];
          h.value_[kept] = h.value_[p];
          ++kept;
        }
      out_pos = kept;
      if (!sorted) {
        buf.clear();
        for (size_t p = first; p < out_pos; ++p) buf.emplace_back(h.index_[p], h.value_[p]);
        std::sort(buf.begin(), buf.end(),
                  [](const std::pair<HighsInt, double> &a, const std::pair<HighsInt, double> &b) {
                    return a.first < b.first;
                  });
        for (size_t t = 0; t < buf.size(); ++t) {
          h.index_[first + t] = buf[t].first;
          h.value_[first + t] = buf[t].second;
        }
      }
    }
    h.start_[n] = (HighsInt)out_pos;
    h.index_.resize(out_pos);
    h.value_.resize(out_pos);
    h.index_.shrink_to_fit();
    h.value_.shrink_to_fit();
    if (h.index_.empty()) h.clear();
  }
  return 0;
}

// ---- options ---------------------------------------------------------------

namespace {

// How many threads can be started now, up to `wanted` (the caller's own
// counts as one), each taking the memory a worker of the engine's pool takes
// (an allocation of `per_thread` bytes, which also gives the thread the
// allocator arena a worker gets), while `headroom` bytes stay free for the
// solve.  The engine's pool aborts the process when it cannot start a
// worker, so its size is first tried here, where a failure is caught.  The
// memory is only reserved, never touched.
//
// Every thread holds its block until all of them have tried: a thread that
// first ran after others had given theirs back would count memory twice.
// The threads are first started all at once; when one of them finds no
// memory or cannot start, they are tried again one at a time, each having
// its block (or finding none) before the next starts, until the first that
// finds none: started all at once, the threads that happen to run late find
// the room taken by the stacks of the others, and the count would depend on
// how they were scheduled.
// Nothing here throws once the room runs out: the threads are started with
// pthread_create and allocate with malloc, because a failing operator new,
// the nothrow one too, throws inside, and a thread out of memory that throws
// may end the process (the exception's own memory, or the thread-local data
// the runtime makes for it at its first throw, cannot be had).
struct ThreadTrial {
  std::mutex mu;
  std::condition_variable reported_cv, go_cv;
  size_t per_thread = 0;
  int reported = 0, short_of_memory = 0;
  bool go = false;
};

void *trial_thread(void *arg) {
  ThreadTrial *t = static_cast<ThreadTrial *>(arg);
  void *block = std::malloc(t->per_thread);
  {
    std::unique_lock<std::mutex> lock(t->mu);
    if (!block) ++t->short_of_memory;
    ++t->reported;
    t->reported_cv.notify_one();
    t->go_cv.wait(lock, [&] { return t->go; });
  }
  std::free(block);
  return nullptr;
}

// Starts up to `count` trial threads (all at once, or one at a time up to
// the first short of memory), lets them go once all have tried, and returns
// how many had their block, or -1 when the list of threads cannot be had.
int try_threads(int count, size_t per_thread, bool one_at_a_time) {
  ThreadTrial trial;
  trial.per_thread = per_thread;
  std::vector<pthread_t> started;
  try {
    started.reserve((size_t)count);
  } catch (const std::exception &) {
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    pthread_t th;
    if (pthread_create(&th, nullptr, &trial_thread, &trial) != 0) break;
    started.push_back(th);
    if (one_at_a_time) {
      std::unique_lock<std::mutex> lock(trial.mu);
      trial.reported_cv.wait(lock, [&] { return trial.reported == (int)started.size(); });
      if (trial.short_of_memory > 0) break;
    }
  }
  {
    std::unique_lock<std::mutex> lock(trial.mu);
    trial.reported_cv.wait(lock, [&] { return trial.reported == (int)started.size(); });
    trial.go = true;
  }
  trial.go_cv.notify_all();
  for (pthread_t th : started) pthread_join(th, nullptr);
  return (int)started.size() - trial.short_of_memory;
}

int startable_threads(int wanted, size_t per_thread, size_t headroom) {
  void *room = std::malloc(headroom);
  if (!room) return 1;
  int had = try_threads(wanted - 1, per_thread, false);
  if (had >= 0 && had < wanted - 1) had = try_threads(wanted - 1, per_thread, true);
  std::free(room);
  return std::max(1, had + 1);
}

// The engine keeps one worker pool per calling thread, sized when it is
// first used; a solve asking for another size gets a new pool.  The pool is
// made here, of a size known to start: when fewer threads than asked for
// can start (address-space or process limits), half of those that did, so
// that the solve itself keeps room.  Where no such limit can stop them
// (threads_start_freely), the threads are not tried: the trial waits for
// each of its threads to be scheduled twice, 3-7 ms on an idle machine of 8
// CPUs and 8-41 ms on a loaded one, which made a small MIP's first solve
// (egout, 0.05 s) 1.2 to 1.8 times highspy's.  Returns the size and, in
// *short_of, the number asked for when it was cut (0 otherwise).
// A solve started while another runs on the same thread (from its callback)
// shares the pool: it is never replaced while a run uses it.
thread_local int t_pool_wanted = 0, t_pool_size = 0;
thread_local int t_engine_depth = 0;

int engine_threads(int wanted, int *short_of) {
  const int threads = wanted > 0 ? wanted : usable_cpu_cores();
  *short_of = 0;
  if (t_pool_size > 0 && (t_pool_wanted == threads || t_engine_depth > 0)) {
    if (t_pool_wanted == threads && t_pool_size < threads) *short_of = threads;
    return t_pool_size;
  }
  // One thread at a time tries and makes its pool: a trial in another
  // thread (concurrent runs) would otherwise take the room this one found.
  static std::mutex making;
  std::lock_guard<std::mutex> lock(making);
  // Whatever pool this thread had goes (a no-op without one).
  Highs::resetGlobalScheduler(true);
  t_pool_wanted = t_pool_size = 0;
  constexpr size_t kHeadroom = size_t(256) << 20;
  // The trial asks for a quarter more than the pool will take: the pool is
  // made afterwards, when the room may have shrunk a little.
  const int trial = threads == 1 ? 1 : std::min(threads + threads / 4 + 2, 1280);
  // Per worker: its task deque, and the address space its own allocator
  // arena may take (64 MB; the worker makes one at its first allocation).
  // Under an address-space limit the arenas are what runs out first, and a
  // thread that then cannot get its thread-local data ends the process.
  constexpr size_t kArena = size_t(64) << 20;
  int size = threads == 1 || threads_start_freely(std::max(trial, threads))
                 ? trial
                 : startable_threads(trial, 2 * sizeof(HighsSplitDeque) + kArena, kHeadroom);
  if (size >= trial) {
    size = threads;
  } else {
    size = std::max(1, std::min(threads, size / 2));
    *short_of = threads;
  }
  highs::parallel::initialize_scheduler(size);
  t_pool_wanted = threads;
  t_pool_size = size;
  return size;
}

}  // namespace

EngineInUse::EngineInUse() { ++t_engine_depth; }
EngineInUse::~EngineInUse() { --t_engine_depth; }

void set_engine_threads(const XRVenv *env, Highs &h) {
  int short_of = 0;
  h.setOptionValue("threads", engine_threads(env->geti(param_ids().Threads), &short_of));
}

void set_engine_infinity(Highs &h) {
  h.setOptionValue("infinite_bound", kHighsInf);
  h.setOptionValue("infinite_cost", kHighsInf);
}

double engine_mip_tol(const XRVenv *env) {
  const ParamIds &P = param_ids();
  return std::min(env->getd(P.IntFeasTol), env->getd(P.FeasibilityTol));
}

// HiGHS's own dual tolerance is tighter than the library's default: only a
// value the user set reaches it (at 1e-6, costs of 1e-7 over columns that
// move 1e8 were taken as zero, and a MILP's optimum came from the wrong end
// of their range).
constexpr double kHighsDualTolerance = 1e-7;

// Its QP solver keeps the library's: at 1e-7 it ran to its iteration cap on
// min (y - 3)^2 beside seven columns in no row and no term.
static double base_dual_tolerance(const XRVenv *env, const ModelKind &kind) {
  const ParamIds &P = param_ids();
  const double opttol = env->getd(P.OptimalityTol);
  return opttol != kParamDefs[P.OptimalityTol].defval || (kind.qp && !kind.mip) ? opttol : kHighsDualTolerance;
}

double highs_dual_tolerance(const XRVenv *env, const ModelStore &s, const ModelKind &kind, const Variant &v,
                            double obj_scale, double *least) {
  if (least) *least = HUGE_VAL;
  if (!std::isnan(v.dual_tol)) return v.dual_tol;
  const double tol = base_dual_tolerance(env, kind);
  return kind.mip ? dual_tolerance_for(s, tol, obj_scale, least) : tol;
}

void scale_engine_objective(HighsModel &hm, double scale) {
  for (double &c : hm.lp_.col_cost_) c *= scale;
  hm.lp_.offset_ *= scale;
  for (double &q : hm.hessian_.value_) q *= scale;
}

MipScaling mip_scaling(const HighsLp &lp) {
  MipScaling out;
  bool integers = false;
  for (HighsVarType t : lp.integrality_) integers = integers || t != HighsVarType::kContinuous;
  if (!integers || !lp.a_matrix_.isColwise()) return out;
  const HighsSparseMatrix &a = lp.a_matrix_;
  auto continuous = [&](HighsInt j) {
    const HighsVarType t = lp.integrality_[(size_t)j];
    return t == HighsVarType::kContinuous || t == HighsVarType::kSemiContinuous;
  };
  auto nearest = [](double biggest) {
    return biggest > 0.0 && std::isfinite(biggest) ? std::exp2(std::round(-std::log2(biggest))) : 1.0;
  };
  std::vector<double> cmax((size_t)lp.num_row_, 0.0);
  for (HighsInt j = 0; j < lp.num_col_; ++j) {
    if (!continuous(j)) continue;
    for (HighsInt p = a.start_[j]; p < a.start_[j + 1]; ++p)
      cmax[(size_t)a.index_[p]] = std::max(cmax[(size_t)a.index_[p]], std::fabs(a.value_[p]));
  }
  out.row.resize((size_t)lp.num_row_);
  for (HighsInt i = 0; i < lp.num_row_; ++i) out.row[(size_t)i] = nearest(cmax[(size_t)i]);
  out.col.assign((size_t)lp.num_col_, 1.0);
  for (HighsInt j = 0; j < lp.num_col_; ++j) {
    if (!continuous(j)) continue;
    double biggest = 0.0;
    for (HighsInt p = a.start_[j]; p < a.start_[j + 1]; ++p)
      biggest = std::max(biggest, std::fabs(a.value_[p]) * out.row[(size_t)a.index_[p]]);
    out.col[(size_t)j] = nearest(biggest);
  }
  return out;
}

double engine_zero_entry(const HighsModel &hm, double form, HighsInt first_row, double feastol) {
  const HighsLp &lp = hm.lp_;
  const HighsSparseMatrix &a = lp.a_matrix_;
  double least = HUGE_VAL;
  for (double v : hm.hessian_.value_)
    if (v != 0.0) least = std::min(least, std::fabs(v));
  if (first_row < lp.num_row_) {
    // The rows from first_row on, row by row.
    const HighsInt rows = lp.num_row_ - first_row;
    std::vector<HighsInt> start((size_t)rows + 1, 0);
    std::vector<int> ind;
    std::vector<double> val;
    const bool colwise = a.isColwise();
    const HighsInt outer = colwise ? lp.num_col_ : lp.num_row_;
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<HighsInt> at(start.begin(), start.end() - 1);
      for (HighsInt o = 0; o < outer; ++o)
        for (HighsInt p = a.start_[(size_t)o]; p < a.start_[(size_t)o + 1]; ++p) {
          const HighsInt i = colwise ? a.index_[(size_t)p] : o, j = colwise ? o : a.index_[(size_t)p];
          if (i < first_row || a.value_[(size_t)p] == 0.0) continue;
          if (pass == 0) {
            ++start[(size_t)(i - first_row) + 1];
          } else {
            const HighsInt q = at[(size_t)(i - first_row)]++;
            ind[(size_t)q] = (int)j;
            val[(size_t)q] = a.value_[(size_t)p];
          }
        }
      if (pass == 0) {
        for (HighsInt r = 0; r < rows; ++r) start[(size_t)r + 1] += start[(size_t)r];
        ind.resize((size_t)start.back());
        val.resize((size_t)start.back());
      }
    }
    const auto width = [&lp](int j) {
      double lo = lp.col_lower_[(size_t)j], up = lp.col_upper_[(size_t)j];
      if (!lp.integrality_.empty()) {
        const HighsVarType t = lp.integrality_[(size_t)j];
        semi_value_range(t == HighsVarType::kSemiContinuous || t == HighsVarType::kSemiInteger, &lo, &up);
      }
      return std::max(std::fabs(lo), std::fabs(up));
    };
    for (HighsInt r = 0; r < rows; ++r)
      least = std::min(least, least_kept_entry(ind.data() + start[(size_t)r], val.data() + start[(size_t)r],
                                               (size_t)(start[(size_t)r + 1] - start[(size_t)r]), feastol, width));
  }
  return std::min(form, zero_entry_threshold(least));
}

double engine_zero_entry(const Highs &engine) {
  double threshold = kEngineZeroEntry;
  engine.getOptionValue("small_matrix_value", threshold);
  return threshold;
}

void apply_engine_options(const XRVenv *env, const ModelKind &kind, Highs &h, bool runs) {
  const ParamIds &P = param_ids();
  // The engine's output stays on whatever OutputFlag says: a few of its
  // algorithmic choices are made inside its reporting code (the dual
  // simplex's cost perturbation of an LP without costs, for one), so that
  // turning its output off changes results.  Where its lines go is decided
  // by the log callback (highs_callback.cpp), which only runs with
  // OutputFlag on; with no receiver the engine formats nothing.
  h.setOptionValue("output_flag", true);
  h.setOptionValue("log_to_console", false);
  set_engine_infinity(h);
  if (runs) {
    int short_of = 0;
    const int threads = engine_threads(env->geti(P.Threads), &short_of);
    h.setOptionValue("threads", threads);
    if (short_of > 0)
      env_logf(const_cast<XRVenv *>(env), "Not enough resources to start %d threads: solving with %d\n",
               short_of, threads);
  }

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
  h.setOptionValue("dual_feasibility_tolerance", base_dual_tolerance(env, kind));
  h.setOptionValue("mip_feasibility_tolerance", engine_mip_tol(env));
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
