// Model statistics and solution quality, as attributes: the counts, the
// coefficient ranges, the fingerprint and the classification (IsMIP, IsQP,
// ...) of the model, and the violations and residuals of its solution.
//
// Rules a maintainer must know (the others are in attr_access.h):
//  - Statistics describe the model as of the last update: the visible counts
//    bound every loop, never the store's sizes.
//  - Quality measures need a solution (and, the dual ones, duals of a
//    continuous linear model); attr_read.cpp's prepare_read checks that
//    before a value is computed here.
#include "attrs/attr_access.h"

#include "store/genconstr.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace xrv {
namespace attrs {

namespace {

// Semi-integer variables count as integer here, semi-continuous ones do not. Both the integer
// variable count and the integrality violations rest on this test.
bool is_int_type(char t) { return t == XRV_BINARY || t == XRV_INTEGER || t == XRV_SEMIINT; }

// Smallest and largest non-zero finite magnitude of a set of values.
struct Range {
  // hi == 0 doubles as the mark of an empty range, since add accepts only magnitudes above zero.
  double lo = std::numeric_limits<double>::infinity(), hi = 0.0;
  void add(double v) {
    v = std::fabs(v);
    // NaN needs its own test because it compares false with everything. Infinite bounds and stored
    // zeros are skipped too, so neither can become the largest or smallest coefficient.
    if (v == 0.0 || v >= kInf || std::isnan(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // An empty range reports 0 for both ends; without the test the minimum would come out as
  // infinity.
  double min() const { return hi == 0.0 ? 0.0 : lo; }
  double max() const { return hi; }
};

// Largest violation, where it occurs, and the sum of all violations.
struct Vio {
  double max = 0.0, sum = 0.0;
  int index = -1;
  void add(double v, int i) {
    // The negated comparison drops NaN as well as zero and negative values, so callers may pass
    // signed differences in which a negative value means satisfied.
    if (!(v > 0.0)) return;
    sum += v;
    // On ties the first index wins: 0.5 at index 2 and again at index 4 gives max 0.5, index 2,
    // sum 1.0. The index stays -1 when nothing is violated.
    if (v > max) max = v, index = i;
  }
};

// FNV-1a over the model data, folded to 32 bits.  Names and tags are left
// out: the fingerprint tells models apart by what the solve sees.
struct Hasher {
  uint64_t h = 14695981039346656037ull;
  void bytes(const void *p, size_t n) {
    const unsigned char *c = static_cast<const unsigned char *>(p);
    // Each byte changes the state that the next one meets, so the result depends on the order of
    // the values and on the byte order of the machine.
    for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
  }
  // Integers of every width are widened to 64 bits first, so an int and an int64_t of equal value
  // hash alike.
  void i(int64_t v) { bytes(&v, sizeof v); }
  void d(double v) {
    if (v == 0.0) v = 0.0;  // -0.0 and 0.0 alike
    bytes(&v, sizeof v);
  }
  void c(char v) { bytes(&v, 1); }
  // XOR brings the high half into the result, which plain truncation would lose. The cast to int
  // means a fingerprint can be negative.
  int result() const { return (int)(uint32_t)(h ^ (h >> 32)); }
};

// Everything goes through one running hash, so adding, dropping or reordering a field here changes
// the fingerprints of existing models. Swapping two rows of a model changes its fingerprint as
// well.
int fingerprint(const XRVmodel *m) {
  const ModelStore &s = m->store;
  Hasher h;
  h.i(m->vis_vars), h.i(m->vis_constrs), h.i(m->vis_qconstrs), h.i(m->vis_sos),
      h.i(m->vis_genconstrs);
  h.i(s.modelsense), h.d(s.objcon);
  for (int j = 0; j < m->vis_vars; ++j) h.d(s.lb[j]), h.d(s.ub[j]), h.d(s.obj[j]), h.c(s.vtype[j]);
  for (int r = 0; r < m->vis_constrs; ++r) {
    h.c(s.sense[r]), h.d(s.rhs[r]);
    // Rows are stored back to back, with row r occupying rbeg[r] up to but not including rbeg[r +
    // 1]. With rbeg = {0, 2, 5}, row 1 covers k = 2, 3 and 4.
    for (int64_t k = s.rbeg[r]; k < s.rbeg[r + 1]; ++k) h.i(s.rind[k]), h.d(s.rval[k]);
  }
  for (size_t k = 0; k < s.qobj.size(); ++k) h.i(s.qobj.row[k]), h.i(s.qobj.col[k]), h.d(s.qobj.val[k]);
  for (int q = 0; q < m->vis_qconstrs; ++q) {
    const QConstrData &qc = s.qconstrs[q];
    h.c(qc.sense), h.d(qc.rhs);
    for (size_t k = 0; k < qc.lind.size(); ++k) h.i(qc.lind[k]), h.d(qc.lval[k]);
    for (size_t k = 0; k < qc.q.size(); ++k) h.i(qc.q.row[k]), h.i(qc.q.col[k]), h.d(qc.q.val[k]);
  }
  for (int k = 0; k < m->vis_sos; ++k) {
    const SOSData &so = s.sos[k];
    h.i(so.type);
    for (size_t t = 0; t < so.ind.size(); ++t) h.i(so.ind[t]), h.d(so.weight[t]);
  }
  for (int g = 0; g < m->vis_genconstrs; ++g) {
    const GenConstrData &gc = s.genconstrs[g];
    h.i(gc.type), h.i(gc.resvar), h.i(gc.xvar), h.d(gc.constant), h.i(gc.binval), h.c(gc.sense);
    for (int v : gc.vars) h.i(v);
    for (double v : gc.vals) h.d(v);
    for (double v : gc.vals2) h.d(v);
  }
  std::vector<int> pwlvars;
  for (const auto &kv : s.pwlobj) pwlvars.push_back(kv.first);
  // Sorting the variable indices makes the hash independent of the order in which the container
  // yields its keys.
  std::sort(pwlvars.begin(), pwlvars.end());
  for (int j : pwlvars) {
    const PWLObj &p = s.pwlobj.at(j);
    h.i(j);
    for (size_t k = 0; k < p.x.size(); ++k) h.d(p.x[k]), h.d(p.y[k]);
  }
  for (size_t k = 0; k < s.objn.size(); ++k) {
    const ObjectiveN &o = s.objn[k];
    h.i(o.priority), h.d(o.weight), h.d(o.reltol), h.d(o.abstol);
    // Objective 0 keeps its constant in s.objcon and its coefficients in s.obj, which is where
    // apply_set writes them. Its priority, weight and tolerances exist only in objn, so they are
    // hashed before this skip.
    if (k == 0) continue;  // the primary objective, hashed above
    h.d(o.constant);
    // The coefficient vector may be shorter than the number of visible variables, because it grows
    // only when an entry is written; hence the second bound.
    for (int j = 0; j < m->vis_vars && (size_t)j < o.coef.size(); ++j) h.d(o.coef[j]);
  }
  return h.result();
}

// Row activities a_i x of the visible linear constraints.
std::vector<double> activities(const XRVmodel *m, const std::vector<double> &x) {
  const ModelStore &s = m->store;
  std::vector<double> act((size_t)m->vis_constrs, 0.0);
  for (int r = 0; r < m->vis_constrs; ++r) {
    double a = 0.0;
    for (int64_t k = s.rbeg[r]; k < s.rbeg[r + 1]; ++k) a += s.rval[k] * x[s.rind[k]];
    act[r] = a;
  }
  return act;
}

// Inequalities return a signed value that Vio::add filters: activity 3 in a <= 4 row gives -1 and
// is dropped, activity 5 gives 1. An equality is violated on either side, hence the absolute
// value.
double row_violation(char sense, double act, double rhs) {
  switch (sense) {
    case XRV_LESS_EQUAL: return act - rhs;
    case XRV_GREATER_EQUAL: return rhs - act;
    default: return std::fabs(act - rhs);
  }
}

// The solution quality measures.  Bound, constraint and integrality
// violations look at the solution; constraint residuals compare it with the
// slacks; the dual measures (continuous linear models) look at the duals:
// DualVio at the signs of the constraint duals, DualResidual at
// c - A'pi - rc per variable, ComplVio at |rc| times the distance of the
// variable to its nearest finite bound.  ConstrVio covers the linear and then
// the quadratic constraints, numbered in that order.  No scaling is applied,
// so the scaled figures equal the unscaled ones.
int quality(const XRVmodel *m, const AttrDef &d, double *v) {
  const ModelStore &s = m->store;
  const SolveResult &r = m->result;
  const std::vector<double> &x = r.x;
  const int nv = m->vis_vars, nc = m->vis_constrs;
  // Selects the figure to report: 0 the largest violation, 1 its index, anything else the sum.
  // Indices travel as doubles like every other value.
  auto pick = [v](const Vio &w, int which) {
    *v = which == 0 ? w.max : which == 1 ? (double)w.index : w.sum;
  };
  switch (d.id) {
    case AttrId::MaxVio: case AttrId::BoundVio: case AttrId::BoundSVio: case AttrId::BoundVioIndex:
    case AttrId::BoundSVioIndex: case AttrId::BoundVioSum: case AttrId::BoundSVioSum:
    case AttrId::ConstrVio: case AttrId::ConstrSVio: case AttrId::ConstrVioIndex:
    case AttrId::ConstrSVioIndex: case AttrId::ConstrVioSum: case AttrId::ConstrSVioSum:
    case AttrId::IntVio: case AttrId::IntVioIndex: case AttrId::IntVioSum: {
      // All three families are computed on every read, whichever one was asked for, so each such
      // read costs a pass over the whole matrix.
      Vio bound, constr, integ;
      for (int j = 0; j < nv; ++j) {
        double bv = std::max({s.lb[j] - x[j], x[j] - s.ub[j], 0.0});
        char t = s.vtype[j];
        // A semi-continuous or semi-integer variable may also be zero, so its violation is the
        // distance to the nearer of zero and its bounds. With bounds 2 to 10, x = 0.5 is 1.5 below
        // the lower bound but 0.5 from zero, which counts as 0.5.
        if (t == XRV_SEMICONT || t == XRV_SEMIINT) bv = std::min(bv, std::fabs(x[j]));
        bound.add(bv, j);
        // Distance to the nearest integer, so 2.75 counts as 0.25.
        if (is_int_type(t)) integ.add(std::fabs(x[j] - std::nearbyint(x[j])), j);
      }
      std::vector<double> act = activities(m, x);
      for (int i = 0; i < nc; ++i) constr.add(row_violation(s.sense[i], act[i], s.rhs[i]), i);
      for (int q = 0; q < m->vis_qconstrs; ++q) {
        const QConstrData &qc = s.qconstrs[q];
        double a = 0.0;
        for (size_t k = 0; k < qc.lind.size(); ++k) a += qc.lval[k] * x[qc.lind[k]];
        // Each stored entry contributes once, with no doubling off the diagonal: value 3 at (0, 1)
        // with x = (2, 5) adds 30.
        for (size_t k = 0; k < qc.q.size(); ++k) a += qc.q.val[k] * x[qc.q.row[k]] * x[qc.q.col[k]];
        // With 10 linear constraints, a violation of quadratic constraint 2 is reported at index
        // 12.
        constr.add(row_violation(qc.sense, a, qc.rhs), nc + q);
      }
      switch (d.id) {
        case AttrId::MaxVio: *v = std::max({bound.max, constr.max, integ.max}); break;
        case AttrId::BoundVio: case AttrId::BoundSVio: pick(bound, 0); break;
        case AttrId::BoundVioIndex: case AttrId::BoundSVioIndex: pick(bound, 1); break;
        case AttrId::BoundVioSum: case AttrId::BoundSVioSum: pick(bound, 2); break;
        case AttrId::ConstrVio: case AttrId::ConstrSVio: pick(constr, 0); break;
        case AttrId::ConstrVioIndex: case AttrId::ConstrSVioIndex: pick(constr, 1); break;
        case AttrId::ConstrVioSum: case AttrId::ConstrSVioSum: pick(constr, 2); break;
        case AttrId::IntVio: pick(integ, 0); break;
        case AttrId::IntVioIndex: pick(integ, 1); break;
        default: pick(integ, 2); break;
      }
      return 0;
    }
    case AttrId::ConstrResidual: case AttrId::ConstrSResidual: case AttrId::ConstrResidualIndex:
    case AttrId::ConstrSResidualIndex: case AttrId::ConstrResidualSum:
    case AttrId::ConstrSResidualSum: {
      Vio res;
      std::vector<double> act = activities(m, x);
      // This measures whether the stored slack agrees with the recomputed activity, not
      // feasibility: rhs 4, activity 5 and slack -1 leave a residual of 0 although a <= row is
      // violated by 1.
      for (int i = 0; i < nc; ++i) res.add(std::fabs(s.rhs[i] - act[i] - r.slack[i]), i);
      int which = (d.id == AttrId::ConstrResidual || d.id == AttrId::ConstrSResidual) ? 0
                  : (d.id == AttrId::ConstrResidualIndex || d.id == AttrId::ConstrSResidualIndex)
                      ? 1
                      : 2;
      pick(res, which);
      return 0;
    }
    case AttrId::DualVio: case AttrId::DualSVio: case AttrId::DualVioIndex:
    case AttrId::DualSVioIndex: case AttrId::DualVioSum: case AttrId::DualSVioSum: {
      // Minimising, a <= row has pi <= 0 and a >= row pi >= 0; maximising
      // reverses both.
      const double sgn = s.modelsense == XRV_MAXIMIZE ? -1.0 : 1.0;
      Vio dv;
      for (int i = 0; i < nc; ++i) {
        double p = sgn * r.pi[i];
        // After the sign change a positive p is wrong for a <= row and a negative one for a >=
        // row. A <= row with pi = 0.2 violates by 0.2 when minimising and not at all when
        // maximising. Equality rows are skipped, as their duals may take either sign.
        if (s.sense[i] == XRV_LESS_EQUAL) dv.add(p, i);
        else if (s.sense[i] == XRV_GREATER_EQUAL) dv.add(-p, i);
      }
      int which = (d.id == AttrId::DualVio || d.id == AttrId::DualSVio) ? 0
                  : (d.id == AttrId::DualVioIndex || d.id == AttrId::DualSVioIndex) ? 1
                                                                                         : 2;
      pick(dv, which);
      return 0;
    }
    case AttrId::DualResidual: case AttrId::DualSResidual: case AttrId::DualResidualIndex:
    case AttrId::DualSResidualIndex: case AttrId::DualResidualSum: case AttrId::DualSResidualSum: {
      // The matrix is stored by rows, so A'pi is built up by scattering each row's contribution
      // over its columns instead of computing one variable at a time.
      std::vector<double> atpi((size_t)nv, 0.0);
      for (int i = 0; i < nc; ++i)
        for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) atpi[s.rind[k]] += s.rval[k] * r.pi[i];
      Vio res;
      // With c = 5, A'pi = 3 and rc = 2 the residual is 0. Quadratic objective terms do not enter,
      // which is why the measure holds only for linear models.
      for (int j = 0; j < nv; ++j) res.add(std::fabs(s.obj[j] - atpi[j] - r.rc[j]), j);
      int which = (d.id == AttrId::DualResidual || d.id == AttrId::DualSResidual) ? 0
                  : (d.id == AttrId::DualResidualIndex || d.id == AttrId::DualSResidualIndex)
                      ? 1
                      : 2;
      pick(res, which);
      return 0;
    }
    case AttrId::ComplVio: case AttrId::ComplVioIndex: case AttrId::ComplVioSum: {
      Vio cv;
      for (int j = 0; j < nv; ++j) {
        double dist = std::numeric_limits<double>::infinity();
        if (s.lb[j] > -kInf) dist = std::min(dist, std::fabs(x[j] - s.lb[j]));
        if (s.ub[j] < kInf) dist = std::min(dist, std::fabs(s.ub[j] - x[j]));
        // A free variable has no bound to measure from and is skipped; an infinite distance times
        // a zero reduced cost would be NaN. With bounds 0 to 10, x = 3 and rc = 2 the violation is
        // 2 * 3 = 6.
        if (std::isfinite(dist)) cv.add(std::fabs(r.rc[j]) * dist, j);
      }
      pick(cv, d.id == AttrId::ComplVio ? 0 : d.id == AttrId::ComplVioIndex ? 1 : 2);
      return 0;
    }
    default:
      return unavailable(const_cast<XRVmodel *>(m), d);
  }
}

}  // namespace

// Any SOS or general constraint makes the model a MIP even if all variables are continuous, and so
// does a semi-continuous variable.
bool is_mip(const XRVmodel *m) {
  const ModelStore &s = m->store;
  if (m->vis_sos > 0 || m->vis_genconstrs > 0) return true;
  for (int j = 0; j < m->vis_vars; ++j)
    if (s.vtype[j] != XRV_CONTINUOUS) return true;
  return false;
}

// Convex means that the slopes never decrease: (0,0), (1,1), (2,3) has slopes 1 and 2 and passes,
// while (0,0), (1,2), (2,3) has 2 and 1 and fails. Fewer than two points pass. The model sense is
// not consulted.
bool pwl_convex(const PWLObj &p) {
  double prev = -std::numeric_limits<double>::infinity();
  for (size_t k = 1; k < p.x.size(); ++k) {
    double dx = p.x[k] - p.x[k - 1];
    // This also rejects points whose x values run backwards, and keeps the division below from
    // dividing by zero.
    if (dx <= 0.0) return false;  // a jump
    double slope = (p.y[k] - p.y[k - 1]) / dx;
    if (slope < prev) return false;
    prev = slope;
  }
  return true;
}

int read_statistic(XRVmodel *m, const AttrDef &d, double *v) {
  const ModelStore &s = m->store;
  const int nv = m->vis_vars, nc = m->vis_constrs;
  switch (d.id) {
    case AttrId::NumConstrs: *v = nc; return 0;
    case AttrId::NumVars: *v = nv; return 0;
    case AttrId::NumSOS: *v = m->vis_sos; return 0;
    case AttrId::NumQConstrs: *v = m->vis_qconstrs; return 0;
    case AttrId::NumGenConstrs: *v = m->vis_genconstrs; return 0;
    case AttrId::NumNZs: {
      // The end offset of the last visible row is the number of non-zeros in all visible rows, so
      // no counting is needed.
      int64_t nz = s.rbeg[nc];
      if (nz > std::numeric_limits<int>::max())
        return fail(m, XRV_ERROR_EXCEED_2B_NONZEROS,
                    "Number of non-zeros exceeds the int range; read DNumNZs instead");
      *v = (double)nz;
      return 0;
    }
    case AttrId::DNumNZs: *v = (double)s.rbeg[nc]; return 0;
    case AttrId::NumQNZs: *v = (double)s.qobj.size(); return 0;
    case AttrId::NumQCNZs: {
      size_t n = 0;
      // Only the quadratic terms are counted; the linear part of a quadratic constraint is left
      // out.
      for (int q = 0; q < m->vis_qconstrs; ++q) n += s.qconstrs[q].q.size();
      *v = (double)n;
      return 0;
    }
    // Binaries count in both figures: variables of types B, I, C and N give NumBinVars 1 and
    // NumIntVars 3.
    case AttrId::NumIntVars: case AttrId::NumBinVars: {
      int n = 0;
      for (int j = 0; j < nv; ++j)
        n += d.id == AttrId::NumBinVars ? s.vtype[j] == XRV_BINARY : is_int_type(s.vtype[j]);
      *v = n;
      return 0;
    }
    case AttrId::NumPWLObjVars: {
      int n = 0;
      // Entries are keyed by variable index, so the comparison leaves out variables that are not
      // yet visible.
      for (const auto &kv : s.pwlobj) n += kv.first < nv;
      *v = n;
      return 0;
    }
    case AttrId::IsMIP: *v = is_mip(m); return 0;
    case AttrId::IsQP: *v = s.qobj.size() > 0; return 0;
    case AttrId::IsQCP: *v = m->vis_qconstrs > 0; return 0;
    // True as soon as the objective list has an entry, so a list holding a single objective
    // already counts.
    case AttrId::IsMultiObj: *v = !s.objn.empty(); return 0;
    case AttrId::MaxCoeff: case AttrId::MinCoeff: {
      Range g;
      for (int64_t k = 0; k < s.rbeg[nc]; ++k) g.add(s.rval[k]);
      *v = d.id == AttrId::MaxCoeff ? g.max() : g.min();
      return 0;
    }
    case AttrId::MaxBound: case AttrId::MinBound: {
      Range g;
      // Lower and upper bounds share one range: bounds [0, 5] and [-3, infinity] give a maximum of
      // 5 and a minimum of 3.
      for (int j = 0; j < nv; ++j) g.add(s.lb[j]), g.add(s.ub[j]);
      *v = d.id == AttrId::MaxBound ? g.max() : g.min();
      return 0;
    }
    case AttrId::MaxObjCoeff: case AttrId::MinObjCoeff: {
      Range g;
      for (int j = 0; j < nv; ++j) g.add(s.obj[j]);
      *v = d.id == AttrId::MaxObjCoeff ? g.max() : g.min();
      return 0;
    }
    case AttrId::MaxRHS: case AttrId::MinRHS: {
      Range g;
      for (int i = 0; i < nc; ++i) g.add(s.rhs[i]);
      *v = d.id == AttrId::MaxRHS ? g.max() : g.min();
      return 0;
    }
    case AttrId::MaxQCRHS: case AttrId::MinQCRHS: case AttrId::MaxQCCoeff: case AttrId::MinQCCoeff:
    case AttrId::MaxQCLCoeff: case AttrId::MinQCLCoeff: {
      // One pass fills separate ranges for right-hand sides, quadratic and linear coefficients;
      // the inner switch then picks one end of one range.
      Range rhs, q, l;
      for (int k = 0; k < m->vis_qconstrs; ++k) {
        const QConstrData &qc = s.qconstrs[k];
        rhs.add(qc.rhs);
        for (double a : qc.q.val) q.add(a);
        for (double a : qc.lval) l.add(a);
      }
      switch (d.id) {
        case AttrId::MaxQCRHS: *v = rhs.max(); break;
        case AttrId::MinQCRHS: *v = rhs.min(); break;
        case AttrId::MaxQCCoeff: *v = q.max(); break;
        case AttrId::MinQCCoeff: *v = q.min(); break;
        case AttrId::MaxQCLCoeff: *v = l.max(); break;
        default: *v = l.min(); break;
      }
      return 0;
    }
    case AttrId::MaxQObjCoeff: case AttrId::MinQObjCoeff: {
      Range g;
      for (double a : s.qobj.val) g.add(a);
      *v = d.id == AttrId::MaxQObjCoeff ? g.max() : g.min();
      return 0;
    }
    case AttrId::Fingerprint: *v = fingerprint(m); return 0;
    default:
      // Quality measures arrive here through the same entry point as the statistics, and an
      // identifier that neither handles ends in unavailable.
      if (is_quality(d.id)) return quality(m, d, v);
      return unavailable(m, d);
  }
}

}  // namespace attrs
}  // namespace xrv
