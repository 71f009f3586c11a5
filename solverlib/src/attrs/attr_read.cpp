// Attribute reads: XRVget*attr*, XRVisattravailable.
//
// Rules a maintainer must know (with those of attr_access.h):
//  - Reads see the model as of the last update: element indices run up to
//    the counts of that update.
//  - Solution, IIS and solve-statistics attributes need a solve that produced
//    them; otherwise XRV_ERROR_DATA_NOT_AVAILABLE.  prepare_read decides, for
//    every attribute, what a read needs; XRVisattravailable asks it too.
//  - Strings handed out point into the model's own storage (or to a static
//    empty string) and stay valid until the next call on the model.
//  - List forms check every index before they read anything.
#include "attrs/attr_access.h"

#include "params/param_table.h"
#include "store/genconstr.h"

#include <limits>
#include <type_traits>

namespace xrv {
namespace attrs {

namespace {

// What a read needs after the attribute's availability has been checked.
struct ReadCtx {
  XRVmodel *m;
  // Points into the static table kAttrDefs, so the context does not own it.
  const AttrDef *d;
  int sel = 0;                                // selected objective / scenario
  // Set by prepare_read and pointing into m->result, so it must not be kept beyond the read.
  // elem_num and model_num dereference it without a test, relying on prepare_read having refused a
  // read that lacks it.
  const std::vector<double> *sol = nullptr;   // the solution read (X, Xn, ObjNVal, ...)
};

// Tests for at least n entries, not exactly n. An empty vector passes when n is 0, so a model with
// no constraints does not lose its duals for want of data, while a vector shorter than the visible
// count makes the read unavailable instead of running past its end.
bool sized(const std::vector<double> &v, int n) { return (int)v.size() >= n; }
bool sized(const std::vector<int> &v, int n) { return (int)v.size() >= n; }

// The solution selected by SolutionNumber: a pool member, or the solution
// itself when no pool was kept.
const std::vector<double> *pool_solution(const XRVmodel *m) {
  const SolveResult &r = m->result;
  int k = param_int(m, param_ids().SolutionNumber);
  // With solcount 0 any k is refused, so a leftover vector in the result is not taken for a
  // solution.
  if (k < 0 || k >= r.solcount) return nullptr;
  // Once k falls inside the pool, that member decides. If it is shorter than the visible variables
  // the answer is null, with no fallback to r.x.
  if ((size_t)k < r.pool.size()) return sized(r.pool[k], m->vis_vars) ? &r.pool[k] : nullptr;
  // The fallback serves solution 0 alone. With solcount 3, an empty pool and SolutionNumber 1, the
  // result is null.
  if (k == 0 && sized(r.x, m->vis_vars)) return &r.x;
  return nullptr;
}


// Checks that the attribute can be read now and fills the context.
int prepare_read(ReadCtx &c) {
  XRVmodel *m = c.m;
  const AttrDef &d = *c.d;
  const SolveResult &r = m->result;
  // Any status other than XRV_LOADED counts as solved, whether or not a solution was found.
  // Solution values are therefore guarded by solcount and not by this flag.
  const bool solved = r.status != XRV_LOADED;
  const bool has_x = r.solcount > 0 && sized(r.x, m->vis_vars);
  const bool has_dual = r.has_dual && sized(r.pi, m->vis_constrs) && sized(r.rc, m->vis_vars);
  const int nv = m->vis_vars, nc = m->vis_constrs;

  // Has to come before the switch, because the scenario cases below index the result arrays with
  // c.sel. Attributes without a selector get 0.
  if (int rc = check_selector(m, d, false, &c.sel)) return rc;

  // The defaults describe an attribute that reads the solve result and is available. A case that
  // reads the store instead must clear reads_result, or the read is refused while a solve runs.
  bool reads_result = true, ok = true;
  switch (d.id) {
    // These two have a meaning before any solve, so they ask for no solution; they are still
    // refused while one is running.
    case AttrId::Status: case AttrId::SolCount: break;
    case AttrId::ObjVal: ok = r.solcount > 0; break;
    case AttrId::ObjBound: case AttrId::ObjBoundC: case AttrId::PoolObjBound: case AttrId::MIPGap:
    case AttrId::NodeCount:
      ok = solved && is_mip(m);
      break;
    case AttrId::Runtime: case AttrId::Work: case AttrId::IterCount: case AttrId::BarIterCount:
      ok = solved;
      break;
    case AttrId::PoolObjVal: {
      int k = param_int(m, param_ids().SolutionNumber);
      // Solution 0 is accepted even when poolobj is empty, because model_num then answers with
      // objval. The two places must keep the same rule. With solcount 3 and an empty poolobj,
      // SolutionNumber 0 passes and 1 does not.
      ok = k >= 0 && k < r.solcount && ((size_t)k < r.poolobj.size() || k == 0);
      break;
    }
    // The pointer is set even when has_x is false; the read then ends at the ok test below, before
    // it is used.
    case AttrId::X: ok = has_x; c.sol = &r.x; break;
    // Both attributes follow SolutionNumber through pool_solution, unlike X, which takes r.x
    // whatever the parameter says.
    case AttrId::Xn: case AttrId::ObjNVal:
      c.sol = pool_solution(m);
      ok = c.sol != nullptr;
      break;
    case AttrId::RC: ok = r.has_dual && sized(r.rc, nv); break;
    case AttrId::Pi: ok = r.has_dual && sized(r.pi, nc); break;
    case AttrId::Slack: ok = r.solcount > 0 && sized(r.slack, nc); break;
    case AttrId::QCPi: ok = r.has_dual && sized(r.qcpi, m->vis_qconstrs); break;
    case AttrId::QCSlack: ok = r.solcount > 0 && sized(r.qcslack, m->vis_qconstrs); break;
    case AttrId::VBasis: ok = r.has_basis && sized(r.vbasis, nv); break;
    case AttrId::CBasis: ok = r.has_basis && sized(r.cbasis, nc); break;
    case AttrId::UnbdRay: ok = r.has_ray && sized(r.unbdray, nv); break;
    case AttrId::FarkasDual: ok = r.has_farkas && sized(r.farkasdual, nc); break;
    case AttrId::FarkasProof: ok = r.has_farkas; break;
    case AttrId::IISMinimal: ok = r.has_iis; break;
    case AttrId::IISLB: ok = r.has_iis && sized(r.iis_lb, nv); break;
    case AttrId::IISUB: ok = r.has_iis && sized(r.iis_ub, nv); break;
    case AttrId::IISConstr: ok = r.has_iis && sized(r.iis_constr, nc); break;
    case AttrId::IISSOS: ok = r.has_iis && sized(r.iis_sos, m->vis_sos); break;
    case AttrId::IISQConstr: ok = r.has_iis && sized(r.iis_qconstr, m->vis_qconstrs); break;
    case AttrId::IISGenConstr: ok = r.has_iis && sized(r.iis_genconstr, m->vis_genconstrs); break;
    // Not produced by this library's solves.
    case AttrId::BarX: case AttrId::SAObjLow: case AttrId::SAObjUp: case AttrId::SALBLow:
    case AttrId::SALBUp: case AttrId::SAUBLow: case AttrId::SAUBUp: case AttrId::Kappa:
    case AttrId::KappaExact: case AttrId::VarPreStat:
      ok = false;
      break;
    case AttrId::ConcurrentWinMethod: ok = r.concurrent_win >= 0; break;
    // Multi-scenario results, of the scenario ScenarioNumber selects.
    case AttrId::ScenNObjBound: case AttrId::ScenNObjVal:
      // Either attribute needs both arrays to reach the selected scenario, so value and bound
      // become available together.
      ok = (size_t)c.sel < r.scen_objval.size() && (size_t)c.sel < r.scen_objbound.size();
      break;
    case AttrId::ScenNX: ok = (size_t)c.sel < r.scen_x.size() && sized(r.scen_x[(size_t)c.sel], nv); break;
    case AttrId::PreFixVal:
      // The values live in the store and not in the result, so they can be read during a solve
      // once the vector covers the visible variables.
      reads_result = false;
      ok = sized(m->store.prefixval, nv);
      break;
    // Dual quality measures: for continuous linear models with duals.
    case AttrId::DualVio: case AttrId::DualSVio: case AttrId::DualVioIndex:
    case AttrId::DualSVioIndex: case AttrId::DualVioSum: case AttrId::DualSVioSum:
    case AttrId::DualResidual: case AttrId::DualSResidual: case AttrId::DualResidualIndex:
    case AttrId::DualSResidualIndex: case AttrId::DualResidualSum: case AttrId::DualSResidualSum:
    case AttrId::ComplVio: case AttrId::ComplVioIndex: case AttrId::ComplVioSum:
      // Besides a primal solution and both dual vectors, this demands a model that is not a MIP,
      // with no quadratic objective terms, no quadratic constraints and no entries in objn.
      ok = has_x && has_dual && !is_mip(m) && m->store.qobj.size() == 0 && m->vis_qconstrs == 0 &&
           m->store.objn.empty();
      break;
    case AttrId::ConstrResidual: case AttrId::ConstrSResidual: case AttrId::ConstrResidualIndex:
    case AttrId::ConstrSResidualIndex: case AttrId::ConstrResidualSum:
    case AttrId::ConstrSResidualSum:
      ok = has_x && sized(r.slack, nc);
      break;
    default:
      // Quality measures without a case of their own need just a solution. Whatever else arrives
      // here is taken as model data: it needs no solve and stays readable while one runs.
      if (is_quality(d.id)) {
        ok = has_x;
        c.sol = &r.x;
      } else {
        reads_result = false;
      }
  }
  // Tested before ok, so a read during a solve reports that the solve is in progress and not that
  // the data is missing.
  if (reads_result && m->solving.load())
    return fail(m, XRV_ERROR_OPTIMIZATION_IN_PROGRESS,
                format("Unable to retrieve attribute '%s' while the model is being solved", d.name));
  if (!ok) return unavailable(m, d);
  return 0;
}

// Value of an element attribute (char, int and double alike) after
// prepare_read and the index check.
double elem_num(const ReadCtx &c, int i) {
  // One double carries all numeric types: a char or a 32-bit int fits in it exactly, and the
  // caller casts it back. For example 'A' travels as 65.0 and returns as 'A'. The direct indexing
  // below relies on the caller's index check and on the sizes checked by prepare_read.
  const XRVmodel *m = c.m;
  const ModelStore &s = m->store;
  const SolveResult &r = m->result;
  switch (c.d->id) {
    // variables
    case AttrId::LB: return s.lb[i];
    case AttrId::UB: return s.ub[i];
    case AttrId::Obj: return s.obj[i];
    case AttrId::VType: return s.vtype[i];
    case AttrId::X: case AttrId::Xn: return (*c.sol)[i];
    case AttrId::ScenNX: return r.scen_x[(size_t)c.sel][(size_t)i];
    case AttrId::RC: return r.rc[i];
    case AttrId::Start: return opt(s.start, i, kUndef);
    case AttrId::VarHintVal: return opt(s.varhintval, i, kUndef);
    case AttrId::VarHintPri: return opt(s.varhintpri, i, 0);
    case AttrId::BranchPriority: return opt(s.branchpriority, i, 0);
    case AttrId::Partition: return opt(s.partition, i, 0);
    case AttrId::VBasis: return r.vbasis[i];
    case AttrId::PWLObjCvx: {
      auto it = s.pwlobj.find(i);
      // Variables without a piecewise-linear term have no map entry and read 0, the same as a term
      // that is not convex.
      return it != s.pwlobj.end() && pwl_convex(it->second) ? 1 : 0;
    }
    case AttrId::PoolIgnore: return opt(s.poolignore, i, 0);
    case AttrId::IISLB: return r.iis_lb[i];
    case AttrId::IISUB: return r.iis_ub[i];
    // A missing force entry reads -1, which keeps it apart from a stored 0.
    case AttrId::IISLBForce: return opt(s.iislbforce, i, -1);
    case AttrId::IISUBForce: return opt(s.iisubforce, i, -1);
    case AttrId::UnbdRay: return r.unbdray[i];
    case AttrId::PStart: return opt(s.pstart, i, kUndef);
    case AttrId::PreFixVal: return s.prefixval[i];
    // Objective 0 takes its coefficients from the model's ordinary objective, so ObjN with
    // ObjNumber 0 equals Obj. Higher numbers use their own coef vector, which may be short or
    // empty; absent entries read 0.
    case AttrId::ObjN: return c.sel == 0 ? s.obj[i] : opt(s.objn[c.sel].coef, i, 0.0);
    case AttrId::ScenNLB: case AttrId::ScenNUB: case AttrId::ScenNObj: case AttrId::ScenNRHS: {
      const ScenarioData &sc = s.scenarios[c.sel];
      // Picks one of the four sparse maps; the last branch is ScenNRHS. Binding by reference
      // avoids copying a whole map for each element read.
      const auto &map = c.d->id == AttrId::ScenNLB   ? sc.lb
                        : c.d->id == AttrId::ScenNUB ? sc.ub
                        : c.d->id == AttrId::ScenNObj ? sc.obj
                                                      : sc.rhs;
      auto it = map.find(i);
      // An index absent from the map has no value of its own in this scenario and reads kUndef,
      // not the base model's value.
      return it == map.end() ? kUndef : it->second;
    }
    // linear constraints
    case AttrId::Sense: return s.sense[i];
    case AttrId::RHS: return s.rhs[i];
    case AttrId::Pi: return r.pi[i];
    case AttrId::Slack: return r.slack[i];
    case AttrId::CBasis: return r.cbasis[i];
    case AttrId::IISConstr: return r.iis_constr[i];
    case AttrId::IISConstrForce: return opt(s.iisconstrforce, i, -1);
    case AttrId::FarkasDual: return r.farkasdual[i];
    case AttrId::DStart: return opt(s.dstart, i, kUndef);
    case AttrId::Lazy: return opt(s.lazy, i, 0);
    // SOS
    case AttrId::IISSOS: return r.iis_sos[i];
    case AttrId::IISSOSForce: return opt(s.iissosforce, i, -1);
    // quadratic constraints
    case AttrId::QCSense: return s.qconstrs[i].sense;
    case AttrId::QCRHS: return s.qconstrs[i].rhs;
    case AttrId::IISQConstr: return r.iis_qconstr[i];
    case AttrId::IISQConstrForce: return opt(s.iisqconstrforce, i, -1);
    case AttrId::QCPi: return r.qcpi[i];
    case AttrId::QCSlack: return r.qcslack[i];
    // general constraints
    case AttrId::GenConstrType: return s.genconstrs[i].type;
    case AttrId::IISGenConstr: return r.iis_genconstr[i];
    case AttrId::IISGenConstrForce: return opt(s.iisgenconstrforce, i, -1);
    // The setting in force: the constraint's own, or the parameter's.
    case AttrId::FuncPieceError: return func_settings(m->env, s.genconstrs[i]).error;
    case AttrId::FuncPieceLength: return func_settings(m->env, s.genconstrs[i]).length;
    case AttrId::FuncPieceRatio: return func_settings(m->env, s.genconstrs[i]).ratio;
    case AttrId::FuncPieces: return func_settings(m->env, s.genconstrs[i]).pieces;
    case AttrId::FuncNonlinear: {
      const GenConstrData &gc = s.genconstrs[i];
      // The flag bit decides, not the stored number, so a constraint whose own setting is 0 still
      // overrides a nonzero parameter.
      return (gc.funcset & FS_NONLINEAR) ? gc.funcnonlinear
                                         : (double)param_int(m, param_ids().FuncNonlinear);
    }
    default: return 0.0;  // not reached: prepare_read refuses the others
  }
}

const char *elem_str(const ReadCtx &c, int i) {
  const ModelStore &s = c.m->store;
  // Tag vectors may be shorter than the element count, so a missing tag reads as the static empty
  // string. The name vectors below are indexed directly and must hold an entry for each visible
  // element.
  auto tag = [i](const std::vector<std::string> &v) {
    return (size_t)i < v.size() ? v[(size_t)i].c_str() : kEmpty;
  };
  switch (c.d->id) {
    case AttrId::VarName: return s.varnames.names[i].c_str();
    case AttrId::VTag: return tag(s.vtag);
    case AttrId::ConstrName: return s.constrnames.names[i].c_str();
    case AttrId::CTag: return tag(s.ctag);
    case AttrId::QCName: return s.qcnames.names[i].c_str();
    case AttrId::QCTag: return tag(s.qctag);
    case AttrId::GenConstrName: return s.genconstrnames.names[i].c_str();
    default: return kEmpty;
  }
}

// Value of a numeric model attribute after prepare_read.
int model_num(const ReadCtx &c, double *v) {
  XRVmodel *m = c.m;
  const ModelStore &s = m->store;
  const SolveResult &r = m->result;
  const int nv = m->vis_vars;
  switch (c.d->id) {
    case AttrId::ModelSense: *v = s.modelsense; return 0;
    case AttrId::ObjCon: *v = s.objcon; return 0;
    case AttrId::IISMinimal: *v = r.iisminimal; return 0;
    case AttrId::ObjVal: *v = r.objval; return 0;
    // Both names return the same stored bound; ObjBoundC has a field of its own.
    case AttrId::ObjBound: case AttrId::PoolObjBound: *v = r.objbound; return 0;
    case AttrId::ObjBoundC: *v = r.objboundc; return 0;
    case AttrId::PoolObjVal: {
      // prepare_read has already limited k to a valid solution, so the cast to size_t cannot see a
      // negative number and the objval fallback is reached for solution 0 only.
      int k = param_int(m, param_ids().SolutionNumber);
      *v = (size_t)k < r.poolobj.size() ? r.poolobj[k] : r.objval;
      return 0;
    }
    case AttrId::MIPGap: *v = r.mipgap; return 0;
    case AttrId::Runtime: *v = r.runtime; return 0;
    case AttrId::Work: *v = r.work; return 0;
    case AttrId::Status: *v = r.status; return 0;
    case AttrId::SolCount: *v = r.solcount; return 0;
    case AttrId::IterCount: *v = r.itercount; return 0;
    case AttrId::NodeCount: *v = r.nodecount; return 0;
    // The count is held as a double and capped so that a cast to int stays in range: 3000000000
    // reads as 2147483647. Without the cap that cast would be undefined.
    case AttrId::BarIterCount: *v = std::min(r.baritercount, (double)std::numeric_limits<int>::max()); return 0;
    case AttrId::FarkasProof: *v = r.farkasproof; return 0;
    // A single start is kept, so the answer is 0 or 1 and says nothing about how many variables
    // have a start value.
    case AttrId::NumStart: *v = s.start.empty() ? 0 : 1; return 0;
    case AttrId::TuneResultCount: *v = (double)m->tune_results.size(); return 0;
    // Matches ObjN: objective 0 takes its constant from objcon, the others from their own record.
    // Priority, weight and tolerances below come from objn for objective 0 too.
    case AttrId::ObjNCon: *v = c.sel == 0 ? s.objcon : s.objn[c.sel].constant; return 0;
    case AttrId::ObjNPriority: *v = s.objn[c.sel].priority; return 0;
    case AttrId::ObjNWeight: *v = s.objn[c.sel].weight; return 0;
    case AttrId::ObjNRelTol: *v = s.objn[c.sel].reltol; return 0;
    case AttrId::ObjNAbsTol: *v = s.objn[c.sel].abstol; return 0;
    // Depends on two parameters: ObjNumber chose the objective in c.sel, and SolutionNumber chose
    // the solution in c.sol.
    case AttrId::ObjNVal: *v = objective_n_value(s, c.sel, c.sol->data(), nv); return 0;
    case AttrId::NumObj: *v = (double)s.objn.size(); return 0;
    case AttrId::NumScenarios: *v = (double)s.scenarios.size(); return 0;
    case AttrId::ConcurrentWinMethod: *v = r.concurrent_win; return 0;
    case AttrId::ScenNObjVal: *v = r.scen_objval[(size_t)c.sel]; return 0;
    case AttrId::ScenNObjBound: *v = r.scen_objbound[(size_t)c.sel]; return 0;
    default:
      // Attributes with no case above go on to read_statistic, whose status is returned, so this
      // function can still fail after prepare_read succeeded.
      return read_statistic(m, *c.d, v);
  }
}

const char *model_str(const ReadCtx &c) {
  const ModelStore &s = c.m->store;
  switch (c.d->id) {
    case AttrId::ModelName: return s.modelname.c_str();
    case AttrId::ObjNName: return s.objn[c.sel].name.c_str();
    case AttrId::ScenNName: return s.scenarios[c.sel].name.c_str();
    default: return kEmpty;
  }
}

// ---- the C entry points, generic over the value type -----------------------------------

template <class T>
int get_scalar(XRVmodel *m, const char *name, int type, T *valueP) {
  // The body runs inside guarded because building an error message can itself allocate; a failed
  // allocation then comes back as a status and does not cross the C interface as an exception.
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, type, Form::Scalar, false, &d)) return rc;
    if (!valueP) return fail(m, XRV_ERROR_NULL_ARGUMENT, "No address given for the value");
    ReadCtx c{m, d};
    if (int rc = prepare_read(c)) return rc;
    // The value goes to a local first, so the caller's variable is untouched if the read fails.
    double v = 0.0;
    if (int rc = model_num(c, &v)) return rc;
    *valueP = static_cast<T>(v);
    return 0;
  });
}

template <class T>
int get_element(XRVmodel *m, const char *name, int type, int element, T *valueP) {
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, type, Form::Element, false, &d)) return rc;
    if (!valueP) return fail(m, XRV_ERROR_NULL_ARGUMENT, "No address given for the value");
    // Checked before prepare_read, so a bad index is reported as such even when the data is
    // unavailable too. With 3 visible variables, 0 to 2 pass.
    if (element < 0 || element >= visible_count(m, d->owner)) return bad_index(m, *d);
    ReadCtx c{m, d};
    if (int rc = prepare_read(c)) return rc;
    // The branch is chosen at compile time because a cast from double to char * would not compile
    // in the string instance.
    if constexpr (std::is_same_v<T, char *>)
      *valueP = const_cast<char *>(elem_str(c, element));
    else
      *valueP = static_cast<T>(elem_num(c, element));
    return 0;
  });
}

template <class T>
int get_list(XRVmodel *m, const char *name, int type, int len, const int *ind, T *values) {
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, type, Form::Element, false, &d)) return rc;
    if (int rc = check_list_args(m, *d, len, ind, values)) return rc;
    const int n = visible_count(m, d->owner);
    // A full pass over the indices comes first, so one bad index leaves the whole output array
    // unwritten.
    for (int k = 0; k < len; ++k)
      if (ind[k] < 0 || ind[k] >= n) return bad_index(m, *d);
    // Prepared once for the whole list, since selector, solution and vector sizes do not depend on
    // the index. It runs for an empty list as well, so a length of 0 can still report unavailable
    // data.
    ReadCtx c{m, d};
    if (int rc = prepare_read(c)) return rc;
    // Results follow the order of ind, and repeated indices are allowed: indices 4, 1, 4 put the
    // value of element 4 in both the first and the third place.
    for (int k = 0; k < len; ++k) {
      if constexpr (std::is_same_v<T, char *>)
        values[k] = const_cast<char *>(elem_str(c, ind[k]));
      else
        values[k] = static_cast<T>(elem_num(c, ind[k]));
    }
    return 0;
  });
}

}  // namespace

}  // namespace attrs
}  // namespace xrv

using namespace xrv;
using namespace xrv::attrs;

extern "C" {

// In these entry points the C type of the output picks the template instance and the ATTR_
// constant picks what resolve accepts. The two must agree, or a value would be cast to a type
// other than the attribute's own.
int XRVgetintattr(XRVmodel *model, const char *attrname, int *valueP) {
  return get_scalar(model, attrname, ATTR_INT, valueP);
}
int XRVgetdblattr(XRVmodel *model, const char *attrname, double *valueP) {
  return get_scalar(model, attrname, ATTR_DBL, valueP);
}
int XRVgetstrattr(XRVmodel *model, const char *attrname, char **valueP) {
  // Written out here and not through get_scalar, which passes its value through a double. The
  // order of checks is the same.
  return guarded(model, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(model, attrname, ATTR_STR, Form::Scalar, false, &d)) return rc;
    if (!valueP) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No address given for the value");
    ReadCtx c{model, d};
    if (int rc = prepare_read(c)) return rc;
    *valueP = const_cast<char *>(model_str(c));
    return 0;
  });
}

int XRVgetcharattrelement(XRVmodel *model, const char *attrname, int element, char *valueP) {
  return get_element(model, attrname, ATTR_CHAR, element, valueP);
}
int XRVgetintattrelement(XRVmodel *model, const char *attrname, int element, int *valueP) {
  return get_element(model, attrname, ATTR_INT, element, valueP);
}
int XRVgetdblattrelement(XRVmodel *model, const char *attrname, int element, double *valueP) {
  return get_element(model, attrname, ATTR_DBL, element, valueP);
}
int XRVgetstrattrelement(XRVmodel *model, const char *attrname, int element, char **valueP) {
  return get_element(model, attrname, ATTR_STR, element, valueP);
}

int XRVgetcharattrlist(XRVmodel *model, const char *attrname, int len, int *ind, char *values) {
  return get_list(model, attrname, ATTR_CHAR, len, ind, values);
}
int XRVgetintattrlist(XRVmodel *model, const char *attrname, int len, int *ind, int *values) {
  return get_list(model, attrname, ATTR_INT, len, ind, values);
}
int XRVgetdblattrlist(XRVmodel *model, const char *attrname, int len, int *ind, double *values) {
  return get_list(model, attrname, ATTR_DBL, len, ind, values);
}
int XRVgetstrattrlist(XRVmodel *model, const char *attrname, int len, int *ind, char **values) {
  return get_list(model, attrname, ATTR_STR, len, ind, values);
}

// Whether a read of the attribute would succeed now: the attribute exists,
// its selector (objective, scenario, start) is in range and the solve data
// it needs is there.  An answer, not a status: it records no error.
int XRVisattravailable(XRVmodel *model, const char *attrname) {
  // Uses registry_alive directly and not check_model, because the answer for a dead handle or a
  // missing name is a plain 0.
  if (!registry_alive(model, Kind::Model) || !attrname) return 0;
  const int idx = attr_find(attrname);
  if (idx < 0) return 0;
  // prepare_read reports a refusal through fail, which replaces the model's message. Restoring the
  // copy keeps the text of an earlier error for the caller.
  const std::string saved = model->errmsg;
  ReadCtx c{model, &kAttrDefs[idx]};
  // No element index is involved, so a 1 for an element attribute does not promise that a
  // particular index is in range.
  const int rc = prepare_read(c);
  model->errmsg = saved;
  return rc == 0 ? 1 : 0;
}

}  // extern "C"
