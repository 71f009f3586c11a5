// The transformations behind the linearised, dual and presolved models.
//
// Linearisation is exact or not done: a product x_i x_j is replaced only
// where it has an exact linear form, that is where one factor is binary
// (or a bounded integer, written with binary digits) and the other has
// finite bounds:
//     w = b x,  x in [L, U]:  w >= L b,  w <= U b,
//                             w >= x - U (1 - b),  w <= x - L (1 - b);
//     b^2 = b for a binary b;
//     x = L + sum 2^k d_k with binary digits d_k for an integer x in [L, U].
// Products of two continuous or unbounded columns keep their quadratic
// terms (counted and reported).
//
// The dual of  min c'x  s.t. rows l <= a_i'x <= u, bounds lb <= x <= ub  is
//     max  sum u_i y_i^- + l_i y_i^+ + sum ub_j z_j^- + lb_j z_j^+
//     s.t. A'y + z = c,  y^+, z^+ >= 0,  y^-, z^- <= 0,
// with a dual column for every finite side (one free column for an
// equality or a fixed bound) and a dual row per primal column ('<' or '>'
// where the primal column has the single bound 0 on one side).  A
// maximisation is dualised through -max(-c'x), so the dual model's optimum
// equals the primal one in both senses.
//
// Presolve hands LPs and MILPs to the engine's presolve and takes its
// reduced model back, names mapped to the original columns and rows.  The
// engine gets the model as every solve gives it to the engine (the one
// step of solve/engine_form.h: rows whose small entries matter lifted by a
// power of two, its threshold for zeros, the objective's scale), so the
// reduced model keeps what a solve keeps; its rows stay as lifted (the
// same constraints), its costs go back to the model's scale.  Where the
// engine would still drop entries that matter, the model is refused:
// given HiGHS's own threshold, x - 1e-10 y <= 0 with y <= 2e9 was reduced
// to an empty model, whose optimum 0 is not the model's 0.2.  A presolve
// that proves the model infeasible gives a model with the single row
// 0 >= 1; one that cannot reduce (or cannot decide) gives the model
// unchanged.
#include "derived/derived.h"

#include "engines/highs/highs_model.h"
#include "params/param_table.h"
#include "solve/engine_form.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace xrv {

// ---- linearisation ---------------------------------------------------------------------

namespace {

bool finite(double v) { return v > -XRV_INFINITY && v < XRV_INFINITY; }

struct Linearizer {
  ModelStore &s;
  std::map<std::pair<int, int>, int> products;  // (binary, other) -> w
  std::map<int, std::vector<int>> digits;        // integer column -> its binary digits
  std::vector<std::tuple<std::vector<int>, std::vector<double>, char, double, std::string>> rows;

  // The bounds the engines enforce, which every big-M comes from
  // (ModelStore::value_range): a binary lies in [0, 1] whatever its stored
  // bounds say, a semicontinuous column over semi_value_range.
  double lo(int j) const {
    double l, u;
    s.value_range(j, &l, &u);
    return l;
  }
  double hi(int j) const {
    double l, u;
    s.value_range(j, &l, &u);
    return u;
  }
  bool binary(int j) const {
    const char t = s.vtype[j];
    return t == XRV_BINARY || (t == XRV_INTEGER && s.lb[j] >= 0.0 && s.ub[j] <= 1.0);
  }
  bool bounded(int j) const { return finite(lo(j)) && finite(hi(j)); }
  bool expandable(int j) const {
    return s.vtype[j] == XRV_INTEGER && bounded(j) && hi(j) - lo(j) <= (double)(1 << 20);
  }
  std::string name_of(int j) const {
    const std::string &n = s.varnames.names[(size_t)j];
    return n.empty() ? "C" + std::to_string(j) : n;
  }
  int new_col(double lo, double up, char type, std::string name) {
    if (name.size() > XRV_MAX_NAMELEN) name.resize(XRV_MAX_NAMELEN);
    s.append_var(lo, up, 0.0, type, name.c_str());
    return s.numvars() - 1;
  }

  // w = b * x for a binary b and a bounded x.
  int product(int b, int x) {
    auto key = std::make_pair(b, x);
    auto it = products.find(key);
    if (it != products.end()) return it->second;
    if (b == x) return products[key] = b;
    const double L = lo(x), U = hi(x);
    const int w = new_col(std::min(0.0, L), std::max(0.0, U), XRV_CONTINUOUS,
                          "prod_" + name_of(b) + "_" + name_of(x));
    const std::string rn = "prod_" + name_of(b) + "_" + name_of(x);
    rows.emplace_back(std::vector<int>{w, b}, std::vector<double>{1.0, -L}, '>', 0.0, rn + "_1");
    rows.emplace_back(std::vector<int>{w, b}, std::vector<double>{1.0, -U}, '<', 0.0, rn + "_2");
    rows.emplace_back(std::vector<int>{w, x, b}, std::vector<double>{1.0, -1.0, -U}, '>', -U, rn + "_3");
    rows.emplace_back(std::vector<int>{w, x, b}, std::vector<double>{1.0, -1.0, -L}, '<', -L, rn + "_4");
    return products[key] = w;
  }

  // The binary digits of an integer column: x = L + sum 2^k d_k.
  const std::vector<int> &digits_of(int x) {
    auto it = digits.find(x);
    if (it != digits.end()) return it->second;
    const double L = lo(x), range = hi(x) - L;
    std::vector<int> d;
    std::vector<int> ind{x};
    std::vector<double> val{1.0};
    std::vector<int> sind;
    std::vector<double> sval;
    for (int k = 0; std::ldexp(1.0, k) <= range; ++k) {
      const int dk = new_col(0.0, 1.0, XRV_BINARY, "bit" + std::to_string(k) + "_" + name_of(x));
      d.push_back(dk);
      ind.push_back(dk);
      val.push_back(-std::ldexp(1.0, k));
      sind.push_back(dk);
      sval.push_back(std::ldexp(1.0, k));
    }
    rows.emplace_back(ind, val, '=', L, "bits_" + name_of(x));
    if (!sind.empty()) rows.emplace_back(sind, sval, '<', range, "bitcap_" + name_of(x));
    return digits[x] = d;
  }

  // Appends the linear form of v x_i x_j to (ind, val); false when there is
  // none.
  bool linear_form(int i, int j, double v, std::vector<int> &ind, std::vector<double> &val) {
    if (binary(i) && (binary(j) || bounded(j))) {
      ind.push_back(product(i, j));
      val.push_back(v);
      return true;
    }
    if (binary(j) && bounded(i)) {
      ind.push_back(product(j, i));
      val.push_back(v);
      return true;
    }
    int e = -1, o = -1;
    if (expandable(i) && bounded(j)) e = i, o = j;
    else if (expandable(j) && bounded(i)) e = j, o = i;
    if (e < 0) return false;
    // x_e x_o = L x_o + sum 2^k (d_k x_o)
    const double L = lo(e);
    const std::vector<int> d = digits_of(e);
    if (L != 0.0) {
      ind.push_back(o);
      val.push_back(v * L);
    }
    for (size_t k = 0; k < d.size(); ++k) {
      ind.push_back(product(d[k], o));
      val.push_back(v * std::ldexp(1.0, (int)k));
    }
    return true;
  }

  // Linearises what it can of `q`; the linear parts go to (ind, val).
  int run(QuadTerms &q, std::vector<int> &ind, std::vector<double> &val) {
    QuadTerms kept;
    int left = 0;
    for (size_t k = 0; k < q.size(); ++k) {
      if (!linear_form(q.row[k], q.col[k], q.val[k], ind, val)) {
        kept.row.push_back(q.row[k]);
        kept.col.push_back(q.col[k]);
        kept.val.push_back(q.val[k]);
        ++left;
      }
    }
    q = std::move(kept);
    return left;
  }
};

}  // namespace

int linearize_store(ModelStore &s, double) {
  Linearizer L{s};
  int left = 0;
  {
    std::vector<int> ind;
    std::vector<double> val;
    left += L.run(s.qobj, ind, val);
    for (size_t k = 0; k < ind.size(); ++k) s.obj[(size_t)ind[k]] += val[k];
  }
  std::vector<QConstrData> keep;
  std::vector<std::string> keepnames;
  std::vector<int> keepforce;
  std::vector<std::string> keeptags;
  for (size_t q = 0; q < s.qconstrs.size(); ++q) {
    QConstrData qc = s.qconstrs[q];
    const std::string name = s.qcnames.names[q];
    left += L.run(qc.q, qc.lind, qc.lval);
    if (qc.q.size() == 0) {
      // Wholly linear now: a linear row.
      L.rows.emplace_back(qc.lind, qc.lval, qc.sense, qc.rhs, name);
    } else {
      keep.push_back(std::move(qc));
      keepnames.push_back(name);
      keepforce.push_back(q < s.iisqconstrforce.size() ? s.iisqconstrforce[q] : -1);
      keeptags.push_back(q < s.qctag.size() ? s.qctag[q] : std::string());
    }
  }
  if (keep.size() != s.qconstrs.size()) {
    s.qconstrs = std::move(keep);
    s.qcnames.names = std::move(keepnames);
    s.qcnames.index_valid = false;
    s.iisqconstrforce = std::move(keepforce);
    s.qctag = std::move(keeptags);
  }
  for (auto &r : L.rows) {
    auto &[ind, val, sense, rhs, name] = r;
    std::string nm = name.size() > XRV_MAX_NAMELEN ? name.substr(0, XRV_MAX_NAMELEN) : name;
    s.append_row((int)ind.size(), ind.data(), val.data(), sense, rhs, nm.c_str());
  }
  return left;
}

// ---- the dual --------------------------------------------------------------------------

int dual_store(const ModelStore &s, ModelStore &out, std::string *err) {
  for (char t : s.vtype)
    if (t != XRV_CONTINUOUS) {
      *err = "The dual model is defined for continuous models only";
      return XRV_ERROR_NOT_FOR_MIP;
    }
  if (s.numsos() > 0 || s.numgenconstrs() > 0) {
    *err = "The dual model is defined for continuous models only";
    return XRV_ERROR_NOT_FOR_MIP;
  }
  if (s.qobj.size() > 0 || s.numqconstrs() > 0 || s.objn.size() > 1 || !s.pwlobj.empty() ||
      !s.scenarios.empty()) {
    *err = "The dual model is built for linear models with one objective and no scenarios only";
    return XRV_ERROR_NOT_SUPPORTED;
  }
  const int n = s.numvars(), m = s.numconstrs();
  const double sigma = s.modelsense == XRV_MAXIMIZE ? -1.0 : 1.0;  // the primal in min form
  // The dual is built as "max" and then stated in the primal's opposite
  // sense with the same optimal value.
  const double dsign = sigma;  // dual objective coefficients times this
  auto cname = [&](int j) {
    const std::string &nm = s.varnames.names[(size_t)j];
    return nm.empty() ? "C" + std::to_string(j) : nm;
  };
  auto rname = [&](int i) {
    const std::string &nm = s.constrnames.names[(size_t)i];
    return nm.empty() ? "R" + std::to_string(i) : nm;
  };
  auto add_col = [&](double lo, double up, double obj, std::string name) {
    if (name.size() > XRV_MAX_NAMELEN) name.resize(XRV_MAX_NAMELEN);
    out.append_var(lo, up, dsign * obj, XRV_CONTINUOUS, name.c_str());
    return out.numvars() - 1;
  };
  // Dual rows are gathered column by column of the primal.
  std::vector<std::vector<std::pair<int, double>>> drow((size_t)n);
  for (int i = 0; i < m; ++i) {
    double lo, up;
    const double rhs = s.rhs[i];
    switch (s.sense[i]) {
      case XRV_LESS_EQUAL: {
        lo = -XRV_INFINITY, up = rhs;
        auto it = s.range_lo.find(i);
        if (it != s.range_lo.end()) lo = it->second;
        break;
      }
      case XRV_GREATER_EQUAL: lo = rhs, up = XRV_INFINITY; break;
      default: lo = up = rhs; break;
    }
    std::vector<int> cols;
    if (lo == up && finite(lo)) {
      cols.push_back(add_col(-XRV_INFINITY, XRV_INFINITY, lo, rname(i)));
    } else {
      const bool both = finite(lo) && finite(up);
      if (finite(lo)) cols.push_back(add_col(0.0, XRV_INFINITY, lo, rname(i) + (both ? "_lo" : "")));
      if (finite(up)) cols.push_back(add_col(-XRV_INFINITY, 0.0, up, rname(i) + (both ? "_up" : "")));
    }
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k)
      for (int c : cols) drow[(size_t)s.rind[k]].emplace_back(c, s.rval[k]);
  }
  for (int j = 0; j < n; ++j) {
    const double lb = s.lb[j], ub = s.ub[j], c = sigma * s.obj[j];
    std::vector<int> ind;
    std::vector<double> val;
    for (auto &e : drow[(size_t)j]) {
      ind.push_back(e.first);
      val.push_back(e.second);
    }
    char sense = '=';
    if (lb == ub && finite(lb)) {
      ind.push_back(add_col(-XRV_INFINITY, XRV_INFINITY, lb, "fx_" + cname(j)));
      val.push_back(1.0);
    } else {
      const bool lo_f = finite(lb), up_f = finite(ub);
      if (lo_f && !up_f && lb == 0.0) {
        sense = '<';  // A_j'y + z = c with z >= 0 and no objective term
      } else if (up_f && !lo_f && ub == 0.0) {
        sense = '>';
      } else {
        if (lo_f) {
          ind.push_back(add_col(0.0, XRV_INFINITY, lb, "lb_" + cname(j)));
          val.push_back(1.0);
        }
        if (up_f) {
          ind.push_back(add_col(-XRV_INFINITY, 0.0, ub, "ub_" + cname(j)));
          val.push_back(1.0);
        }
      }
    }
    std::string nm = cname(j);
    out.append_row((int)ind.size(), ind.data(), val.data(), sense, c, nm.c_str());
  }
  out.objcon = dsign * sigma * s.objcon;
  out.modelsense = sigma > 0 ? XRV_MAXIMIZE : XRV_MINIMIZE;
  out.modelname = s.modelname.empty() ? std::string("dual") : s.modelname + "_dual";
  if (out.modelname.size() > XRV_MAX_NAMELEN) out.modelname.resize(XRV_MAX_NAMELEN);
  return 0;
}

// ---- presolve --------------------------------------------------------------------------

int presolve_store(const ModelStore &s, const XRVenv *env, ModelStore &out, std::string *err) {
  const char *what = nullptr;
  if (s.numqconstrs() > 0) what = "quadratic constraints";
  else if (s.qobj.size() > 0) what = "a quadratic objective";
  else if (s.numsos() > 0) what = "SOS constraints";
  else if (s.numgenconstrs() > 0) what = "general constraints";
  else if (s.objn.size() > 1) what = "several objectives";
  else if (!s.pwlobj.empty()) what = "piecewise-linear objectives";
  else if (!s.scenarios.empty()) what = "scenarios";
  for (char t : s.vtype)
    if (!what && (t == XRV_SEMICONT || t == XRV_SEMIINT)) what = "semi-continuous variables";
  if (what) {
    *err = format("The presolved model is built for linear models and MILPs only, not for models with %s", what);
    return XRV_ERROR_NOT_SUPPORTED;
  }
  const int n = s.numvars(), m = s.numconstrs();
  bool mip = false;
  for (char t : s.vtype) mip = mip || t != XRV_CONTINUOUS;
  FormOptions opt;
  opt.search = mip;
  const EngineForm form = engine_form(s, {}, env->getd(param_ids().FeasibilityTol), opt);
  if (form.drops_reach) {
    *err = format("The presolved model cannot be built: the engine takes matrix entries of %.0e and less for zeros, "
                  "and the model's move their rows by more than the feasibility tolerance",
                  kLeastEngineEntry);
    return XRV_ERROR_NOT_SUPPORTED;
  }
  const double scale = form.obj_scale;
  HighsLp lp;
  lp.num_col_ = n;
  lp.num_row_ = m;
  lp.sense_ = s.modelsense == XRV_MAXIMIZE ? ObjSense::kMaximize : ObjSense::kMinimize;
  lp.offset_ = s.objcon * scale;
  lp.col_cost_ = s.obj;
  for (double &c : lp.col_cost_) c *= scale;
  lp.col_lower_.resize((size_t)n);
  lp.col_upper_.resize((size_t)n);
  lp.integrality_.assign((size_t)n, HighsVarType::kContinuous);
  for (int j = 0; j < n; ++j) {
    double lo = engine_bound(s.lb[j]), up = engine_bound(s.ub[j]);
    if (s.vtype[j] == XRV_BINARY) lo = std::max(lo, 0.0), up = std::min(up, 1.0);
    if (s.vtype[j] != XRV_CONTINUOUS) lp.integrality_[(size_t)j] = HighsVarType::kInteger;
    lp.col_lower_[(size_t)j] = lo;
    lp.col_upper_[(size_t)j] = up;
  }
  if (!mip) lp.integrality_.clear();
  lp.row_lower_.resize((size_t)m);
  lp.row_upper_.resize((size_t)m);
  for (int i = 0; i < m; ++i) row_bounds(s, i, lp.row_lower_[(size_t)i], lp.row_upper_[(size_t)i]);
  lp.a_matrix_.format_ = MatrixFormat::kRowwise;
  lp.a_matrix_.num_col_ = n;
  lp.a_matrix_.num_row_ = m;
  lp.a_matrix_.start_.assign(s.rbeg.begin(), s.rbeg.begin() + m + 1);
  lp.a_matrix_.index_.assign(s.rind.begin(), s.rind.begin() + s.rbeg[(size_t)m]);
  lp.a_matrix_.value_.assign(s.rval.begin(), s.rval.begin() + s.rbeg[(size_t)m]);
  if (!form.row_scale.empty())
    for (int i = 0; i < m; ++i) {
      const double k = form.row_factor(i);
      if (k == 1.0) continue;
      for (int64_t p = s.rbeg[(size_t)i]; p < s.rbeg[(size_t)i + 1]; ++p) lp.a_matrix_.value_[(size_t)p] *= k;
      if (std::fabs(lp.row_lower_[(size_t)i]) < kHighsInf) lp.row_lower_[(size_t)i] *= k;
      if (std::fabs(lp.row_upper_[(size_t)i]) < kHighsInf) lp.row_upper_[(size_t)i] *= k;
    }
  lp.a_matrix_.ensureColwise();
  // The MIP presolve multiplies each row holding a continuous column by the
  // inverse of its largest coefficient there and drops what then lies at
  // or below its threshold (mip_scaling): where that is an entry that
  // matters, its reduced model is another model.
  if (mip) {
    const MipScaling f = mip_scaling(lp);
    const HighsSparseMatrix &a = lp.a_matrix_;
    const double tol = env->getd(param_ids().FeasibilityTol);
    for (HighsInt j = 0; j < lp.num_col_ && !f.row.empty(); ++j)
      for (HighsInt p = a.start_[(size_t)j]; p < a.start_[(size_t)j + 1]; ++p) {
        const double v = std::fabs(a.value_[(size_t)p]);
        if (v * f.row[(size_t)a.index_[(size_t)p]] <= form.zero_entry && v * s.value_width(j) > tol) {
          *err = "The presolved model cannot be built: the engine's MIP presolve takes a row's entries of 1e-9 "
                 "and less of its largest coefficient on a continuous column for zeros, and the model's move "
                 "their rows by more than the feasibility tolerance";
          return XRV_ERROR_NOT_SUPPORTED;
        }
      }
  }

  Highs h;
  h.setOptionValue("output_flag", false);
  set_engine_infinity(h);
  h.setOptionValue("small_matrix_value", form.zero_entry);
  if (h.passModel(std::move(lp)) == HighsStatus::kError) {
    *err = "The engine refused the model data";
    return XRV_ERROR_INVALID_ARGUMENT;
  }
  // The thread's worker pool as every engine run here makes it.
  set_engine_threads(env, h);
  {
    EngineInUse in_use;
    h.presolve();
  }
  const HighsPresolveStatus ps = h.getModelPresolveStatus();
  out = ModelStore();
  out.modelname = s.modelname.empty() ? std::string("presolved") : s.modelname + "_presolved";
  if (out.modelname.size() > XRV_MAX_NAMELEN) out.modelname.resize(XRV_MAX_NAMELEN);
  out.modelsense = s.modelsense;
  if (ps == HighsPresolveStatus::kInfeasible) {
    out.objcon = s.objcon;
    out.append_row(0, nullptr, nullptr, XRV_GREATER_EQUAL, 1.0, "infeasible");
    return 0;
  }
  if (ps != HighsPresolveStatus::kReduced && ps != HighsPresolveStatus::kReducedToEmpty) {
    // Nothing taken away (or nothing the presolve could settle): the model.
    std::string name = out.modelname;
    out = s;
    out.modelname = name;
    return 0;
  }
  const HighsLp &p = h.getPresolvedLp();
  const HighsInt *ocol = h.getPresolveOrigColsIndex();
  const HighsInt *orow = h.getPresolveOrigRowsIndex();
  const bool pint = (HighsInt)p.integrality_.size() == p.num_col_;
  // The engine's presolve turns a maximisation into a minimisation of the
  // negated objective; the presolved model keeps the model's own sense.
  const bool maximize = s.modelsense == XRV_MAXIMIZE;
  const double osign = (p.sense_ == ObjSense::kMaximize) == maximize ? 1.0 : -1.0;
  auto lib = [](double v) { return v >= kHighsInf ? XRV_INFINITY : v <= -kHighsInf ? -XRV_INFINITY : v; };
  for (HighsInt j = 0; j < p.num_col_; ++j) {
    const int o = ocol ? (int)ocol[j] : -1;
    char t = pint && p.integrality_[(size_t)j] == HighsVarType::kInteger ? XRV_INTEGER : XRV_CONTINUOUS;
    const double lo = lib(p.col_lower_[(size_t)j]), up = lib(p.col_upper_[(size_t)j]);
    if (t == XRV_INTEGER && o >= 0 && s.vtype[(size_t)o] == XRV_BINARY && lo >= 0 && up <= 1) t = XRV_BINARY;
    out.append_var(lo, up, osign * p.col_cost_[(size_t)j] / scale, t,
                   o >= 0 && o < n ? s.varnames.names[(size_t)o].c_str() : nullptr);
  }
  HighsSparseMatrix a = p.a_matrix_;
  a.ensureRowwise();
  std::vector<int> ind;
  std::vector<double> val;
  for (HighsInt i = 0; i < p.num_row_; ++i) {
    ind.clear();
    val.clear();
    for (HighsInt k = a.start_[(size_t)i]; k < a.start_[(size_t)i + 1]; ++k) {
      ind.push_back((int)a.index_[(size_t)k]);
      val.push_back(a.value_[(size_t)k]);
    }
    const double lo = lib(p.row_lower_[(size_t)i]), up = lib(p.row_upper_[(size_t)i]);
    const int o = orow ? (int)orow[i] : -1;
    const char *name = o >= 0 && o < m ? s.constrnames.names[(size_t)o].c_str() : nullptr;
    if (lo == up) {
      out.append_row((int)ind.size(), ind.data(), val.data(), XRV_EQUAL, lo, name);
    } else if (lo <= -XRV_INFINITY) {
      out.append_row((int)ind.size(), ind.data(), val.data(), XRV_LESS_EQUAL, up, name);
    } else if (up >= XRV_INFINITY) {
      out.append_row((int)ind.size(), ind.data(), val.data(), XRV_GREATER_EQUAL, lo, name);
    } else {
      out.append_row((int)ind.size(), ind.data(), val.data(), XRV_LESS_EQUAL, up, name);
      out.range_lo[out.numconstrs() - 1] = lo;
    }
  }
  out.objcon = osign * p.offset_ / scale;
  return 0;
}

}  // namespace xrv
