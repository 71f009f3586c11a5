// Certificates (certificates.h).
#include "solve/certificates.h"

#include "store/activities.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace xrv {

namespace {

bool infinite(double v) { return std::fabs(v) >= XRV_INFINITY; }


}  // namespace

bool farkas_certificate(const ModelStore &s, const std::vector<double> &ray, std::vector<double> &y,
                        double &proof) {
  const int m = s.numconstrs(), n = s.numvars();
  if ((int)ray.size() < m) return false;
  double scale = 0;
  for (int i = 0; i < m; ++i) scale = std::max(scale, std::fabs(ray[i]));
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  // A multiplier's size is that of the terms it puts into y'A: 1e-10 on a
  // row of ordinary coefficients may cancel 1 on a row of entries of 1e-10.
  // An empty row weighs its multiplier alone.
  std::vector<double> weight((size_t)m, 0.0);
  double wmax = 0.0;
  for (int i = 0; i < m; ++i) {
    double amax = s.rbeg[i + 1] > s.rbeg[i] ? 0.0 : 1.0;
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) amax = std::max(amax, std::fabs(s.rval[k]));
    weight[(size_t)i] = std::fabs(ray[i] / scale) * amax;
    wmax = std::max(wmax, weight[(size_t)i]);
  }
  if (!(wmax > 0) || !std::isfinite(wmax)) return false;
  // A' y by columns, from the row store.
  for (double sgn : {1.0, -1.0}) {
    y.assign((size_t)m, 0.0);
    CompensatedSum beta;
    bool ok = true;
    for (int i = 0; i < m && ok; ++i) {
      const double l = sgn * ray[i] / scale;
      if (weight[(size_t)i] <= 1e-9 * wmax) continue;  // a row left out of y
      double lo, up;
      row_sides(s, i, &lo, &up);
      const double side = l > 0 ? lo : up;
      if (infinite(side)) ok = false;
      y[i] = l;
      beta.add_product(l, side);
    }
    if (!ok) continue;
    std::vector<CompensatedSum> d((size_t)n);
    for (int i = 0; i < m; ++i) {
      if (y[i] == 0.0) continue;
      for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) d[s.rind[k]].add_product(s.rval[k], y[i]);
    }
    // maxv: the largest d'x over the bounds, each d_j known to its error.
    CompensatedSum maxv;
    double slack = 0.0;  // sum of err_j |bound_j|
    for (int j = 0; j < n && ok; ++j) {
      const double dv = d[j].value(), de = d[j].error();
      double lo, up;
      s.value_range(j, &lo, &up);
      if (std::fabs(dv) <= de) {
        // d_j is 0 to the rounding of its sum: over a side without a bound
        // it is taken as 0; over finite bounds its error counts.
        if (!infinite(lo) && !infinite(up)) slack += de * std::max(std::fabs(lo), std::fabs(up));
        continue;
      }
      const double bound = dv > 0 ? up : lo;
      if (infinite(bound)) {
        ok = false;
        break;
      }
      maxv.add_product(dv, bound);
      slack += de * std::fabs(bound);
    }
    if (!ok) continue;
    // The gap beta - maxv less every error, and the rounding of these few
    // operations themselves.
    const double low = (beta.value() - beta.error()) - (maxv.value() + maxv.error()) - slack;
    const double sure = low - 8 * kUnitRoundoff * (std::fabs(beta.value()) + std::fabs(maxv.value()) + slack);
    if (sure > 0.0 && sure > 1e-9 * (beta.value() - maxv.value())) {
      proof = beta.value() - maxv.value();
      return true;
    }
  }
  return false;
}

namespace {

// The least and the largest activity of each linear row over the columns'
// value ranges, as a finite part and a count of the terms without a bound
// there, with the magnitudes summed for the rounding of both; each row's
// found at its first use (a few rows cap the columns that need it).
struct RowReach {
  std::vector<double> minfin, maxfin, mag;
  std::vector<int> mininf, maxinf, len;
  std::vector<char> known;

  explicit RowReach(const ModelStore &s) {
    const int m = s.numconstrs();
    minfin.assign((size_t)m, 0.0);
    maxfin.assign((size_t)m, 0.0);
    mag.assign((size_t)m, 0.0);
    mininf.assign((size_t)m, 0);
    maxinf.assign((size_t)m, 0);
    len.assign((size_t)m, 0);
    known.assign((size_t)m, 0);
  }

  void see(const ModelStore &s, int i) {
    if (known[(size_t)i]) return;
    known[(size_t)i] = 1;
    for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1]; ++k) {
      const double a = s.rval[(size_t)k];
      if (a == 0.0) continue;
      double lo, up;
      s.value_range(s.rind[(size_t)k], &lo, &up);
      const double at_min = a > 0 ? lo : up, at_max = a > 0 ? up : lo;
      if (infinite(at_min)) {
        ++mininf[(size_t)i];
      } else {
        minfin[(size_t)i] += a * at_min;
        mag[(size_t)i] += std::fabs(a * at_min);
      }
      if (infinite(at_max)) {
        ++maxinf[(size_t)i];
      } else {
        maxfin[(size_t)i] += a * at_max;
        mag[(size_t)i] += std::fabs(a * at_max);
      }
      ++len[(size_t)i];
    }
  }

  // The bound row i with coefficient a of column j (value range [lo, up])
  // puts on the column's upper (`upper`) or lower side from the other
  // columns' ranges, widened by the rounding of its sums; +-infinity where
  // it puts none.
  double implied(const ModelStore &s, int i, double a, double lo, double up, bool upper) {
    const double none = upper ? XRV_INFINITY : -XRV_INFINITY;
    double rlo, rup;
    row_sides(s, i, &rlo, &rup);
    // a x_j <= side - (least of the others) bounds x_j from above for a > 0
    // and from below for a < 0; a x_j >= side - (largest of the others)
    // the other way round.
    const bool use_up = (a > 0) == upper;
    const double side = use_up ? rup : rlo;
    if (infinite(side)) return none;
    see(s, i);
    const double own = use_up ? (a > 0 ? lo : up) : (a > 0 ? up : lo);
    const int inf = use_up ? mininf[(size_t)i] : maxinf[(size_t)i];
    double others = use_up ? minfin[(size_t)i] : maxfin[(size_t)i];
    if (infinite(own)) {
      if (inf != 1) return none;
    } else {
      if (inf != 0) return none;
      others -= a * own;
    }
    const double v = (side - others) / a;
    if (!std::isfinite(v)) return none;
    const double g = (len[(size_t)i] + 4) * kUnitRoundoff / (1.0 - (len[(size_t)i] + 4) * kUnitRoundoff);
    const double err = 2.0 * g * (mag[(size_t)i] + std::fabs(side)) / std::fabs(a) + 4.0 * kUnitRoundoff * std::fabs(v);
    const double b = upper ? v + err : v - err;
    return infinite(b) ? none : b;
  }
};

// The rounding a reduced cost of the engine's duals carries, relative to
// its own terms: at the duals as given (a few units of the last place),
// and once they are mended (the mending's own steps, on ill-conditioned
// rows such as perold's, leave 1e-14 to 1e-13).
constexpr double kDualRounding = 16 * kUnitRoundoff;
constexpr double kDualMended = 1e-13;
// Steps of the mending's conjugate gradients.
constexpr int kMendSteps = 50;

// The Lagrangian bound at duals y (in terms of minimizing sense *
// objective, y_i >= 0 at a lower side and <= 0 at an upper one), without
// the objective's constant.
struct DualBound {
  const ModelStore &s;
  int sense;
  std::unique_ptr<RowReach> reach;  // made at the first column it is needed for

  struct Open {
    int j;
    double dv, size;
  };

  // -infinity where a reduced cost points to a side without a bound that
  // no row caps, unless it is within `noise` of its own terms (taken as
  // 0; the largest so taken goes to `passed`).  The columns without room,
  // passed or not, go to `open`.
  double eval(const std::vector<double> &y, double noise, std::vector<Open> *open, double *passed) {
    const int m = s.numconstrs(), n = s.numvars();
    *passed = 0.0;
    const auto &cc = s.colcache;
    CompensatedSum total;
    double slack = 0.0;  // the rounding of the reduced costs times the bounds they meet
    for (int i = 0; i < m; ++i) {
      const double yi = y[(size_t)i];
      if (yi == 0.0) continue;
      double lo, up;
      row_sides(s, i, &lo, &up);
      total.add_product(yi, yi > 0 ? lo : up);
    }
    bool ok = true;
    for (int j = 0; j < n; ++j) {
      double lo, up;
      s.value_range(j, &lo, &up);
      // A column whose reduced cost points to a bound of 0 adds nothing,
      // whatever its size: its sign alone matters, and the plain sum shows
      // it where it lies beyond that sum's rounding (gamma_k of the terms'
      // magnitudes, k the terms, doubled for the rounding of the magnitudes'
      // own sum; underflow adds at most 1e-300).  The nonbasic columns of
      // an LP's optimum mostly sit so; the others are summed below.
      if (lo == 0.0 || up == 0.0) {
        const int64_t b = cc.beg[(size_t)j], e = cc.beg[(size_t)j + 1];
        double pd = sense * s.obj[(size_t)j], mag = std::fabs(pd);
        for (int64_t k = b; k < e; ++k) {
          const double t = cc.val[(size_t)k] * y[(size_t)cc.row[(size_t)k]];
          pd -= t;
          mag += std::fabs(t);
        }
        const double round = 2.0 * (double)(e - b + 2) * kUnitRoundoff * mag + 1e-300;
        if ((lo == 0.0 && pd > round) || (up == 0.0 && pd < -round)) continue;
      }
      CompensatedSum d;
      d.add(sense * s.obj[(size_t)j]);
      double size = std::fabs(s.obj[(size_t)j]);
      for (int64_t k = cc.beg[(size_t)j]; k < cc.beg[(size_t)j + 1]; ++k) {
        const double yi = y[(size_t)cc.row[(size_t)k]];
        if (yi == 0.0) continue;
        d.add_product(-cc.val[(size_t)k], yi);
        size += std::fabs(cc.val[(size_t)k] * yi);
      }
      const double dv = d.value(), de = d.error();
      if (std::fabs(dv) <= de) continue;  // 0 to the rounding of its sum
      double bound = dv > 0 ? lo : up;
      if (bound == 0.0 && std::isfinite(dv) && std::isfinite(de)) continue;  // a term of 0, exactly
      if (infinite(bound)) bound = row_cap(j, lo, up, dv < 0);
      if (infinite(bound)) {
        // No row caps it either: only the rounding of the reduced cost's
        // own terms, as the engine summed them, may pass for zero.
        if (open) open->push_back({j, dv, size});
        if (std::fabs(dv) > noise * size) ok = false;
        *passed = std::max(*passed, std::fabs(dv));
        continue;
      }
      total.add_product(dv, bound);
      slack += de * std::fabs(bound);
    }
    if (!ok) return -XRV_INFINITY;
    const double low = total.value() - total.error() - slack;
    const double sure = low - 4 * kUnitRoundoff * (std::fabs(total.value()) + slack);
    return std::isfinite(sure) ? sure : -XRV_INFINITY;
  }

  // The tightest bound the rows put on column j's upper (lower) side.
  double row_cap(int j, double lo, double up, bool upper) {
    if (!reach) reach = std::make_unique<RowReach>(s);
    const auto &cc = s.colcache;
    double room = upper ? XRV_INFINITY : -XRV_INFINITY;
    for (int64_t k = cc.beg[(size_t)j]; k < cc.beg[(size_t)j + 1]; ++k) {
      const double a = cc.val[(size_t)k];
      if (a == 0.0) continue;
      const double b = reach->implied(s, cc.row[(size_t)k], a, lo, up, upper);
      room = upper ? std::min(room, b) : std::max(room, b);
    }
    return room;
  }

  // Duals moved by the least change that makes the reduced costs of the
  // columns in `open` zero (any duals of the right signs bound the
  // objective): the engine's duals meet its own equations only to its
  // rounding, and a column without room left so takes the bound to
  // -infinity.  The change is the least-norm solution of A_F' dy = d_F over
  // the rows whose dual may move without changing sign (conjugate gradients
  // on the normal equations, Craig's method); it also moves the reduced
  // costs of the rows' other columns, which then meet their bounds.
  bool mend(std::vector<double> &y, const std::vector<Open> &open) {
    const int m = s.numconstrs();
    const auto &cc = s.colcache;
    const size_t nf = open.size();
    // Rows whose dual may move: those with a dual (a row without one keeps
    // it at 0: a move there would give the columns of that row reduced
    // costs made of nothing but the move's rounding); a move that would
    // change a dual's sign for a side without a bound is left out below.
    std::vector<char> movable((size_t)m, 0);
    for (int i = 0; i < m; ++i) movable[(size_t)i] = y[(size_t)i] != 0.0;
    std::vector<double> b(nf);
    for (size_t f = 0; f < nf; ++f) {
      CompensatedSum d;
      const int j = open[f].j;
      d.add(sense * s.obj[(size_t)j]);
      for (int64_t k = cc.beg[(size_t)j]; k < cc.beg[(size_t)j + 1]; ++k)
        d.add_product(-cc.val[(size_t)k], y[(size_t)cc.row[(size_t)k]]);
      b[f] = d.value();
    }
    // M = A_F' over the movable rows: (M v)_f = sum_i a_if v_i, M' z adds
    // a_if z_f to row i.
    auto Mv = [&](const std::vector<double> &v, std::vector<double> &out) {
      out.assign(nf, 0.0);
      for (size_t f = 0; f < nf; ++f) {
        const int j = open[f].j;
        double t = 0.0;
        for (int64_t k = cc.beg[(size_t)j]; k < cc.beg[(size_t)j + 1]; ++k)
          if (movable[(size_t)cc.row[(size_t)k]]) t += cc.val[(size_t)k] * v[(size_t)cc.row[(size_t)k]];
        out[f] = t;
      }
    };
    auto Mtz = [&](const std::vector<double> &z, std::vector<double> &out) {
      out.assign((size_t)m, 0.0);
      for (size_t f = 0; f < nf; ++f) {
        const int j = open[f].j;
        for (int64_t k = cc.beg[(size_t)j]; k < cc.beg[(size_t)j + 1]; ++k)
          if (movable[(size_t)cc.row[(size_t)k]]) out[(size_t)cc.row[(size_t)k]] += cc.val[(size_t)k] * z[f];
      }
    };
    auto dot = [](const std::vector<double> &u, const std::vector<double> &v) {
      double t = 0.0;
      for (size_t k = 0; k < u.size(); ++k) t += u[k] * v[k];
      return t;
    };
    std::vector<double> dy((size_t)m, 0.0), r = b, p, q, pz;
    Mtz(r, p);
    double rr = dot(r, r);
    const double stop = rr * 1e-32;
    for (int it = 0; it < kMendSteps && rr > stop; ++it) {
      const double pp = dot(p, p);
      if (!(pp > 0) || !std::isfinite(pp)) break;
      const double alpha = rr / pp;
      for (int i = 0; i < m; ++i) dy[(size_t)i] += alpha * p[(size_t)i];
      Mv(p, q);
      for (size_t f = 0; f < nf; ++f) r[f] -= alpha * q[f];
      const double rr2 = dot(r, r);
      Mtz(r, pz);
      const double beta = rr2 / rr;
      for (int i = 0; i < m; ++i) p[(size_t)i] = pz[(size_t)i] + beta * p[(size_t)i];
      rr = rr2;
    }
    bool any = false;
    for (int i = 0; i < m; ++i) {
      const double d = dy[(size_t)i];
      if (d == 0.0 || !std::isfinite(d)) continue;
      double lo, up;
      row_sides(s, i, &lo, &up);
      const double yi = y[(size_t)i] + d;
      if ((yi > 0 && infinite(lo)) || (yi < 0 && infinite(up))) continue;
      y[(size_t)i] = yi;
      any = true;
    }
    return any;
  }
};

}  // namespace

double safe_dual_bound(ModelStore &s, int sense, const std::vector<double> &pi, double *passed_out) {
  const int m = s.numconstrs();
  const double none = -sense * XRV_INFINITY;
  double passed = 0.0;
  if (passed_out) *passed_out = 0.0;
  if ((int)pi.size() < m) return none;
  std::vector<double> y((size_t)m, 0.0);
  for (int i = 0; i < m; ++i) {
    const double yi = sense * pi[(size_t)i];
    if (!std::isfinite(yi)) return none;
    double lo, up;
    row_sides(s, i, &lo, &up);
    if (yi != 0.0 && !infinite(yi > 0 ? lo : up)) y[(size_t)i] = yi;
  }
  s.ensure_column_cache();
  DualBound db{s, sense, nullptr};
  auto found = [&](double b) {
    if (passed_out) *passed_out = passed;
    return s.objcon + sense * b;
  };
  // Any duals of the right signs give a bound: the choice only decides how
  // good it is.  The engine's duals first.
  std::vector<DualBound::Open> open;
  double b = db.eval(y, kDualRounding, &open, &passed);
  if (!infinite(b)) return found(b);
  // Without the duals that are noise beside the largest (a dual of 1e-18
  // beside ones of 1 gave a column of that row alone a reduced cost of
  // 1e-18 and no room).
  double ymax = 0.0;
  for (double v : y) ymax = std::max(ymax, std::fabs(v));
  std::vector<double> clean = y;
  bool cleaned = false;
  for (double &v : clean)
    if (v != 0.0 && std::fabs(v) <= kDualNoise * ymax) {
      v = 0.0;
      cleaned = true;
    }
  if (cleaned) b = db.eval(clean, kDualRounding, nullptr, &passed);
  // Mended: moved so that the columns without room get reduced costs of 0
  // to the rounding of the move.
  std::vector<double> mended = y;
  for (int round = 0; round < 3 && infinite(b) && !open.empty() && db.mend(mended, open); ++round) {
    open.clear();
    b = db.eval(mended, kDualMended, &open, &passed);
  }
  // Last, reduced costs within the rounding the engine's arithmetic leaves
  // in its duals, relative to their own terms, taken as 0.
  if (infinite(b)) b = db.eval(y, kDualNoise, nullptr, &passed);
  if (infinite(b) && cleaned) b = db.eval(clean, kDualNoise, nullptr, &passed);
  if (infinite(b)) return none;
  return found(b);
}

namespace {

// The effective degree of a polynomial constraint (leading zeros left out).
int poly_degree(const GenConstrData &gc) {
  const int n = (int)gc.vals.size();
  for (int k = 0; k < n; ++k)
    if (gc.vals[(size_t)k] != 0.0) return n - 1 - k;
  return 0;
}

// Kinds whose test along a ray below is exact: those linear along it
// wherever the ray keeps one piece (a norm of 0 or 2 and the functions are
// tested only when none of their columns moves).
bool ray_exact_kind(const GenConstrData &gc) {
  switch (gc.type) {
    case XRV_GENCONSTR_NORM: return gc.constant == 0.0 || gc.constant == 1.0 || gc.constant >= XRV_INFINITY;
    case XRV_GENCONSTR_POLY: return poly_degree(gc) <= 1;
    default: return gc.type < XRV_GENCONSTR_POLY;
  }
}

}  // namespace

bool ray_checkable(const ModelStore &s) {
  if (!s.pwlobj.empty()) return false;
  for (const GenConstrData &gc : s.genconstrs)
    if (!ray_exact_kind(gc)) return false;
  return true;
}

namespace {

// Along x + t d a quadratic form l'x + x'Qx is f(x) + t g1 + t^2 g2; the
// sizes are the sums of the terms' magnitudes, for a relative tolerance.
struct Slopes {
  double g1 = 0, g1size = 0, g2 = 0, g2size = 0;
  Slopes(const std::vector<int> &ind, const std::vector<double> &val, const QuadTerms &q, const double *x,
         const std::vector<double> &d) {
    for (size_t k = 0; k < ind.size(); ++k) see1(val[k] * d[ind[k]]);
    for (size_t k = 0; k < q.size(); ++k) {
      const int r = q.row[k], c = q.col[k];
      const double v = q.val[k];
      const double t2 = v * d[r] * d[c];
      g2 += t2;
      g2size += std::fabs(t2);
      see1(v * (x[r] * d[c] + d[r] * x[c]));
    }
  }
  void see1(double t) {
    g1 += t;
    g1size += std::fabs(t);
  }
  // Never increasing along the ray (both slopes at most 0, to 1e-9 of
  // their terms): sufficient for a '<' side met at x to stay met.
  bool never_up() const { return g2 <= 1e-9 * g2size && g1 <= 1e-9 * g1size; }
  bool never_down() const { return g2 >= -1e-9 * g2size && g1 >= -1e-9 * g1size; }
};

// Whether a linear row's activity never moves towards a finite side along
// d: its move (summed with its rounding carried along) within 1e-9 of its
// terms, and within a thousandth of its least term, so that what a move
// passes for noise can never be a whole term: an engine that drops an entry
// of 1e-9 beside ones of 1 finds directions whose move along the row is
// that entry's term, 1e-9 of the others.  Moves within the rounding of the
// direction's own values (a few units in the last place of each term) pass.
// `breach`, where given, is raised to the row's move towards a finite side
// beyond its rounding, relative to its terms.
bool row_keeps_sides(const int *ind, const double *val, size_t len, const std::vector<double> &d, double lo,
                     double up, double *breach = nullptr) {
  CompensatedSum ad;
  double size = 0, least = HUGE_VAL;
  for (size_t k = 0; k < len; ++k) {
    const double dk = d[(size_t)ind[k]];
    if (dk == 0.0 || val[k] == 0.0) continue;
    ad.add_product(val[k], dk);
    const double t = std::fabs(val[k] * dk);
    size += t;
    least = std::min(least, t);
  }
  if (size == 0.0) return true;
  const double tol = std::max(16 * kUnitRoundoff * size, std::min(1e-9 * size, 1e-3 * least)) + ad.error();
  const double move = ad.value();
  if (breach) {
    const double towards = std::max(infinite(up) ? 0.0 : move, infinite(lo) ? 0.0 : -move) - ad.error();
    *breach = std::max(*breach, towards / size);
  }
  return (infinite(up) || move <= tol) && (infinite(lo) || move >= -tol);
}

}  // namespace

bool sos_and_genconstrs_keep(const ModelStore &s, const double *x, const std::vector<double> &d) {
  const int n = s.numvars();
  // d is a cleaned direction (clean_direction): a column moves or stays
  // exactly where it is.  Slopes are compared within 1e-9 of the largest
  // move among the constraint's own columns, never of the whole direction:
  // y = max(x, 0) with x in [0, 10] and y a millionth of a chain's far end
  // moved y by 1e-11 of the largest move and x not at all, and a tolerance
  // of 1e-9 of that move took y's move for x's.
  double eps = 0.0;
  auto local = [&](const std::vector<int> &cols) {
    double dl = 0.0;
    for (int j : cols)
      if (j >= 0 && j < n) dl = std::max(dl, std::fabs(d[(size_t)j]));
    eps = 1e-9 * dl;
  };
  auto moves = [&](int j) { return j >= 0 && j < n && d[(size_t)j] != 0.0 && std::fabs(d[(size_t)j]) > eps; };
  // The values at x meet the constraints to the point checker's tolerances.
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6 * (1.0 + std::max(std::fabs(a), std::fabs(b))); };
  // Slopes along the ray agree to 1e-9 of their size.
  auto same = [&](double a, double b) { return std::fabs(a - b) <= 1e-9 * (std::fabs(a) + std::fabs(b)) + eps; };
  // The sign a column keeps along the ray (0: it stays 0), or 2 when it
  // changes sign.
  auto side = [&](int j) {
    const double v = x[j], dv = d[(size_t)j];
    const bool zero = std::fabs(v) <= 1e-6 * (1.0 + std::fabs(v));
    if (!zero && std::fabs(dv) > eps && (v > 0) != (dv > 0)) return 2;
    if (!zero) return v > 0 ? 1 : -1;
    return std::fabs(dv) <= eps ? 0 : (dv > 0 ? 1 : -1);
  };
  for (const SOSData &sos : s.sos) {
    local(sos.ind);
    // Every member that is nonzero at x or moves may be nonzero along it.
    std::vector<std::pair<double, int>> order;
    for (size_t t = 0; t < sos.ind.size(); ++t) order.emplace_back(sos.weight[t], sos.ind[t]);
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<size_t> nz;
    for (size_t p = 0; p < order.size(); ++p)
      if (moves(order[p].second) || side(order[p].second) != 0) nz.push_back(p);
    if (nz.size() > (size_t)sos.type || (nz.size() == 2 && nz[1] != nz[0] + 1)) return false;
  }
  for (const GenConstrData &gc : s.genconstrs) {
    const int z = gc.resvar;
    std::vector<int> cols = gc.vars;
    if (z >= 0) cols.push_back(z);
    if (gc.xvar >= 0) cols.push_back(gc.xvar);
    local(cols);
    bool any = false;
    for (int j : cols) any = any || moves(j);
    if (!any) continue;  // none of its columns moves: it holds all along
    const double dz = z >= 0 ? d[(size_t)z] : 0.0;
    switch (gc.type) {
      case XRV_GENCONSTR_MAX:
      case XRV_GENCONSTR_MIN: {
        // z + t dz = max(x_i + t d_i, c): no operand outgrows z, and one
        // that meets z at x keeps pace with it.
        const double sg = gc.type == XRV_GENCONSTR_MAX ? 1.0 : -1.0;
        const bool has_c = std::fabs(gc.constant) < XRV_INFINITY;
        bool kept = has_c && near(gc.constant, x[z]) && std::fabs(dz) <= eps;
        if (has_c && sg * dz < -eps) return false;
        for (int j : gc.vars) {
          if (sg * (d[(size_t)j] - dz) > eps) return false;
          kept = kept || (near(x[j], x[z]) && same(d[(size_t)j], dz));
        }
        if (!kept) return false;
        break;
      }
      case XRV_GENCONSTR_ABS: {
        const int sd = side(gc.xvar);
        if (sd == 2 || !same(dz, sd * d[(size_t)gc.xvar])) return false;
        break;
      }
      case XRV_GENCONSTR_NORM: {
        if (gc.constant == 0.0) {
          // The count of nonzeros stays as it is at x when no operand that
          // is 0 there moves and none that is not crosses 0.
          if (std::fabs(dz) > eps) return false;
          for (int j : gc.vars) {
            const int sd = side(j);
            if (sd == 2 || (std::fabs(x[j]) <= 1e-6 * (1.0 + std::fabs(x[j])) && moves(j))) return false;
          }
        } else if (gc.constant == 1.0) {
          double slope = 0;
          for (int j : gc.vars) {
            const int sd = side(j);
            if (sd == 2) return false;
            slope += sd * d[(size_t)j];
          }
          if (!same(dz, slope)) return false;
        } else if (gc.constant >= XRV_INFINITY) {
          bool kept = false;
          for (int j : gc.vars) {
            const int sd = side(j);
            if (sd == 2 || sd * d[(size_t)j] - dz > eps) return false;
            kept = kept || (near(std::fabs(x[j]), x[z]) && same(sd * d[(size_t)j], dz));
          }
          if (!kept && !(gc.vars.empty() && std::fabs(dz) <= eps)) return false;
        } else {
          return false;
        }
        break;
      }
      case XRV_GENCONSTR_INDICATOR: {
        // Binaries have finite bounds: the trigger does not move.
        if (moves(z)) return false;
        if (std::fabs(x[z] - gc.binval) > 0.5) break;  // inactive all along
        double lo = -XRV_INFINITY, up = XRV_INFINITY;
        if (gc.sense != XRV_GREATER_EQUAL) up = gc.constant;
        if (gc.sense != XRV_LESS_EQUAL) lo = gc.constant;
        if (!row_keeps_sides(gc.vars.data(), gc.vals.data(), gc.vars.size(), d, lo, up)) return false;
        break;
      }
      case XRV_GENCONSTR_PWL: {
        // Along the ray x leaves the breakpoints behind on one side, where
        // f goes on along its end segment: y must follow that line.
        const auto &xs = gc.vals, &ys = gc.vals2;
        const size_t np = xs.size();
        const int xv = gc.xvar;
        const double dx = d[(size_t)xv];
        if (!moves(xv)) {
          if (moves(z)) return false;
          break;
        }
        if (np == 0) return false;
        const bool right = dx > 0;
        const size_t e = right ? np - 1 : 0, o = right ? (np >= 2 ? np - 2 : 0) : (np >= 2 ? 1 : 0);
        const double slope = np >= 2 && xs[e] != xs[o] ? (ys[e] - ys[o]) / (xs[e] - xs[o]) : 0.0;
        if (right ? x[xv] < xs[e] - 1e-9 * (1.0 + std::fabs(xs[e])) : x[xv] > xs[e] + 1e-9 * (1.0 + std::fabs(xs[e])))
          return false;
        if (!near(x[z], ys[e] + slope * (x[xv] - xs[e])) || !same(dz, slope * dx)) return false;
        break;
      }
      case XRV_GENCONSTR_POLY: {
        if (poly_degree(gc) > 1) return false;
        const double c1 = gc.vals.size() >= 2 ? gc.vals[gc.vals.size() - 2] : 0.0;
        if (!same(dz, c1 * d[(size_t)gc.xvar])) return false;
        break;
      }
      default:
        // and, or (binaries: they cannot move), the functions and the
        // norms of 0 and 2: only when none of their columns moves.
        return false;
    }
  }
  return true;
}

bool clean_direction(const ModelStore &s, std::vector<double> &d) {
  const int n = s.numvars();
  if ((int)d.size() < n) return false;
  double dmax = 0;
  for (int j = 0; j < n; ++j) dmax = std::max(dmax, std::fabs(d[(size_t)j]));
  if (!(dmax > 0) || !std::isfinite(dmax)) return false;
  // The largest term each column makes in a linear row or the objective,
  // and the largest of all.
  std::vector<double> term((size_t)n, 0.0);
  double tmax = 0;
  auto see = [&](int j, double a) {
    const double t = std::fabs(a * d[(size_t)j]);
    term[(size_t)j] = std::max(term[(size_t)j], t);
    tmax = std::max(tmax, t);
  };
  for (int i = 0; i < s.numconstrs(); ++i)
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) see(s.rind[k], s.rval[k]);
  for (int j = 0; j < n; ++j) see(j, s.obj[(size_t)j]);
  // The columns of a general constraint move together (y = max(x, 0) moves
  // y as x): each carries the largest term any of them makes, through
  // chains of them too, so that the noise test keeps or clears them alike.
  for (size_t pass = 0; pass <= s.genconstrs.size() && pass < 64; ++pass) {
    bool changed = false;
    for (const GenConstrData &gc : s.genconstrs) {
      std::vector<int> cols = gc.vars;
      if (gc.resvar >= 0) cols.push_back(gc.resvar);
      if (gc.xvar >= 0) cols.push_back(gc.xvar);
      double t = 0.0;
      for (int j : cols)
        if (j >= 0 && j < n) t = std::max(t, term[(size_t)j]);
      for (int j : cols)
        if (j >= 0 && j < n && term[(size_t)j] < t) {
          term[(size_t)j] = t;
          changed = true;
        }
    }
    if (!changed) break;
  }
  for (int j = 0; j < n; ++j)
    if (std::fabs(d[(size_t)j]) <= kRayNoise * dmax && term[(size_t)j] <= kRayNoise * tmax) d[(size_t)j] = 0.0;
  return true;
}

bool improving_ray(const ModelStore &s, int sense, const double *x, const std::vector<double> &given,
                   bool improving, bool integral_steps, const std::vector<SideRow> &extra) {
  const int n = s.numvars();
  // Every test below sees the same direction: one whose columns either
  // move or stay exactly where they are.  A bounded column that moves at
  // all leaves its bound along the ray (two box optima of z = 1e9 x + 1
  // moved x by 1e-9 of z's move, and a tolerance on the column's move
  // took them for a ray).
  std::vector<double> d = given;
  if (!clean_direction(s, d)) return false;
  for (int j = 0; j < n; ++j) {
    const char t = s.vtype[j];
    const bool integral = t == XRV_INTEGER || t == XRV_BINARY || t == XRV_SEMIINT;
    if (integral_steps && integral && std::fabs(d[j] - std::round(d[j])) > 1e-6 * std::max(1.0, std::fabs(d[j])))
      return false;
    if ((t == XRV_SEMICONT || t == XRV_SEMIINT) && std::fabs(x[j]) <= 1e-9 && d[j] != 0.0) return false;
    double lo, up;
    s.column_bounds(j, &lo, &up);
    if (!infinite(up) && d[j] > 0.0) return false;
    if (!infinite(lo) && d[j] < 0.0) return false;
  }
  double breach = 0.0;  // the most a row moves towards a side, relative to its terms
  for (int i = 0; i < s.numconstrs(); ++i) {
    double lo, up;
    row_sides(s, i, &lo, &up);
    const int64_t b = s.rbeg[i];
    if (!row_keeps_sides(&s.rind[b], &s.rval[b], (size_t)(s.rbeg[i + 1] - b), d, lo, up, &breach)) return false;
  }
  for (const SideRow &row : extra)
    if (!row_keeps_sides(row.ind.data(), row.val.data(), row.ind.size(), d, row.lo, row.up, &breach)) return false;
  // A quadratic row met at x stays met when it never moves towards its
  // side along the ray (a sufficient test: a concave row that first rises
  // is refused).
  for (const QConstrData &q : s.qconstrs) {
    if (qrow_holds_everywhere(q)) continue;
    const Slopes sl(q.lind, q.lval, q.q, x, d);
    if (q.sense != XRV_GREATER_EQUAL && !sl.never_up()) return false;
    if (q.sense != XRV_LESS_EQUAL && !sl.never_down()) return false;
  }
  if (!sos_and_genconstrs_keep(s, x, d)) return false;
  if (!improving) return true;
  // f(x + t d) = f(x) + t g1 + t^2 g2, to be minimised (sense 1) or maximised.
  std::vector<int> ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j)
    if (s.obj[j] != 0.0) {
      ind.push_back(j);
      val.push_back(s.obj[j]);
    }
  const Slopes f(ind, val, s.qobj, x, d);
  const double g1 = sense * f.g1, g2 = sense * f.g2;
  if (g2 < -1e-9 * f.g2size) return true;
  if (!(g2 <= 1e-9 * f.g2size)) return false;
  if (g1 < -1e-9 * f.g1size) return true;
  // A linear fall below 1e-9 of the objective's terms is noise only as far
  // as the rows' moves along d are: where every row keeps to its sides to
  // a thousandth of that (a direction of the rows' own ratios keeps them
  // exactly), a fall beyond a thousand times their breach and the sum's
  // own rounding is the objective's.  Costs of 754.492 and -754.4919999806
  // along x2 = x3 + 2 fall 1.94e-8 a unit, 1.3e-11 of their terms: the
  // model is unbounded, and SCIP answered OPTIMAL.
  if (s.qobj.size() > 0 || !(breach < 1e-12)) return false;
  // Only linear rows are followed exactly: a quadratic row's slopes and a
  // general constraint's are held to 1e-9 (a piecewise-linear function's
  // end segment took a fall of 6.7e-9 a unit of its argument for the
  // model's, where the function's slope ate it).
  auto moves = [&](int j) { return j >= 0 && j < n && d[(size_t)j] != 0.0; };
  for (const QConstrData &q : s.qconstrs) {
    if (std::any_of(q.lind.begin(), q.lind.end(), moves)) return false;
    for (size_t k = 0; k < q.q.size(); ++k)
      if (moves(q.q.row[k]) || moves(q.q.col[k])) return false;
  }
  for (const GenConstrData &g : s.genconstrs)
    if (moves(g.resvar) || moves(g.xvar) || std::any_of(g.vars.begin(), g.vars.end(), moves)) return false;
  CompensatedSum lin;
  for (size_t k = 0; k < ind.size(); ++k) lin.add_product(sense * val[k], d[(size_t)ind[k]]);
  return lin.value() < -(1e3 * breach * f.g1size + lin.error());
}

}  // namespace xrv
