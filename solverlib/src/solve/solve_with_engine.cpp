// One engine solve with the steps that settle its answer, the last level of
// the solve path (optimize.cpp lists them all).  Each is written once, for
// both engines, over the interface of solve/engine.h (an engine solves a
// store in a variant: presolve off, columns fixed, without the start),
// except the few that need one engine's own model, which say why.  No
// verdict is reported that an engine cannot stand behind: where a step
// cannot settle it, the answer is an honest status (NUMERIC, INF_OR_UNBD,
// SUBOPTIMAL, a limit).
//
// The steps that can change an answer, in the order they run, each with
// its file in brackets.  This list is the one list of them:
// docs/architecture.md's table is checked against it
// (tests/module/test_solve_steps.py), name by name and file by file.
//
//  values refused [solve/solvable_values.cpp]
//    when:   every solve of the user's model (scenarios included), from
//            solve_objectives.
//    proves: nothing; coefficients of magnitude 1e15 or more, finite
//            bounds and sides from 1e15 up to 1e20, and an objective that
//            can reach 1e100 within the columns' finite bounds end the
//            solve with an error (from 1e20 on, bounds and sides are
//            infinite where they enter: store/value_rule.h); so does an
//            answer whose objective value is 1e100 or more, once solved.
//  several objectives [solve/solve_objectives.cpp]
//    when:   several objectives: one solve of this file per priority level.
//    proves: a later level called infeasible is not (the level before's
//            solution is a point of it): SUBOPTIMAL with that solution.
//  route [solve/routing.cpp]
//    when:   every solve.
//    proves: which engine takes the model; one neither takes is refused,
//            and a model for SCIP without SCIP loadable is an error.
//  empty model [solve/solve_with_engine.cpp]
//    when:   no columns (SOS without members, rows without terms).
//    proves: OPTIMAL or INFEASIBLE from the rows' sides (activities 0).
//  integer rows without integer points [solve/integer_rows.cpp]
//    when:   an equation over integer columns with integer coefficients.
//    proves: INFEASIBLE where the gcd of its coefficients does not divide
//            its side beyond the feasibility tolerance (every activity is a
//            multiple of it): the row alone is the proof.  Both engines
//            searched 4x + 6y = -3 over free integers without end.
//    costs:  one pass over the rows.
//  far bounds relaxed [solve/far_bounds.cpp]
//    when:   finite bounds of magnitude 1e10 or more (not of binaries).
//    proves: the relaxation without them, solved first (its own route and
//            steps): its proven optimum at a point within them is the
//            model's, its infeasibility proven by a checked Farkas
//            certificate the model's; anything else (an INFEASIBLE without
//            one among it) says nothing, and the model is solved with its
//            bounds.
//    costs:  one solve where they are not active; two where they are, or
//            where the relaxation is infeasible without a certificate.
//  free row [engines/highs/highs_solve.cpp]
//    when:   a continuous QP without rows (HiGHS's own model).
//    proves: nothing; its QP solver answers such QPs right only with a row.
//  MIP values beyond the engine [engines/highs/highs_solve.cpp]
//    when:   a MIP whose units' forms hold a side or bound of 1e20 or more
//            beyond zero, or whose rows the engine's search loses or
//            multiplies past 1e10 (its entries of 1e-9 and less of a row's
//            largest on a continuous column; its other entries where those
//            are far smaller, in the rows its presolve leaves where it
//            presolves: HiGHS's own model): handed to SCIP.
//  status flags [engines/highs/highs_solve.cpp]
//    when:   every HiGHS solve: its status read with its solution flags.
//    proves: OPTIMAL needs a primal feasible solution (else NUMERIC), and
//            an LP's also dual feasible ones (else SUBOPTIMAL).  The
//            engine's own flags: the driver sees no dual infeasibility.
//  points at infinity [engines/scip/scip_solve.cpp]
//    when:   every SCIP solve.
//    proves: a "solution" of SCIP with a value at its infinity (the ray of
//            an unbounded model) is no point: it is dropped.  SCIP's own
//            infinity, which only the engine knows.
//  MIP verdict settling [engines/highs/highs_mip_verdict.cpp]
//    when:   a MILP's INFEASIBLE or INF_OR_UNBD on HiGHS.
//    proves: with the LP relaxation of the model HiGHS was given (units'
//            linear forms included, so in HiGHS's own model): UNBOUNDED by
//            an improving direction and a point, both checked in the user's
//            model (a direction that is no ray of it leaves the UNBOUNDED to
//            the unbounded proof), INFEASIBLE by a feasibility MIP.  An
//            INFEASIBLE of a run without presolve (Presolve 0, or the rule
//            for small costs) stands only where a run with presolve
//            confirms it (EngineSolve::again); that run's answer is the
//            answer.  So does an INFEASIBLE of a run with presolve beside
//            a point the engine found and rejected (its presolve's point,
//            mapped back, missed the model), with a run without it.
//            SCIP's verdicts are confirmed without presolve instead (its
//            models need not have an LP relaxation).
//    costs:  one LP; a MIP without objective where a direction exists;
//            one more run for an INFEASIBLE without presolve, or with a
//            rejected point.
//  QP ray proof, else hand-over [engines/highs/highs_qp_ray.cpp]
//    when:   a continuous QP HiGHS does not settle (optimum with primal
//            and dual objectives apart, UNBOUNDED, iteration cap, failure).
//    proves: UNBOUNDED by a checked direction of descent and a checked
//            point; else the QP goes to SCIP.  The runs of this step and
//            the one above are the solve's (its clock and its stops:
//            highs_run.cpp).
//  resolution watch [solve/resolution_watch.cpp]
//    when:   a HiGHS search at the scale the costs give (before it at
//            MIPGap 0, from highs_solve.cpp; else at its MIP interrupt
//            checks, from engine_solve.cpp).
//    proves: nothing; where the gap asked (MIPGap of the objective,
//            MIPGapAbs, the rounding of its terms, the constant's among
//            them) may be finer than the search resolves (it closes nodes
//            within its MIP feasibility tolerance of the incumbent, in the
//            units of the scaled objective), the search runs at the least
//            scale that resolves the least such gap: from its start at
//            MIPGap 0, where every answer is asked that much; else once its
//            first bound that its LPs have moved and its incumbent leave
//            room for such an answer, the run made again from there.
//    costs:  nothing at MIPGap 0; else the first run's presolve and root,
//            once.
//  engine failure [solve/engine_solve.cpp]
//    when:   the engine failed in its solve (every step below includes
//            EngineSolve::solve's checks, for every run of either engine).
//    proves: nothing; HiGHS hands the model to SCIP, SCIP solves again
//            without presolve, failing again NUMERIC (or SUBOPTIMAL at its
//            point when that is a point of the model).  A HiGHS run that
//            ends without a verdict at the engine's own dual tolerance
//            (tighter than OptimalityTol) is made again at OptimalityTol.
//  unchecked UNBOUNDED marked [solve/engine_solve.cpp]
//    when:   an engine's UNBOUNDED without a proof of its own.
//    proves: nothing yet: the unbounded proof below settles it.
//  Farkas certificate [solve/engine_solve.cpp]
//    when:   an LP's INFEASIBLE or INF_OR_UNBD with a dual ray (HiGHS's,
//            where its dual simplex ended on one; with InfUnbdInfo also
//            where that takes it another solve).
//    proves: INFEASIBLE by the checked certificate; unchecked, the ray is
//            dropped.
//  objective check [solve/engine_solve.cpp]
//    when:   a solution.
//    proves: the engine's own objective at its point against the model's;
//            apart, solved again without the start (else SUBOPTIMAL).
//  lazy constraints and earlier solutions [solve/lazy_rows.cpp]
//    when:   a run that added lazy constraints (from engine_solve.cpp,
//            before the point check).
//    proves: nothing: an answer a lazy constraint of the run cuts off
//            (SCIP keeps incumbents it took before the constraint) is void,
//            and so is any answer of a run whose threshold for zeros, set
//            as it started, did not take a lazy constraint's entries that
//            matter (solve/engine_form.h), or that made dual reductions
//            before the callback's first (engines/scip/scip_plugins.cpp:
//            that run ends at it); the run is made again with every lazy
//            constraint as a row (at most 50 times a solve, and the run that
//            made dual reductions once; past that, or stopped, the answer is
//            what is known); a row no point meets makes it INFEASIBLE.
//  point check [solve/engine_solve.cpp]
//    when:   a solution.
//    proves: the point in the user's model (solve/point_check.h: sides
//            to FeasibilityTol absolutely); missing, polished with the
//            integers fixed, else (a SCIP optimum) solved again with the
//            feasibility tolerance its relative test needs to see the miss
//            (where that test passed it), or without presolve, whose point
//            or, without one, verdict is the answer; else the point is no
//            solution: it leaves the answer as pool solutions that miss
//            do (SUBOPTIMAL at the best one left; an optimum left without
//            a point is NUMERIC, any other status stands without it).
//    costs:  nothing where the point holds; one run more for a SCIP
//            optimum that misses.
//  bound check [solve/bound_check.cpp]
//    when:   (from engine_solve.cpp) an answer with a point (a bound beyond the point's objective
//            by more than the tolerances is no bound); an OPTIMAL one.
//    proves: its bound within the gap asked (MIPGap of the objective,
//            MIPGapAbs, the rounding of its terms), or within FeasibilityTol
//            of the objective from a point polished onto its rows (else
//            SUBOPTIMAL), and the search's resolution (HiGHS closes nodes within its MIP
//            feasibility tolerance of the incumbent, SCIP within its
//            epsilon, and an objective SCIP holds through its epigraph row
//            moves within that row's feasibility tolerance) within that
//            gap, unless the objective moves in steps beyond it (whole
//            columns, model_scale.h) or its costs over the columns' ranges
//            bound it there, or a convex quadratic objective's tangent at
//            the answer (or at the point it stands for) bounds it there
//            over the model's linear rows, its convex rows' tangents and its
//            columns' ranges (an LP); else solved again, afresh and with a
//            budget of nodes, with the objective scaled up until it does,
//            as far as the costs allow (an UNBOUNDED there stands for the
//            unbounded proof), else SUBOPTIMAL.
//    costs:  a pass over the costs; an LP for a convex quadratic
//            objective, and one more solve, where the resolution falls
//            short.
//  single-column check [solve/column_check.cpp]
//    when:   (from engine_solve.cpp) an OPTIMAL answer.
//    proves: no single column of the linear part, nor an operand of general
//            constraints with the results that follow it (to a bound),
//            moves to a better point (the lazy rows so far kept); one that
//            does is solved again from, else SUBOPTIMAL (under a callback
//            adding lazy rows at the best point the callback judged).  A column without a bound on one side whose
//            direction (the results following it linearly) is a checked
//            improving ray from a point of the model: UNBOUNDED.
//    costs:  one pass over the matrix, a check per operand's bound, at
//            most 20 ray checks; one more solve when it fails.
//  dual bound check [solve/dual_bound_check.cpp]
//    when:   (from engine_solve.cpp) an OPTIMAL answer of HiGHS over linear rows and a linear
//            objective: an LP (its duals), or a MILP without units' forms
//            with continuous columns that can move beyond the gap allowed
//            over the dual tolerance (the LP with its integer columns
//            fixed at the answer).
//    proves: the bound whatever the tolerances (a safe dual bound: the
//            duals' objective with each reduced cost of the wrong sign
//            times its column's room to move, its bound or the rows' cap;
//            duals mended where a column has neither); short of the
//            objective beyond the gap, solved again with a dual tolerance
//            a hundred times tighter, whose answer stands; else
//            SUBOPTIMAL (an LP with the safe bound as its bound).  A
//            bound that meets the objective only by a reduced cost over a
//            column without room taken for rounding, one a tighter run
//            resolves (above 1e-10), is confirmed by a run at a tenth of
//            it first (an LP's without presolve; one that reaches no
//            verdict confirms nothing); a tighter run's unbounded (or
//            infeasible or unbounded) verdict without a point sends the
//            answer's point to the unbounded proof.  A MILP whose LP with
//            the integers fixed has a checked improving ray from the
//            answer's point: UNBOUNDED.
//    costs:  one pass over the matrix (an LP; a few more, and at most 50
//            conjugate gradient steps over the columns without room,
//            where the engine's duals leave one such column); one LP (a
//            MILP); one more solve when it fails.
//  hand-over to SCIP [solve/solve_with_engine.cpp]
//    when:   HiGHS gave up on the model, or failed in its solve.
//    proves: SCIP's answer replaces HiGHS's, which is dropped; without
//            SCIP loadable, the error "This model needs the SCIP engine
//            (HiGHS ...), which could not be loaded".
//  boxes [solve/open_columns.cpp]
//    when:   SCIP, columns without a finite bound that neither the rows nor
//            the general constraints bound (below 1e15).
//    proves: nothing by themselves: boxes are restrictions of the model,
//            so they give points (which start SCIP's solve of the model)
//            and test SCIP's answer (a point beyond its bound shows the
//            bound wrong), and two box optima whose difference is a
//            checked improving ray prove UNBOUNDED.  The bound of an
//            OPTIMAL is SCIP's over the model; a convex continuous model's
//            box optimum meeting no box bound is the one optimum a box
//            proves (verdict.h).
//    costs:  a box first and SCIP over the model; a wider box to test an
//            optimum; boxed solves per tenfold growth where points or a
//            ray are wanted.
//  linear rows' certificate [solve/zero_entries.cpp]
//    when:   an INFEASIBLE or INF_OR_UNBD without a checked certificate that
//            the confirmation below would solve again, or over entries the
//            engines drop (the next step).
//    proves: INFEASIBLE by a Farkas certificate of the linear rows, the
//            lazy rows and the bounds alone (rows holding dropped entries
//            without their sides), checked in their own coefficients: that
//            relaxation has no point, so neither has the model (SCIP with
//            presolve found x0 + x1 >= S + 1, x0 + x1 <= S infeasible, and
//            its run without presolve answered a point a unit off, within
//            its test relative to S).
//    costs:  one LP, where a second solve would follow.
//  dropped entries [solve/zero_entries.cpp]
//    when:   a model holding matrix entries that both engines drop: of
//            1e-12 or less as they get them (each engine takes entries
//            below its threshold for zeros, and the threshold goes no
//            lower; rows whose entries matter go lifted by a power of two
//            where their other entries and sides allow:
//            solve/engine_form.h), with an INFEASIBLE or INF_OR_UNBD
//            without a checked Farkas certificate, or a bound (OPTIMAL, a
//            stop's) where a dropped entry moves its row by more than the
//            feasibility tolerance over its column's range.
//    proves: INFEASIBLE by the linear rows' certificate (the step above);
//            else NUMERIC (a second solve of the engine drops the same
//            entries).  A bound
//            of the model without those entries is none of the model's:
//            it goes, and OPTIMAL becomes SUBOPTIMAL (not an LP of
//            HiGHS's, whose bound the dual bound check took from the
//            model's own coefficients).
//    costs:  one pass over the matrix.
//  confirmation with the other presolve setting [solve/solve_with_engine.cpp]
//    when:   INFEASIBLE or INF_OR_UNBD where the engine has been measured
//            wrong (confirms_verdict): from a solve with presolve, SCIP's
//            and HiGHS's on continuous models, confirmed without it; from
//            a solve without presolve (Presolve 0), HiGHS's on continuous
//            models, confirmed with it (its MIPs' in its own solve: MIP
//            verdict settling).  Not for an INFEASIBLE proven by a Farkas
//            certificate (the engine's or the linear rows'), nor for a SCIP
//            run that went without presolve for a row that pins a column
//            (engine_form.h): that run is the one that confirms SCIP's
//            verdicts.
//    proves: the verdict of the second solve where it has its proof: a
//            point of the model, a Farkas certificate, or agreement; an
//            UNBOUNDED needs the unbounded proof, and a disagreement
//            without a proof is INF_OR_UNBD (no point) or NUMERIC.
//    costs:  one more solve; for INF_OR_UNBD, which stands when the second
//            solve reaches no verdict, at most max(10^4, 10x the first
//            solve's) nodes, and an LP's by HiGHS's primal simplex
//            (Variant::settle_inf_or_unbd: an unbounded LP's point and ray
//            come from that solve; its INFEASIBLE, a new verdict rather
//            than a confirmation, stands over rows whose entries of 1e-9
//            and less of their largest matter only with a checked Farkas
//            certificate, for which it solves once more where it ended
//            without a dual ray, or where the model without its objective
//            is infeasible too: one more solve).
//  large nonlinear scale [solve/solve_with_engine.cpp]
//    when:   SCIP's INFEASIBLE for a model whose nonlinear terms over
//            columns without a finite bound may need values whose squares
//            pass 1e15 (data of 3.2e7 and more; open_columns.cpp says which).
//    proves: nothing: NUMERIC, as SCIP's tolerances do not hold there.
//  bounded model [solve/solve_with_engine.cpp]
//    when:   UNBOUNDED for a model whose every column has finite bounds (or
//            whose rows bound them).
//    proves: the engine contradicts itself: NUMERIC.
//  unbounded proof [solve/unbounded_proof.cpp]
//    when:   an UNBOUNDED on an engine's word alone.
//    proves: UNBOUNDED by a checked point of the model and a checked ray;
//            else INF_OR_UNBD (no point) or SUBOPTIMAL at the point (no ray).
//    costs:  nothing for a proven answer; else one LP and at most one
//            solve without the objective.
//  verdict [solve/verdict.cpp]
//    when:   every answer of the driver (the boxes decide theirs there too).
//    proves: the status is one its evidence allows (verdict.h): OPTIMAL
//            with a point and a bound within the gap from the model or a
//            relaxation, UNBOUNDED with its proof, INFEASIBLE without a
//            point; otherwise decided again from the points and the bound.
//  callback solutions completed [solve/callback_solutions.cpp]
//    when:   a callback solution with open entries (during the solve).
//    proves: the completed point is a point of the model, or dropped.
//  results completed [solve/solve_with_engine.cpp]
//    when:   a solution: Slack and QCSlack from X (complete_results).
//  large answer [solve/solve_with_engine.cpp]
//    when:   a solution with a value or a row activity of 1e10 or more.
//    proves: nothing: the log says that the tolerances do not hold there.
//  QCP duals [solve/solve_with_engine.cpp]
//    when:   QCPDual 1 and a SCIP optimum of a convex continuous QCP.
//    proves: the duals of the QP linearized at the optimum (same KKT
//            conditions), by one quiet HiGHS solve.
//  cutoff [solve/solve_with_engine.cpp]
//    when:   Cutoff set: solutions worse than it do not count; an optimum
//            worse than it gives CUTOFF.
//
// What every engine leaves in the SolveResult:
//  - status, objective (+-infinity without a solution; the model's
//    objective at X, and engine_obj the engine's own), bound and gap;
//  - X and the pool (best first; pool[0] is X), its objective values;
//  - what only it knows: duals, basis, rays (hints for the checks);
//  - counts: simplex/LP iterations, barrier iterations, nodes.
// The driver completes what follows from X alike for every engine
// (complete_results): Slack is rhs minus the row's activity at X for every
// sense (>= 0 for a satisfied '<' row, <= 0 for a satisfied '>' row), never
// the engine's own row values (an engine that dropped a term of 1e-10 over
// a column at 1e10 reported a missed row as met); QCSlack likewise.
// The driver applies Cutoff, sets Runtime and writes the header (with the
// engine chosen and why) and the summary lines.
#include "solve/solve_job.h"
#include "core/magnitudes.h"

#include "engines/highs/highs_engine.h"
#include "engines/scip/scip_engine.h"
#include "params/param_table.h"
#include "solve/engine_alone.h"
#include "solve/engine_solve.h"
#include "solve/engine_form.h"
#include "solve/far_bounds.h"
#include "solve/integer_rows.h"
#include "solve/open_columns.h"
#include "solve/routing.h"
#include "solve/solve_callback.h"
#include "solve/subsolve.h"
#include "solve/unbounded_proof.h"
#include "solve/verdict.h"
#include "solve/zero_entries.h"
#include "store/activities.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

const char *status_text(int status) {
  switch (status) {
    case XRV_OPTIMAL: return "Optimal solution found";
    case XRV_INFEASIBLE: return "Model is infeasible";
    case XRV_INF_OR_UNBD: return "Model is infeasible or unbounded";
    case XRV_UNBOUNDED: return "Model is unbounded";
    case XRV_CUTOFF: return "Objective cutoff reached: no solution better than the cutoff";
    case XRV_ITERATION_LIMIT: return "Iteration limit reached";
    case XRV_NODE_LIMIT: return "Node limit reached";
    case XRV_TIME_LIMIT: return "Time limit reached";
    case XRV_SOLUTION_LIMIT: return "Solution limit reached";
    case XRV_INTERRUPTED: return "Solve interrupted";
    case XRV_NUMERIC: return "Solve ended by numerical trouble";
    case XRV_SUBOPTIMAL: return "Suboptimal solution (optimality tolerances not met)";
    case XRV_USER_OBJ_LIMIT: return "Objective limit reached";
    case XRV_MEM_LIMIT: return "Memory limit reached";
    default: return "Solve ended";
  }
}

// A model without columns: every row's activity is 0, and its SOS have no
// members.
void solve_empty(const ModelStore &s, SolveResult &r) {
  bool feasible = true;
  for (const QConstrData &q : s.qconstrs)
    feasible = feasible && (q.sense == XRV_LESS_EQUAL ? 0 <= q.rhs : q.sense == XRV_GREATER_EQUAL ? 0 >= q.rhs : q.rhs == 0);
  for (int i = 0; i < s.numconstrs() && feasible; ++i) {
    const double rhs = s.rhs[i];
    switch (s.sense[i]) {
      case XRV_LESS_EQUAL: {
        feasible = 0 <= rhs;
        auto it = s.range_lo.find(i);
        if (it != s.range_lo.end()) feasible = feasible && it->second <= 0;
        break;
      }
      case XRV_GREATER_EQUAL: feasible = 0 >= rhs; break;
      default: feasible = rhs == 0; break;
    }
  }
  r.status = feasible ? XRV_OPTIMAL : XRV_INFEASIBLE;
  if (!feasible) return;
  r.solcount = 1;
  r.objval = r.objbound = r.objboundc = s.objcon;
  r.has_dual = true;
  r.pi.assign((size_t)s.numconstrs(), 0.0);
  r.pool.emplace_back();
  r.poolobj.push_back(s.objcon);
}

// What both engines would compute alike from X: Slack, rhs minus the row's
// activity (the engine's own activities where it reports them), and QCSlack.
void complete_results(const ModelStore &s, SolveResult &r) {
  if (r.solcount == 0 || (int)r.x.size() != s.numvars()) return;
  const int m = s.numconstrs(), nq = s.numqconstrs();
  const std::vector<double> act = row_activities(s, m, r.x.data());
  r.slack.resize((size_t)m);
  for (int i = 0; i < m; ++i) r.slack[i] = s.rhs[i] - act[i];
  r.qcslack.resize((size_t)nq);
  for (int i = 0; i < nq; ++i) {
    const QConstrData &q = s.qconstrs[i];
    r.qcslack[i] = q.rhs - qrow_activity(q, r.x.data());
  }
}

// An answer that sits where the tolerances cannot hold (kTolerancesEnd)
// says so.
void warn_large_answer(SolveContext &ctx, const ModelStore &s, const SolveResult &r) {
  if (r.solcount == 0 || (int)r.x.size() != s.numvars()) return;
  int col = -1, row = -1;
  double value = 0, act = 0;
  for (int j = 0; j < s.numvars(); ++j)
    if (std::fabs(r.x[j]) > std::fabs(value)) value = r.x[j], col = j;
  for (int i = 0; i < (int)r.slack.size() && i < s.numconstrs(); ++i) {
    const double a = s.rhs[i] - r.slack[i];
    if (std::fabs(a) > std::fabs(act)) act = a, row = i;
  }
  const bool big_value = std::fabs(value) >= kTolerancesEnd, big_act = std::fabs(act) >= kTolerancesEnd;
  if (!big_value && !big_act) return;
  std::string where = big_value ? format("a value of %.6g (column %d)", value, col) : "";
  if (big_act) where += format("%sa row activity of %.6g (row %d)", big_value ? " and " : "", act, row);
  ctx.log("Warning: the solution has " + where +
          ": from 1e10 on the engines' tolerances do not hold, and the answer may be off by more than they "
          "allow\n");
}

std::string engine_label(Engine e) {
  return e == Engine::SCIP ? "SCIP " + scip_version() : "HiGHS " + highs_version();
}

void log_header(SolveContext &ctx, const ModelStore &s, const Plan &plan) {
  const ModelKind &kind = plan.kind;
  std::string text = format("zuduroviv110 %d.%d.%d: model%s%s%s solved by %s", XRV_VERSION_MAJOR,
                            XRV_VERSION_MINOR, XRV_VERSION_TECHNICAL,
                            s.modelname.empty() ? "" : " '", s.modelname.c_str(),
                            s.modelname.empty() ? "" : "'", engine_label(plan.engine).c_str());
  if (!plan.why.empty()) text += " (for " + plan.why + ")";
  text += "\n";
  text += format("  %d rows, %d columns, %lld nonzeros", s.numconstrs(), s.numvars(),
                 (long long)s.numnzs());
  if (kind.mip)
    text += format("; %d integer (%d binary), %d semi-continuous columns",
                   kind.num_int + kind.num_bin, kind.num_bin, kind.num_semi);
  if (kind.qp)
    text += format("; %zu quadratic objective terms%s", s.qobj.size(), plan.squares ? " (a sum of squares)" : "");
  if (s.numqconstrs() > 0) text += format("; %d quadratic constraints", s.numqconstrs());
  if (s.numsos() > 0) text += format("; %d SOS constraints", s.numsos());
  text += "\n";
  ctx.log(text);
}

void log_summary(SolveContext &ctx, const SolveResult &r) {
  std::string text = format("\nSolved in %.2f seconds: %.0f simplex iterations", r.runtime,
                            r.itercount);
  if (r.baritercount > 0) text += format(", %.0f barrier iterations", r.baritercount);
  if (r.is_mip) text += format(", %.0f nodes", r.nodecount);
  text += "\n";
  text += status_text(r.status);
  if (r.solcount > 0) {
    text += format(": objective %.10e", r.objval);
    if (r.is_mip)
      text += r.mipgap < XRV_INFINITY
                  ? format(", bound %.10e, gap %.4f%%", r.objbound, 100.0 * r.mipgap)
                  : format(", bound %.10e, gap infinite", r.objbound);
  }
  text += "\n";
  ctx.log(text);
}

void apply_cutoff(SolveResult &r, const XRVenv *env, int sense) {
  const double cutoff = env->getd(param_ids().Cutoff);
  if (!(cutoff > -XRV_INFINITY && cutoff < XRV_INFINITY) || r.solcount == 0) return;
  r.filter_pool([&](size_t k) { return (r.poolobj[k] - cutoff) * sense <= 0; });
  if (r.pool.empty()) {
    const int status = r.status == XRV_OPTIMAL ? XRV_CUTOFF : r.status;
    r.clear_keeping_work();
    r.status = status;
    r.objval = sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
    r.objbound = r.objboundc = -r.objval;
  } else {
    r.x = r.pool[0];
    r.objval = r.poolobj[0];
  }
}

// QCP duals (QCPDual 1).  SCIP reports none.  For a convex continuous QCP
// solved to optimality they are those of the convex QP in which every
// quadratic constraint is replaced by its linearization at the solution x*:
// both problems have the same KKT conditions at x*.  That QP goes to
// HiGHS, quietly; its row duals are Pi (linear rows) and QCPi (the
// linearized rows), its column duals RC, all in the library's convention.
// The linearization of l'x + x'Qx (sense) rhs at x* is
// (l + (Q + Q')x*)'x (sense) rhs + x*'Qx*.
void qcp_duals(const SolveJob &job, const Plan &plan, const SolveContext &ctx) {
  const int sense = ctx.sense;
  const ModelStore &s = *job.store;
  SolveResult &r = *job.result;
  const ParamIds &P = param_ids();
  if (job.env->geti(P.QCPDual) == 0 || plan.kind.mip || plan.nonconvex || !plan.units.empty() ||
      s.numqconstrs() == 0 || r.status != XRV_OPTIMAL || r.solcount == 0)
    return;
  std::string why;
  if (plan.kind.qp && objective_convexity(s, job.env->getd(P.PSDTol), &why) != 0) return;
  const std::vector<double> &x = r.x;
  ModelStore d = s;
  d.qconstrs.clear();
  d.qcnames.resize(0);
  d.iisqconstrforce.clear();
  d.qctag.clear();
  for (const QConstrData &q : s.qconstrs) {
    std::vector<double> grad((size_t)s.numvars(), 0.0);
    for (size_t k = 0; k < q.lind.size(); ++k) grad[q.lind[k]] += q.lval[k];
    double xqx = 0;
    for (size_t k = 0; k < q.q.size(); ++k) {
      const int a = q.q.row[k], b = q.q.col[k];
      const double v = q.q.val[k];
      grad[a] += v * x[b];
      grad[b] += v * x[a];
      xqx += v * x[a] * x[b];
    }
    std::vector<int> ind;
    std::vector<double> val;
    for (int j = 0; j < s.numvars(); ++j)
      if (grad[j] != 0.0) {
        ind.push_back(j);
        val.push_back(grad[j]);
      }
    d.append_row((int)ind.size(), ind.data(), val.data(), q.sense, q.rhs + xqx, nullptr);
  }
  SolveResult dr;
  if (highs_solve_quietly(job, d, sense, dr, &ctx) != 0 || dr.status != XRV_OPTIMAL || !dr.has_dual)
    return;
  const int m = s.numconstrs();
  r.has_dual = true;
  r.pi.assign(dr.pi.begin(), dr.pi.begin() + m);
  r.qcpi.assign(dr.pi.begin() + m, dr.pi.end());
  r.rc = dr.rc;
}

// The SCIP route: through the boxes when the store has columns without a
// finite bound.
int solve_with_scip(EngineSolve &es) {
  if (has_open_columns(*es.job.store) && !kEngineAlone) return solve_open_columns(es);
  return es.solve(*es.job.store, *es.job.result).rc;
}

// The hand-over step: HiGHS gave up on the model (`reason`), and SCIP
// solves it from scratch.  HiGHS's answer is not taken; without SCIP no
// engine is left to give one, and the solve fails.
int hand_over_to_scip(EngineSolve &es, const std::string &reason) {
  SolveResult &r = *es.job.result;
  es.ctx.flush_log();
  std::string why;
  if (!scip_available(&why)) {
    r.clear();
    return fail(es.job.model, XRV_ERROR_NOT_SUPPORTED,
                "This model needs the SCIP engine (HiGHS " + reason + "), which could not be loaded: " + why);
  }
  es.ctx.log("HiGHS " + reason + ": solving with SCIP\n");
  const bool is_mip = r.is_mip;
  r.clear();
  r.is_mip = is_mip;
  es.plan.engine = Engine::SCIP;
  es.plan.why = reason;
  es.ctx.mip = true;  // SCIP searches a tree
  return solve_with_scip(es);
}

// Which verdicts are confirmed by a second run with the other presolve
// setting, where the engine has been measured wrong:
//  - reached with presolve, confirmed without it: INFEASIBLE and
//    INF_OR_UNBD of SCIP (10.0.2's presolve called a feasible convex MIQCP
//    with optimum 11 infeasible) and of HiGHS on continuous models (its LP
//    presolve has called a feasible, unbounded LP infeasible, 1.15 and
//    1.16).  HiGHS's MIP verdicts are settled with the LP relaxation
//    instead (highs_mip_verdict.cpp: the class it was wrong on, MIPs with
//    an unbounded relaxation); with presolve it called none of 2,750 MIPs
//    near the feasibility boundary infeasible wrongly
//    (tools/crosscheck_classes.py), and the confirmation doubled the time
//    of infeasible MIPs;
//  - reached without presolve (Presolve 0), confirmed with it: those of
//    HiGHS on continuous models (its dual simplex without presolve called a
//    feasible LP infeasible, 3 x1 + 2.43e-12 x3 = -2 over x3 <= 1.68e10,
//    with a dual ray that is no certificate; with presolve it found the
//    optimum).  Its MIPs' are confirmed so in its own solve
//    (highs_solve.cpp); SCIP's run without presolve is the one that
//    confirms its verdicts.
bool confirms_verdict(const EngineSolve &es, int status, bool presolved) {
  if (kEngineAlone || (status != XRV_INFEASIBLE && status != XRV_INF_OR_UNBD)) return false;
  if (presolved) return es.plan.engine == Engine::SCIP || !es.job.result->is_mip;
  return es.plan.engine == Engine::HiGHS && !es.job.result->is_mip;
}

// Whether the run that gave r presolved the model.
bool presolved_run(const XRVenv *env, const SolveResult &r) {
  return env->geti(param_ids().Presolve) != 0 && !r.presolve_left_out;
}

// Whether the answer is INFEASIBLE by a checked Farkas certificate (an LP's
// dual ray, EngineSolve::check_farkas, or the linear rows'), which needs no
// confirmation; the engine's is reported only where it was asked for
// (InfUnbdInfo).
bool certified_infeasible(EngineSolve &es) {
  SolveResult &r = *es.job.result;
  const bool proven = r.status == XRV_INFEASIBLE && r.infeasible_certified;
  if (!es.job.env->geti(param_ids().InfUnbdInfo)) {
    r.has_farkas = false;
    r.farkasdual.clear();
  }
  return proven;
}

// A verdict confirms_verdict names, solved again with the other presolve
// setting: the second solve's answer is the answer (its solution, its
// verdict, its limit, or NUMERIC when it fails), but for INF_OR_UNBD,
// which stands when the second solve ends without one.  An INFEASIBLE with
// its certificate is not solved again.
int confirm_verdict(EngineSolve &es) {
  SolveResult &r = *es.job.result;
  const bool presolved = presolved_run(es.job.env, r);
  if (certified_infeasible(es)) {
    if (confirms_verdict(es, r.status, presolved))
      es.ctx.log("A checked Farkas certificate proves the model infeasible: no confirmation needed\n");
    return 0;
  }
  if (!confirms_verdict(es, r.status, presolved) || es.ctx.stopping()) return 0;
  // The second run's presolve setting, as the log names it.
  const char *second = presolved ? "Without presolve" : "With presolve";
  es.ctx.flush_log();
  es.ctx.log(format("%s found the model %s %s presolve: confirming %s presolve\n", engine_name(es.plan.engine),
                    r.status == XRV_INFEASIBLE ? "infeasible" : "infeasible or unbounded",
                    presolved ? "with" : "without", presolved ? "without" : "with"));
  const SolveResult first = r;
  Variant v;
  v.presolve_off = presolved;
  v.presolve_on = !presolved;
  // INF_OR_UNBD is an honest answer already: the search without presolve
  // gets a budget of nodes (it never ends on free integer columns under an
  // equality without integer points, where presolve took no node).
  if (first.status == XRV_INF_OR_UNBD) {
    v.node_limit = std::max(10000.0, 10 * first.nodecount);
    v.settle_inf_or_unbd = true;
  }
  // An LP's "infeasible or unbounded" that the second run calls infeasible
  // is a new verdict of one run, not a confirmation.  Over rows whose
  // entries of 1e-9 and less of their largest matter (spread_reach,
  // engine_form.h) it stands only with its checked certificate, which the
  // run asks for, or where the model without its objective is infeasible
  // too: HiGHS's primal simplex lost feasibility at 1e17 along the ray of
  // an unbounded LP with an entry of 9e-13 beside 2.3e6 and called it
  // infeasible.  Elsewhere nothing more is asked (the ray of an ordinary
  // infeasible LP, solved for again, need not pass the check where a
  // column has no bound, nor does one over entries of 1e-9: class y's
  // seeds 128 and 333 with Presolve 0).
  const bool needs_certificate =
      first.status == XRV_INF_OR_UNBD && es.plan.engine == Engine::HiGHS && !r.is_mip &&
      engine_form(*es.job.store, es.ctx.lazy_constraints(), es.job.env->getd(param_ids().FeasibilityTol))
          .spread_reach;
  v.ask_farkas = needs_certificate;
  const EngineOutcome out = es.solve(*es.job.store, r, v);
  if (out.rc) return out.rc;
  (void)certified_infeasible(es);
  if (out.wants_other_engine()) return hand_over_to_scip(es, out.reason);
  const bool answered = r.solcount > 0 || r.status == XRV_INFEASIBLE || r.status == XRV_INF_OR_UNBD ||
                        r.status == XRV_UNBOUNDED;
  if (!answered && first.status == XRV_INF_OR_UNBD) {
    es.ctx.log(format("%s no verdict was reached: infeasible or unbounded\n", second));
    const double nodes = r.nodecount, iters = r.itercount, bariters = r.baritercount;
    r = first;
    r.nodecount += nodes, r.itercount += iters, r.baritercount += bariters;
    return 0;
  }
  r.nodecount += first.nodecount;
  r.itercount += first.itercount;
  r.baritercount += first.baritercount;
  if (needs_certificate && r.status == XRV_INFEASIBLE && !r.infeasible_certified) {
    // Without one, the model without its objective decides: no ray leads
    // that solve astray, so its INFEASIBLE is a verdict of another kind,
    // and its point, beside the "infeasible or unbounded", goes to the
    // unbounded proof.
    es.ctx.log(format("%s the model is called infeasible without a checked certificate: solving it without its "
                      "objective\n",
                      second));
    const double nodes = r.nodecount, iters = r.itercount, bariters = r.baritercount;
    ModelStore f = *es.job.store;
    std::fill(f.obj.begin(), f.obj.end(), 0.0);
    f.objcon = 0.0;
    Plan fp;
    SolveResult fr;
    if (!es.ctx.stopping() && decide_route(es.job.model, f, es.job.env, fp, true) == 0 &&
        fp.engine == Engine::HiGHS) {
      EngineSolve fs(es.job, es.ctx, fp);
      (void)fs.solve(f, fr, Variant(), Voice::Silent);
    }
    if (fr.status == XRV_INFEASIBLE) {
      es.ctx.log("Without its objective the model is infeasible too\n");
      r.itercount += fr.itercount;
      return 0;
    }
    r = first;
    r.nodecount = nodes, r.itercount = iters + fr.itercount, r.baritercount = bariters;
    if (fr.solcount > 0 && (int)fr.x.size() >= es.job.store->numvars() && !es.miss(fr.x.data())) {
      es.ctx.log("Without its objective a point of the model was found: the verdict needs its proof\n");
      r.status = XRV_UNBOUNDED;
      r.unbounded_unchecked = true;
      r.pool.assign(1, fr.x);
      r.poolobj.assign(1, es.ctx.objective_of(fr.x.data()));
      r.solcount = 1;
      r.x = fr.x;
      r.objval = r.poolobj[0];
      settle_unbounded(es);
    } else {
      es.ctx.log("Without its objective no verdict was reached: infeasible or unbounded\n");
    }
    return 0;
  }
  if (r.status == XRV_INFEASIBLE || r.status == XRV_INF_OR_UNBD || stopped(r.status)) return 0;
  if (r.solcount > 0 && !es.miss(r.x.data())) {
    es.ctx.log(format("%s a solution was found: the model is feasible\n", second));
  } else if (r.status == XRV_UNBOUNDED) {
    // The two solves disagree: only a checked point and ray make it
    // UNBOUNDED (SCIP without presolve called 2a - 4b + 6c = 1 over free
    // integers unbounded, which has no integer point).
    es.ctx.log(format("%s the model is called unbounded: the verdict needs its proof\n", second));
    settle_unbounded(es);
  } else if (first.status == XRV_INFEASIBLE && r.status != XRV_NUMERIC) {
    es.ctx.log(format("%s the verdict is not confirmed, and no point of the model was found\n", second));
    r.set_no_answer(XRV_NUMERIC, es.ctx.sense);
  } else {
    es.ctx.log(format("%s the verdict is not confirmed\n", second));
  }
  return 0;
}

// Whether every column of `s` has finite bounds on both sides (a
// binary's are [0, 1]).
bool all_columns_bounded(const ModelStore &s) {
  for (int j = 0; j < s.numvars(); ++j) {
    double lo, up;
    s.column_bounds(j, &lo, &up);
    if (!(lo > -XRV_INFINITY) || !(up < XRV_INFINITY)) return false;
  }
  return true;
}

// The engine the plan chose, then the steps of the table at the top.
int run_engines(const SolveJob &job, SolveContext &ctx, Plan &plan) {
  EngineSolve es(job, ctx, plan);
  SolveResult &r = *job.result;
  int rc;
  // Points of the model the relaxation without its far bounds found, where
  // it does not settle the model.
  std::vector<std::pair<double, std::vector<double>>> relaxed_points;
  // step: far bounds relaxed
  if (!kEngineAlone && has_far_bounds(*job.store)) {
    const auto run = [&ctx](const SolveJob &sub, Plan &p) { return run_engines(sub, ctx, p); };
    const auto point = [&es](const std::vector<double> &x) {
      return (int)x.size() >= es.job.store->numvars() && !es.miss(x.data());
    };
    if (settle_by_relaxation(job, ctx, run, point, relaxed_points, &rc)) return rc;
  }
  // step: hand-over to SCIP
  if (plan.engine == Engine::HiGHS) {
    const EngineOutcome out = es.solve(*job.store, r);
    rc = out.wants_other_engine() ? hand_over_to_scip(es, out.reason) : out.rc;
  } else {
    // step: boxes
    rc = solve_with_scip(es);
  }
  // step: linear rows' certificate
  const bool certified =
      !rc && certify_by_linear_rows(es, confirms_verdict(es, r.status, presolved_run(es.job.env, r)));
  // step: dropped entries
  const bool settled = certified || (!rc && settle_over_dropped_entries(es));
  // step: confirmation with the other presolve setting
  if (!rc && !settled) rc = confirm_verdict(es);
  if (rc) return rc;
  // step: large nonlinear scale
  if (r.status == XRV_INFEASIBLE && !r.infeasible_certified && plan.engine == Engine::SCIP && !kEngineAlone &&
      open_nonlinear_at_large_scale(*job.store)) {
    ctx.log("Warning: SCIP calls the model infeasible, but its nonlinear terms over columns without a "
            "finite bound may need values beyond what its tolerances hold: the verdict is not reported\n");
    r.set_no_answer(XRV_NUMERIC, ctx.sense);
  }
  // step: bounded model
  if (r.status == XRV_UNBOUNDED && (all_columns_bounded(*job.store) || rows_bound_open_columns(*job.store))) {
    ctx.log(format("Warning: %s calls a model unbounded whose every column has finite bounds\n",
                   engine_name(plan.engine)));
    r.set_no_answer(XRV_NUMERIC, ctx.sense);
  }
  if (!kEngineAlone) {
    // step: unbounded proof
    settle_unbounded(es);
    // step: verdict
    settle_verdict(es, relaxed_points);
  }
  return 0;
}

}  // namespace

void trim_pool(SolveResult &r, const XRVenv *env, int sense) {
  const ParamIds &P = param_ids();
  const size_t cap = (size_t)std::max(1, env->geti(P.PoolSolutions));
  const double gap = env->getd(P.PoolGap), gapabs = env->getd(P.PoolGapAbs);
  if (r.pool.empty()) return;
  const double best = r.poolobj[0];
  r.filter_pool(
      [&](size_t k) {
        const double worse = (r.poolobj[k] - best) * sense;
        return k == 0 || !((gapabs < XRV_INFINITY && worse > gapabs) ||
                           (gap < XRV_INFINITY && worse > gap * std::fabs(best)));
      },
      cap);
}

void lead_with(SolveResult &r, const std::vector<double> &p, double obj, const XRVenv *env, int sense) {
  r.x = p;
  r.objval = obj;
  r.pool.insert(r.pool.begin(), p);
  r.poolobj.insert(r.poolobj.begin(), obj);
  trim_pool(r, env, sense);
}

int solve_with_engine(const SolveJob &job) {
  XRVmodel *model = job.model;
  ModelStore &s = *job.store;
  XRVenv *env = job.env;
  SolveResult &r = *job.result;
  const ParamIds &P = param_ids();
  r.clear();

  Plan plan;
  // step: route
  if (int rc = decide_route(model, s, env, plan)) return rc;
  if (plan.engine == Engine::SCIP) {
    std::string why;
    if (!scip_available(&why))
      return fail(model, XRV_ERROR_NOT_SUPPORTED,
                  "This model needs the SCIP engine (for " + plan.why +
                      "), which could not be loaded: " + why);
  }
  r.is_mip = plan.kind.mip || s.numsos() > 0;

  SolveContext ctx;
  ctx.model = model;
  ctx.store = &s;
  ctx.env = env;
  ctx.cb = model->cb;
  ctx.usrdata = model->cb_usrdata;
  ctx.cancel = job.cancel;
  ctx.stop_pass = job.stop_pass;
  ctx.mip = r.is_mip || plan.engine == Engine::SCIP;  // SCIP always searches a tree
  ctx.sense = s.modelsense == XRV_MAXIMIZE ? -1 : 1;
  ctx.numvars = s.numvars();
  ctx.cbvars = std::min(model->vis_vars, ctx.numvars);
  ctx.pool_cap = (size_t)std::max(1, env->geti(P.PoolSolutions));
  const double bestbd = env->getd(P.BestBdStop);
  ctx.has_bestbd = ctx.mip && bestbd > -XRV_INFINITY && bestbd < XRV_INFINITY;
  ctx.bestbd_stop = bestbd;
  ctx.sigint = job.sigint;
  ctx.time_limit = env->getd(P.TimeLimit);
  ctx.deadline = job.deadline;
  if (job.lazy_rows) ctx.lazy_rows = *job.lazy_rows;

  ctx.call_polling();
  if (job.log_frame) log_header(ctx, s, plan);

  int rc = 0;
  // step: empty model
  int64_t g = 0;
  int row = -1;
  if (s.numvars() == 0) {
    solve_empty(s, r);
  } else if (!kEngineAlone && (row = row_without_integer_point(s, env->getd(P.FeasibilityTol), &g)) >= 0) {
    // step: integer rows without integer points
    ctx.log(format("Row %d has no integer point: its columns are integer and its coefficients' greatest common "
                   "divisor %lld does not divide its side\n",
                   row, (long long)g));
    r.set_no_answer(XRV_INFEASIBLE, ctx.sense);
  } else {
    rc = run_engines(job, ctx, plan);
  }
  ctx.flush_log();
  if (job.lazy_rows) *job.lazy_rows = ctx.lazy_constraints();
  if (rc) return rc;

  // step: results completed
  complete_results(s, r);
  // step: large answer
  warn_large_answer(ctx, s, r);
  // step: QCP duals
  if (plan.engine == Engine::SCIP) qcp_duals(job, plan, ctx);
  // step: cutoff
  apply_cutoff(r, env, ctx.sense);
  r.runtime = ctx.elapsed();
  r.work = r.runtime;
  if (job.log_frame) log_summary(ctx, r);
  return 0;
}

}  // namespace xrv
