// Parameter queries and changes on environments.
#include "core/internal.h"
#include "params/param_table.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace xrv {
namespace {

// Looks the parameter up; on failure records the error on the environment.
int lookup(XRVenv *env, const char *name, int *idx) {
  // The environment is checked first because the failures below record their message on it; a
  // failure here returns the code alone and leaves *idx untouched.
  if (int rc = check_env(env)) return rc;
  if (!name) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No parameter name given");
  *idx = param_find(name);
  // On this path *idx is already -1, so a caller must test the return code before indexing
  // kParamDefs with it.
  if (*idx < 0) return fail(env, XRV_ERROR_UNKNOWN_PARAMETER, format("Unknown parameter '%s'", name));
  return 0;
}

// A limit of the table: the library's infinity shows as 1e+100.
std::string num_text(double v) {
  // Anything at or past 1e100, a true infinity included, gets the same text, so messages never
  // show "inf" for a limit.
  if (v >= 1e100) return "1e+100";
  if (v <= -1e100) return "-1e+100";
  return format("%g", v);
}

// `value` is what is stored; `given` what the caller passed (they differ
// for an infinity, which stands for 1e100).  Texts name the value given
// (value_text: 1.0000001 is not shown as the maximum 1 it exceeds).
int set_numeric(XRVenv *env, int idx, double value, double given) {
  const ParamDef &d = kParamDefs[idx];
  // NaN has to be caught before the range tests: every ordered comparison with it is false, so for
  // a double parameter it would pass both and be stored.
  if (std::isnan(value))
    return fail(env, XRV_ERROR_INVALID_ARGUMENT, format("Invalid value for parameter %s: NaN", d.name));
  // Integer parameters arrive here as doubles too: 3.0 passes and 2.5 is refused. 1e100 counts as
  // whole, so an infinity gets past this test and is left to the range checks.
  if (d.type == PARAM_INT && value != std::floor(value))
    return fail(env, XRV_ERROR_INVALID_ARGUMENT,
                format("Parameter %s takes integer values; %s is not one", d.name, value_text(given).c_str()));
  // Both limits are inclusive: a value equal to minval or maxval is accepted.
  if (value < d.minval)
    return fail(env, XRV_ERROR_VALUE_OUT_OF_RANGE,
                format("Unable to set parameter %s to value %s (minimum is %s)", d.name,
                       value_text(given).c_str(), num_text(d.minval).c_str()));
  if (value > d.maxval)
    return fail(env, XRV_ERROR_VALUE_OUT_OF_RANGE,
                format("Unable to set parameter %s to value %s (maximum is %s)", d.name,
                       value_text(given).c_str(), num_text(d.maxval).c_str()));
  // Reached only after every check, so a refused value leaves the former one in place. Integer
  // parameters are held as doubles as well.
  env->params.num[idx] = value;
  return 0;
}

// Validates first, then opens the log file if that is what changes, and stores last; any failure
// leaves both the old value and the old sink in force.
int set_string(XRVenv *env, int idx, const char *value) {
  const ParamDef &d = kParamDefs[idx];
  std::string v(value);
  // Values are read back as text.
  if (!valid_utf8(v))
    return fail(env, XRV_ERROR_INVALID_ARGUMENT, format("Value for parameter %s is not valid UTF-8", d.name));
  // The limit leaves room for the terminating null: XRVgetstrparaminfo copies into buffers of
  // XRV_MAX_STRLEN bytes and would otherwise cut the value short.
  if (v.size() >= XRV_MAX_STRLEN)
    return fail(env, XRV_ERROR_VALUE_OUT_OF_RANGE,
                format("Value for parameter %s is too long (at most %d bytes)", d.name, XRV_MAX_STRLEN - 1));
  // Setting LogFile to the name it already has skips this block, so the current sink stays and the
  // file is not reopened.
  if (idx == param_ids().LogFile && v != env->params.str[idx]) {
    // A model's environment gets a file of its own rather than redirecting
    // the file it shares with the environment it was built on.
    auto sink = std::make_shared<LogSink>();
    std::string err;
    // The new sink is still local here, so a file that cannot be opened costs the environment
    // nothing: it keeps its present sink and LogFile value.
    if (!sink->reopen(v, &err)) return fail(env, XRV_ERROR_FILE_WRITE, err);
    env->sink = sink;
  }
  env->params.str[idx] = v;
  return 0;
}

}  // namespace

// Construction and XRVresetparams go through the same reset, so a new set of values and a reset
// one agree.
ParamValues::ParamValues() { reset(); }

}  // namespace xrv

using namespace xrv;

extern "C" {

// Returns a count, not an error code: a bad environment gives 0.
int XRVgetnumparams(XRVenv *env) {
  if (check_env(env)) return 0;
  return kNumParams;
}

// Valid indices run from 0 to kNumParams - 1. The pointer handed out is the table's own string,
// which the caller must neither modify nor free.
int XRVgetparamname(XRVenv *env, int i, char **nameP) {
  if (int rc = check_env(env)) return rc;
  if (!nameP) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No address given for the parameter name");
  if (i < 0 || i >= kNumParams) {
    *nameP = nullptr;
    return fail(env, XRV_ERROR_INDEX_OUT_OF_RANGE, format("Parameter index %d out of range", i));
  }
  *nameP = const_cast<char *>(kParamDefs[i].name);
  return 0;
}

// The result is the type itself, 1 to 3, so errors are reported as -1 instead of their code.
int XRVgetparamtype(XRVenv *env, const char *name) {
  int idx = -1;
  if (lookup(env, name, &idx)) return -1;
  return kParamDefs[idx].type;
}

int XRVgetparamflags(XRVenv *env, const char *name, int *flagsP) {
  int idx = -1;
  if (int rc = lookup(env, name, &idx)) return rc;
  if (flagsP) *flagsP = kParamDefs[idx].flags;
  return 0;
}

int XRVgetparamdescription(XRVenv *env, const char *name, char **descP) {
  // Cleared before the lookup so that an unknown name leaves nullptr behind. A successful call can
  // give nullptr too, for a parameter without a description.
  if (descP) *descP = nullptr;
  int idx = -1;
  if (int rc = lookup(env, name, &idx)) return rc;
  if (!descP) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No address given for the description");
  *descP = const_cast<char *>(param_description(idx));
  return 0;
}

// Each output pointer may be null. The type must match exactly: unlike the setters, the getters do
// not convert between integer and double parameters.
int XRVgetintparaminfo(XRVenv *env, const char *name, int *valueP, int *minP, int *maxP, int *defP) {
  int idx = -1;
  if (int rc = lookup(env, name, &idx)) return rc;
  const ParamDef &d = kParamDefs[idx];
  if (d.type != PARAM_INT)
    return fail(env, XRV_ERROR_INVALID_ARGUMENT, format("Parameter %s is not an integer parameter", d.name));
  if (valueP) *valueP = env->geti(idx);
  // The table keeps limits as doubles, so those of an integer parameter must fit an int for these
  // casts to be defined.
  if (minP) *minP = (int)d.minval;
  if (maxP) *maxP = (int)d.maxval;
  if (defP) *defP = (int)d.defval;
  return 0;
}

int XRVgetdblparaminfo(XRVenv *env, const char *name, double *valueP, double *minP, double *maxP,
                       double *defP) {
  int idx = -1;
  if (int rc = lookup(env, name, &idx)) return rc;
  const ParamDef &d = kParamDefs[idx];
  if (d.type != PARAM_DBL)
    return fail(env, XRV_ERROR_INVALID_ARGUMENT, format("Parameter %s is not a double parameter", d.name));
  if (valueP) *valueP = env->getd(idx);
  if (minP) *minP = d.minval;
  if (maxP) *maxP = d.maxval;
  if (defP) *defP = d.defval;
  return 0;
}

int XRVgetstrparaminfo(XRVenv *env, const char *name, char *valueP, char *defP) {
  int idx = -1;
  if (int rc = lookup(env, name, &idx)) return rc;
  const ParamDef &d = kParamDefs[idx];
  if (d.type != PARAM_STR)
    return fail(env, XRV_ERROR_INVALID_ARGUMENT, format("Parameter %s is not a string parameter", d.name));
  // Both buffers hold XRV_MAX_STRLEN bytes; values are kept shorter than that.
  if (valueP) std::snprintf(valueP, XRV_MAX_STRLEN, "%s", env->gets(idx).c_str());
  if (defP) std::snprintf(defP, XRV_MAX_STRLEN, "%s", d.defstr);
  return 0;
}

int XRVgetlongstrparam(XRVenv *env, const char *name, char *buffer, int size, int *lengthP) {
  int idx = -1;
  if (int rc = lookup(env, name, &idx)) return rc;
  const ParamDef &d = kParamDefs[idx];
  if (d.type != PARAM_STR)
    return fail(env, XRV_ERROR_INVALID_ARGUMENT, format("Parameter %s is not a string parameter", d.name));
  const std::string &v = env->gets(idx);
  // The full length without the terminator, whatever fits the buffer: a 10-byte value read with
  // size 4 yields 3 bytes and a null, and a length of 10. A call with a null buffer can thus size
  // the real one.
  if (lengthP) *lengthP = (int)v.size();
  if (buffer && size > 0) std::snprintf(buffer, (size_t)size, "%s", v.c_str());
  return 0;
}

int XRVgetintparam(XRVenv *env, const char *name, int *valueP) {
  return XRVgetintparaminfo(env, name, valueP, nullptr, nullptr, nullptr);
}

int XRVgetdblparam(XRVenv *env, const char *name, double *valueP) {
  return XRVgetdblparaminfo(env, name, valueP, nullptr, nullptr, nullptr);
}

int XRVgetstrparam(XRVenv *env, const char *name, char *valueP) {
  return XRVgetstrparaminfo(env, name, valueP, nullptr);
}

// Accepts double parameters as well, since an int converts to double exactly; only string
// parameters are refused.
int XRVsetintparam(XRVenv *env, const char *name, int value) {
  int idx = -1;
  if (int rc = lookup(env, name, &idx)) return rc;
  if (kParamDefs[idx].type == PARAM_STR)
    return fail(env, XRV_ERROR_INVALID_ARGUMENT, format("Parameter %s is a string parameter", kParamDefs[idx].name));
  return set_numeric(env, idx, (double)value, (double)value);
}

int XRVsetdblparam(XRVenv *env, const char *name, double value) {
  int idx = -1;
  if (int rc = lookup(env, name, &idx)) return rc;
  if (kParamDefs[idx].type == PARAM_STR)
    return fail(env, XRV_ERROR_INVALID_ARGUMENT, format("Parameter %s is a string parameter", kParamDefs[idx].name));
  // Infinite values stand for the largest value a parameter takes.
  const double given = value;
  // The replaced value still faces the range checks, so infinity is accepted only where the
  // table's limit reaches 1e100; the original is passed along for the message.
  if (std::isinf(value)) value = value > 0 ? 1e100 : -1e100;
  return set_numeric(env, idx, value, given);
}

int XRVsetstrparam(XRVenv *env, const char *name, const char *value) {
  int idx = -1;
  if (int rc = lookup(env, name, &idx)) return rc;
  // Tested before the type is known because both paths read the text: one builds a std::string
  // from it, the other parses it.
  if (!value) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No parameter value given");
  const ParamDef &d = kParamDefs[idx];
  if (d.type == PARAM_STR) return set_string(env, idx, value);
  // Numeric parameters accept their value as text too (as parameter files give it).
  char *end = nullptr;
  double v = std::strtod(value, &end);
  while (end && *end == ' ') ++end;
  if (!end || end == value || *end)
    return fail(env, XRV_ERROR_INVALID_ARGUMENT, format("Invalid value '%s' for parameter %s", value, d.name));
  const double given = v;
  // Besides a spelled-out "inf", strtod returns infinity for numbers too large for a double, such
  // as "1e999"; both end up as 1e100 here, as in XRVsetdblparam.
  if (std::isinf(v)) v = v > 0 ? 1e100 : -1e100;
  return set_numeric(env, idx, v, given);
}

int XRVresetparams(XRVenv *env) {
  if (int rc = check_env(env)) return rc;
  // A copy, not a reference: the reset on the next line overwrites the stored string, and the test
  // below needs the name from before it.
  const std::string oldlog = env->params.str[param_ids().LogFile];
  env->params.reset();
  if (!oldlog.empty()) {
    // A new sink is put in place instead of closing the old one, which other environments may
    // share and go on writing to. Without a log file set, the present sink stays.
    auto sink = std::make_shared<LogSink>();
    env->sink = sink;  // log file closed: LogFile is back to ""
  }
  return 0;
}

}  // extern "C"
