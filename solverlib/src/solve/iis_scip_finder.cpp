// SCIP's IIS finder as a step of the IIS computation (iis_scip_finder.h).
#include "solve/iis_scip_finder.h"

#include "engines/scip/scip_engine.h"
#include "params/param_table.h"
#include "solve/routing.h"
#include "solve/zero_entries.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace xrv::iis {

namespace {

// SCIP's subsystem as members of the start `in`; false when it holds none.
bool members_of(const ScipIis &si, const Members &M, const std::vector<char> &in, std::vector<char> &out) {
  out.assign(M.all.size(), 0);
  for (size_t k = 0; k < M.all.size(); ++k) {
    if (!in[k]) continue;
    const Member &e = M.all[k];
    const size_t i = (size_t)e.index;
    switch (e.part) {
      case Part::LB: out[k] = si.lb[i]; break;
      case Part::UB: out[k] = si.ub[i]; break;
      case Part::Row: out[k] = si.rows[i]; break;
      case Part::QRow: out[k] = si.qrows[i]; break;
      case Part::SOS: out[k] = si.sos[i]; break;
      case Part::Gen: out[k] = si.gens[i]; break;
    }
  }
  return std::find(out.begin(), out.end(), 1) != out.end();
}

// The nodes SCIP's finder may search when it decides the bounds of a
// subsystem (see bounds_pass).
constexpr double kBoundFinderNodes = 1e4;
// ... and only where its pass over the rows took at most this many.
constexpr long long kBoundFinderAfter = 1000;

// The first pass, over the start `in`, deciding its rows and other
// constraints: SCIP's subsystem into f (not yet checked), the points of its
// sub-solves into si.  Forced members are the filter's alone (SCIP's finder
// would drop them).
void rows_pass(XRVmodel *model, ModelStore &s, const Members &M, SolveContext &ctx, Filter &filter,
               const std::vector<char> &in, ScipFinding &f, ScipIis &si) {
  std::string why;
  ModelStore start;
  Plan plan;
  std::vector<char> start_in = in;
  if (!M.any_forced_in() && scip_iis_takes(s, &why) && scip_available(&why)) {
    // Without the bounds the rows imply (the same points).
    leave_out_implied(s, M, start_in);
    build_subsystem(s, M, start_in, start);
    f.word_counts = !engines_drop_entries(start);
    SolveResult unused;
    const SolveJob job = filter.job_for(&start, &unused);
    if (decide_route(job.model, start, job.env, plan) == 0) {
      ctx.log("SCIP's IIS finder over the subsystem\n");
      scip_iis(job, ctx, std::min(filter.node_budget() * 10, model->env->getd(param_ids().NodeLimit)), false, si);
      if (si.outcome == ScipIis::Failed)
        ctx.log("SCIP's IIS finder failed" + (si.error.empty() ? std::string() : ": " + si.error) + "\n");
      if (si.infeasible) {
        f.start_infeasible = true;
        if (!members_of(si, M, start_in, f.in)) f.in.clear();
        const auto [rows, bounds] = constraints_and_bounds(M, f.in);
        ctx.log(format("SCIP's IIS finder: %d constraints, %d bounds%s, %lld nodes\n", rows, bounds,
                       si.outcome == ScipIis::Stopped ? " (stopped)" : "", si.nodes));
      }
    }
  }
}

// The second pass, over SCIP's checked subsystem `in` (f.in): SCIP's
// finder once more, now deciding the bounds of columns that are not binary
// as well (into si: its points; where SCIP calls its subsystem irreducible
// and a solve of the library finds it infeasible, `in` and f.in become
// that subsystem).
// Each bound
// left to the filter costs a feasibility solve of its own; SCIP's finder
// decides them in its own sub-solves, whose points show the needed ones
// (assignment models of 10 x 3 and 20 x 4 binaries, their bounds 0
// implied by nothing: 0.19 s and 0.95 s with the filter, 0.07 s and
// 0.40 s so; 25 x 5 and 30 x 5: 2.4 s and 2.9 s, 0.7 s and 1.1 s).
// Where the subsystem's infeasibility is hard to show, the finder decides
// bounds no faster than the filter (40 x 8, whose rows took SCIP 6,498
// nodes: 10^4 nodes, 23 s, showed 8 of its 281 bounds needed, where the
// filter takes 0.6 s a bound; SCIP's finder alone, asked for every
// bound, 242 s against the filter's 191 s), so it runs only after rows
// that took few nodes (the assignments above: 14 to 92), within a node
// budget.  Its subsystem counts when SCIP calls it irreducible and a
// solve of the library finds it infeasible; otherwise only its points
// are kept.
void bounds_pass(XRVmodel *model, ModelStore &s, const Members &M, SolveContext &ctx, Filter &filter,
                 std::vector<char> &in, ScipFinding &f, ScipIis &si) {
  std::vector<char> bounds_in = in;
  leave_out_implied(s, M, bounds_in);
  bool open = false;
  {
    const MemberIndex idx(s, M);
    for (size_t k = 0; k < M.all.size() && !open; ++k) {
      const Member &e = M.all[k];
      if (!bounds_in[k] || (e.part != Part::LB && e.part != Part::UB)) continue;
      const size_t j = (size_t)e.index;
      const bool binary = s.vtype[j] == XRV_BINARY && idx.lb[j] >= 0 && bounds_in[(size_t)idx.lb[j]] &&
                          idx.ub[j] >= 0 && bounds_in[(size_t)idx.ub[j]];
      open = !binary;
    }
  }
  if (open) {
    ModelStore sub;
    build_subsystem(s, M, bounds_in, sub);
    SolveResult unused;
    const SolveJob job = filter.job_for(&sub, &unused);
    ScipIis sb;
    scip_iis(job, ctx, std::min(kBoundFinderNodes, model->env->getd(param_ids().NodeLimit)), true, sb);
    si.points.insert(si.points.end(), std::make_move_iterator(sb.points.begin()),
                     std::make_move_iterator(sb.points.end()));
    std::vector<char> found;
    if (sb.outcome == ScipIis::Found && sb.irreducible && members_of(sb, M, bounds_in, found)) {
      const auto [rows, bounds] = constraints_and_bounds(M, found);
      ctx.log(format("SCIP's IIS finder over the bounds of its subsystem: %d constraints, %d bounds, %lld nodes\n",
                     rows, bounds, sb.nodes));
      if (filter.test_reduced(s, found) == Verdict::Infeasible) in = f.in = found;
    } else if (sb.outcome == ScipIis::Failed) {
      ctx.log("SCIP's IIS finder failed" + (sb.error.empty() ? std::string() : ": " + sb.error) + "\n");
    } else {
      ctx.log(format("SCIP's IIS finder over the bounds of its subsystem: not decided within %lld nodes\n",
                     sb.nodes));
    }
  }
}

}  // namespace

ScipFinding run_scip_finder(XRVmodel *model, ModelStore &s, const Members &M, SolveContext &ctx, Filter &filter,
                            std::vector<char> &in, bool &checked) {
  ScipFinding f;
  ScipIis si;
  rows_pass(model, s, M, ctx, filter, in, f, si);
  // SCIP's subsystem counts once a solve of the library finds it infeasible.
  if (!f.in.empty() && !filter.stopped()) {
    const Verdict v = filter.test_reduced(s, f.in);
    if (v == Verdict::Infeasible) {
      in = f.in;
      checked = true;
    } else if (v == Verdict::Feasible) {
      ctx.log("SCIP's subsystem has a point: the filter starts from the whole subsystem\n");
      f.in.clear();
    } else if (v == Verdict::Undecided) {
      ctx.log("SCIP's subsystem could not be shown infeasible" +
              (filter.last_error.empty() ? std::string() : " (" + filter.last_error + ")") + "\n");
    }
  }
  // Deciding bounds pays only after a cheap first pass (see bounds_pass).
  if (checked && !f.in.empty() && in == f.in && !filter.stopped() && si.nodes <= kBoundFinderAfter)
    bounds_pass(model, s, M, ctx, filter, in, f, si);
  f.points = std::move(si.points);
  return f;
}

}  // namespace xrv::iis
