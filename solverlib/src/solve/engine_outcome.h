// What an engine run hands back to the driver (solve_with_engine.cpp)
// besides the SolveResult it filled: either its answer is the answer, or
// the engine gave up on the model and another engine is to solve it (and
// why, for the log line and for the error when that engine is missing).
// The driver alone decides what follows a request; an engine never starts
// the other one itself.
#pragma once
#include <string>
#include <utility>

namespace xrv {

struct EngineOutcome {
  enum class Next {
    Done,              // rc and the SolveResult are the engine's answer
    NeedsOtherEngine,  // the engine's answer is not to be taken: SCIP solves the model
  };
  int rc = 0;             // 0, or the error code already set on the model
  Next next = Next::Done;
  std::string reason;     // with NeedsOtherEngine: what HiGHS could not do

  static EngineOutcome done(int rc = 0) {
    EngineOutcome o;
    o.rc = rc;
    return o;
  }
  static EngineOutcome needs_other_engine(std::string why) {
    EngineOutcome o;
    o.next = Next::NeedsOtherEngine;
    o.reason = std::move(why);
    return o;
  }
  bool wants_other_engine() const { return next == Next::NeedsOtherEngine; }
};

}  // namespace xrv
