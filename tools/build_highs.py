#!/usr/bin/env python3
"""Fetch, build and cache the pinned HiGHS engine.

The source is the `highspy` source distribution, fetched with pip from the
machine's configured package index and checked against a pinned SHA-256
before it is unpacked (tools/sdist_fetch.py); the changes in PATCHES are
made to it before the build.  Only the static C++
library is built (no executables, tests, examples or Python bindings) and it
is installed into a folder under the user cache named by the version and a
digest of the build's configuration (its CMake options, compile flags and
compilers), which later builds with the same configuration reuse.  Prints
the install prefix on standard output.

With GCC the engine is compiled for link-time optimisation and each installed
archive is then pre-linked once, here, into a single ordinary object with the
optimisation across all of HiGHS's sources done (`ld -r` through GCC's LTO):
the library links that object like any other, so its own links pay nothing
for it, and builds that cannot take LTO objects (the sanitized one, the C++
benchmark program) link it as they link any archive.  On the MIP presolve of
a 90,000-column transport model this is about 5 % faster than the plain
static build (benchmark bench/bench_highs_speed.py).  A compiler that cannot
do this (Clang, a GCC without LTO; probed first) gets the plain build.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path

from sdist_fetch import fetch_sdist

VERSION = "1.16.0"
SHA256 = "83519368321b1ac0ed508b8562b335928b6fd249e2ab42ff0218491e1486d985"
# Raised when the build changes in a way the configuration below does not
# show (a different step after CMake).
BUILD_REVISION = 2

# Changes made to the pinned source before it is built: in a file of the
# source, one passage (found exactly once, or the build stops) and what
# replaces it.  Their text is part of the build's configuration, so that a
# change to them builds the engine again.
#
# The presolve of a MIP looks at the user interrupt nowhere and at the time
# limit only every 1,024 reductions: its first full pass over the rows and
# columns made none on an SOS of 10^6 members, and it ran 5 s past a stop.
# Here the pass looks at the time limit every 1,024 rows and columns, and
# each look at the time limit asks the MIP solver's interrupt callback too
# (with the message "Presolve"), as the MIP solver's own checks do.  A
# presolve stopped so left the MIP solver to set up its search (1.3 s on
# what the SOS's presolve left) before its first check: the time limit and
# the interrupt are looked at once more as presolve ends, and either ends
# the solve there, as an infeasible presolve does.
#
# The MIP solver's other phases before its search, and the LPs it solves,
# looked at neither stop for as long as they ran (HiGHS alone ran as long):
#  - Fourier-Motzkin elimination in presolve adds no reduction until its
#    block of steps ends, so the look every 1,024 reductions never came:
#    z = max of 300,000 operands ran 20 s past a time limit of 5 (each step
#    unlinks rows from z's column of 600,000 entries).  It now looks after
#    each step; a stop ends the block there, as its own limit does.
#  - The partition of the objective's binaries into cliques, in the
#    search's setup, scans the columns left at the start of each part: a
#    cycle cover of 50,000 binaries (parts of two) spent 13 s there, 100,000
#    about 55.  It now looks every 64 parts; a stop leaves each column left
#    a part of its own (a weaker partition, and a valid one).
#  - The feasibility jump heuristic ended on its effort alone (2 s on the
#    SOS of 150,000 members): its control callback also ends it on a stop,
#    and the limits are looked at after it, and again before and after the
#    root's first LP (symmetry detection and that LP's presolve come
#    between: 1.5 s on that SOS).
#  - The dual simplex's bound-flipping ratio test passes one group of
#    breakpoints per pass over its candidates: on the root LP of that SOS
#    one iteration took 15 s.  The pass looks at the simplex solver's stops
#    (time limit, interrupt) every 64 groups; a stop ends the test at the
#    groups found so far (as its own limit on the step does), the iteration
#    completes and the solver stops after it.
#  - The MIP's LPs had no interrupt callback: terminate() waited for the
#    LP.  Their simplex and interior point checks now ask the MIP's
#    interrupt callback (message "LP"; not in sub-MIPs, nor while workers
#    run in parallel), and an LP so interrupted counts as one stopped by its
#    time limit.
#  - The presolve's enumeration of the solutions of short binary rows (up
#    to 400 rows, each propagated over the whole model per solution, after
#    a comparison of each with every other candidate row), the passes over
#    the model that prepare it and probing, the extraction of cliques from
#    the rows, and its sparsification (one pass per equation, whose fill
#    marks each column changed, a pass over its column) looked at neither
#    stop until they ended: an OR over 10^6 binaries spent 11 s in the
#    enumeration and its preparation, 10^5 piecewise-linear constraints of
#    one column ran 1.3 s past the limit in sparsification.  They look at
#    the time limit and the interrupt before each candidate row and
#    equation, between the preparation's passes and every 1,024 rows of the
#    extraction; a stop ends presolve there (as probing's own time check
#    does; the extraction keeps the cliques found so far).
#  - A hash table shrinks when a quarter of its slots or fewer are used;
#    where the entries left hold a run longer than its probe limit in half
#    the slots, the shrink grew the table back, and the next erase shrank
#    it again: a pass over the table per erase.  The clique table's edges
#    of an OR over 3x10^5 binaries (each binary paired with the result)
#    did so for each edge removed, 90 s in one presolve step out of reach
#    of every stop.  A shrink that grew back waits until the entries have
#    halved before the next try.
#  - Clique merging (after probing, and in the search's separation) extends
#    each clique by the candidates that every member neighbours, a query
#    per pair: a set packing of 30,000 binaries (x_i + x_{i+1} + x_{i+2} <=
#    1 and sum x <= 1) ran 10 s to 90 s past a time limit of 10, and at
#    100,000 no stop was seen for minutes (highspy alone the same).  It
#    looks at the stops every 16,384 queries and clique entries looked at;
#    a stop leaves the clique being extended as it was and ends the merging,
#    probing applies what it found and presolve ends.
#  - A stop that ends the MIP solve in presolve left presolve rebuilding,
#    for the reduced model, what only the search or more presolve would use:
#    the clique table and the implications are now left empty (1.3 s for a
#    million cliques of an OR over 5,000 binaries beside an AND), and
#    presolve's sets of equations and of implied bound sources are neither
#    copied nor rebuilt (0.9 s for 10^5 piecewise-linear constraints).
#  - The set-up of a MIP's presolve (a pass over every nonzero, linking it
#    into the row and column lists: 2 s and more at 3 million) looks at the
#    stops before it starts, between its steps and every 65,536 nonzeros,
#    rows and columns; a stop there ends presolve with the model as it was.
#    Not the set-up of a restart's presolve: that presolve ends, stopped or
#    not, by moving the LP's cuts to the cut pool through the structures
#    the set-up builds, and a stop there left them unbuilt (a segmentation
#    fault in moveCutsToPool: Ctrl-C, and a time limit, reached there).
#    Rows of 65,536 entries and more look before their presolve, before
#    their scaling (an update of the matrix per entry: 0.7 s at a million)
#    and along the pass over their implied bounds.
#  - The search for parallel rows and columns hashes every nonzero into
#    its row's and its column's hash (a power modulo a prime each: 1 to 1.8
#    s past the limit for a set packing of 10^6 binaries), and compares each
#    row and column with every other of its hash bucket: 70,000 columns of
#    one covering row with different costs took 4.5 minutes (no time limit
#    was seen: it makes no reduction).  The hashing looks at the stops
#    every 65,536 nonzeros; the comparisons, the comparison of each column
#    with the others of its shortest row (dominated columns) and the pass
#    for implied integers every 1,024 columns and rows and every 65,536
#    comparisons, the
#    aggregator before it sorts its candidates (0.5 s for 10^5
#    piecewise-linear constraints of one column) and every 1,024 of them
#    (most fail without the reduction the count-based check waits for).
#    Probing looked at the time limit alone: it asks the interrupt too, at
#    most every 50 ms.  What probing and the enumeration found was applied
#    after them whatever the stops said (an OR over 3x10^5 binaries: the
#    enumeration's loop ended just past the time limit, and removing the
#    columns it fixed took a second more): a stop before it ends presolve
#    with the findings unapplied, as probing's own time check does.  What
#    the solutions of one row show is added through the clique table, whose
#    fixings can remove hundreds of thousands of cliques in one step (the
#    same OR: a second after the row's enumeration, itself half a second
#    of propagation): the stops are looked at between the two, and a stop
#    leaves the row's findings out.
#  - Between the engine's check of the model as its run starts (a pass over
#    every nonzero: 1.5 s at 6 million, after the same check as the model
#    was handed over) and presolve's first check, the MIP solver sets up
#    its data and presolve copies the model (a second more): a stop there
#    acted up to 3 s late on a max of 2 million operands.  The stops are
#    looked at before the copy ("Presolve start"); a stop ends the solve
#    with the model as it was.
#  - A stopped search sets its open nodes aside by going back up the dive
#    one level at a time, undoing each domain change with an update of every
#    conflict that watches its column: a dive of 33,000 levels beside 37,000
#    conflicts (a MILP of 7 columns with costs from 7e-8 to 4e7) spent 9 s
#    there after the time limit.  On a stop the open subtrees are kept as one
#    node of the global domain whose lower bound is the least of theirs (a
#    relaxation of each: the bound stays valid) and the local domain is
#    reset at once.
# Every check outside the search asks through stopRequested or presolve's
# checkTimeLimit (the time limit on the MIP's clock, then the interrupt
# callback with the phase as its message: "Presolve", "Presolve start",
# "Presolve set-up", "Long row", "Enumeration", "Enumeration results",
# "Probing set-up", "Probing", "Probing results", "Clique extraction",
# "Clique merging", "Dominated columns", "Row and column hashes", "Parallel
# rows and columns", "Implied integers", "Aggregator", "Sparsify",
# "Fourier-Motzkin", "Setup", "Feasibility jump", "LP", "Search"; the
# library reads those as stop checks, the search's own ("MIP check limits")
# as its progress reports.  tests/module/test_highs_patches.py interrupts
# the engine at each phase of presolve from "Presolve start" to "Sparsify",
# and in the search, where a stop sets the dive aside ("Search"); the
# checks of "Presolve" (its first pass and the reductions), "Fourier-Motzkin",
# "Setup", "Feasibility jump" and "LP" are not interrupted there one by one.
#
# Apart from the stops: the MIP solver scales each row that holds a
# continuous column so that its largest continuous entry is about 1 (at the
# end of presolve, and with presolve off too).  The scale multiplies the
# row's integer entries and its sides as well: 1e5 beside a continuous entry
# of 9.48e-12 became 1.5e16, past the 1e15 the engine takes in a matrix, and
# a side of 5e9 beside 1e-11 became 3.4e20, past its infinite bound.  The
# MIP's LP relaxation then refused the model, and the search went on over an
# empty LP whose missing solution its heuristics read: a segmentation fault
# under Presolve 0 (highspy alone the same on the model the library hands
# over).  The scale now stops below both limits, those of the LP
# relaxation's own solver (its infinite bound is 1e20 whatever the MIP's
# is: the library gives the MIP none).  Whatever else that solver refuses
# (an entry the MIP's large_matrix_value lets through) now ends the MIP
# solve with a solve error as its root is set up, not a search over an
# empty LP.  test_highs_patches.py solves each kind without presolve.
#
# A MIP search that ends optimal has its point checked by the engine once
# more, and a semi-continuous column off its range by more than the MIP
# feasibility tolerance turned the answer into a solve error, without the
# point or the bound: 3015 with its optimum moved to 1e-3 and its objective
# times 8, 1.5e-5 off, then went to SCIP (6 s, SUBOPTIMAL).  The library
# checks every point in the model itself and polishes one that misses
# (solve/engine_solve.h): the engine keeps its optimal status and warns.
PATCHES = [
    (
        "highs/presolve/HPresolve.cpp",
        """HPresolve::Result HPresolve::checkTimeLimit() {
  assert(timer);
  if (options->time_limit < kHighsInf && timer->read() >= options->time_limit)
    return Result::kStopped;
  return Result::kOk;
}
""",
        """HPresolve::Result HPresolve::checkTimeLimit(const char* phase) {
  assert(timer);
  if (options->time_limit < kHighsInf && timer->read() >= options->time_limit)
    return Result::kStopped;
  if (mipsolver != nullptr && !mipsolver->submip && mipsolver->mipdata_ &&
      mipsolver->callback_ != nullptr && mipsolver->callback_->user_callback &&
      mipsolver->callback_->callbackActive(kCallbackMipInterrupt)) {
    mipsolver->callback_->clearHighsCallbackOutput();
    if (mipsolver->mipdata_->interruptFromCallbackWithData(
            kCallbackMipInterrupt, mipsolver->solution_objective_, phase))
      return Result::kStopped;
  }
  return Result::kOk;
}
""",
    ),
    (
        "highs/mip/HighsMipSolver.cpp",
        """  mipdata_->runMipPresolve(options_mip_->presolve_reduction_limit);
  profiling_->stop(kMipClockRunPresolve);
  profiling_->stop(kPresolveTime);
""",
        """  mipdata_->runMipPresolve(options_mip_->presolve_reduction_limit);
  profiling_->stop(kMipClockRunPresolve);
  profiling_->stop(kPresolveTime);
  if (modelstatus_ == HighsModelStatus::kNotset && !submip) {
    if (options_mip_->time_limit < kHighsInf &&
        timer_.read() >= options_mip_->time_limit) {
      modelstatus_ = HighsModelStatus::kTimeLimit;
    } else if (callback_ != nullptr && callback_->user_callback &&
               callback_->callbackActive(kCallbackMipInterrupt)) {
      callback_->clearHighsCallbackOutput();
      if (mipdata_->interruptFromCallbackWithData(
              kCallbackMipInterrupt, solution_objective_, "Presolve"))
        modelstatus_ = HighsModelStatus::kInterrupt;
    }
  }
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """    for (HighsInt row = 0; row != model->num_row_; ++row) {
      if (rowDeleted[row]) continue;
      HPRESOLVE_CHECKED_CALL(rowPresolve(postsolve_stack, row));
      changedRowFlag[row] = false;
    }
""",
        """    for (HighsInt row = 0; row != model->num_row_; ++row) {
      if ((row & 1023) == 1023) HPRESOLVE_CHECKED_CALL(checkTimeLimit());
      if (rowDeleted[row]) continue;
      HPRESOLVE_CHECKED_CALL(rowPresolve(postsolve_stack, row));
      changedRowFlag[row] = false;
    }
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """    for (HighsInt col = 0; col != model->num_col_; ++col) {
      if (colDeleted[col]) continue;
      HPRESOLVE_CHECKED_CALL(colPresolve(postsolve_stack, col, timing));
      changedColFlag[col] = false;
    }
""",
        """    for (HighsInt col = 0; col != model->num_col_; ++col) {
      if ((col & 1023) == 1023) HPRESOLVE_CHECKED_CALL(checkTimeLimit());
      if (colDeleted[col]) continue;
      HPRESOLVE_CHECKED_CALL(colPresolve(postsolve_stack, col, timing));
      changedColFlag[col] = false;
    }
""",
    ),
    (
        "highs/mip/HighsMipSolverData.h",
        """  bool checkLimits(int64_t nodeOffset = 0) const;
""",
        """  bool checkLimits(int64_t nodeOffset = 0) const;
  bool stopRequested(const char* phase) const;
""",
    ),
    (
        "highs/mip/HighsMipSolverData.cpp",
        """void HighsMipSolverData::checkObjIntegrality() {
""",
        """// The time limit or the user interrupt (asked with the phase as its
// message), for work outside the search's own checks.
bool HighsMipSolverData::stopRequested(const char* phase) const {
  const HighsOptions& options = *mipsolver.options_mip_;
  if (options.time_limit < kHighsInf &&
      mipsolver.timer_.read() >= options.time_limit)
    return true;
  if (mipsolver.submip || parallelLockActive() ||
      mipsolver.callback_ == nullptr || !mipsolver.callback_->user_callback ||
      !mipsolver.callback_->callbackActive(kCallbackMipInterrupt))
    return false;
  mipsolver.callback_->clearHighsCallbackOutput();
  return interruptFromCallbackWithData(kCallbackMipInterrupt,
                                       mipsolver.solution_objective_, phase);
}

void HighsMipSolverData::checkObjIntegrality() {
""",
    ),
    (
        "highs/presolve/HPresolveFourierMotzkin.cpp",
        """  // main loop: eliminate variables from heap
  while (!heap.empty()) {""",
        """  // main loop: eliminate variables from heap
  bool stopped = false;
  while (!heap.empty()) {""",
    ),
    (
        "highs/presolve/HPresolveFourierMotzkin.cpp",
        """    if (checkLimits(postsolve_stack) != Result::kOk) break;
  }""",
        """    if (checkLimits(postsolve_stack) != Result::kOk) break;
    // A step adds no reduction until the block ends: the stops are looked
    // at after each.
    if (checkTimeLimit("Fourier-Motzkin") != Result::kOk) {
      stopped = true;
      break;
    }
  }""",
    ),
    (
        "highs/presolve/HPresolveFourierMotzkin.cpp",
        """    printLog(numColsEliminatedBlock, numRowsEliminated, numRowsAdded);
  }

  return finalise();
}""",
        """    printLog(numColsEliminatedBlock, numRowsEliminated, numRowsAdded);
  }

  const Result result = finalise();
  return stopped ? Result::kStopped : result;
}""",
    ),
    (
        "highs/mip/HighsCliqueTable.h",
        """  void cliquePartition(const std::vector<double>& objective,
                       std::vector<CliqueVar>& clqVars,
                       std::vector<HighsInt>& partitionStart);""",
        """  void cliquePartition(const std::vector<double>& objective,
                       std::vector<CliqueVar>& clqVars,
                       std::vector<HighsInt>& partitionStart,
                       const HighsMipSolver* stops = nullptr);""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """void HighsCliqueTable::cliquePartition(const std::vector<double>& objective,
                                       std::vector<CliqueVar>& clqVars,
                                       std::vector<HighsInt>& partitionStart) {""",
        """void HighsCliqueTable::cliquePartition(const std::vector<double>& objective,
                                       std::vector<CliqueVar>& clqVars,
                                       std::vector<HighsInt>& partitionStart,
                                       const HighsMipSolver* stops) {""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """    if (i == extensionEnd) {
      partitionStart.push_back(i);
      extensionEnd = numClqVars;
""",
        """    if (i == extensionEnd) {
      partitionStart.push_back(i);
      // Each partition starts with a pass over the columns left: a stop
      // leaves each of them a partition of its own.
      if (stops != nullptr && (partitionStart.size() & 63) == 0 &&
          stops->mipdata_->stopRequested("Setup")) {
        for (++i; i < numClqVars; ++i) partitionStart.push_back(i);
        break;
      }
      extensionEnd = numClqVars;
""",
    ),
    (
        "highs/mip/HighsObjectiveFunction.h",
        """  void setupCliquePartition(const HighsDomain& globaldom,
                            HighsCliqueTable& cliqueTable);""",
        """  void setupCliquePartition(const HighsDomain& globaldom,
                            HighsCliqueTable& cliqueTable,
                            const HighsMipSolver* stops = nullptr);""",
    ),
    (
        "highs/mip/HighsObjectiveFunction.cpp",
        """void HighsObjectiveFunction::setupCliquePartition(
    const HighsDomain& globaldom, HighsCliqueTable& cliqueTable) {""",
        """void HighsObjectiveFunction::setupCliquePartition(
    const HighsDomain& globaldom, HighsCliqueTable& cliqueTable,
    const HighsMipSolver* stops) {""",
    ),
    (
        "highs/mip/HighsObjectiveFunction.cpp",
        """  cliqueTable.cliquePartition(model->col_cost_, clqvars, cliquePartitionStart);""",
        """  cliqueTable.cliquePartition(model->col_cost_, clqvars, cliquePartitionStart,
                              stops);""",
    ),
    (
        "highs/mip/HighsMipSolverData.cpp",
        """  objectiveFunction.setupCliquePartition(getDomain(), cliquetable);""",
        """  objectiveFunction.setupCliquePartition(getDomain(), cliquetable, &mipsolver);""",
    ),
    (
        "highs/mip/HighsFeasibilityJump.cpp",
        """    if (status.effortSinceLastImprovement > kMaxEffortSinceLastImprovement ||
        status.totalEffort > kMaxTotalEffort) {""",
        """    if (status.effortSinceLastImprovement > kMaxEffortSinceLastImprovement ||
        status.totalEffort > kMaxTotalEffort ||
        stopRequested("Feasibility jump")) {""",
    ),
    (
        "highs/mip/HighsMipSolver.cpp",
        """    // End of pre-root-node heuristics
""",
        """    if (mipdata_->checkLimits()) {
      cleanupSolve();
      return;
    }
    // End of pre-root-node heuristics
""",
    ),
    (
        "highs/mip/HighsMipSolverData.cpp",
        """  profiling->start(kMipClockEvaluateRootLp);
  HighsLpRelaxation::Status status = evaluateRootLp(worker);
  profiling->stop(kMipClockEvaluateRootLp);
""",
        """  if (checkLimits()) return clockOff(profiling);
  profiling->start(kMipClockEvaluateRootLp);
  HighsLpRelaxation::Status status = evaluateRootLp(worker);
  profiling->stop(kMipClockEvaluateRootLp);
""",
    ),
    (
        "highs/mip/HighsMipSolverData.cpp",
        """  if (status == HighsLpRelaxation::Status::kInfeasible ||
      status == HighsLpRelaxation::Status::kUnbounded)
    return clockOff(profiling);

  firstlpsol = getLp().getSolution().col_value;""",
        """  if (status == HighsLpRelaxation::Status::kInfeasible ||
      status == HighsLpRelaxation::Status::kUnbounded)
    return clockOff(profiling);
  if (checkLimits()) return clockOff(profiling);

  firstlpsol = getLp().getSolution().col_value;""",
    ),
    (
        "highs/simplex/HEkkDualRow.cpp",
        """  while (selectTheta < kMaxSelectTheta) {
    double remainTheta = kInitialRemainTheta;
""",
        """  while (selectTheta < kMaxSelectTheta) {
    // One pass per group of breakpoints: the stops end the ratio test at
    // the groups found so far.
    if ((workGroup.size() & 63) == 0 && ekk_instance_.bailout()) break;
    double remainTheta = kInitialRemainTheta;
""",
    ),
    (
        "highs/mip/HighsLpRelaxation.cpp",
        """HighsLpRelaxation::HighsLpRelaxation(const HighsMipSolver& mipsolver)
    : mipsolver(mipsolver), worker_(nullptr) {
""",
        """// The LP solves of a MIP (not of its sub-MIPs) ask the MIP's user
// interrupt at their own interrupt checks.
static void askMipInterrupt(Highs& lpsolver, const HighsMipSolver& mipsolver) {
  if (mipsolver.submip || mipsolver.callback_ == nullptr) return;
  const HighsMipSolver* mip = &mipsolver;
  lpsolver.setCallback(
      [mip](int, const std::string&, const HighsCallbackOutput*,
            HighsCallbackInput* in, void*) {
        if (mip->mipdata_ != nullptr && in != nullptr &&
            mip->mipdata_->stopRequested("LP"))
          in->user_interrupt = true;
      },
      nullptr);
  lpsolver.startCallback(kCallbackSimplexInterrupt);
  lpsolver.startCallback(kCallbackIpmInterrupt);
}

HighsLpRelaxation::HighsLpRelaxation(const HighsMipSolver& mipsolver)
    : mipsolver(mipsolver), worker_(nullptr) {
""",
    ),
    (
        "highs/mip/HighsLpRelaxation.cpp",
        """  adjustSymBranchingCol = true;
  solved_first_lp = true;
  row_ep.size = 0;
}
""",
        """  adjustSymBranchingCol = true;
  solved_first_lp = true;
  row_ep.size = 0;
  askMipInterrupt(lpsolver, mipsolver);
}
""",
    ),
    (
        "highs/mip/HighsLpRelaxation.cpp",
        """  objective = -kHighsInf;
  solved_first_lp = true;
  row_ep.size = 0;
}
""",
        """  objective = -kHighsInf;
  solved_first_lp = true;
  row_ep.size = 0;
  askMipInterrupt(lpsolver, mipsolver);
}
""",
    ),
    (
        "highs/mip/HighsLpRelaxation.cpp",
        """    case HighsModelStatus::kTimeLimit:
      return Status::kError;""",
        """    case HighsModelStatus::kTimeLimit:
    case HighsModelStatus::kInterrupt:
      return Status::kError;""",
    ),
    (
        "highs/presolve/HPresolveEnumeration.cpp",
        """  auto removeSimilarRows = [&](std::vector<CandidateRow>& rows) {
    if (rows.size() <= 1) return;
""",
        """  bool stoppedComparingRows = false;
  auto removeSimilarRows = [&](std::vector<CandidateRow>& rows) {
    if (rows.size() <= 1) return;
""",
    ),
    (
        "highs/presolve/HPresolveEnumeration.cpp",
        """    for (size_t i = 0; i < rows.size() - 1; i++) {
      // get row index and skip removed rows
      HighsInt r = rows[i].row;
      if (r == -1) continue;
""",
        """    for (size_t i = 0; i < rows.size() - 1; i++) {
      // Each row is compared with every other.
      if (checkTimeLimit("Enumeration") != Result::kOk) {
        stoppedComparingRows = true;
        return;
      }
      // get row index and skip removed rows
      HighsInt r = rows[i].row;
      if (r == -1) continue;
""",
    ),
    (
        "highs/presolve/HPresolveEnumeration.cpp",
        """  removeSimilarRows(rows);
""",
        """  removeSimilarRows(rows);
  if (stoppedComparingRows) return Result::kStopped;
""",
    ),
    (
        "highs/presolve/HPresolveEnumeration.cpp",
        """  for (const auto& r : rows) {
    // get row index
    HighsInt row = r.row;
""",
        """  for (const auto& r : rows) {
    HPRESOLVE_CHECKED_CALL(checkTimeLimit("Enumeration"));
    // get row index
    HighsInt row = r.row;
""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """  HighsDomain& globaldom = mipsolver.mipdata_->getDomain();

  for (HighsInt i : mipsolver.mipdata_->postSolveStack.getNonCutRows()) {
    HighsInt start = mipsolver.mipdata_->ARstart_[i];
""",
        """  HighsDomain& globaldom = mipsolver.mipdata_->getDomain();

  // A stop keeps the cliques found so far.
  HighsInt numRowsSeen = 0;
  for (HighsInt i : mipsolver.mipdata_->postSolveStack.getNonCutRows()) {
    if ((++numRowsSeen & 1023) == 0 &&
        mipsolver.mipdata_->stopRequested("Clique extraction"))
      break;
    HighsInt start = mipsolver.mipdata_->ARstart_[i];
""",
    ),
    (
        "highs/presolve/HPresolveProbingUtil.cpp",
        """  shrinkProblem(postsolve_stack);

  // first call?
  firstCall = !mipsolver->mipdata_->cliquesExtracted;

  // todo: rows that become setppc after domain propagation (below) are
  // not normalised and thus cannot be deleted by clique merging
  if (firstCall) HPRESOLVE_CHECKED_CALL(normaliseCliqueRows(postsolve_stack));

  toCSC(model->a_matrix_.value_, model->a_matrix_.index_,
        model->a_matrix_.start_);
  okFromCSC(model->a_matrix_.value_, model->a_matrix_.index_,
            model->a_matrix_.start_);
""",
        """  // Each step below is a pass over the model: the stops are looked at
  // between them.
  shrinkProblem(postsolve_stack);
  HPRESOLVE_CHECKED_CALL(checkTimeLimit("Probing set-up"));

  // first call?
  firstCall = !mipsolver->mipdata_->cliquesExtracted;

  // todo: rows that become setppc after domain propagation (below) are
  // not normalised and thus cannot be deleted by clique merging
  if (firstCall) HPRESOLVE_CHECKED_CALL(normaliseCliqueRows(postsolve_stack));
  HPRESOLVE_CHECKED_CALL(checkTimeLimit("Probing set-up"));

  toCSC(model->a_matrix_.value_, model->a_matrix_.index_,
        model->a_matrix_.start_);
  okFromCSC(model->a_matrix_.value_, model->a_matrix_.index_,
            model->a_matrix_.start_);
  HPRESOLVE_CHECKED_CALL(checkTimeLimit("Probing set-up"));
""",
    ),
    (
        "highs/presolve/HPresolveEnumeration.cpp",
        """  // vector of rows
  std::vector<CandidateRow> rows;
""",
        """  HPRESOLVE_CHECKED_CALL(checkTimeLimit("Enumeration"));
  // vector of rows
  std::vector<CandidateRow> rows;
""",
    ),
    (
        "highs/presolve/HPresolveSparsify.cpp",
        """  for (HighsInt eqrow : tmpEquations) {
    if (rowDeleted[eqrow]) continue;
""",
        """  for (HighsInt eqrow : tmpEquations) {
    HPRESOLVE_CHECKED_CALL(checkTimeLimit("Sparsify"));
    if (rowDeleted[eqrow]) continue;
""",
    ),
    (
        "highs/util/HighsHash.h",
        """  u64 numElements = 0;

  template <typename IterType>
  class HashTableIterator {""",
        """  u64 numElements = 0;
  // Below this many entries a shrink is tried (after one grew back).
  u64 shrinkBelow = ~u64{0};

  template <typename IterType>
  class HashTableIterator {""",
    ),
    (
        "highs/util/HighsHash.h",
        """    makeEmptyTable(2 * oldCapactiy);

    for (u64 i = 0; i != oldCapactiy; ++i)""",
        """    makeEmptyTable(2 * oldCapactiy);
    shrinkBelow = ~u64{0};

    for (u64 i = 0; i != oldCapactiy; ++i)""",
    ),
    (
        "highs/util/HighsHash.h",
        """    if (capacity != 128 && numElements < capacity / 4) {
      shrinkTable();
      return true;
    }""",
        """    if (capacity != 128 && numElements < capacity / 4 &&
        numElements < shrinkBelow) {
      shrinkTable();
      // The entries did not fit in half the slots: the table grew back.
      if (tableSizeMask + 1 >= capacity) shrinkBelow = numElements / 2;
      return true;
    }""",
    ),
    (
        "highs/mip/HighsCliqueTable.h",
        """  void collectCliques(const std::vector<CliqueVar>& clique);

""",
        """  void collectCliques(const std::vector<CliqueVar>& clique);

  // The clique merging's work (clique entries looked at, besides the
  // neighbourhood queries) and the work at which it looks at the stops next.
  int64_t mergingWork = 0;
  int64_t nextStopCheck = 0;
  bool stoppedMerging = false;
  bool mergingStopped(const HighsMipSolver* stops);

""",
    ),
    (
        "highs/mip/HighsCliqueTable.h",
        """
  void runCliqueMerging(HighsDomain& globaldomain);

  void runCliqueMerging(HighsDomain& globaldomain,
                        std::vector<CliqueVar>& clique, bool equation = false);

  void rebuild(HighsInt ncols,
               const presolve::HighsPostsolveStack& postSolveStack,
               const HighsDomain& globaldomain,
               const std::vector<HighsInt>& cIndex,
               const std::vector<HighsInt>& rIndex);

""",
        """
  void runCliqueMerging(HighsDomain& globaldomain,
                        const HighsMipSolver* stops = nullptr);

  void runCliqueMerging(HighsDomain& globaldomain,
                        std::vector<CliqueVar>& clique, bool equation = false,
                        const HighsMipSolver* stops = nullptr);

  void rebuild(HighsInt ncols,
               const presolve::HighsPostsolveStack& postSolveStack,
               const HighsDomain& globaldomain,
               const std::vector<HighsInt>& cIndex,
               const std::vector<HighsInt>& rIndex, bool keepCliques = true);

""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """  for (CliqueVar v : clique) {
    invertedHashList[v.index()].for_each([&](HighsInt cliqueid) {
""",
        """  for (CliqueVar v : clique) {
    mergingWork += numcliquesvar[v.index()];
    invertedHashList[v.index()].for_each([&](HighsInt cliqueid) {
""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """
void HighsCliqueTable::runCliqueMerging(HighsDomain& globaldomain,
                                        std::vector<CliqueVar>& clique,
                                        bool equation) {
  CliqueVar extensionstart;
""",
        """
// Merging extends each clique by the candidates that every member and every
// other candidate neighbours, a query per pair: the stops are looked at
// once the work (queries and clique entries looked at) has grown by this
// much since the last look.  A stop leaves the clique being extended as it
// was and ends the merging.
static constexpr int64_t kMergingWorkPerStopCheck = int64_t{1} << 14;

bool HighsCliqueTable::mergingStopped(const HighsMipSolver* stops) {
  if (stops == nullptr) return false;
  if (stoppedMerging) return true;
  const int64_t work = numNeighbourhoodQueries + mergingWork;
  if (work < nextStopCheck) return false;
  nextStopCheck = work + kMergingWorkPerStopCheck;
  stoppedMerging = stops->mipdata_->stopRequested("Clique merging");
  return stoppedMerging;
}

void HighsCliqueTable::runCliqueMerging(HighsDomain& globaldomain,
                                        std::vector<CliqueVar>& clique,
                                        bool equation,
                                        const HighsMipSolver* stops) {
  CliqueVar extensionstart;
""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """    HighsInt end = cliques[cliqueid].end;

    for (HighsInt i = start; i != end; ++i) {
      if (iscandidate[cliqueentries[i].index()] ||
""",
        """    HighsInt end = cliques[cliqueid].end;

    mergingWork += end - start;
    for (HighsInt i = start; i != end; ++i) {
      if (iscandidate[cliqueentries[i].index()] ||
""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """    if (clique[i] == extensionstart) continue;

""",
        """    if (clique[i] == extensionstart) continue;
    if (mergingStopped(stops)) {
      clique.resize(initialCliqueSize);
      break;
    }

""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """    while (i < static_cast<HighsInt>(clique.size())) {
      CliqueVar extvar = clique[i];
""",
        """    while (i < static_cast<HighsInt>(clique.size())) {
      if (mergingStopped(stops)) {
        clique.resize(initialCliqueSize);
        break;
      }
      CliqueVar extvar = clique[i];
""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """
void HighsCliqueTable::runCliqueMerging(HighsDomain& globaldomain) {
  std::vector<CliqueVar> extensionvars;
""",
        """
void HighsCliqueTable::runCliqueMerging(HighsDomain& globaldomain,
                                        const HighsMipSolver* stops) {
  mergingWork = 0;
  nextStopCheck = 0;
  stoppedMerging = false;
  bool stopped = false;
  std::vector<CliqueVar> extensionvars;
""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """    if (numclqvars == 0) continue;

""",
        """    if (numclqvars == 0) continue;
    mergingWork += numclqvars;
    if (mergingStopped(stops)) {
      stopped = true;
      break;
    }

""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """    auto addCands = [&](HighsInt cliqueid) {
      HighsInt start = cliques[cliqueid].start;
      HighsInt end = cliques[cliqueid].end;

      for (HighsInt i = start; i != end; ++i) {
        if (iscandidate[cliqueentries[i].index()] ||
""",
        """    auto addCands = [&](HighsInt cliqueid) {
      HighsInt start = cliques[cliqueid].start;
      HighsInt end = cliques[cliqueid].end;
      mergingWork += end - start;

      for (HighsInt i = start; i != end; ++i) {
        if (iscandidate[cliqueentries[i].index()] ||
""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """      if (clqvars[i] == extensionstart) continue;

""",
        """      if (clqvars[i] == extensionstart) continue;
      if (mergingStopped(stops)) {
        stopped = true;
        break;
      }

""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """
    if (!extensionvars.empty()) {
      // todo, shuffle extension vars?
      randgen.shuffle(extensionvars.data(),
                      static_cast<HighsInt>(extensionvars.size()));
      HighsInt i = 0;
      while (i < static_cast<HighsInt>(extensionvars.size())) {
        CliqueVar extvar = extensionvars[i];
""",
        """
    if (!stopped && !extensionvars.empty()) {
      // todo, shuffle extension vars?
      randgen.shuffle(extensionvars.data(),
                      static_cast<HighsInt>(extensionvars.size()));
      HighsInt i = 0;
      while (i < static_cast<HighsInt>(extensionvars.size())) {
        if (mergingStopped(stops)) {
          stopped = true;
          break;
        }
        CliqueVar extvar = extensionvars[i];
""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """                            extensionvars.end());
      }
    }

""",
        """                            extensionvars.end());
      }
    }

    if (stopped) {
      extensionvars.clear();
      break;
    }

""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """
  if (haveNonModelCliquesToMerge) {
    for (HighsInt k = 0; k != numcliqueslots; ++k) {
      if (cliques[k].start == -1) continue;
      if (cliques[k].origin != -1) continue;
      // if (cliques[k].end - cliques[k].start <= 1000) continue;

""",
        """
  if (haveNonModelCliquesToMerge && !stopped) {
    for (HighsInt k = 0; k != numcliqueslots; ++k) {
      if (cliques[k].start == -1) continue;
      if (cliques[k].origin != -1) continue;
      // if (cliques[k].end - cliques[k].start <= 1000) continue;
      mergingWork += cliques[k].end - cliques[k].start;
      if (mergingStopped(stops)) break;

""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """      removeClique(k);
      runCliqueMerging(globaldomain, extensionvars);

""",
        """      removeClique(k);
      runCliqueMerging(globaldomain, extensionvars, false, stops);

""",
    ),
    (
        "highs/mip/HighsCliqueTable.cpp",
        """    const std::vector<HighsInt>& orig2reducedcol,
    const std::vector<HighsInt>& orig2reducedrow) {
  HighsCliqueTable newCliqueTable(ncols);
  newCliqueTable.setinPresolveProbingFlag(inPresolveProbing);
  newCliqueTable.setMinEntriesForParallelism(minEntriesForParallelism);
  for (size_t i = 0; i != cliques.size(); ++i) {
    if (cliques[i].start == -1) continue;
""",
        """    const std::vector<HighsInt>& orig2reducedcol,
    const std::vector<HighsInt>& orig2reducedrow, bool keepCliques) {
  HighsCliqueTable newCliqueTable(ncols);
  newCliqueTable.setinPresolveProbingFlag(inPresolveProbing);
  newCliqueTable.setMinEntriesForParallelism(minEntriesForParallelism);
  for (size_t i = 0; keepCliques && i != cliques.size(); ++i) {
    if (cliques[i].start == -1) continue;
""",
    ),
    (
        "highs/mip/HighsImplications.h",
        """  void rebuild(HighsInt ncols, const std::vector<HighsInt>& cIndex,
               const std::vector<HighsInt>& rIndex);

""",
        """  void rebuild(HighsInt ncols, const std::vector<HighsInt>& cIndex,
               const std::vector<HighsInt>& rIndex, bool keep = true);

""",
    ),
    (
        "highs/mip/HighsImplications.cpp",
        """                                const std::vector<HighsInt>& orig2reducedcol,
                                const std::vector<HighsInt>& orig2reducedrow) {
  std::vector<HighsHashTree<HighsInt, VarBound>> oldvubs;
""",
        """                                const std::vector<HighsInt>& orig2reducedcol,
                                const std::vector<HighsInt>& orig2reducedrow,
                                bool keep) {
  std::vector<HighsHashTree<HighsInt, VarBound>> oldvubs;
""",
    ),
    (
        "highs/mip/HighsImplications.cpp",
        """
  for (HighsInt i = 0; i != oldncols; ++i) {
    if (int(i) >= int(orig2reducedcol.size())) {
""",
        """
  for (HighsInt i = 0; keep && i != oldncols; ++i) {
    if (int(i) >= int(orig2reducedcol.size())) {
""",
    ),
    (
        "highs/mip/HighsImplications.cpp",
        """      if (!mipsolver.mipdata_->parallelLockActive())
        mipsolver.mipdata_->cliquetable.runCliqueMerging(globaldom);

""",
        """      if (!mipsolver.mipdata_->parallelLockActive())
        mipsolver.mipdata_->cliquetable.runCliqueMerging(globaldom,
                                                         &mipsolver);

""",
    ),
    (
        "highs/mip/HighsSearch.cpp",
        """      break;
    }
  }

""",
        """      break;
    }
  }

  // On a stop the search ends here.  Going back up the dive level by level
  // undoes each domain change with an update of every conflict and cut
  // that watches its column (seconds on a dive of 30,000 levels beside as
  // many conflicts), and propagates each open node once more.  The open
  // subtrees are kept instead as one node of the global domain whose lower
  // bound is the least of theirs: a relaxation of each, so that the bound
  // the queue gives stays valid.
  if (mipsolver.mipdata_->stopRequested("Search")) {
    double openLowerBound = kHighsInf;
    for (const NodeData& nodeData : nodestack) {
      depthoffset += nodeData.skipDepthCount;
      if (nodeData.opensubtrees != 0 &&
          nodeData.lower_bound <= getCutoffBound())
        openLowerBound = std::min(openLowerBound, nodeData.lower_bound);
    }
    nodestack.clear();
    resetLocalDomain();
    if (openLowerBound < kHighsInf)
      stashNodeToProcessed(openLowerBound, openLowerBound, 1);
    if (basis) {
      if ((HighsInt)basis->row_status.size() == lp->numRows())
        lp->setStoredBasis(std::move(basis));
      lp->recoverBasis();
    }
    return;
  }

""",
    ),
    (
        "highs/presolve/HPresolve.h",
        """  bool shrinkProblemEnabled;
  size_t reductionLimit;
""",
        """  bool shrinkProblemEnabled;
  // A stop ended presolve, and with it the MIP solve: what only a search or
  // more presolve would use (the clique table, the implications, the sets
  // of equations and of implied bound sources) is not carried over to the
  // reduced model.
  bool solveEnds = false;
  // The set-up of a MIP's presolve looks at the stops (a pass over every
  // nonzero); a stop there leaves presolve without its data structures.
  bool setupLooksAtStops = false;
  bool setupStopped = false;
  // Rows at least this long look at the stops inside their presolve.
  static constexpr HighsInt kLongRow = 65536;
  size_t reductionLimit;
""",
    ),
    (
        "highs/presolve/HPresolve.h",
        """
  bool okFromCSC(const std::vector<double>& Aval,
""",
        """
  // The set-up's look at the stops: true once a stop ended it.
  bool setupStops();

  bool okFromCSC(const std::vector<double>& Aval,
""",
    ),
    (
        "highs/presolve/HPresolve.h",
        """
  Result checkTimeLimit();

""",
        """
  // The time limit, and the MIP's interrupt asked with the phase as its
  // message.
  Result checkTimeLimit(const char* phase = "Presolve");

""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """  if (!okResizeImpliedBoundData()) return false;
  if (!okSetupMatrix()) return false;
""",
        """  if (!okResizeImpliedBoundData()) return false;
  if (setupStops()) return false;
  if (!okSetupMatrix()) return false;
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """  if (!checkUpdateColImpliedBounds(row)) return Result::kOk;
  for (const HighsSliceNonzero& nonzero : getRowVector(row))
    HPRESOLVE_CHECKED_CALL(
        updateColImpliedBounds(row, nonzero.index(), nonzero.value()));
  return Result::kOk;
""",
        """  if (!checkUpdateColImpliedBounds(row)) return Result::kOk;
  // The stops are looked at along a long row; each column's bounds are
  // updated whole.
  HighsInt numSeen = 0;
  for (const HighsSliceNonzero& nonzero : getRowVector(row)) {
    if ((++numSeen & (kLongRow - 1)) == 0)
      HPRESOLVE_CHECKED_CALL(checkTimeLimit("Long row"));
    HPRESOLVE_CHECKED_CALL(
        updateColImpliedBounds(row, nonzero.index(), nonzero.value()));
  }
  return Result::kOk;
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """
  for (HighsInt i = 0; i != model->num_col_; ++i) {
    std::set<HighsInt> newSet;
""",
        """
  if (solveEnds) implRowDualSourceByCol.assign(model->num_col_, {});
  for (HighsInt i = 0; !solveEnds && i != model->num_col_; ++i) {
    std::set<HighsInt> newSet;
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """
  for (HighsInt i = 0; i != model->num_row_; ++i) {
    std::set<HighsInt> newSet;
""",
        """
  if (solveEnds) colImplSourceByRow.assign(model->num_row_, {});
  for (HighsInt i = 0; !solveEnds && i != model->num_row_; ++i) {
    std::set<HighsInt> newSet;
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """  eqiters.assign(model->num_row_, equations.end());
  for (HighsInt i = 0; i != model->num_row_; ++i) {
    if (isEquation(i)) eqiters[i] = equations.emplace(rowsize[i], i).first;
""",
        """  eqiters.assign(model->num_row_, equations.end());
  for (HighsInt i = 0; !solveEnds && i != model->num_row_; ++i) {
    if (isEquation(i)) eqiters[i] = equations.emplace(rowsize[i], i).first;
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """                                             mipsolver->mipdata_->getDomain(),
                                             newColIndex, newRowIndex);
    presolveCliqueTable.rebuild(mipsolver->mipdata_->cliquetable);
    mipsolver->mipdata_->implications.rebuild(model->num_col_, newColIndex,
                                              newRowIndex);
    mipsolver->mipdata_->getCutPool() =
""",
        """                                             mipsolver->mipdata_->getDomain(),
                                             newColIndex, newRowIndex,
                                             !solveEnds);
    presolveCliqueTable.rebuild(mipsolver->mipdata_->cliquetable);
    mipsolver->mipdata_->implications.rebuild(model->num_col_, newColIndex,
                                              newRowIndex, !solveEnds);
    mipsolver->mipdata_->getCutPool() =
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """
bool HPresolve::okFromCSC(const std::vector<double>& Aval,
""",
        """
bool HPresolve::setupStops() {
  if (setupLooksAtStops &&
      checkTimeLimit("Presolve set-up") != Result::kOk)
    setupStopped = true;
  return setupStopped;
}

bool HPresolve::okFromCSC(const std::vector<double>& Aval,
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """  if (!okReserve(Arow, nnz)) return false;

  for (HighsInt i = 0; i != ncol; ++i) {
    HighsInt collen = Astart[i + 1] - Astart[i];
""",
        """  if (!okReserve(Arow, nnz)) return false;
  if (setupStops()) return false;

  for (HighsInt i = 0; i != ncol; ++i) {
    if ((i & 65535) == 65535 && setupStops()) return false;
    HighsInt collen = Astart[i + 1] - Astart[i];
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """                Aindex.begin() + Astart[i + 1]);
  }

  if (!okResize(Anext, nnz)) return false;
  if (!okResize(Aprev, nnz)) return false;
  if (!okResize(ARleft, nnz)) return false;
  if (!okResize(ARright, nnz)) return false;
  // matrixNonZeroChanged cannot be used here: after shrinkProblem,
  // implied bound source sets are non-empty and resets would destroy
  // preserved implied bounds
  for (HighsInt pos = 0; pos != nnz; ++pos) {
    link(pos);
    impliedRowBounds.add(Arow[pos], Acol[pos], Avalue[pos]);
    impliedDualRowBounds.add(Acol[pos], Arow[pos], Avalue[pos]);
  }

  if (equations.empty()) {
    try {
""",
        """                Aindex.begin() + Astart[i + 1]);
  }

  if (!okResize(Anext, nnz)) return false;
  if (!okResize(Aprev, nnz)) return false;
  if (!okResize(ARleft, nnz)) return false;
  if (!okResize(ARright, nnz)) return false;
  if (setupStops()) return false;
  // matrixNonZeroChanged cannot be used here: after shrinkProblem,
  // implied bound source sets are non-empty and resets would destroy
  // preserved implied bounds
  for (HighsInt pos = 0; pos != nnz; ++pos) {
    if ((pos & 65535) == 65535 && setupStops()) return false;
    link(pos);
    impliedRowBounds.add(Arow[pos], Acol[pos], Avalue[pos]);
    impliedDualRowBounds.add(Acol[pos], Arow[pos], Avalue[pos]);
  }

  if (equations.empty()) {
    try {
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """    for (HighsInt i = 0; i != model->num_row_; ++i) {
      // register equation
""",
        """    for (HighsInt i = 0; i != model->num_row_; ++i) {
      if ((i & 65535) == 65535 && setupStops()) return false;
      // register equation
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """                                         HighsInt row) {
  assert(!rowDeleted[row]);

  const bool logging_on = analysis_.logging_on_;
""",
        """                                         HighsInt row) {
  assert(!rowDeleted[row]);
  // A long row takes passes over its entries (a second and more at a
  // million): the stops are looked at before it.
  if (rowsize[row] >= kLongRow)
    HPRESOLVE_CHECKED_CALL(checkTimeLimit("Long row"));

  const bool logging_on = analysis_.logging_on_;
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """                (rhsTightened && model->row_lower_[row] == -kHighsInf)) {
              // check if constraint can be scaled to integral values
""",
        """                (rhsTightened && model->row_lower_[row] == -kHighsInf)) {
              // Scaling a long row changes each of its entries, one update
              // of the matrix each: the stops are looked at before.
              if (rowsize[row] >= kLongRow)
                HPRESOLVE_CHECKED_CALL(checkTimeLimit("Long row"));
              // check if constraint can be scaled to integral values
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """  }
  if (!okSetupPresolveDataStructures()) {
    highsLogUser(options->log_options, HighsLogType::kError,
""",
        """  }
  // A MIP's presolve sets up its data structures with a pass over every
  // nonzero (2 s at 3 million): the stops are looked at before and during
  // it.  A stop leaves the model as it was.  Not at a restart: its presolve
  // ends, stopped or not, by moving the cuts of the LP from the model to
  // the cut pool through those structures, which a stop here leaves unset
  // (a segmentation fault).  The restart's set-up looks at no stop, and a
  // stop asked meanwhile is seen by the checks after it.
  const bool setupStops =
      mipsolver != nullptr && mipsolver->mipdata_->numRestarts == 0;
  if (setupStops) HPRESOLVE_CHECKED_CALL(checkTimeLimit("Presolve set-up"));
  setupLooksAtStops = setupStops;
  const bool setupDone = okSetupPresolveDataStructures();
  setupLooksAtStops = false;
  if (!setupDone && setupStopped) {
    colDeleted.clear();
    rowDeleted.clear();
    return Result::kStopped;
  }
  if (!setupDone) {
    highsLogUser(options->log_options, HighsLogType::kError,
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """  reportReductions();
  shrinkProblem(postsolve_stack);
""",
        """  reportReductions();
  // A stop (the time limit or the interrupt) ends the MIP solve after
  // presolve: its clique table and implications, which the search would
  // use, are dropped rather than rebuilt for the reduced model (seconds for
  // a million cliques; empty ones are valid), and presolve's own sets are
  // not rebuilt.
  if (result == Result::kStopped && mipsolver != nullptr &&
      !mipsolver->submip && checkTimeLimit() == Result::kStopped)
    solveEnds = true;
  shrinkProblem(postsolve_stack);
""",
    ),
    (
        "highs/presolve/HPresolveDominatedCols.cpp",
        """  std::vector<HighsInt> check_rowpositions;

  for (HighsInt j = 0; j < model->num_col_; ++j) {
    // skip deleted columns
""",
        """  std::vector<HighsInt> check_rowpositions;
  // Each column is compared with the others of its shortest row: the stops
  // are looked at every 65,536 comparisons and 1,024 columns.
  size_t numCompared = 0;

  for (HighsInt j = 0; j < model->num_col_; ++j) {
    if ((j & 1023) == 1023)
      HPRESOLVE_CHECKED_CALL(checkTimeLimit("Dominated columns"));
    // skip deleted columns
""",
    ),
    (
        "highs/presolve/HPresolveDominatedCols.cpp",
        """      for (HighsInt pos : check_rowpositions) {
        if (Avalue[pos] == 0.0 || Arow[pos] != row) continue;
""",
        """      for (HighsInt pos : check_rowpositions) {
        if ((++numCompared & 65535) == 0)
          HPRESOLVE_CHECKED_CALL(checkTimeLimit("Dominated columns"));
        if (Avalue[pos] == 0.0 || Arow[pos] != row) continue;
""",
    ),
    (
        "highs/presolve/HPresolveImpliedInts.cpp",
        """HPresolve::Result HPresolve::detectImpliedIntegers() {
  for (HighsInt col = 0; col != model->num_col_; ++col)
    HPRESOLVE_CHECKED_CALL(static_cast<Result>(convertImpliedInteger(col)));
  return Result::kOk;
""",
        """HPresolve::Result HPresolve::detectImpliedIntegers() {
  for (HighsInt col = 0; col != model->num_col_; ++col) {
    if ((col & 1023) == 1023)
      HPRESOLVE_CHECKED_CALL(checkTimeLimit("Implied integers"));
    HPRESOLVE_CHECKED_CALL(static_cast<Result>(convertImpliedInteger(col)));
  }
  return Result::kOk;
""",
    ),
    (
        "highs/presolve/HPresolveParallelRowsAndCols.cpp",
        """  const bool debug_report = false;
  for (HighsInt i = 0; i != model->num_col_; ++i) {
    if (colDeleted[i]) continue;
""",
        """  const bool debug_report = false;
  // Each column (and row, below) is compared with every other of its
  // bucket: 70,000 columns of one row with different costs, none parallel
  // to another, took 4.5 minutes.  The stops are looked at every 1,024
  // columns and 65,536 comparisons.
  size_t numCompared = 0;
  auto checkStops = [&]() {
    return checkTimeLimit("Parallel rows and columns");
  };
  for (HighsInt i = 0; i != model->num_col_; ++i) {
    if ((i & 1023) == 1023) HPRESOLVE_CHECKED_CALL(checkStops());
    if (colDeleted[i]) continue;
""",
    ),
    (
        "highs/presolve/HPresolveParallelRowsAndCols.cpp",
        """    while (it != buckets.end() && it->first == colHashes[i]) {
      parallelColCandidate = it->second;
""",
        """    while (it != buckets.end() && it->first == colHashes[i]) {
      if ((++numCompared & 65535) == 0) HPRESOLVE_CHECKED_CALL(checkStops());
      parallelColCandidate = it->second;
""",
    ),
    (
        "highs/presolve/HPresolveParallelRowsAndCols.cpp",
        """  for (HighsInt rowIndex = 0; rowIndex != model->num_row_; ++rowIndex) {
    HighsInt i = rowOrder[rowIndex];
""",
        """  for (HighsInt rowIndex = 0; rowIndex != model->num_row_; ++rowIndex) {
    if ((rowIndex & 1023) == 1023) HPRESOLVE_CHECKED_CALL(checkStops());
    HighsInt i = rowOrder[rowIndex];
""",
    ),
    (
        "highs/presolve/HPresolveParallelRowsAndCols.cpp",
        """    while (it != buckets.end() && it->first == rowHashes[i]) {
      HighsInt parallelRowCand = it->second;
""",
        """    while (it != buckets.end() && it->first == rowHashes[i]) {
      if ((++numCompared & 65535) == 0) HPRESOLVE_CHECKED_CALL(checkStops());
      HighsInt parallelRowCand = it->second;
""",
    ),
    (
        "highs/presolve/HPresolveProbing.cpp",
        """    double tt = this->timer->read();
    double tt0 = tt;
""",
        """    double tt = this->timer->read();
    double lastStopCheck = tt;
    double tt0 = tt;
""",
    ),
    (
        "highs/presolve/HPresolveProbing.cpp",
        """        return Result::kStopped;
      }
""",
        """        return Result::kStopped;
      }
      // The interrupt too, at most every 50 ms (a probe is a propagation
      // of each value of the column).
      if (tt >= lastStopCheck + 0.05) {
        lastStopCheck = tt;
        if (checkTimeLimit("Probing") != Result::kOk) return Result::kStopped;
      }
""",
    ),
    (
        "highs/presolve/HPresolveProbingUtil.cpp",
        """  if (!firstCall) cliquetable.extractCliques(*mipsolver, false);
  cliquetable.runCliqueMerging(domain);

""",
        """  if (!firstCall) cliquetable.extractCliques(*mipsolver, false);
  cliquetable.runCliqueMerging(domain, mipsolver);

""",
    ),
    (
        "highs/presolve/HPresolveProbingUtil.cpp",
        """
  return checkLimits(postsolve_stack);
""",
        """
  // The clique merging above ends on a stop with what it has done, which
  // is applied here: presolve ends after it.
  HPRESOLVE_CHECKED_CALL(checkTimeLimit("Probing"));
  return checkLimits(postsolve_stack);
""",
    ),
    (
        "highs/presolve/HPresolveProbingUtil.cpp",
        """  cliquetable.cleanupFixed(domain);

  if (!firstCall) cliquetable.extractCliques(*mipsolver, false);
""",
        """  // What probing and the enumeration found is applied below in passes
  // that look at no stop (an OR over 3x10^5 binaries: a second of removing
  // fixed columns past the time limit).  A stop before them ends presolve
  // with the findings unapplied, as probing's own time check does: the
  // model stays as it was.
  HPRESOLVE_CHECKED_CALL(checkTimeLimit("Probing results"));

  cliquetable.cleanupFixed(domain);

  if (!firstCall) cliquetable.extractCliques(*mipsolver, false);
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """        colUpperSource[newColIndex[i]] = colUpperSource[i];
        implRowDualSourceByCol[newColIndex[i]] = implRowDualSourceByCol[i];
        colhead[newColIndex[i]] = colhead[i];
""",
        """        colUpperSource[newColIndex[i]] = colUpperSource[i];
        if (!solveEnds)
          implRowDualSourceByCol[newColIndex[i]] = implRowDualSourceByCol[i];
        colhead[newColIndex[i]] = colhead[i];
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """        rowDualUpperSource[newRowIndex[i]] = rowDualUpperSource[i];
        colImplSourceByRow[newRowIndex[i]] = colImplSourceByRow[i];
        rowroot[newRowIndex[i]] = rowroot[i];
""",
        """        rowDualUpperSource[newRowIndex[i]] = rowDualUpperSource[i];
        if (!solveEnds)
          colImplSourceByRow[newRowIndex[i]] = colImplSourceByRow[i];
        rowroot[newRowIndex[i]] = rowroot[i];
""",
    ),
    (
        "highs/presolve/HPresolveAggregator.cpp",
        """                     }),
      substitutionOpportunities.end());

  pdqsort(
""",
        """                     }),
      substitutionOpportunities.end());
  // The sort and the pass below took 0.5 s and more for 10^5
  // piecewise-linear constraints of one column, most candidates failing
  // without a reduction (whose count the time checks follow): the stops are
  // looked at before the sort and every 1,024 candidates.
  HPRESOLVE_CHECKED_CALL(checkTimeLimit("Aggregator"));

  pdqsort(
""",
    ),
    (
        "highs/presolve/HPresolveAggregator.cpp",
        """  for (size_t i = 0; i < substitutionOpportunities.size(); ++i) {
    HighsInt row = substitutionOpportunities[i].first;
""",
        """  for (size_t i = 0; i < substitutionOpportunities.size(); ++i) {
    if ((i & 1023) == 1023)
      HPRESOLVE_CHECKED_CALL(checkTimeLimit("Aggregator"));
    HighsInt row = substitutionOpportunities[i].first;
""",
    ),
    (
        "highs/mip/HighsMipSolverData.cpp",
        """    const HighsInt presolve_reduction_limit) {
  mipsolver.timer_.start(mipsolver.timer_.presolve_clock);
  presolve::HPresolve presolve;
""",
        """    const HighsInt presolve_reduction_limit) {
  // The engine's check of the model as its run starts and the set-up of
  // the MIP solver's data come before presolve, and look at no stop (a
  // second each at 6 million nonzeros).  A stop asked meanwhile ends the
  // solve before presolve copies the model, with the model as it was.
  if (numRestarts == 0 && !mipsolver.submip &&
      stopRequested("Presolve start")) {
    const double time_limit = mipsolver.options_mip_->time_limit;
    mipsolver.modelstatus_ = time_limit < kHighsInf &&
                                     mipsolver.timer_.read() >= time_limit
                                 ? HighsModelStatus::kTimeLimit
                                 : HighsModelStatus::kInterrupt;
    return;
  }
  mipsolver.timer_.start(mipsolver.timer_.presolve_clock);
  presolve::HPresolve presolve;
""",
    ),
    (
        "highs/presolve/HPresolveParallelRowsAndCols.cpp",
        """  for (HighsInt i = 0; i != nnz; ++i) {
    if (Avalue[i] == 0.0) continue;
    assert(!rowDeleted[Arow[i]] && !colDeleted[Acol[i]]);
""",
        """  // Each nonzero enters two hashes, a power modulo a prime each (a second
  // and more at 4 million nonzeros): the stops are looked at every 65,536.
  for (HighsInt i = 0; i != nnz; ++i) {
    if ((i & 65535) == 65535)
      HPRESOLVE_CHECKED_CALL(checkTimeLimit("Row and column hashes"));
    if (Avalue[i] == 0.0) continue;
    assert(!rowDeleted[Arow[i]] && !colDeleted[Acol[i]]);
""",
    ),
    (
        "highs/presolve/HPresolveEnumeration.cpp",
        """    // no solutions -> infeasible
    HPRESOLVE_CHECKED_CALL(handleInfeasibility(numSolutions == 0));
""",
        """    // no solutions -> infeasible
    HPRESOLVE_CHECKED_CALL(handleInfeasibility(numSolutions == 0));
    // What the row's solutions show is added below through the clique
    // table, whose fixings can remove hundreds of thousands of cliques in
    // one step (a second for an OR over 3x10^5 binaries).  The enumeration
    // is backtracked here: a stop leaves this row's findings out, as the
    // stop before each row leaves out the rows after it.
    HPRESOLVE_CHECKED_CALL(checkTimeLimit("Enumeration results"));
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """    double scale = std::exp2(std::round(-std::log2(maxAbsVal)));
    if (scale == 1.0) continue;

    if (model->row_upper_[i] == kHighsInf) scale = -scale;
""",
        """    double scale = std::exp2(std::round(-std::log2(maxAbsVal)));
    // The scale that brings the continuous entries to 1 multiplies the
    // integer entries and the sides too: 1e5 beside a continuous 9.48e-12
    // became 1.5e16, past large_matrix_value, and the MIP's LP relaxation
    // refused the model (the search then read the missing solution of an
    // empty LP).  The scale stops below that value, and below the
    // infinite bound for the sides, both the LP relaxation's.
    if (scale > 1.0) {
      double rowMaxAbsVal = 0.0;
      for (HighsInt nzPos : rowpositions)
        rowMaxAbsVal = std::max(std::abs(Avalue[nzPos]), rowMaxAbsVal);
      double rowMaxAbsSide = 0.0;
      if (model->row_lower_[i] != -kHighsInf)
        rowMaxAbsSide = std::abs(model->row_lower_[i]);
      if (model->row_upper_[i] != kHighsInf)
        rowMaxAbsSide = std::max(std::abs(model->row_upper_[i]), rowMaxAbsSide);
      while (scale > 1.0 &&
             (rowMaxAbsVal * scale >= lpOptions.large_matrix_value ||
              rowMaxAbsSide * scale >= lpOptions.infinite_bound))
        scale *= 0.5;
    }
    if (scale == 1.0) continue;

    if (model->row_upper_[i] == kHighsInf) scale = -scale;
""",
    ),
    (
        "highs/presolve/HPresolve.cpp",
        """HPresolve::Result HPresolve::scaleMIP(HighsPostsolveStack& postsolve_stack) {
  for (HighsInt i = 0; i < model->num_row_; ++i) {
""",
        """HPresolve::Result HPresolve::scaleMIP(HighsPostsolveStack& postsolve_stack) {
  // The limits of the MIP's LP relaxation, whose solver has options of its
  // own (its infinite bound is 1e20 whatever the model's is).
  const HighsOptions& lpOptions =
      mipsolver->mipdata_->getLp().getLpSolver().getOptions();
  for (HighsInt i = 0; i < model->num_row_; ++i) {
""",
    ),
    (
        "highs/mip/HighsMipSolverData.cpp",
        """  getLp().setIterationLimit();
  getLp().loadModel();
  getDomain().clearChangedCols();
""",
        """  getLp().setIterationLimit();
  getLp().loadModel();
  // A model the LP relaxation's solver refuses (values past its own
  // options' limits) leaves it without columns, and the search read the
  // solution that LP does not have.  The solve ends with an error.
  if (getLp().getLpSolver().getNumCol() != mipsolver.numCol()) {
    highsLogUser(mipsolver.options_mip_->log_options, HighsLogType::kError,
                 "The LP relaxation's solver refuses the model\\n");
    mipsolver.modelstatus_ = HighsModelStatus::kSolveError;
    return clockOff(profiling);
  }
  getDomain().clearChangedCols();
""",
    ),
    (
        "highs/lp_data/HighsSolve.cpp",
        """    if (info.num_semi_infeasibilities > 0) {
      highsLogUser(options.log_options, HighsLogType::kError,
                   "%s solver claims optimality, but with num/max/sum %d/%g/%g "
                   "semi-variable infeasibilities: consider solving with "
                   "smaller mip_feasibility_tolerance\\n",
                   solver_type.c_str(), int(info.num_semi_infeasibilities),
                   info.max_semi_infeasibility, info.sum_semi_infeasibilities);
      model_status = HighsModelStatus::kSolveError;
      highsLogUser(options.log_options, HighsLogType::kError,
                   "Setting model status to %s\\n",
                   utilModelStatusToString(model_status).c_str());
      return HighsStatus::kError;
    }
""",
        """    if (info.num_semi_infeasibilities > 0) {
      highsLogUser(options.log_options, HighsLogType::kWarning,
                   "%s solver claims optimality, but with num/max/sum %d/%g/%g "
                   "semi-variable infeasibilities\\n",
                   solver_type.c_str(), int(info.num_semi_infeasibilities),
                   info.max_semi_infeasibility, info.sum_semi_infeasibilities);
      return HighsStatus::kOk;
    }
""",
    ),
]

# The engine's symbols are hidden inside the library (linked with
# --exclude-libs), so nothing interposes them: calls between its functions
# may be inlined.
EXTRA_FLAGS = ["-fno-semantic-interposition"]
# The pre-link of an archive's LTO objects into one object.  One partition:
# GCC 12 stops with an internal error when it partitions a relocatable link.
PRELINK_FLAGS = ["-O3", "-fPIC", "-flto", "-flto-partition=one", "-flinker-output=nolto-rel"]


def log(msg):
    print(f"[highs] {msg}", file=sys.stderr, flush=True)


def compilers():
    """The C and C++ compilers the build uses (CC and CXX, else cc and c++,
    as CMake would choose), passed to CMake so that the build uses the ones
    probed here."""
    cc = os.environ.get("CC") or "cc"
    cxx = os.environ.get("CXX") or "c++"
    return shutil.which(cc) or cc, shutil.which(cxx) or cxx


def compiler_version(compiler):
    try:
        out = subprocess.run([compiler, "--version"], capture_output=True, text=True, check=True)
        return out.stdout.splitlines()[0].strip()
    except (OSError, subprocess.CalledProcessError, IndexError):
        raise SystemExit(f"cannot run the compiler {compiler}")


def can_prelink(cxx):
    """Whether the compiler does what the pre-link needs: LTO objects and a
    relocatable link of them into an ordinary object (GCC 10 and later, when
    built with LTO; not Clang, whose options differ)."""
    with tempfile.TemporaryDirectory(prefix="highs-lto-probe-") as tmp:
        for name, body in (("a.cpp", "int probe_b(int);\nint probe_a(int x) { return probe_b(x) + 1; }\n"),
                           ("b.cpp", "int probe_b(int x) { return 2 * x; }\n")):
            Path(tmp, name).write_text(body)
        steps = [[cxx, "-c", "-flto", *EXTRA_FLAGS, "-fPIC", "-O2", name] for name in ("a.cpp", "b.cpp")]
        steps.append([cxx, "-r", *PRELINK_FLAGS, *EXTRA_FLAGS, "-o", "whole.o", "a.o", "b.o"])
        for step in steps:
            try:
                done = subprocess.run(step, cwd=tmp, capture_output=True)
            except OSError:
                return False
            if done.returncode != 0:
                return False
    return True


def configuration(cc, cxx):
    """What the built engine depends on: CMake options without the paths,
    flags, the compilers' versions and whether archives are pre-linked."""
    prelink = can_prelink(cxx)
    flags = " ".join(EXTRA_FLAGS)
    options = [
        "-DCMAKE_BUILD_TYPE=Release",
        "-DCMAKE_POSITION_INDEPENDENT_CODE=ON",
        "-DBUILD_SHARED_LIBS=OFF",
        "-DBUILD_CXX_EXE=OFF",
        "-DBUILD_TESTING=OFF",
        "-DBUILD_EXAMPLES=OFF",
        "-DBUILD_SHARED_EXTRAS_LIB=OFF",
        "-DPYTHON_BUILD_SETUP=OFF",
        "-DFAST_BUILD=ON",
        f"-DZLIB={'ON' if have_zlib() else 'OFF'}",
        f"-DCMAKE_C_FLAGS={flags}",
        f"-DCMAKE_CXX_FLAGS={flags}",
        f"-DCMAKE_INTERPROCEDURAL_OPTIMIZATION={'ON' if prelink else 'OFF'}",
    ]
    return {
        "revision": BUILD_REVISION,
        "patches": hashlib.sha256(json.dumps(PATCHES).encode()).hexdigest(),
        "options": options,
        "prelink": PRELINK_FLAGS + EXTRA_FLAGS if prelink else None,
        "cc": compiler_version(cc),
        "cxx": compiler_version(cxx),
    }


def cache_key(config):
    text = json.dumps(config, sort_keys=True)
    return f"highs-{VERSION}-{hashlib.sha256(text.encode()).hexdigest()[:12]}"


def cache_root(config):
    base = os.environ.get("TAVRIX_HIGHS_CACHE")
    if not base:
        xdg = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
        base = Path(xdg) / "tavrixpy"
    return Path(base) / cache_key(config)


def safe_extract(archive, dest):
    with tarfile.open(archive) as tf:
        root = Path(dest).resolve()
        for member in tf.getmembers():
            target = (root / member.name).resolve()
            if root not in target.parents and target != root:
                raise SystemExit(f"unsafe path in archive: {member.name}")
            if member.issym() or member.islnk():
                raise SystemExit(f"link in archive refused: {member.name}")
        tf.extractall(dest)


def complete_sdist_tree(src):
    """The registry's sdist omits the executable's folder and the pkg-config
    template that the top-level CMake script still names; supply empty ones
    so that the library alone configures."""
    app = src / "app"
    if not (app / "CMakeLists.txt").exists():
        app.mkdir(exist_ok=True)
        (app / "CMakeLists.txt").write_text("# executable not built here\n")
    pc = src / "highs.pc.in"
    if not pc.exists():
        pc.write_text(
            "prefix=@CMAKE_INSTALL_PREFIX@\n"
            "libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@\n"
            "includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@/highs\n\n"
            "Name: HiGHS\nDescription: HiGHS optimization engine\n"
            "Version: @PROJECT_VERSION@\nLibs: -L${libdir} -lhighs\n"
            "Cflags: -I${includedir}\n"
        )


def apply_patches(src):
    for name, old, new in PATCHES:
        path = src / name
        text = path.read_text()
        if text.count(old) != 1:
            raise SystemExit(f"{name}: the passage to change is not found once in HiGHS {VERSION}")
        path.write_text(text.replace(old, new))


def have_zlib():
    return any(Path(p, "zlib.h").exists() for p in ("/usr/include", "/usr/local/include"))


def prelink_archive(archive, cxx, flags, work):
    """Replace the static archive's LTO objects by one ordinary relocatable
    object, optimised across them all."""
    ar = shutil.which("ar") or "ar"
    members = subprocess.run([ar, "t", str(archive)], capture_output=True, text=True,
                             check=True).stdout.split()
    if not members:
        return
    if len(set(members)) != len(members):
        # Extracting by name would keep only one of each.
        raise SystemExit(f"{archive.name}: members with the same name, cannot pre-link")
    folder = Path(tempfile.mkdtemp(prefix=archive.stem + "-", dir=work))
    subprocess.run([ar, "x", str(archive)], cwd=folder, check=True)
    whole = folder / f"{archive.stem}-whole.o"
    subprocess.run([cxx, "-r", *flags, "-o", str(whole), *members], cwd=folder, check=True,
                   stdout=sys.stderr)
    staged = archive.with_name(archive.name + ".new")
    staged.unlink(missing_ok=True)
    subprocess.run([ar, "rcs", str(staged), str(whole)], check=True)
    staged.replace(archive)


def main():
    cc, cxx = compilers()
    config = configuration(cc, cxx)
    root = cache_root(config)
    prefix = root / "install"
    stamp = prefix / ".complete"
    if stamp.exists():
        print(prefix)
        return
    root.mkdir(parents=True, exist_ok=True)
    archive = fetch_sdist("highspy", VERSION, SHA256, root)
    work = Path(tempfile.mkdtemp(prefix="highs-src-", dir=root))
    try:
        safe_extract(archive, work)
        src = work / f"highspy-{VERSION}"
        complete_sdist_tree(src)
        apply_patches(src)
        build = work / "build"
        cmake = os.environ.get("CMAKE", shutil.which("cmake") or "cmake")
        jobs = str(os.cpu_count() or 2)
        args = [
            cmake, "-S", str(src), "-B", str(build), "-G", "Ninja",
            f"-DCMAKE_INSTALL_PREFIX={prefix}",
            f"-DCMAKE_C_COMPILER={cc}",
            f"-DCMAKE_CXX_COMPILER={cxx}",
            *config["options"],
        ]
        ninja = shutil.which("ninja")
        if ninja:
            args.append(f"-DCMAKE_MAKE_PROGRAM={ninja}")
        log("configuring")
        subprocess.run(args, check=True, stdout=sys.stderr)
        log(f"building with {jobs} jobs")
        subprocess.run([cmake, "--build", str(build), "-j", jobs], check=True, stdout=sys.stderr)
        subprocess.run([cmake, "--install", str(build)], check=True, stdout=sys.stderr)
        if config["prelink"]:
            log("pre-linking the archives with link-time optimisation")
            for archive in sorted((prefix / "lib").glob("*.a")):
                prelink_archive(archive, cxx, config["prelink"], work)
        (root / "configuration.json").write_text(json.dumps(config, indent=1) + "\n")
        stamp.write_text(VERSION + "\n")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(prefix)


if __name__ == "__main__":
    main()
