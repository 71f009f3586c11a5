// Derived models: XRVrelaxmodel, XRVfixmodel, XRVpresolvemodel,
// XRVdualmodel, XRVfeasibility, XRVlinearizemodel, XRVsinglescenariomodel
// and XRVconverttofixed.
//
// Each new model is a separate, registered model with the parameters of the
// model it came from; it starts from the model with its pending changes
// applied, and it has no solution.  What each one holds:
//  - relaxed: integrality, SOS, semi-continuous and semi-integer
//    requirements dropped (a binary keeps [0, 1], a semi-continuous column
//    gets the hull [min(0, l), max(0, u)]), general constraints removed;
//  - fixed: see fix_store() below; needs a solution of the model;
//  - presolved: the reduction of the engine's presolve (presolve_store());
//  - dual: the LP dual (dual_store());
//  - feasibility: the objective removed (coefficients, constant, quadratic
//    and piecewise-linear terms, further objectives);
//  - linearised: products with a binary or bounded-integer factor replaced
//    exactly by linear terms (linearize_store());
//  - single scenario: the scenario ScenarioNumber applied to the base model.
// XRVconverttofixed turns the model itself into its fixed model: its
// columns and quadratic constraints keep their indices, linear rows that
// the conversion adds follow the existing ones, and no SOS or general
// constraint is left.
#include "derived/derived.h"
#include "store/value_rule.h"

#include "params/param_table.h"
#include "store/model_checks.h"
#include "store/model_copy.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace xrv {

ModelPtr updated_clone(XRVmodel *m) {
  ModelPtr c(model_clone(m, nullptr));
  model_update(c.get());
  c->result.clear();
  return c;
}

void refresh_counts(XRVmodel *m) {
  const ModelStore &s = m->store;
  m->vis_vars = s.numvars();
  m->vis_constrs = s.numconstrs();
  m->vis_qconstrs = s.numqconstrs();
  m->vis_sos = s.numsos();
  m->vis_genconstrs = s.numgenconstrs();
  m->result.clear();
}

void drop_sos_and_genconstrs(ModelStore &s) {
  s.sos.clear();
  s.iissosforce.clear();
  s.genconstrs.clear();
  s.genconstrnames.names.clear();
  s.genconstrnames.index_valid = false;
  s.iisgenconstrforce.clear();
}

void apply_scenario(ModelStore &s, int k) {
  const ScenarioData sc = s.scenarios[(size_t)k];
  auto set = [](std::vector<double> &v, const std::unordered_map<int, double> &changes) {
    for (const auto &kv : changes)
      if (kv.second != XRV_UNDEFINED && (size_t)kv.first < v.size()) v[(size_t)kv.first] = kv.second;
  };
  set(s.lb, sc.lb);
  set(s.ub, sc.ub);
  set(s.obj, sc.obj);
  set(s.rhs, sc.rhs);
  s.scenarios.clear();
}

namespace {


void relax_store(ModelStore &s) {
  for (int j = 0; j < s.numvars(); ++j) {
    char &t = s.vtype[j];
    if (t == XRV_BINARY) {
      s.lb[j] = std::max(s.lb[j], 0.0);
      s.ub[j] = std::min(s.ub[j], 1.0);
    } else {
      semi_value_range(t == XRV_SEMICONT || t == XRV_SEMIINT, &s.lb[j], &s.ub[j]);
    }
    t = XRV_CONTINUOUS;
  }
  drop_sos_and_genconstrs(s);
}

void cancel_objective(ModelStore &s) {
  std::fill(s.obj.begin(), s.obj.end(), 0.0);
  s.objcon = 0.0;
  s.qobj.clear();
  s.pwlobj.clear();
  s.objn.clear();
  for (ScenarioData &sc : s.scenarios) sc.obj.clear();
}

// A failure of a derived-model call: the text goes to the model and to the
// environment the user holds, where callers of these calls read it.
int refuse(XRVmodel *model, int code, const std::string &msg) {
  if (registry_alive(model->origin, Kind::Env)) model->origin->errmsg = msg;
  return fail(model, code, msg);
}

// Runs `make` on an updated clone of `model` and hands the clone out in
// *resultP, or frees it and fails.
template <class F>
int derive(XRVmodel *model, XRVmodel **resultP, const char *what, F &&make) {
  if (resultP) *resultP = nullptr;
  if (int rc = check_model(model)) return rc;
  if (!resultP) return refuse(model, XRV_ERROR_NULL_ARGUMENT, "No address given for the new model");
  SolveClaim claim(model);
  if (!claim.claimed())
    return refuse(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS,
                  format("Cannot build the %s while the model is being solved", what));
  ModelPtr c;
  try {
    c = updated_clone(model);
    std::string err;
    int rc = make(c.get(), &err);
    // What a derivation folds into costs and the constant (fixed columns'
    // costs times their values, substituted columns) can pass the library's
    // infinity although every value given is below it: a presolved model's
    // constant of 9e100 was stored as infinity and solved OPTIMAL inf.
    if (!rc) {
      const std::string fault = objective_values_fault(c->store);
      if (!fault.empty()) {
        rc = XRV_ERROR_NUMERIC;
        err = format("Cannot build the %s: %s", what, fault.c_str());
      }
    }
    if (rc) {
      c.reset();
      return refuse(model, rc, err);
    }
    model_update(c.get());
    refresh_counts(c.get());
  } catch (const std::bad_alloc &) {
    c.reset();
    return refuse(model, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  }
  *resultP = c.release();
  return 0;
}

// The solution a fixed model is built on, or an error.
int solution_for_fixing(XRVmodel *model, const XRVmodel *c, std::string *err) {
  const SolveResult &r = model->result;
  if (r.solcount <= 0 || (int)r.x.size() < model->vis_vars) {
    *err = "The fixed model needs a solution of the model (optimize it first)";
    return XRV_ERROR_DATA_NOT_AVAILABLE;
  }
  if ((int)r.x.size() != c->store.numvars()) {
    *err = "The model changed since its solution was found; optimize it again";
    return XRV_ERROR_DATA_NOT_AVAILABLE;
  }
  return 0;
}

}  // namespace

// ---- the fixed model -------------------------------------------------------------------

namespace {

constexpr double kZeroTol = 1e-6;

struct RowAdder {
  ModelStore &s;
  int added = 0;
  void row(std::vector<int> ind, std::vector<double> val, char sense, double rhs, const std::string &name) {
    s.append_row((int)ind.size(), ind.data(), val.data(), sense, rhs, name.c_str());
    ++added;
  }
};

void fix_var(ModelStore &s, int j, double v) {
  if (j < 0 || j >= s.numvars()) return;
  s.lb[j] = s.ub[j] = v;
  s.vtype[j] = XRV_CONTINUOUS;
}

// The rows that hold for general constraint `g` at `x`.
void fix_genconstr(ModelStore &s, const GenConstrData &g, const std::string &name, const std::vector<double> &x,
                   RowAdder &add) {
  const int y = g.resvar;
  auto xv = [&](int j) { return x[(size_t)j]; };
  switch (g.type) {
    case XRV_GENCONSTR_INDICATOR: {
      if (std::nearbyint(xv(y)) == g.binval) add.row(g.vars, g.vals, g.sense, g.constant, name);
      break;
    }
    case XRV_GENCONSTR_MAX:
    case XRV_GENCONSTR_MIN: {
      // y >= x_k for all k (MAX), and y = the argument that is active.
      const bool mx = g.type == XRV_GENCONSTR_MAX;
      const char side = mx ? '>' : '<';
      int best = -1;
      double bestgap = INFINITY;
      for (int k : g.vars) {
        add.row({y, k}, {1.0, -1.0}, side, 0.0, name);
        const double gap = std::fabs(xv(y) - xv(k));
        if (gap < bestgap) bestgap = gap, best = k;
      }
      const bool has_const = mx ? g.constant > -XRV_INFINITY : g.constant < XRV_INFINITY;
      if (has_const) {
        add.row({y}, {1.0}, side, g.constant, name);
        if (std::fabs(xv(y) - g.constant) < bestgap) best = -1, bestgap = std::fabs(xv(y) - g.constant);
      }
      if (best >= 0) add.row({y, best}, {1.0, -1.0}, '=', 0.0, name);
      else if (has_const) add.row({y}, {1.0}, '=', g.constant, name);
      break;
    }
    case XRV_GENCONSTR_ABS: {
      const double s_ = xv(g.xvar) >= 0 ? 1.0 : -1.0;
      add.row({y, g.xvar}, {1.0, -s_}, '=', 0.0, name);
      add.row({g.xvar}, {s_}, '>', 0.0, name);
      break;
    }
    case XRV_GENCONSTR_AND:
    case XRV_GENCONSTR_OR:
      break;  // every variable is binary, fixed with the integers
    case XRV_GENCONSTR_NORM: {
      const double which = g.constant;
      if (which == 1.0) {
        std::vector<int> ind{y};
        std::vector<double> val{1.0};
        for (int k : g.vars) {
          const double s_ = xv(k) >= 0 ? 1.0 : -1.0;
          ind.push_back(k);
          val.push_back(-s_);
          add.row({k}, {s_}, '>', 0.0, name);
        }
        add.row(ind, val, '=', 0.0, name);
      } else if (which >= XRV_INFINITY) {
        int best = -1;
        double bestabs = -1;
        for (int k : g.vars) {
          add.row({y, k}, {1.0, -1.0}, '>', 0.0, name);
          add.row({y, k}, {1.0, 1.0}, '>', 0.0, name);
          if (std::fabs(xv(k)) > bestabs) bestabs = std::fabs(xv(k)), best = k;
        }
        if (best >= 0) add.row({y, best}, {1.0, xv(best) >= 0 ? -1.0 : 1.0}, '=', 0.0, name);
        else fix_var(s, y, 0.0);
      } else {
        // The 0- and 2-norms have no linear form: their variables stay at x.
        fix_var(s, y, xv(y));
        for (int k : g.vars) fix_var(s, k, xv(k));
      }
      break;
    }
    case XRV_GENCONSTR_PWL: {
      // The piece that holds x: y = y_k + slope (x - x_k) on [x_k, x_k+1].
      const std::vector<double> &px = g.vals, &py = g.vals2;
      const size_t n = px.size();
      const double t = xv(g.xvar);
      if (n < 2) {
        if (n == 1) add.row({y}, {1.0}, '=', py[0], name);
        break;
      }
      // The piece that holds the solution's point (the end pieces go on
      // beyond the ends; at a jump the side nearer to y decides).
      size_t k = 0;
      double bestd = INFINITY;
      for (size_t q = 1; q < n; ++q) {
        if (!(px[q] > px[q - 1])) continue;
        const double lo = q == 1 ? -INFINITY : px[q - 1], hi = q + 1 == n ? INFINITY : px[q];
        if (t < lo - kZeroTol || t > hi + kZeroTol) continue;
        const double yq = py[q - 1] + (py[q] - py[q - 1]) / (px[q] - px[q - 1]) * (t - px[q - 1]);
        const double d = std::fabs(yq - xv(y));
        if (d < bestd) bestd = d, k = q;
      }
      const double dx = k ? px[k] - px[k - 1] : 0.0;
      if (k == 0) {
        fix_var(s, g.xvar, t);
        fix_var(s, y, xv(y));
        break;
      }
      const double slope = (py[k] - py[k - 1]) / dx;
      add.row({y, g.xvar}, {1.0, -slope}, '=', py[k - 1] - slope * px[k - 1], name);
      if (k > 1) add.row({g.xvar}, {1.0}, '>', px[k - 1], name);
      if (k + 1 < n) add.row({g.xvar}, {1.0}, '<', px[k], name);
      break;
    }
    default:
      // Polynomial and function constraints: no linear form; their
      // variables stay at the solution.
      fix_var(s, g.xvar, xv(g.xvar));
      fix_var(s, y, xv(y));
      break;
  }
}

}  // namespace

int fix_store(ModelStore &s, const std::vector<double> &x) {
  const int n = s.numvars();
  // SOS members that are zero stay zero.
  for (const SOSData &so : s.sos)
    for (int j : so.ind)
      if (std::fabs(x[(size_t)j]) <= kZeroTol) fix_var(s, j, 0.0);
  RowAdder add{s};
  const std::vector<GenConstrData> gens = s.genconstrs;
  const std::vector<std::string> gnames = s.genconstrnames.names;
  for (size_t g = 0; g < gens.size(); ++g) fix_genconstr(s, gens[g], gnames[g], x, add);
  for (int j = 0; j < n; ++j) {
    const char t = s.vtype[j];
    if (t == XRV_CONTINUOUS) continue;
    if (takes_whole_values(t) && t != XRV_SEMIINT) {
      fix_var(s, j, std::nearbyint(x[(size_t)j]));
    } else if (std::fabs(x[(size_t)j]) <= kZeroTol) {
      fix_var(s, j, 0.0);  // semi-continuous or semi-integer at zero
    } else if (t == XRV_SEMIINT) {
      fix_var(s, j, std::nearbyint(x[(size_t)j]));
    } else {
      s.vtype[j] = XRV_CONTINUOUS;  // on its interval [l, u]
    }
  }
  drop_sos_and_genconstrs(s);
  return add.added;
}

}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVrelaxmodel(XRVmodel *model, XRVmodel **resultP) {
  return derive(model, resultP, "relaxation", [](XRVmodel *c, std::string *) {
    relax_store(c->store);
    return 0;
  });
}

int XRVfixmodel(XRVmodel *model, XRVmodel **resultP) {
  return derive(model, resultP, "fixed model", [model](XRVmodel *c, std::string *err) {
    if (int rc = solution_for_fixing(model, c, err)) return rc;
    fix_store(c->store, model->result.x);
    return 0;
  });
}

int XRVfeasibility(XRVmodel *model, XRVmodel **resultP) {
  return derive(model, resultP, "feasibility model", [](XRVmodel *c, std::string *) {
    cancel_objective(c->store);
    return 0;
  });
}

int XRVsinglescenariomodel(XRVmodel *model, XRVmodel **resultP) {
  return derive(model, resultP, "single-scenario model", [](XRVmodel *c, std::string *err) {
    const int n = (int)c->store.scenarios.size();
    const int k = c->env->geti(param_ids().ScenarioNumber);
    if (n == 0) {
      *err = "The model has no scenarios";
      return XRV_ERROR_INVALID_ARGUMENT;
    }
    if (k < 0 || k >= n) {
      *err = format("ScenarioNumber %d is out of range (the model has %d scenarios)", k, n);
      return XRV_ERROR_INDEX_OUT_OF_RANGE;
    }
    const std::string name = c->store.scenarios[(size_t)k].name;
    apply_scenario(c->store, k);
    if (!name.empty() && name.size() <= XRV_MAX_NAMELEN) c->store.modelname = name;
    return 0;
  });
}

int XRVlinearizemodel(XRVmodel *model, XRVmodel **resultP) {
  return derive(model, resultP, "linearized model", [](XRVmodel *c, std::string *) {
    const int left = linearize_store(c->store, c->env->getd(param_ids().FeasRelaxBigM));
    if (left > 0)
      env_logf(c->env, "Linearization: %d quadratic terms have no exact linear form (continuous or unbounded factors) and stay quadratic\n",
               left);
    return 0;
  });
}

int XRVdualmodel(XRVmodel *model, XRVmodel **resultP) {
  return derive(model, resultP, "dual model", [](XRVmodel *c, std::string *err) {
    ModelStore out;
    if (int rc = dual_store(c->store, out, err)) return rc;
    c->store = std::move(out);
    c->pending.sets.clear();
    return 0;
  });
}

int XRVpresolvemodel(XRVmodel *model, XRVmodel **resultP) {
  return derive(model, resultP, "presolved model", [](XRVmodel *c, std::string *err) {
    ModelStore out;
    if (int rc = presolve_store(c->store, c->env, out, err)) return rc;
    c->store = std::move(out);
    return 0;
  });
}

int XRVconverttofixed(XRVmodel *model) {
  if (int rc = check_model(model)) return rc;
  SolveClaim claim(model);
  if (!claim.claimed())
    return refuse(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "Cannot convert a model while it is being solved");
  if (int rc = model_update(model)) return refuse(model, rc, std::string(model->errmsg));
  std::string err;
  if (int rc = solution_for_fixing(model, model, &err)) return refuse(model, rc, err);
  try {
    const std::vector<double> x = model->result.x;
    ModelStore fixed = model->store;
    fix_store(fixed, x);
    model->store = std::move(fixed);
  } catch (const std::bad_alloc &) {
    return refuse(model, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  }
  refresh_counts(model);
  return 0;
}

}  // extern "C"
