// The feasibility relaxation, XRVfeasrelax: the model is changed in place so
// that violating a bound or a linear constraint is allowed at a price.
//
// For every element given a finite penalty (XRV_INFINITY or more: not
// relaxed) the model gets a violation column v >= 0:
//     a lower bound l of x:   the bound goes, and the row x + v >= l
//     an upper bound u of x:  the bound goes, and the row x - v <= u
//     a '<' row:  a'x - v <= b;   a '>' row:  a'x + v >= b;
//     an '=' row (or a range): two columns, a'x + v+ - v- = b.
// Columns and rows are named ArtL_, ArtU_ (bounds), ArtP_, ArtN_ (rows)
// followed by the element's name.  The penalty of the relaxation is
//     linear (0):       sum p v
//     quadratic (1):    sum p v^2
//     cardinality (2):  sum p z with binaries z (named B_ and the
//                       violation column's name) and rows v <= M z (M_...),
//                       M the parameter FeasRelaxBigM (an element counts
//                       once it is violated at all).
// Without minrelax the penalty becomes the objective.  With minrelax the
// relaxation is first solved for its smallest penalty P*; then the model
// gets back its own objective and the constraint "penalty <= P*", so that
// solving it finds the best point among the least violating ones; P* is
// returned.  A binary whose bound is relaxed becomes an integer column;
// bounds of semi-continuous columns are not relaxed.  Quadratic, SOS and
// general constraints stay as they are.  On failure the model is left as
// it was.
#include "derived/derived.h"

#include "params/param_table.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

#include <cmath>
#include <new>

namespace xrv {

namespace {

struct Relaxer {
  ModelStore &s;
  int type;
  double bigm;
  std::vector<int> vcols;      // violation columns
  std::vector<double> vpen;    // their penalties
  // The penalty as terms: linear (lind, lval) and quadratic.
  std::vector<int> lind;
  std::vector<double> lval;
  QuadTerms q;

  std::string nm(const char *prefix, const std::string &base) {
    std::string n = prefix + base;
    if (n.size() > XRV_MAX_NAMELEN) n.resize(XRV_MAX_NAMELEN);
    return n;
  }
  int violation(const std::string &name, double pen) {
    s.append_var(0.0, XRV_INFINITY, 0.0, XRV_CONTINUOUS, name.c_str());
    const int v = s.numvars() - 1;
    vcols.push_back(v);
    vpen.push_back(pen);
    return v;
  }
  void row(std::vector<int> ind, std::vector<double> val, char sense, double rhs, const std::string &name) {
    s.append_row((int)ind.size(), ind.data(), val.data(), sense, rhs, name.c_str());
  }
  // The penalty terms of every violation column.
  void penalty_terms() {
    for (size_t k = 0; k < vcols.size(); ++k) {
      const int v = vcols[k];
      const double p = vpen[k];
      if (type == 0) {
        lind.push_back(v);
        lval.push_back(p);
      } else if (type == 1) {
        q.row.push_back(v);
        q.col.push_back(v);
        q.val.push_back(p);
      } else {
        const std::string base = s.varnames.names[(size_t)v];
        s.append_var(0.0, 1.0, 0.0, XRV_BINARY, nm("B_", base).c_str());
        const int z = s.numvars() - 1;
        row({v, z}, {1.0, -bigm}, XRV_LESS_EQUAL, 0.0, nm("M_", base));
        lind.push_back(z);
        lval.push_back(p);
      }
    }
  }
};

std::string elem_name(const NameList &names, int k, const char *prefix) {
  const std::string &n = names.names[(size_t)k];
  return n.empty() ? prefix + std::to_string(k) : n;
}

bool relaxed(const double *pen, int k) { return pen && pen[k] < XRV_INFINITY; }

}  // namespace

}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVfeasrelax(XRVmodel *model, int relaxobjtype, int minrelax, double *lbpen, double *ubpen,
                 double *rhspen, double *feasobjP) {
  if (int rc = check_model(model)) return rc;
  if (relaxobjtype < 0 || relaxobjtype > 2)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                "Invalid relaxation type (0 linear, 1 quadratic, 2 cardinality)");
  SolveClaim claim(model);
  if (!claim.claimed())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "Cannot relax a model while it is being solved");
  // A terminate request made during the relaxation's solve ends with it.
  struct Consume {
    XRVmodel *m;
    ~Consume() { m->terminate_requested.store(false); }
  } consume{model};
  if (int rc = model_update(model)) return rc;
  ModelStore &s = model->store;
  const int n = s.numvars(), m = s.numconstrs();
  for (int pass = 0; pass < 3; ++pass) {
    const double *pen = pass == 0 ? lbpen : pass == 1 ? ubpen : rhspen;
    const int count = pass < 2 ? n : m;
    for (int k = 0; pen && k < count; ++k)
      if (std::isnan(pen[k]) || pen[k] < 0)
        return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                    format("Invalid %s penalty %s for %s %d (penalties are numbers >= 0)",
                           pass == 0 ? "lower bound" : pass == 1 ? "upper bound" : "constraint",
                           value_text(pen[k]).c_str(),
                           pass < 2 ? "variable" : "constraint", k));
  }
  const ModelStore original = s;  // the model to restore on failure
  double feasobj = 0.0;
  try {
    Relaxer R{s, relaxobjtype, model->env->getd(param_ids().FeasRelaxBigM)};
    for (int j = 0; j < n; ++j) {
      const char t = s.vtype[j];
      if (t == XRV_SEMICONT || t == XRV_SEMIINT) continue;
      const std::string base = elem_name(s.varnames, j, "C");
      const bool rl = relaxed(lbpen, j) && s.lb[j] > -XRV_INFINITY;
      const bool ru = relaxed(ubpen, j) && s.ub[j] < XRV_INFINITY;
      if ((rl || ru) && t == XRV_BINARY) {
        s.vtype[j] = XRV_INTEGER;
        s.lb[j] = std::max(s.lb[j], 0.0);
        s.ub[j] = std::min(s.ub[j], 1.0);
      }
      if (rl) {
        const int v = R.violation(R.nm("ArtL_", base), lbpen[j]);
        R.row({j, v}, {1.0, 1.0}, XRV_GREATER_EQUAL, s.lb[j], R.nm("ArtL_", base));
        s.lb[j] = -XRV_INFINITY;
      }
      if (ru) {
        const int v = R.violation(R.nm("ArtU_", base), ubpen[j]);
        R.row({j, v}, {1.0, -1.0}, XRV_LESS_EQUAL, s.ub[j], R.nm("ArtU_", base));
        s.ub[j] = XRV_INFINITY;
      }
    }
    for (int i = 0; i < m; ++i) {
      if (!relaxed(rhspen, i)) continue;
      const std::string base = elem_name(s.constrnames, i, "R");
      const bool ranged = s.sense[i] == XRV_LESS_EQUAL && s.range_lo.count(i);
      // The violation columns' entries in row i, kept apart until merged.
      auto entry = [&](int col, double coef) {
        s.xrow.push_back(i);
        s.xcol.push_back(col);
        s.xval.push_back(coef);
      };
      if (s.sense[i] != XRV_LESS_EQUAL || ranged) entry(R.violation(R.nm("ArtP_", base), rhspen[i]), 1.0);
      if (s.sense[i] != XRV_GREATER_EQUAL) entry(R.violation(R.nm("ArtN_", base), rhspen[i]), -1.0);
    }
    s.flush_column_entries();
    R.penalty_terms();

    auto set_penalty_objective = [&]() {
      std::fill(s.obj.begin(), s.obj.end(), 0.0);
      for (size_t k = 0; k < R.lind.size(); ++k) s.obj[(size_t)R.lind[k]] += R.lval[k];
      s.objcon = 0.0;
      s.qobj = R.q;
      s.pwlobj.clear();
      s.objn.clear();
      s.modelsense = XRV_MINIMIZE;
    };
    if (!minrelax) {
      set_penalty_objective();
    } else {
      // Phase 1: the least penalty.
      const ModelStore withobj = s;
      set_penalty_objective();
      refresh_counts(model);
      SolveJob job;
      job.model = model;
      job.store = &s;
      job.env = model->env;
      job.result = &model->result;
      // TimeLimit, terminate and Ctrl-C (XRVsetsignal) stop this solve as
      // they stop an optimize.
      job.deadline = deadline_of(model->env);
      SignalGuard sigint(model->sigint_armed.exchange(false));
      job.sigint = sigint.active();
      int rc = solve_objectives(job);
      const SolveResult &r = model->result;
      if (rc == 0 && !(r.status == XRV_OPTIMAL && r.solcount > 0)) {
        if (r.status == XRV_TIME_LIMIT || r.status == XRV_INTERRUPTED)
          rc = fail(model, XRV_ERROR_DATA_NOT_AVAILABLE,
                    format("The feasibility relaxation was stopped (%s) before its smallest penalty was found",
                           r.status == XRV_TIME_LIMIT ? "time limit" : "interrupted"));
        else
          rc = fail(model, XRV_ERROR_INVALID_ARGUMENT,
                    format("The feasibility relaxation could not be solved for its smallest penalty (status %d)",
                           r.status));
      }
      if (rc) {
        model->store = original;
        refresh_counts(model);
        return rc;
      }
      feasobj = r.objval;
      // Phase 2: the model's own objective among the least violating points.
      const double limit = feasobj;
      s = withobj;
      if (relaxobjtype == 1) {
        QConstrData qc;
        qc.q = R.q;
        qc.sense = XRV_LESS_EQUAL;
        qc.rhs = limit;
        s.qconstrs.push_back(std::move(qc));
        s.qcnames.names.push_back("ArtPenalty");
        s.qcnames.index_valid = false;
      } else {
        s.append_row((int)R.lind.size(), R.lind.data(), R.lval.data(), XRV_LESS_EQUAL, limit, "ArtPenalty");
      }
    }
  } catch (const std::bad_alloc &) {
    model->store = original;
    refresh_counts(model);
    return fail(model, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  }
  refresh_counts(model);
  if (feasobjP) *feasobjP = feasobj;
  env_logf(model->env, "Feasibility relaxation: %d columns and %d rows now (%s penalty%s)\n", s.numvars(),
           s.numconstrs(), relaxobjtype == 0 ? "linear" : relaxobjtype == 1 ? "quadratic" : "cardinality",
           minrelax ? format(", smallest penalty %g", feasobj).c_str() : "");
  return 0;
}

}  // extern "C"
