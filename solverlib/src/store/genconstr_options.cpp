// Options text of function constraints and the approximation settings in
// force for each of them (see genconstr_options.h).
#include "store/genconstr.h"

#include "params/param_table.h"
#include "store/value_rule.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace xrv {

// Reads per-constraint approximation options from text, checks the data of one constraint against
// the model, and works out which approximation settings apply to it. The three steps meet in
// GenConstrData: parsing stores a value and sets its bit in funcset, the check examines only
// settings whose bit is set, and the resolver takes those from the constraint and the rest from
// the environment. Parsing and checking share the ranges in kParamDefs, so both accept the same
// values.
const char *genconstr_kind_name(int type) {
  // Indexed by the type code, so the order must match the XRV_GENCONSTR_ constants, and the test
  // below must name the last of them.
  static const char *const names[] = {"MAX", "MIN", "ABS", "AND", "OR", "NORM",
                                      "INDICATOR", "PWL", "POLY", "EXP", "EXPA", "LOG",
                                      "LOGA", "POW", "SIN", "COS", "TAN", "LOGISTIC"};
  return type >= 0 && type <= XRV_GENCONSTR_LOGISTIC ? names[type] : "unknown";
}

namespace {

struct OptionDef {
  const char *name;
  unsigned bit;
  bool integer;
  int param;  // index into the parameter table, for the range
};

// A comma ends a value, so a number written with a decimal comma is split in two.
bool is_sep(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ';'; }

// Quoted in the unknown-option message; keep it in step with the table in parse_func_options.
const char *const kKnown = "FuncPieces, FuncPieceLength, FuncPieceError, FuncPieceRatio, FuncNonlinear";

}  // namespace

// Null, empty or separator-only text succeeds and sets nothing. When an option is repeated, the
// last value wins. Each failure writes through err without a test, so err must not be null.
bool parse_func_options(const char *text, GenConstrData &gc, std::string *err) {
  if (!text) return true;
  const ParamIds &P = param_ids();
  const OptionDef defs[] = {
      {"FuncPieces", FS_PIECES, true, P.FuncPieces},
      {"FuncPieceLength", FS_PIECELENGTH, false, P.FuncPieceLength},
      {"FuncPieceError", FS_PIECEERROR, false, P.FuncPieceError},
      {"FuncPieceRatio", FS_PIECERATIO, false, P.FuncPieceRatio},
      {"FuncNonlinear", FS_NONLINEAR, true, P.FuncNonlinear},
  };
  // Options collect in a copy, so an error in a later option leaves gc without the earlier ones.
  GenConstrData out = gc;
  const char *p = text;
  for (;;) {
    while (*p && is_sep(*p)) ++p;
    if (!*p) break;
    const char *name = p;
    while (*p && !is_sep(*p) && *p != '=') ++p;
    // The key is empty when the text has a stray '=', as in "=5"; it then fails as an unknown
    // option.
    const std::string key(name, (size_t)(p - name));
    while (*p == ' ' || *p == '\t') ++p;
    const OptionDef *def = nullptr;
    for (const OptionDef &d : defs)
      if (strcasecmp(d.name, key.c_str()) == 0) def = &d;
    if (!def) {
      *err = format("Unknown option '%s' in the options text \"%s\" (known options: %s)",
                    key.c_str(), text, kKnown);
      return false;
    }
    if (*p != '=') {
      *err = format("Option '%s' in the options text \"%s\" has no value (write %s=value)",
                    def->name, text, def->name);
      return false;
    }
    ++p;
    while (*p == ' ' || *p == '\t') ++p;
    const char *vstart = p;
    while (*p && !is_sep(*p)) ++p;
    const std::string vtext(vstart, (size_t)(p - vstart));
    char *end = nullptr;
    errno = 0;
    // Empty text must not reach strtod, which would return 0 for it. NaN is refused below because
    // v < minval and v > maxval are both false for it. The test of *end refuses trailing
    // characters, as in "5x".
    const double v = vtext.empty() ? NAN : std::strtod(vtext.c_str(), &end);
    if (vtext.empty() || !end || *end || std::isnan(v)) {
      *err = format("Invalid value '%s' for option '%s' in the options text \"%s\"",
                    vtext.c_str(), def->name, text);
      return false;
    }
    const ParamDef &pd = kParamDefs[def->param];
    // Both limits are inclusive. An integer option may be written as 2.0, but 2.5 is refused.
    if ((def->integer && v != std::floor(v)) || v < pd.minval || v > pd.maxval) {
      *err = format("Value %s for option '%s' out of range (%s %g to %g)", vtext.c_str(),
                    def->name, def->integer ? "an integer from" : "from", pd.minval, pd.maxval);
      return false;
    }
    switch (def->bit) {
      case FS_PIECES: out.funcpieces = v; break;
      case FS_PIECELENGTH: out.funcpiecelength = v; break;
      case FS_PIECEERROR: out.funcpieceerror = v; break;
      case FS_PIECERATIO: out.funcpieceratio = v; break;
      // Takes FS_NONLINEAR, the one bit left; a further option needs its own case or it would
      // overwrite funcnonlinear.
      default: out.funcnonlinear = v; break;
    }
    // Without this bit, func_settings would pass over the stored value and use the environment's.
    out.funcset |= def->bit;
  }
  gc = std::move(out);
  return true;
}

// Returns the first problem found, or an empty string. Indices are checked before the switch
// because the indicator case reads the store's arrays at resvar.
std::string genconstr_problem(const ModelStore &s, const GenConstrData &gc) {
  const int n = s.numvars();
  auto col = [&](int j) { return j >= 0 && j < n; };
  auto finite_all = [](const std::vector<double> &v) {
    for (double x : v)
      if (!std::isfinite(x)) return false;
    return true;
  };
  for (int j : gc.vars)
    if (!col(j)) return format("variable index %d out of range", j);
  if (!col(gc.resvar)) return format("variable index %d out of range", gc.resvar);
  const int t = gc.type;
  const bool needs_x = t == XRV_GENCONSTR_ABS || t == XRV_GENCONSTR_PWL || is_function_kind(t);
  if (needs_x && !col(gc.xvar)) return format("variable index %d out of range", gc.xvar);
  switch (t) {
    case XRV_GENCONSTR_MAX:
    case XRV_GENCONSTR_MIN: {
      const double c = gc.constant;
      // An infinite constant on the harmless side (-infinity for MAX, +infinity for MIN) means no
      // constant, which is fine as long as there are variables. On the other side it would fix the
      // result at infinity.
      const bool none = t == XRV_GENCONSTR_MAX ? c <= -kNoBound : c >= kNoBound;
      const bool hopeless = t == XRV_GENCONSTR_MAX ? c >= kNoBound : c <= -kNoBound;
      if (std::isnan(c) || hopeless) return "invalid constant";
      if (gc.vars.empty() && none) return "no variable and no finite constant";
      break;
    }
    case XRV_GENCONSTR_NORM:
      // Values from kNoBound on stand for the infinity norm. The negated form also refuses NaN.
      if (!(gc.constant == 0 || gc.constant == 1 || gc.constant == 2 || gc.constant >= kNoBound))
        return "invalid norm";
      break;
    case XRV_GENCONSTR_INDICATOR:
      if (gc.binval != 0 && gc.binval != 1) return "invalid trigger value";
      if (gc.vals.size() != gc.vars.size() || !finite_all(gc.vals)) return "invalid terms";
      if (gc.sense != '<' && gc.sense != '>' && gc.sense != '=') return "invalid sense";
      if (std::isnan(gc.constant)) return "invalid right-hand side";
      if (!indicator_var_ok(s.vtype[(size_t)gc.resvar], s.lb[(size_t)gc.resvar], s.ub[(size_t)gc.resvar]))
        return "the indicator variable is not binary";
      break;
    case XRV_GENCONSTR_PWL: {
      const std::vector<double> &x = gc.vals;
      if (x.size() < 2 || gc.vals2.size() != x.size() || !finite_all(x) || !finite_all(gc.vals2))
        return "invalid breakpoints";
      // Two equal neighbours are allowed and form a jump, three are not: 0, 1, 1, 2 passes, while
      // 0, 1, 1, 1 fails at k = 3 because x[3] equals x[1].
      for (size_t k = 1; k < x.size(); ++k)
        if (x[k] < x[k - 1] || (k > 1 && x[k] == x[k - 2])) return "invalid breakpoints";
      break;
    }
    case XRV_GENCONSTR_POLY:
      if (gc.vals.empty() || !finite_all(gc.vals)) return "invalid coefficients";
      break;
    case XRV_GENCONSTR_EXPA:
      if (!std::isfinite(gc.constant) || gc.constant <= 0) return "invalid base";
      break;
    case XRV_GENCONSTR_LOGA:
      // Base 1 is excluded because its logarithm is 0, and log(x)/log(base) would divide by it.
      if (!std::isfinite(gc.constant) || gc.constant <= 0 || gc.constant == 1) return "invalid base";
      break;
    case XRV_GENCONSTR_POW:
      if (!std::isfinite(gc.constant)) return "invalid exponent";
      break;
    default:
      break;
  }
  // The constraint's own approximation settings, in their parameters' ranges.
  const ParamIds &P = param_ids();
  const struct {
    unsigned bit;
    double v;
    int param;
    bool integer;
  } own[] = {{FS_PIECES, gc.funcpieces, P.FuncPieces, true},
             {FS_PIECELENGTH, gc.funcpiecelength, P.FuncPieceLength, false},
             {FS_PIECEERROR, gc.funcpieceerror, P.FuncPieceError, false},
             {FS_PIECERATIO, gc.funcpieceratio, P.FuncPieceRatio, false},
             {FS_NONLINEAR, gc.funcnonlinear, P.FuncNonlinear, true}};
  for (const auto &o : own) {
    // A field whose bit is clear is not in force, so its content is not judged.
    if (!(gc.funcset & o.bit)) continue;
    const ParamDef &pd = kParamDefs[o.param];
    if (std::isnan(o.v) || o.v < pd.minval || o.v > pd.maxval || (o.integer && o.v != std::floor(o.v)))
      return format("invalid %s", pd.name);
  }
  return "";
}

// Expects settings that pass genconstr_problem: the casts to int rely on whole numbers within
// range.
FuncSettings func_settings(const XRVenv *env, const GenConstrData &gc) {
  const ParamIds &P = param_ids();
  FuncSettings f;
  const unsigned own = gc.funcset;
  f.pieces = (own & FS_PIECES) ? (int)gc.funcpieces : env->geti(P.FuncPieces);
  f.length = (own & FS_PIECELENGTH) ? gc.funcpiecelength : env->getd(P.FuncPieceLength);
  f.error = (own & FS_PIECEERROR) ? gc.funcpieceerror : env->getd(P.FuncPieceError);
  f.ratio = (own & FS_PIECERATIO) ? gc.funcpieceratio : env->getd(P.FuncPieceRatio);
  // -1 means no choice at this level, so a constraint whose own FuncNonlinear is -1 also follows
  // the environment.
  f.nonlinear = (own & FS_NONLINEAR) ? (int)gc.funcnonlinear : -1;
  if (f.nonlinear < 0) f.nonlinear = env->geti(P.FuncNonlinear);
  f.maxval = env->getd(P.FuncMaxVal);
  if (f.nonlinear == 0) {
    f.approximate = true;
  } else if (f.nonlinear == 1) {
    f.approximate = false;
  } else {
    // Neither approximation nor exact treatment was demanded, so any piece setting decides for
    // approximation. The constraint's own setting counts even when it equals the default; an
    // environment parameter counts only when it differs from it.
    auto changed = [&](int idx) { return env->getd(idx) != kParamDefs[idx].defval; };
    f.approximate = (own & (FS_PIECES | FS_PIECELENGTH | FS_PIECEERROR | FS_PIECERATIO)) != 0 ||
                    changed(P.FuncPieces) || changed(P.FuncPieceLength) ||
                    changed(P.FuncPieceError) || changed(P.FuncPieceRatio);
  }
  return f;
}

}  // namespace xrv
