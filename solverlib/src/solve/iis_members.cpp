// The members of the subsystems of an IIS computation and the subsystems
// built from them (iis_members.h).  A subsystem is a copy of the
// computation's store, which has no objective: nothing here strips one.
#include "solve/iis_members.h"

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

std::pair<int, int> constraints_and_bounds(const Members &M, const std::vector<char> &in) {
  int rows = 0, bounds = 0;
  for (size_t k = 0; k < in.size() && k < M.all.size(); ++k)
    if (in[k]) (M.all[k].part == Part::LB || M.all[k].part == Part::UB ? bounds : rows) += 1;
  return {rows, bounds};
}

}  // namespace xrv::iis
