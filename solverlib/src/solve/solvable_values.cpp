// The numbers a solve refuses (solvable_values.h).
#include "solve/solvable_values.h"

#include "solve/model_kind.h"

#include <cmath>

namespace xrv {

namespace {

bool huge(double v) { return std::fabs(v) >= kLargestValue && std::fabs(v) < XRV_INFINITY; }

std::string label(const NameList &l, int i) {
  const bool named = (size_t)i < l.names.size() && !l.names[i].empty();
  return named ? format("%d ('%s')", i, l.names[i].c_str()) : format("%d", i);
}

int refuse(XRVmodel *model, const std::string &what, double v) {
  return fail(model, XRV_ERROR_NUMERIC,
              format("%s is %g: finite bounds and right-hand sides of magnitude %g or more cannot be "
                     "solved reliably (use %g, the infinite value, for no bound, or a value below %g)",
                     what.c_str(), v, kLargestValue, XRV_INFINITY, kLargestValue));
}

}  // namespace

int refuse_unsolvable_values(XRVmodel *model, const ModelStore &s) {
  {
    int row, col;
    double val;
    if (find_large_coefficient(s, kLargestValue, &row, &col, &val))
      return fail(model, XRV_ERROR_NUMERIC,
                  format("Constraint %s has the coefficient %g for variable %s: matrix coefficients "
                         "of magnitude %g or more cannot be solved reliably",
                         label(s.constrnames, row).c_str(), val, label(s.varnames, col).c_str(),
                         kLargestValue));
  }
  for (int j = 0; j < s.numvars(); ++j) {
    if (huge(s.lb[j])) return refuse(model, "The lower bound of variable " + label(s.varnames, j), s.lb[j]);
    if (huge(s.ub[j])) return refuse(model, "The upper bound of variable " + label(s.varnames, j), s.ub[j]);
  }
  for (int i = 0; i < s.numconstrs(); ++i)
    if (huge(s.rhs[i]))
      return refuse(model, "The right-hand side of constraint " + label(s.constrnames, i), s.rhs[i]);
  for (const auto &[i, lo] : s.range_lo)
    if (huge(lo)) return refuse(model, "The lower side of range constraint " + label(s.constrnames, i), lo);
  for (int i = 0; i < s.numqconstrs(); ++i)
    if (huge(s.qconstrs[i].rhs))
      return refuse(model, "The right-hand side of quadratic constraint " + label(s.qcnames, i),
                    s.qconstrs[i].rhs);
  for (int g = 0; g < s.numgenconstrs(); ++g) {
    const GenConstrData &gc = s.genconstrs[g];
    const bool side = gc.type == XRV_GENCONSTR_INDICATOR || gc.type == XRV_GENCONSTR_MAX ||
                      gc.type == XRV_GENCONSTR_MIN;
    if (side && huge(gc.constant))
      return refuse(model,
                    std::string(gc.type == XRV_GENCONSTR_INDICATOR ? "The right-hand side" : "The constant") +
                        " of general constraint " + label(s.genconstrnames, g),
                    gc.constant);
  }
  return 0;
}

}  // namespace xrv
