// SCIP's IIS finder as a step of the IIS computation (solve/iis.cpp): its
// passes over the start, and what they leave for the deletion filter.  The
// finder itself, and how its sub-solves are watched, is
// engines/scip/scip_iis.cpp.
//
// Rules a maintainer must know:
//  - It runs where it takes the model: no member forced in (SCIP's finder
//    would drop forced members), no semi-continuous columns, SCIP loadable.
//  - It gets the start without the bounds the start's rows imply
//    (leave_out_implied: the same points), built from the computation's
//    copy of the model (no objective).
//  - Its subsystem counts only once a feasibility solve of the library
//    finds it infeasible; one that has a point is dropped (SCIP deletes
//    rows after its search that it takes for leftovers: of 4x + 6y = -3 over
//    free integers it kept nothing).  SCIP's word alone (its subsystem, or
//    the start shown infeasible) is kept for the driver, which may answer
//    on it with IISMinimal 0.
//  - The solutions of its sub-solves are kept: points of subsystems with
//    members left out, which the Certifier turns into members shown needed.
//  - Where its pass over the rows was cheap, it runs once more over its
//    checked subsystem, deciding the bounds of columns that are not binary
//    as well (its first pass decides none, and it never removes a binary's).
#pragma once
#include "solve/iis_filter.h"
#include "solve/iis_members.h"

#include <utility>
#include <vector>

namespace xrv::iis {

// What SCIP's finder leaves for the rest of the computation.
struct ScipFinding {
  std::vector<char> in;       // its subsystem (members of the start), not refuted; empty: none
  bool start_infeasible = false;  // SCIP showed the start infeasible
  // SCIP saw every entry of the start: its word alone may stand (it takes
  // entries of 1e-12 and less for zeros, and then judged another model).
  bool word_counts = true;
  // Solutions of its sub-solves (store columns, values other than 0).
  std::vector<std::vector<std::pair<int, double>>> points;
};

// SCIP's finder over the start `in` of the computation over `s` (its copy
// of the model), where it takes the model.  Once a solve of the library
// finds SCIP's subsystem infeasible, `in` becomes that subsystem and
// `checked` (`in` infeasible by the library's own solves) is set.
ScipFinding run_scip_finder(XRVmodel *model, ModelStore &s, const Members &M, SolveContext &ctx, Filter &filter,
                            std::vector<char> &in, bool &checked);

}  // namespace xrv::iis
