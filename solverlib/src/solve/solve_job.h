// One solve of one store: what the drivers hand to the engines.
#pragma once
#include "solve/point_check.h"
#include "store/model_store.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace xrv {

struct SolveJob {
  XRVmodel *model = nullptr;    // owner: error texts, terminate, the callback
  ModelStore *store = nullptr;  // what is solved (the model's own store, or a derived one)
  XRVenv *env = nullptr;        // the parameters of the solve
  SolveResult *result = nullptr;
  bool log_frame = true;        // write the header and summary lines
  // Set by a driver that runs several solves at once to stop this one.
  const std::atomic<bool> *cancel = nullptr;
  // Set by the callback (XRVcbstoponemultiobj) to stop this pass of a
  // multi-objective solve.
  const std::atomic<bool> *stop_pass = nullptr;
  // The end of the whole optimize (its TimeLimit from its start): no step
  // of it, however many solves it makes, runs past it.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  // Ctrl-C stops it (armed once, for the whole optimize: XRVsetsignal).
  bool sigint = false;
  // The lazy constraints the callback added in the optimize's earlier
  // solves (a multi-objective's levels): the solve holds them from its
  // start, and those its callback adds are appended.  The levels of a
  // model whose callback added a row once, in the first level, ended at
  // points that broke it.
  std::vector<SideRow> *lazy_rows = nullptr;
};

// A multi-objective solve while it runs: which pass each objective belongs
// to, and the passes the callback asked to stop (solve_objectives.cpp).
struct MultiObjRun {
  std::vector<int> level_of;                  // objective index -> pass
  std::unique_ptr<std::atomic<bool>[]> stop;  // one per pass
  std::atomic<int> current{0};                // the pass running
  int passes = 0;
};

// Solves job.store once, the results in *job.result (status, objective,
// bound, gap, solutions and pool, counts, runtime; duals and basis where the
// engine has them): a store with several objectives or piecewise-linear
// objective terms, which no engine takes as they are, as one or several
// engine solves (solve_objectives.cpp), any other with solve_with_engine.
// The caller holds the model's solve claim and has applied its pending
// changes; drivers that solve several times (scenarios, concurrent solves,
// feasibility relaxation) call this once per solve.
int solve_objectives(const SolveJob &job);

// One engine solve with its fallbacks (solve_with_engine.cpp): the routing
// decision, the engine, the steps that settle or replace its answer, the
// results completed.  For a store with one objective and no
// piecewise-linear objective terms.
int solve_with_engine(const SolveJob &job);

// Keeps the pool solutions within PoolGap / PoolGapAbs of the first one and
// at most PoolSolutions of them (the pool is sorted best first).
void trim_pool(SolveResult &r, const XRVenv *env, int sense);

// Point `p` with objective `obj` becomes the answer of `r`, ahead of its
// pool, which then follows trim_pool.
void lead_with(SolveResult &r, const std::vector<double> &p, double obj, const XRVenv *env, int sense);

}  // namespace xrv
