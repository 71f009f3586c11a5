// The numbers a solve refuses (solvable_values.h).
#include "solve/solvable_values.h"

#include "solve/model_kind.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace xrv {

bool large_finite(double v) { return std::fabs(v) >= kRefusedValue && std::fabs(v) < XRV_INFINITY; }

std::string element_label(const NameList &l, int i) {
  const bool named = i >= 0 && (size_t)i < l.names.size() && !l.names[i].empty();
  return named ? format("%d ('%s')", i, l.names[i].c_str()) : format("%d", i);
}

namespace {

std::string side_refusal_of(const std::string &what, const std::string &shown) {
  return format("%s is %s: bounds and right-hand sides of magnitude %g up to %g cannot be solved reliably "
                "(from %g on they mean no bound)",
                what.c_str(), shown.c_str(), kRefusedValue, kNoBound, kNoBound);
}

}  // namespace

std::string side_refusal(const std::string &what, double v) { return side_refusal_of(what, value_text(v)); }

std::string coefficient_refusal(const std::string &what) {
  return format("%s: coefficients of magnitude %g or more cannot be solved reliably", what.c_str(),
                kRefusedValue);
}

namespace {

int refuse(XRVmodel *model, const std::string &what, double v) {
  return fail(model, XRV_ERROR_NUMERIC, side_refusal(what, v));
}

int refuse_coefficient(XRVmodel *model, const std::string &what) {
  return fail(model, XRV_ERROR_NUMERIC, coefficient_refusal(what));
}

std::string var_label(const ModelStore &s, int j) { return "variable " + element_label(s.varnames, j); }

// The row whose range column j is, or -1: a column named "Rg" and the
// row's name (as the file readers and ranges under update mode 1 name it)
// with the entry -1 in that row, an equality.  Looked up on a refusal only:
// a scan, not the names' shared index.
int range_row_of(const ModelStore &s, int j) {
  if ((size_t)j >= s.varnames.names.size()) return -1;
  const std::string &n = s.varnames.names[j];
  if (n.size() < 3 || n.compare(0, 2, "Rg") != 0) return -1;
  int row = -1;
  for (int i = 0; i < s.numconstrs() && row < 0; ++i)
    if ((size_t)i < s.constrnames.names.size() && n.compare(2, std::string::npos, s.constrnames.names[i]) == 0)
      row = i;
  if (row < 0 || s.sense[row] != XRV_EQUAL) return -1;
  for (int64_t k = s.rbeg[row]; k < s.rbeg[row + 1]; ++k)
    if (s.rind[k] == j) return s.rval[k] == -1.0 ? row : -1;
  for (size_t k = 0; k < s.xval.size(); ++k)
    if (s.xrow[k] == row && s.xcol[k] == j) return s.xval[k] == -1.0 ? row : -1;
  return -1;
}

// A column's bound; where the column is a range column, the row's side
// that is large (row: a'x - r = rhs, so its sides are rhs plus r's
// bounds), or else the range's width.
int refuse_bound(XRVmodel *model, const ModelStore &s, int j, bool upper) {
  const double v = upper ? s.ub[j] : s.lb[j];
  const int row = range_row_of(s, j);
  if (row < 0)
    return refuse(model, std::string(upper ? "The upper" : "The lower") + " bound of " + var_label(s, j), v);
  const std::string range = " of range constraint " + element_label(s.constrnames, row);
  const double lo = s.rhs[row] + s.lb[j], up = s.rhs[row] + s.ub[j];
  // The store holds a range as a side and a width: the other side is their
  // sum (or the width a difference), whose last digits are its rounding,
  // not the value given (-1e16 came back as -9999999999999996).
  auto refuse_range = [&](const char *which, double w) {
    return fail(model, XRV_ERROR_NUMERIC, side_refusal_of(which + range, format("%.15g", w)));
  };
  if (large_finite(lo)) return refuse_range("The lower side", lo);
  if (large_finite(up)) return refuse_range("The upper side", up);
  return refuse_range("The width", v);
}

int check_terms(XRVmodel *model, const ModelStore &s, const std::string &where, const std::vector<int> &ind,
                const std::vector<double> &val) {
  for (size_t k = 0; k < val.size(); ++k)
    if (std::fabs(val[k]) >= kRefusedValue)
      return refuse_coefficient(model,
                                where + format(" has the coefficient %s for ", value_text(val[k]).c_str()) + var_label(s, ind[k]));
  return 0;
}

// The coefficients and breakpoints of every element but the linear rows.
int refuse_large_coefficients(XRVmodel *model, const ModelStore &s) {
  for (int i = 0; i < s.numqconstrs(); ++i) {
    const QConstrData &q = s.qconstrs[i];
    const std::string where = "Quadratic constraint " + element_label(s.qcnames, i);
    if (int rc = check_terms(model, s, where, q.lind, q.lval)) return rc;
    for (size_t k = 0; k < q.q.size(); ++k)
      if (std::fabs(q.q.val[k]) >= kRefusedValue)
        return refuse_coefficient(model, where + format(" has the coefficient %s for ", value_text(q.q.val[k]).c_str()) +
                                             var_label(s, q.q.row[k]) + " times " + var_label(s, q.q.col[k]));
  }
  for (int g = 0; g < s.numgenconstrs(); ++g) {
    const GenConstrData &gc = s.genconstrs[g];
    const std::string where = "General constraint " + element_label(s.genconstrnames, g);
    if (gc.type == XRV_GENCONSTR_INDICATOR) {
      if (int rc = check_terms(model, s, where, gc.vars, gc.vals)) return rc;
    } else if (gc.type == XRV_GENCONSTR_POLY) {
      for (double c : gc.vals)
        if (std::fabs(c) >= kRefusedValue)
          return refuse_coefficient(model, where + format(" has the polynomial coefficient %s", value_text(c).c_str()));
    } else if (gc.type == XRV_GENCONSTR_PWL) {
      for (size_t k = 0; k < gc.vals.size() && k < gc.vals2.size(); ++k)
        if (std::fabs(gc.vals[k]) >= kRefusedValue || std::fabs(gc.vals2[k]) >= kRefusedValue)
          return refuse_coefficient(
              model, where + format(" has the breakpoint (%s, %s)", value_text(gc.vals[k]).c_str(),
                                             value_text(gc.vals2[k]).c_str()));
    }
  }
  for (const auto &[j, p] : s.pwlobj)
    for (size_t k = 0; k < p.x.size() && k < p.y.size(); ++k)
      if (std::fabs(p.x[k]) >= kRefusedValue || std::fabs(p.y[k]) >= kRefusedValue)
        return refuse_coefficient(model, "The piecewise-linear objective of " + var_label(s, j) +
                                             format(" has the breakpoint (%s, %s)", value_text(p.x[k]).c_str(),
                                                    value_text(p.y[k]).c_str()));
  return 0;
}

// The objective's reach within the columns' bounds: the least and the
// largest value the constant and the linear terms take over the columns'
// finite bounds (a column's term over those of its ends that are finite,
// and 0 for a semi-continuous column; 0 for one without a finite bound: no
// box bounds what such a column adds, and the answer's own value is looked
// at after the solve), widened by sum |q| m_r m_c for the quadratic terms,
// m_j the largest magnitude the column takes there.  One pass over the
// costs.  Where either end reaches XRV_INFINITY, the refusal names the
// term that reaches furthest (its text made then only).
struct Reach {
  double lo = 0.0, hi = 0.0, largest = -1.0;
  enum { kConstant, kLinear, kQuadratic } kind = kConstant;
  int i = -1, j = -1;  // the largest term's column (kLinear), or pair (kQuadratic)
  double coef = 0.0;   // its coefficient (a pair's: the sum of its terms)

  void add(double least, double most, int kind_of, int i_of, int j_of, double coef_of) {
    lo += least;
    hi += most;
    const double term = std::max(std::fabs(least), std::fabs(most));
    if (term <= largest) return;
    largest = term;
    kind = (decltype(kind))kind_of;
    i = i_of, j = j_of, coef = coef_of;
  }
};

// The least and the largest value of column j over its finite bounds (and
// 0 where it may be 0: semi-continuous, or without a finite bound).
void finite_range(const ModelStore &s, int j, double *least, double *most) {
  const bool lo = s.lb[j] > -XRV_INFINITY, up = s.ub[j] < XRV_INFINITY;
  *least = lo ? s.lb[j] : up ? s.ub[j] : 0.0;
  *most = up ? s.ub[j] : lo ? s.lb[j] : 0.0;
  semi_value_range(s.vtype[j] == XRV_SEMICONT || s.vtype[j] == XRV_SEMIINT, least, most);
}

double finite_reach(const ModelStore &s, int j) {
  double least, most;
  finite_range(s, j, &least, &most);
  return std::max(std::fabs(least), std::fabs(most));
}

std::string bounded_var(const ModelStore &s, int j) {
  auto end = [](double v) { return std::fabs(v) < XRV_INFINITY ? value_text(v) : v > 0 ? "inf" : "-inf"; };
  return var_label(s, j) + " in [" + end(s.lb[j]) + ", " + end(s.ub[j]) + "]";
}

std::string term_text(const ModelStore &s, const Reach &r) {
  switch (r.kind) {
    case Reach::kConstant: return "the constant " + value_text(r.coef);
    case Reach::kLinear: return "the coefficient " + value_text(r.coef) + " of " + bounded_var(s, r.i);
    case Reach::kQuadratic:
      return "the quadratic coefficient " + value_text(r.coef) + " of " +
             (r.i == r.j ? "the square of " + bounded_var(s, r.i)
                         : bounded_var(s, r.i) + " times " + bounded_var(s, r.j));
  }
  return "";
}

void add_linear_reach(const ModelStore &s, const std::vector<double> &c, double constant, Reach &r) {
  r.add(constant, constant, Reach::kConstant, -1, -1, constant);
  const int n = std::min((int)c.size(), s.numvars());
  for (int j = 0; j < n; ++j) {
    if (c[j] == 0.0) continue;
    double least, most;
    finite_range(s, j, &least, &most);
    const double a = c[j] * least, b = c[j] * most;
    r.add(std::min(a, b), std::max(a, b), Reach::kLinear, j, -1, c[j]);
  }
}

// The terms of one pair (x_i x_j and x_j x_i, given more than once) are
// one coefficient, their sum: summed only where the terms as given reach
// the infinity (terms that cancel reach nothing).
void add_quadratic_reach(const ModelStore &s, const QuadTerms &q, Reach &r) {
  auto reach = [&](size_t k, double v) { return std::fabs(v) * finite_reach(s, q.row[k]) * finite_reach(s, q.col[k]); };
  double given = 0.0;
  for (size_t k = 0; k < q.size(); ++k) given += reach(k, q.val[k]);
  if (r.hi + given < XRV_INFINITY && r.lo - given > -XRV_INFINITY) {
    r.lo -= given;
    r.hi += given;
    return;
  }
  std::unordered_map<uint64_t, std::pair<size_t, double>> pairs;  // first term, sum
  for (size_t k = 0; k < q.size(); ++k) {
    const uint64_t key = (uint64_t)(uint32_t)std::min(q.row[k], q.col[k]) << 32 | (uint32_t)std::max(q.row[k], q.col[k]);
    pairs.try_emplace(key, k, 0.0).first->second.second += q.val[k];
  }
  for (const auto &[key, first_sum] : pairs) {
    const auto [k, v] = first_sum;
    r.add(-reach(k, v), reach(k, v), Reach::kQuadratic, q.row[k], q.col[k], v);
  }
}

int refuse_reach(XRVmodel *model, const ModelStore &s, const std::string &objective, const Reach &r) {
  if (r.hi < XRV_INFINITY && r.lo > -XRV_INFINITY) return 0;
  return fail(model, XRV_ERROR_NUMERIC,
              format("%s can reach %g within the bounds of the variables (the largest term: %s): objective "
                     "values of magnitude %s and more are infinite",
                     objective.c_str(), r.hi >= XRV_INFINITY ? r.hi : r.lo, term_text(s, r).c_str(),
                     value_text(XRV_INFINITY).c_str()));
}

int refuse_infinite_reach(XRVmodel *model, const ModelStore &s) {
  Reach r;
  add_linear_reach(s, s.obj, s.objcon, r);
  add_quadratic_reach(s, s.qobj, r);
  if (int rc = refuse_reach(model, s, "The objective", r)) return rc;
  if (s.objn.size() > 1)
    for (size_t i = 0; i < s.objn.size(); ++i) {
      Reach level;
      add_linear_reach(s, s.objn[i].coef, s.objn[i].constant, level);
      if (int rc = refuse_reach(model, s, format("Objective %zu", i), level)) return rc;
    }
  return 0;
}

}  // namespace

int refuse_infinite_objective_value(XRVmodel *model, SolveResult &r) {
  if (r.solcount == 0 || std::fabs(r.objval) < XRV_INFINITY) return 0;
  if (r.status == XRV_UNBOUNDED || r.status == XRV_INF_OR_UNBD) return 0;  // said so by the status
  const std::string text =
      format("The objective value of the solution found is %s: objective values of %s and more are infinite",
             value_text(r.objval).c_str(), value_text(XRV_INFINITY).c_str());
  r.clear();
  return fail(model, XRV_ERROR_NUMERIC, text);
}

// step: values refused
int refuse_unsolvable_values(XRVmodel *model, const ModelStore &s) {
  {
    int row, col;
    double val;
    if (find_large_coefficient(s, kRefusedValue, &row, &col, &val))
      return refuse_coefficient(model, "Constraint " + element_label(s.constrnames, row) +
                                           format(" has the coefficient %s for ", value_text(val).c_str()) + var_label(s, col));
  }
  if (int rc = refuse_large_coefficients(model, s)) return rc;
  for (int j = 0; j < s.numvars(); ++j) {
    if (large_finite(s.lb[j])) return refuse_bound(model, s, j, false);
    if (large_finite(s.ub[j])) return refuse_bound(model, s, j, true);
  }
  for (int i = 0; i < s.numconstrs(); ++i)
    if (large_finite(s.rhs[i]))
      return refuse(model, "The right-hand side of constraint " + element_label(s.constrnames, i), s.rhs[i]);
  for (const auto &[i, lo] : s.range_lo)
    if (large_finite(lo))
      return refuse(model, "The lower side of range constraint " + element_label(s.constrnames, i), lo);
  for (int i = 0; i < s.numqconstrs(); ++i)
    if (large_finite(s.qconstrs[i].rhs))
      return refuse(model, "The right-hand side of quadratic constraint " + element_label(s.qcnames, i),
                    s.qconstrs[i].rhs);
  for (int g = 0; g < s.numgenconstrs(); ++g) {
    const GenConstrData &gc = s.genconstrs[g];
    const bool side = gc.type == XRV_GENCONSTR_INDICATOR || gc.type == XRV_GENCONSTR_MAX ||
                      gc.type == XRV_GENCONSTR_MIN;
    if (side && large_finite(gc.constant))
      return refuse(model,
                    std::string(gc.type == XRV_GENCONSTR_INDICATOR ? "The right-hand side" : "The constant") +
                        " of general constraint " + element_label(s.genconstrnames, g),
                    gc.constant);
  }
  return refuse_infinite_reach(model, s);
}

}  // namespace xrv
