// Objectives beyond the primary one: numbered objectives (XRVsetobjectiven)
// and piecewise-linear objective terms (XRVsetpwlobj, XRVgetpwlobj), their
// application by the update, and objective values of a point.
//
// Rules a maintainer must know:
//  - Objective 0 is the primary objective.  Setting objective 0 replaces the
//    primary objective's linear coefficients and constant; its quadratic
//    terms (set only by XRVsetobjective) stay.
//  - Replacements wait for the next update, like XRVsetobjective, and are
//    applied in call order together with it; queued attribute writes of the
//    replaced objective are dropped.  Setting an objective past the last
//    one makes the model have that many objectives (new ones are zero).
//  - A piecewise-linear term is added to its column's linear objective term;
//    only XRVsetpwlobj changes it (no points removes it).  Breakpoints whose
//    x decreases are refused, never reordered.
#include "store/model_checks.h"
#include "store/model_store.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

// Objectives are dense over the columns; this bounds their number so that a
// stray index cannot ask for an absurd amount of memory.
constexpr int kMaxObjectives = 10000;

void set_primary_linear(ModelStore &s, int ncols, const std::vector<int> &lind,
                        const std::vector<double> &lval) {
  // Columns added after the objective was set keep their own coefficient.
  const size_t n = std::min((size_t)ncols, s.obj.size());
  std::fill(s.obj.begin(), s.obj.begin() + n, 0.0);
  for (size_t k = 0; k < lind.size(); ++k)
    if (lind[k] >= 0 && lind[k] < s.numvars()) s.obj[lind[k]] += lval[k];
}

void apply_objn(ModelStore &s, PendingObjN &op) {
  if ((size_t)op.index >= s.objn.size()) {
    ObjectiveN fresh;
    fresh.coef.assign((size_t)s.numvars(), 0.0);
    s.objn.resize((size_t)op.index + 1, fresh);
  }
  ObjectiveN &o = s.objn[op.index];
  o.priority = op.priority;
  o.weight = op.weight;
  o.abstol = op.abstol;
  o.reltol = op.reltol;
  o.name = std::move(op.name);
  if (op.index == 0) {
    set_primary_linear(s, op.ncols, op.lind, op.lval);
    s.objcon = op.constant;
    return;
  }
  o.coef.resize((size_t)s.numvars(), 0.0);
  const size_t n = std::min((size_t)op.ncols, o.coef.size());
  std::fill(o.coef.begin(), o.coef.begin() + n, 0.0);
  for (size_t k = 0; k < op.lind.size(); ++k)
    if (op.lind[k] >= 0 && op.lind[k] < s.numvars()) o.coef[op.lind[k]] += op.lval[k];
  o.constant = op.constant;
}

}  // namespace

void apply_pending_objectives(XRVmodel *model) {
  ModelStore &s = model->store;
  auto &ops = model->pending.objn;
  auto &no = model->pending.next_obj;
  size_t k = 0;
  // Numbered replacements made before the primary one come first.
  if (model->pending.objective)
    for (; k < ops.size() && ops[k].seq < no.seq; ++k) apply_objn(s, ops[k]);
  if (model->pending.objective) {
    set_primary_linear(s, no.ncols, no.lind, no.lval);
    s.qobj = std::move(no.q);
    s.qobj_cert.sign = no.qsign;
    s.qobj_cert.key = no.qsign != 0 ? quad_key(s.qobj) : 0;
    s.objcon = no.constant;
    if (no.sense != 0) s.modelsense = no.sense;
    no = {};
    model->pending.objective = false;
  }
  for (; k < ops.size(); ++k) apply_objn(s, ops[k]);
  ops.clear();
  for (PendingPWL &p : model->pending.pwl) {
    if (p.var < 0 || p.var >= s.numvars()) continue;
    if (p.x.empty()) {
      s.pwlobj.erase(p.var);
    } else {
      PWLObj &f = s.pwlobj[p.var];
      f.x = std::move(p.x);
      f.y = std::move(p.y);
    }
  }
  model->pending.pwl.clear();
}

double pwl_value(const PWLObj &p, double t) {
  const size_t n = p.x.size();
  if (n == 0) return 0.0;
  if (n == 1) return p.y[0];
  // The piece that holds t (the end pieces go on beyond the ends, which are
  // never jumps); at a jump the piece to its right counts.
  size_t k;
  if (t <= p.x[0]) k = 1;
  else if (t >= p.x[n - 1]) k = n - 1;
  else k = std::upper_bound(p.x.begin(), p.x.end(), t) - p.x.begin();
  const double dx = p.x[k] - p.x[k - 1];
  return p.y[k - 1] + (p.y[k] - p.y[k - 1]) * (t - p.x[k - 1]) / dx;
}

double objective_n_value(const ModelStore &s, int k, const double *x, int n) {
  double v = 0.0;
  if (k == 0) {
    v = s.objcon;
    for (int j = 0; j < n && j < s.numvars(); ++j) v += s.obj[j] * x[j];
    for (size_t t = 0; t < s.qobj.size(); ++t)
      if (s.qobj.row[t] < n && s.qobj.col[t] < n)
        v += s.qobj.val[t] * x[s.qobj.row[t]] * x[s.qobj.col[t]];
    for (const auto &kv : s.pwlobj)
      if (kv.first < n) v += pwl_value(kv.second, x[kv.first]);
    return v;
  }
  if (k < 0 || (size_t)k >= s.objn.size()) return 0.0;
  const ObjectiveN &o = s.objn[k];
  v = o.constant;
  for (int j = 0; j < n && (size_t)j < o.coef.size(); ++j) v += o.coef[j] * x[j];
  return v;
}

std::string pwl_points_problem(int npoints, const double *x, const double *y) {
  for (int k = 0; k < npoints; ++k) {
    if (!std::isfinite(x[k]) || !std::isfinite(y[k]))
      return format("Invalid breakpoint %d of the piecewise-linear objective: "
                    "coordinates must be finite numbers",
                    k);
    if (k > 0 && x[k] < x[k - 1])
      return format("Invalid piecewise-linear objective: x values must be non-decreasing "
                    "(breakpoint %d has x %s after %s)",
                    k, value_text(x[k]).c_str(), value_text(x[k - 1]).c_str());
    if (k > 1 && x[k] == x[k - 1] && x[k] == x[k - 2])
      return format("Invalid piecewise-linear objective: more than two breakpoints "
                    "share the x value %s",
                    value_text(x[k]).c_str());
  }
  if (npoints >= 2 && (x[0] == x[1] || x[npoints - 1] == x[npoints - 2]))
    return "Invalid piecewise-linear objective: the first and the last piece "
           "must not be jumps";
  // A piece's slope is a cost of its column: one the library takes as
  // infinite (a rise of 1e14 over 1e-90) was solved OPTIMAL with the
  // objective +infinity.
  for (int k = 1; k < npoints; ++k) {
    if (!(x[k] > x[k - 1])) continue;
    const double slope = (y[k] - y[k - 1]) / (x[k] - x[k - 1]);
    if (infinite_objective_value(slope))
      return format("Invalid piecewise-linear objective: the slope %s between breakpoints %d and %d is infinite "
                    "(values of %s and more are; a jump is two breakpoints at the same x)",
                    value_text(slope).c_str(), k - 1, k, value_text(XRV_INFINITY).c_str());
  }
  return "";
}

}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVsetobjectiven(XRVmodel *model, int index, int priority, double weight, double abstol,
                     double reltol, const char *name, double constant, int lnz, int *lind,
                     double *lval) {
  if (int rc = check_model(model)) return rc;
  if (int rc = check_not_solving(model)) return rc;
  if (index < 0 || index >= kMaxObjectives)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Invalid objective index %d (0 to %d)", index, kMaxObjectives - 1));
  if (int rc = check_coef(model, weight, "objective weight")) return rc;
  if (!(abstol >= 0) || std::isinf(abstol))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                "Invalid absolute tolerance (a finite value of 0 or more expected)");
  if (!(reltol >= 0) || std::isinf(reltol))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                "Invalid relative tolerance (a finite value of 0 or more expected)");
  if (int rc = check_name(model, name)) return rc;
  if (int rc = check_objective_constant(model, constant)) return rc;
  if (int rc = check_objective_terms(model, lnz, lind, lval)) return rc;
  try {
    PendingObjN op;
    op.index = index;
    op.priority = priority;
    op.weight = weight;
    op.abstol = abstol;
    op.reltol = reltol;
    op.constant = constant;
    op.name = name ? name : "";
    op.lind.assign(lind, lind + lnz);
    op.lval.assign(lval, lval + lnz);
    op.ncols = model->store.numvars();
    op.seq = ++model->pending.obj_seq;
    model->pending.objn.push_back(std::move(op));
  } catch (const std::bad_alloc &) {
    return fail(model, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  }
  // Writes queued for this objective before the call are replaced by it.
  auto &ps = model->pending.sets;
  ps.erase(std::remove_if(ps.begin(), ps.end(),
                          [index](const PendingSet &p) {
                            switch (p.id) {
                              case AttrId::ObjN: case AttrId::ObjNCon: case AttrId::ObjNPriority:
                              case AttrId::ObjNWeight: case AttrId::ObjNAbsTol:
                              case AttrId::ObjNRelTol: case AttrId::ObjNName:
                                return p.sel == index;
                              case AttrId::Obj: case AttrId::ObjCon:
                                return index == 0;
                              default:
                                return false;
                            }
                          }),
           ps.end());
  return 0;
}

int XRVsetpwlobj(XRVmodel *model, int var, int npoints, double *x, double *y) {
  if (int rc = check_model(model)) return rc;
  if (int rc = check_not_solving(model)) return rc;
  if (int rc = check_var_index(model, var)) return rc;
  if (int rc = check_count(model, npoints, "breakpoints")) return rc;
  if (int rc = check_array(model, npoints, x, "x array")) return rc;
  if (int rc = check_array(model, npoints, y, "y array")) return rc;
  const std::string why = pwl_points_problem(npoints, x, y);
  if (!why.empty()) return fail(model, XRV_ERROR_INVALID_PIECEWISE_OBJ, why);
  try {
    PendingPWL p;
    p.var = var;
    p.x.assign(x, x + npoints);
    p.y.assign(y, y + npoints);
    model->pending.pwl.push_back(std::move(p));
  } catch (const std::bad_alloc &) {
    return fail(model, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  }
  return 0;
}

int XRVgetpwlobj(XRVmodel *model, int var, int *npointsP, double *x, double *y) {
  if (int rc = check_model(model)) return rc;
  if (!npointsP) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No address given for the count");
  if (int rc = check_var_index(model, var)) return rc;
  const ModelStore &s = model->store;
  auto it = s.pwlobj.find(var);
  if (it == s.pwlobj.end()) {
    *npointsP = 0;
    return 0;
  }
  const PWLObj &p = it->second;
  *npointsP = (int)p.x.size();
  for (size_t k = 0; k < p.x.size(); ++k) {
    if (x) x[k] = p.x[k];
    if (y) y[k] = p.y[k];
  }
  return 0;
}

}  // extern "C"
