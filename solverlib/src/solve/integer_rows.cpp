// Equations over integer columns without an integer point (integer_rows.h).
#include "solve/integer_rows.h"

#include "core/magnitudes.h"
#include "store/activities.h"

#include <cmath>
#include <numeric>

namespace xrv {

namespace {

bool integral_type(char t) { return t == XRV_INTEGER || t == XRV_BINARY; }

}  // namespace

// step: integer rows without integer points
int row_without_integer_point(const ModelStore &s, double feastol, int64_t *gcd) {
  for (int i = 0; i < s.numconstrs(); ++i) {
    double lo, up;
    row_sides(s, i, &lo, &up);
    if (lo != up || !(std::fabs(lo) < XRV_INFINITY)) continue;
    int64_t g = 0;
    bool ok = s.rbeg[(size_t)i + 1] > s.rbeg[(size_t)i];
    for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1] && ok; ++k) {
      const double a = s.rval[(size_t)k];
      const int j = s.rind[(size_t)k];
      ok = integral_type(s.vtype[(size_t)j]) && a == std::round(a) && std::fabs(a) < kExactIntegers;
      if (ok && a != 0.0) g = std::gcd(g, (int64_t)std::fabs(a));
    }
    if (!ok || g == 0) continue;
    // The nearest multiple of g, and how far the side is from it.
    const double b = lo, m = std::round(b / (double)g) * (double)g;
    if (std::fabs(b - m) > feastol * (1.0 + std::fabs(b))) {
      *gcd = g;
      return i;
    }
  }
  return -1;
}

}  // namespace xrv
