// HiGHS's callback events as the engine-neutral solve context takes them,
// and what a callback may ask of a HiGHS solve (CbActions).
#pragma once
#include "solve/solve_callback.h"

#include "Highs.h"

#include <mutex>
#include <vector>

namespace xrv {

// What a callback may ask of a HiGHS solve:
//  - solutions (MIP search only): each is checked and completed on a copy
//    of the engine's model with the given values fixed (a small MIP, at
//    most SubMIPNodes nodes, for open entries and for the units' extra
//    columns, run through run_check as the solve's checks are: terminate,
//    Ctrl-C and the deadline stop it); a feasible one is queued and handed
//    to the engine at its next query for user solutions (before each
//    dive), where the engine takes it as an incumbent if it improves;
//  - lazy constraints and cuts: refused (the routing sends solves that may
//    add them to SCIP);
//  - proceed: accepted; the engine's search has no later phase.
class HighsActions final : public CbActions {
 public:
  HighsActions(SolveContext &ctx, Highs &h, bool mip) : ctx_(ctx), h_(h), mip_(mip) {}
  int lazy(CbData &d, int n, const int *ind, const double *val, char sense, double rhs,
           std::string *err) override;
  int cut(CbData &d, int n, const int *ind, const double *val, char sense, double rhs,
          std::string *err) override;
  int solution(CbData &d, const double *x, double *objP, std::string *err) override;
  int proceed(CbData &d, std::string *err) override;

  // The best queued solution (all engine columns) and its objective, if
  // any; removed from the queue.
  bool take(std::vector<double> &x, double *obj);

 private:
  SolveContext &ctx_;
  Highs &h_;
  bool mip_;
  std::mutex mu_;
  std::vector<std::pair<double, std::vector<double>>> queue_;
};

// Registers the engine callbacks on `highs`: log lines, interrupt checks
// (SIMPLEX, BARRIER, MIP progress), improving MIP solutions and, with
// `actions`, the engine's queries for user solutions.  With a solve
// callback the log lines are read for what the engine reports only there.
// `engine_mip`: the engine's model is a MIP (the units' forms may make it
// one where the model has no integer columns).  `obj_scale`: the engine's
// objective is the model's times this (its values are reported divided).
void attach_callbacks(SolveContext &ctx, Highs &highs, HighsActions *actions = nullptr,
                      bool engine_mip = false, double obj_scale = 1.0);

}  // namespace xrv
