// The members of the subsystems of an IIS computation and the subsystems
// built from them (iis_members.h).  A subsystem is a copy of the
// computation's store, which has no objective: nothing here strips one.
#include "solve/iis_members.h"

#include "core/magnitudes.h"
#include "store/activities.h"

#include <algorithm>
#include <cmath>

namespace xrv::iis {

namespace {

int force_of(const std::vector<int> &f, int i) { return (size_t)i < f.size() ? f[(size_t)i] : -1; }

}  // namespace

MemberIndex::MemberIndex(const ModelStore &s, const Members &M)
    : lb((size_t)s.numvars(), -1), ub((size_t)s.numvars(), -1), row((size_t)s.numconstrs(), -1) {
  for (size_t k = 0; k < M.all.size(); ++k) {
    const Member &e = M.all[k];
    if (e.part == Part::LB) lb[(size_t)e.index] = (int)k;
    if (e.part == Part::UB) ub[(size_t)e.index] = (int)k;
    if (e.part == Part::Row) row[(size_t)e.index] = (int)k;
  }
}

Members list_members(const ModelStore &s) {
  Members M;
  auto add = [&M](Part p, int i, int force) {
    if (force == 0) {
      M.forced_out = true;
      return;
    }
    M.all.push_back({p, i});
    M.forced.push_back(force == 1);
  };
  for (int i = 0; i < s.numconstrs(); ++i) add(Part::Row, i, force_of(s.iisconstrforce, i));
  for (int j = 0; j < s.numvars(); ++j) {
    double lo, up;
    s.column_bounds(j, &lo, &up);
    if (lo > -XRV_INFINITY) add(Part::LB, j, force_of(s.iislbforce, j));
    if (up < XRV_INFINITY) add(Part::UB, j, force_of(s.iisubforce, j));
  }
  for (int i = 0; i < s.numqconstrs(); ++i) add(Part::QRow, i, force_of(s.iisqconstrforce, i));
  for (int i = 0; i < s.numsos(); ++i) add(Part::SOS, i, force_of(s.iissosforce, i));
  for (int i = 0; i < s.numgenconstrs(); ++i) add(Part::Gen, i, force_of(s.iisgenconstrforce, i));
  return M;
}

ModelStore without_objective(const ModelStore &s) {
  ModelStore d = s;
  std::fill(d.obj.begin(), d.obj.end(), 0.0);
  d.objcon = 0.0;
  d.qobj.clear();
  d.qobj_cert = {};
  d.objn.clear();
  d.pwlobj.clear();
  d.modelsense = XRV_MINIMIZE;
  return d;
}

void build_subsystem(const ModelStore &s, const Members &M, const std::vector<char> &in, ModelStore &d) {
  const int n = s.numvars();
  std::vector<char> lb((size_t)n, 0), ub((size_t)n, 0), row((size_t)s.numconstrs(), 0);
  std::vector<char> qrow((size_t)s.numqconstrs(), 0), sos((size_t)s.numsos(), 0),
      gen((size_t)s.numgenconstrs(), 0);
  for (size_t k = 0; k < M.all.size(); ++k) {
    if (!in[k]) continue;
    const Member &e = M.all[k];
    switch (e.part) {
      case Part::LB: lb[(size_t)e.index] = 1; break;
      case Part::UB: ub[(size_t)e.index] = 1; break;
      case Part::Row: row[(size_t)e.index] = 1; break;
      case Part::QRow: qrow[(size_t)e.index] = 1; break;
      case Part::SOS: sos[(size_t)e.index] = 1; break;
      case Part::Gen: gen[(size_t)e.index] = 1; break;
    }
  }
  d = s;
  for (int j = 0; j < n; ++j) {
    if (lb[(size_t)j] && ub[(size_t)j]) continue;
    double lo, up;
    s.column_bounds(j, &lo, &up);
    if (d.vtype[(size_t)j] == XRV_BINARY) d.vtype[(size_t)j] = XRV_INTEGER;
    d.lb[(size_t)j] = lb[(size_t)j] ? lo : -XRV_INFINITY;
    d.ub[(size_t)j] = ub[(size_t)j] ? up : XRV_INFINITY;
  }
  for (int i = 0; i < s.numconstrs(); ++i) {
    if (row[(size_t)i]) continue;
    d.sense[(size_t)i] = XRV_LESS_EQUAL;
    d.rhs[(size_t)i] = XRV_INFINITY;
    d.range_lo.erase(i);
  }
  const auto left_out = [](std::vector<char> in_set) {
    for (char &c : in_set) c = !c;
    return in_set;
  };
  d.erase_qconstrs(left_out(qrow));
  d.erase_sos(left_out(sos));
  d.erase_genconstrs(left_out(gen));
}

// Leaves out of the subsystem `in` the bounds that its linear rows imply
// from its other bounds (over the other columns' bounds a row leaves a
// column no room beyond the bound; integer columns rounded): without them
// the subsystem has the same points.  Taken one at a time, each against
// the subsystem as the ones before left it (the rows' least and greatest
// activities kept up to date: finite parts and counts of infinite terms).
// The number left out.
int leave_out_implied(ModelStore &s, const Members &M, std::vector<char> &in) {
  const int m = s.numconstrs();
  const MemberIndex idx(s, M);
  const std::vector<int> &lbm = idx.lb, &ubm = idx.ub, &rowm = idx.row;
  auto bounds = [&](int j, double *lo, double *up) {
    s.column_bounds(j, lo, up);
    if (lbm[(size_t)j] < 0 || !in[(size_t)lbm[(size_t)j]]) *lo = -XRV_INFINITY;
    if (ubm[(size_t)j] < 0 || !in[(size_t)ubm[(size_t)j]]) *up = XRV_INFINITY;
  };
  auto row_in = [&](int i) { return rowm[(size_t)i] >= 0 && in[(size_t)rowm[(size_t)i]]; };
  // Per row: the finite part of its least (greatest) activity and its
  // number of infinite terms.
  std::vector<double> least((size_t)m, 0.0), most((size_t)m, 0.0);
  std::vector<int> least_inf((size_t)m, 0), most_inf((size_t)m, 0);
  auto add_term = [&](int i, double v, double lo, double up, int sign) {
    if (v == 0.0) return;
    const double l = v > 0 ? lo : up, u = v > 0 ? up : lo;
    if (std::isfinite(l) && std::fabs(l) < XRV_INFINITY) least[(size_t)i] += sign * v * l;
    else least_inf[(size_t)i] += sign;
    if (std::isfinite(u) && std::fabs(u) < XRV_INFINITY) most[(size_t)i] += sign * v * u;
    else most_inf[(size_t)i] += sign;
  };
  for (int i = 0; i < m; ++i) {
    if (!row_in(i)) continue;
    for (int64_t q = s.rbeg[i]; q < s.rbeg[i + 1]; ++q) {
      double lo, up;
      bounds(s.rind[q], &lo, &up);
      add_term(i, s.rval[q], lo, up, 1);
    }
  }
  s.ensure_column_cache();
  const auto &cc = s.colcache;
  int left = 0;
  for (size_t k = 0; k < M.all.size(); ++k) {
    const Member &e = M.all[k];
    if (!in[k] || M.forced[k] || (e.part != Part::LB && e.part != Part::UB)) continue;
    const int j = e.index;
    const char t = s.vtype[(size_t)j];
    if (t == XRV_SEMICONT || t == XRV_SEMIINT) continue;
    const bool integral = t == XRV_BINARY || t == XRV_INTEGER;
    const bool upper = e.part == Part::UB;
    double blo, bup;
    bounds(j, &blo, &bup);
    bool implied = false;
    for (int64_t c = cc.beg[(size_t)j]; c < cc.beg[(size_t)j + 1] && !implied; ++c) {
      const int i = cc.row[(size_t)c];
      const double a = cc.val[(size_t)c];
      if (a == 0.0 || !row_in(i)) continue;
      double lo, up;
      row_sides(s, i, &lo, &up);
      // The other columns' least and greatest activity: the row's without
      // column j's term.
      const double lj = a > 0 ? blo : bup, uj = a > 0 ? bup : blo;
      const bool lj_inf = !(std::fabs(lj) < XRV_INFINITY), uj_inf = !(std::fabs(uj) < XRV_INFINITY);
      const int l_inf = least_inf[(size_t)i] - (lj_inf ? 1 : 0), u_inf = most_inf[(size_t)i] - (uj_inf ? 1 : 0);
      const double others_least = l_inf > 0 ? -XRV_INFINITY : least[(size_t)i] - (lj_inf ? 0.0 : a * lj);
      const double others_most = u_inf > 0 ? XRV_INFINITY : most[(size_t)i] - (uj_inf ? 0.0 : a * uj);
      // a x_j <= up - others_least and a x_j >= lo - others_most.
      double bound = std::nan("");
      if (upper) {
        if (a > 0 && up < XRV_INFINITY && others_least > -XRV_INFINITY) bound = (up - others_least) / a;
        if (a < 0 && lo > -XRV_INFINITY && others_most < XRV_INFINITY) bound = (lo - others_most) / a;
        if (integral && std::isfinite(bound)) bound = std::floor(bound + 1e-9 * std::max(1.0, std::fabs(bound)));
        implied = std::isfinite(bound) && bound <= bup;
      } else {
        if (a > 0 && lo > -XRV_INFINITY && others_most < XRV_INFINITY) bound = (lo - others_most) / a;
        if (a < 0 && up < XRV_INFINITY && others_least > -XRV_INFINITY) bound = (up - others_least) / a;
        if (integral && std::isfinite(bound)) bound = std::ceil(bound - 1e-9 * std::max(1.0, std::fabs(bound)));
        implied = std::isfinite(bound) && bound >= blo;
      }
    }
    if (!implied) continue;
    // Out, and column j's terms over its new bounds.
    for (int64_t c = cc.beg[(size_t)j]; c < cc.beg[(size_t)j + 1]; ++c) {
      const int i = cc.row[(size_t)c];
      if (row_in(i)) add_term(i, cc.val[(size_t)c], blo, bup, -1);
    }
    in[k] = 0;
    ++left;
    bounds(j, &blo, &bup);
    for (int64_t c = cc.beg[(size_t)j]; c < cc.beg[(size_t)j + 1]; ++c) {
      const int i = cc.row[(size_t)c];
      if (row_in(i)) add_term(i, cc.val[(size_t)c], blo, bup, 1);
    }
  }
  return left;
}

bool scaled_columns(const ModelStore &s, double zero, ModelStore &d, std::vector<double> &scale) {
  const int n = s.numvars();
  std::vector<double> largest((size_t)n, 0.0);
  std::vector<char> other((size_t)n, 0);  // in another kind of constraint
  for (size_t k = 0; k < s.rval.size(); ++k)
    largest[(size_t)s.rind[k]] = std::max(largest[(size_t)s.rind[k]], std::fabs(s.rval[k]));
  const auto mark = [&](int j) {
    if (j >= 0 && j < n) other[(size_t)j] = 1;
  };
  for (const QConstrData &q : s.qconstrs) {
    for (int j : q.lind) mark(j);
    for (size_t k = 0; k < q.q.size(); ++k) mark(q.q.row[k]), mark(q.q.col[k]);
  }
  for (const SOSData &o : s.sos)
    for (int j : o.ind) mark(j);
  for (const GenConstrData &g : s.genconstrs) {
    mark(g.resvar);
    mark(g.xvar);
    for (int j : g.vars) mark(j);
  }
  scale.assign((size_t)n, 1.0);
  bool any = false;
  for (int j = 0; j < n; ++j) {
    const char t = s.vtype[(size_t)j];
    if ((t != XRV_CONTINUOUS && t != XRV_INTEGER) || other[(size_t)j] || !(largest[(size_t)j] > 0.0) ||
        largest[(size_t)j] > zero)
      continue;
    int e = 0;
    std::frexp(largest[(size_t)j], &e);  // largest = f 2^e, f in [0.5, 1)
    scale[(size_t)j] = std::ldexp(1.0, -e);
    any = true;
  }
  if (!any) return false;
  d = s;
  for (size_t k = 0; k < d.rval.size(); ++k) d.rval[k] *= scale[(size_t)d.rind[k]];
  for (int j = 0; j < n; ++j) {
    if (scale[(size_t)j] == 1.0) continue;
    d.vtype[(size_t)j] = XRV_CONTINUOUS;
    if (std::fabs(d.lb[(size_t)j]) < XRV_INFINITY) d.lb[(size_t)j] /= scale[(size_t)j];
    if (std::fabs(d.ub[(size_t)j]) < XRV_INFINITY) d.ub[(size_t)j] /= scale[(size_t)j];
  }
  d.colcache.valid = false;
  return true;
}

namespace {

bool infinite(double v) { return !(std::fabs(v) < XRV_INFINITY); }

}  // namespace

void imply_bounds(ModelStore &d, std::vector<int> &from_lo, std::vector<int> &from_up) {
  const int n = d.numvars(), m = d.numconstrs();
  from_lo.assign((size_t)n, -1);
  from_up.assign((size_t)n, -1);
  std::vector<double> lo((size_t)n), up((size_t)n);
  for (int j = 0; j < n; ++j) d.value_range(j, &lo[(size_t)j], &up[(size_t)j]);
  std::vector<double> nlo = lo, nup = up;
  for (int i = 0; i < m; ++i) {
    double rlo, rup;
    row_sides(d, i, &rlo, &rup);
    if (infinite(rlo) && infinite(rup)) continue;
    // The least and the greatest activity: finite parts, terms without a
    // bound that way, and the magnitude of the finite terms.
    double least = 0.0, most = 0.0, mag = 0.0;
    int least_inf = 0, most_inf = 0, len = 0;
    bool open = false;
    for (int64_t k = d.rbeg[(size_t)i]; k < d.rbeg[(size_t)i + 1]; ++k) {
      const double a = d.rval[(size_t)k];
      if (a == 0.0) continue;
      const size_t j = (size_t)d.rind[(size_t)k];
      const double l = a > 0 ? lo[j] : up[j], u = a > 0 ? up[j] : lo[j];
      if (infinite(l)) ++least_inf;
      else least += a * l, mag += std::fabs(a * l);
      if (infinite(u)) ++most_inf;
      else most += a * u, mag += std::fabs(a * u);
      open = open || infinite(lo[j]) || infinite(up[j]);
      ++len;
    }
    if (!open) continue;
    const double g = (len + 4) * kUnitRoundoff / (1.0 - (len + 4) * kUnitRoundoff);
    for (int64_t k = d.rbeg[(size_t)i]; k < d.rbeg[(size_t)i + 1]; ++k) {
      const double a = d.rval[(size_t)k];
      const size_t j = (size_t)d.rind[(size_t)k];
      if (a == 0.0 || (!infinite(lo[j]) && !infinite(up[j]))) continue;
      for (const bool upper : {false, true}) {
        if (!infinite(upper ? up[j] : lo[j])) continue;
        // a x_j <= side - (least of the others) bounds x_j above for a > 0
        // and below for a < 0; a x_j >= side - (greatest of the others)
        // the other way round.
        const bool use_up = (a > 0) == upper;
        const double side = use_up ? rup : rlo;
        if (infinite(side)) continue;
        const double own = use_up ? (a > 0 ? lo[j] : up[j]) : (a > 0 ? up[j] : lo[j]);
        const int inf = use_up ? least_inf : most_inf;
        double others = use_up ? least : most;
        if (infinite(own)) {
          if (inf != 1) continue;
        } else {
          if (inf != 0) continue;
          others -= a * own;
        }
        const double v = (side - others) / a;
        if (!std::isfinite(v)) continue;
        const double err = 2.0 * g * (mag + std::fabs(side)) / std::fabs(a) + 4.0 * kUnitRoundoff * std::fabs(v);
        const double b = upper ? v + err : v - err;
        if (infinite(b)) continue;
        if (upper && b < nup[j]) nup[j] = b, from_up[j] = i;
        if (!upper && b > nlo[j]) nlo[j] = b, from_lo[j] = i;
      }
    }
  }
  for (int j = 0; j < n; ++j) {
    if (from_lo[(size_t)j] >= 0) d.lb[(size_t)j] = nlo[(size_t)j];
    if (from_up[(size_t)j] >= 0) d.ub[(size_t)j] = nup[(size_t)j];
  }
}


void folded_relaxation(const ModelStore &s, double zero, ModelStore &d) {
  // The folded terms over their columns' bounds, or where a column has
  // none on a side, over the bound another row puts there (a row's own
  // would fold it into sides it cannot meet at once, which no certificate
  // of one multiplier a row shows).
  ModelStore held = s;
  std::vector<int> from_lo, from_up;
  imply_bounds(held, from_lo, from_up);
  d = s;
  const int n = s.numvars();
  std::vector<double> lo((size_t)n), up((size_t)n), own_lo((size_t)n), own_up((size_t)n);
  for (int j = 0; j < n; ++j) {
    held.column_bounds(j, &lo[(size_t)j], &up[(size_t)j]);
    s.value_range(j, &own_lo[(size_t)j], &own_up[(size_t)j]);
    // A semi-continuous column keeps its own range, 0 included.
    const char t = s.vtype[(size_t)j];
    if (t == XRV_SEMICONT || t == XRV_SEMIINT) lo[(size_t)j] = own_lo[(size_t)j], up[(size_t)j] = own_up[(size_t)j];
    d.lb[(size_t)j] = own_lo[(size_t)j];
    d.ub[(size_t)j] = own_up[(size_t)j];
    d.vtype[(size_t)j] = XRV_CONTINUOUS;
  }
  d.erase_qconstrs(std::vector<char>((size_t)d.numqconstrs(), 1));
  d.erase_sos(std::vector<char>((size_t)d.numsos(), 1));
  d.erase_genconstrs(std::vector<char>((size_t)d.numgenconstrs(), 1));
  const auto finite = [](double v) { return std::fabs(v) < XRV_INFINITY; };
  for (int i = 0; i < d.numconstrs(); ++i) {
    // The least and the greatest sum of the folded terms over the bounds.
    double least = 0.0, most = 0.0;
    bool folded = false;
    for (int64_t k = d.rbeg[(size_t)i]; k < d.rbeg[(size_t)i + 1]; ++k) {
      const double a = d.rval[(size_t)k];
      if (a == 0.0 || std::fabs(a) > zero) continue;
      const size_t j = (size_t)d.rind[(size_t)k];
      const double l = from_lo[j] == i ? own_lo[j] : lo[j], u = from_up[j] == i ? own_up[j] : up[j];
      const double at_least = a > 0 ? l : u, at_most = a > 0 ? u : l;
      least = finite(at_least) && finite(least) ? least + a * at_least : -XRV_INFINITY;
      most = finite(at_most) && finite(most) ? most + a * at_most : XRV_INFINITY;
      d.rval[(size_t)k] = 0.0;
      folded = true;
    }
    if (!folded) continue;
    double rlo, rup;
    row_sides(s, i, &rlo, &rup);
    rlo = finite(rlo) && finite(most) ? rlo - most : -XRV_INFINITY;
    rup = finite(rup) && finite(least) ? rup - least : XRV_INFINITY;
    d.sense[(size_t)i] = XRV_LESS_EQUAL;
    d.rhs[(size_t)i] = rup;
    d.range_lo.erase(i);
    if (finite(rlo)) d.range_lo[i] = rlo;
  }
  // The column copy taken with the store holds the folded entries.
  d.colcache.valid = false;
}

bool tiny_entries(const ModelStore &s) {
  for (double v : s.rval)
    if (v != 0.0 && std::fabs(v) <= kEngineZeroEntry) return true;
  return false;
}

bool linear_only(const ModelStore &s) {
  for (char t : s.vtype)
    if (t != XRV_CONTINUOUS) return false;
  return s.numqconstrs() == 0 && s.numsos() == 0 && s.numgenconstrs() == 0;
}

std::pair<int, int> constraints_and_bounds(const Members &M, const std::vector<char> &in) {
  int rows = 0, bounds = 0;
  for (size_t k = 0; k < in.size() && k < M.all.size(); ++k)
    if (in[k]) (M.all[k].part == Part::LB || M.all[k].part == Part::UB ? bounds : rows) += 1;
  return {rows, bounds};
}

}  // namespace xrv::iis
