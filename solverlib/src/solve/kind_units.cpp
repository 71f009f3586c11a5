// The table of constraint-kind units (from units/kind_unit_list.inc) and
// the small builders they share (see kind_units.h for the interface).
#include "solve/kind_units.h"

namespace xrv {

// The units' own declarations, from the one list of units.
#define XRV_KIND_UNIT(unit) extern const KindUnit unit;
#include "solve/units/kind_unit_list.inc"
#undef XRV_KIND_UNIT

const std::vector<const KindUnit *> &kind_units() {
  // Built on the first call from the list that also declared the units above, so list order
  // becomes hand-over order. Only addresses are stored.
  static const std::vector<const KindUnit *> units = {
#define XRV_KIND_UNIT(unit) &unit,
#include "solve/units/kind_unit_list.inc"
#undef XRV_KIND_UNIT
  };
  return units;
}

// Set base_cols before the first call, since returned indices count on from it: with base_cols 5,
// the first two columns get 5 and 6.
int LinearExtension::add_col(double lo, double up, char type) {
  lb.push_back(lo);
  ub.push_back(up);
  vtype.push_back(type);
  return base_cols + (int)lb.size() - 1;
}

void LinearExtension::add_row(const std::vector<int> &ind, const std::vector<double> &val,
                              double lo, double up) {
  rind.insert(rind.end(), ind.begin(), ind.end());
  rval.insert(rval.end(), val.begin(), val.end());
  // Pushed after the entries, this is the row's end and the next row's start; rbeg begins as {0},
  // so rows of 2 and 3 entries give 0, 2, 5.
  rbeg.push_back((int64_t)rind.size());
  rlo.push_back(lo);
  rup.push_back(up);
}

// Each builder makes its new node the root, so build kids first and the outermost node last: for
// 3x^2 + 1, var gives 0, pow(0, 2) gives 1, sum({1}, {3}, 1) gives 2.
int NlExpr::var(int j) {
  Node n{Var};
  n.var = j;
  nodes.push_back(std::move(n));
  return root = (int)nodes.size() - 1;
}

int NlExpr::constant(double v) {
  Node n{Const};
  n.value = v;
  nodes.push_back(std::move(n));
  return root = (int)nodes.size() - 1;
}

// Kids are node indices returned by earlier builder calls, not column indices.
int NlExpr::sum(std::vector<int> kids, std::vector<double> coefs, double c) {
  Node n{Sum};
  n.kids = std::move(kids);
  n.coefs = std::move(coefs);
  n.value = c;
  nodes.push_back(std::move(n));
  return root = (int)nodes.size() - 1;
}

int NlExpr::product(std::vector<int> kids, double factor) {
  Node n{Product};
  n.kids = std::move(kids);
  n.value = factor;
  nodes.push_back(std::move(n));
  return root = (int)nodes.size() - 1;
}

int NlExpr::pow(int kid, double exponent) {
  Node n{Pow};
  n.kids = {kid};
  n.value = exponent;
  nodes.push_back(std::move(n));
  return root = (int)nodes.size() - 1;
}

int NlExpr::fn(Op op, int kid) {
  Node n{op};
  n.kids = {kid};
  nodes.push_back(std::move(n));
  return root = (int)nodes.size() - 1;
}

}  // namespace xrv
