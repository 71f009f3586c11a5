// Reading the terms of linear expressions for the model's building methods.
#pragma once
#include "core.h"
#include "expr/linexpr.h"

#include <vector>

namespace tvx {

struct LinView {
  std::vector<double> coef;
  std::vector<PyObject *> vars;  // borrowed from the expression, which outlives the view
  double constant = 0.0;
  nb::object keep;  // the expression the variables are borrowed from
};

// Folds the chain of `expr` (a LinExpr) and copies out its terms in order.
void read_linear(nb::handle expr, LinView &out);

}  // namespace tvx
