// Parameter files: XRVreadparams and XRVwriteparams.
//
// The format (docs/files.md): one `Name value` line per parameter.  Blank
// lines and lines whose first non-blank character is '#' are ignored; names
// match in any letter case; the value is the rest of the line without its
// surrounding blanks.  A string value that is empty, has surrounding blanks
// or holds '"', '#', '\' or a control character is written in double quotes
// with C escapes (\" \\ \n \t \r), and read back the same way.  Parameters
// flagged opaque (secrets) are never written.
//
// Reading checks every line before it changes anything: a file with an error
// leaves the environment as it was, and the error names the line.  The same
// text serves as the parameter section of the library's own model files.
#include "core/internal.h"
#include "files/file_io.h"
#include "files/text_input.h"
#include "files/text_io.h"
#include "params/param_files.h"
#include "params/param_table.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace xrv {
namespace {

std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool needs_quotes(const std::string &v) {
  if (v.empty()) return true;
  if (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t') return true;
  for (unsigned char c : v)
    if (c == '"' || c == '#' || c == '\\' || c < 0x20 || c == 0x7f) return true;
  return false;
}

std::string quote(const std::string &v) {
  std::string out;
  append_quoted(out, v);
  return out;
}

// Undoes quote(); false for a malformed text.
bool unquote(const std::string &text, std::string *out) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  return unescape(std::string_view(text).substr(1, text.size() - 2), out);
}

std::string num_text(const ParamDef &d, double v) {
  if (d.type == PARAM_INT) return format("%d", (int)v);
  if (v >= XRV_INFINITY) return "1e+100";
  if (v <= -XRV_INFINITY) return "-1e+100";
  return format("%.17g", v);
}

}  // namespace

std::string changed_params_text(const XRVenv *env) {
  std::string out;
  for (int k = 0; k < kNumParams; ++k) {
    const ParamDef &d = kParamDefs[k];
    if (d.flags & XRV_PARAMFLAG_OPAQUE) continue;  // secrets never reach a file
    if (d.type == PARAM_STR) {
      const std::string &v = env->gets(k);
      if (v == d.defstr) continue;
      out += d.name;
      out += ' ';
      out += needs_quotes(v) ? quote(v) : v;
      out += '\n';
    } else {
      double v = env->getd(k);
      if (v == d.defval) continue;
      out += d.name;
      out += ' ';
      out += num_text(d, v);
      out += '\n';
    }
  }
  return out;
}

struct ParamText::Setting {
  long long order = -1;  // the line that set it last; -1 for none
  double num = 0.0;
  std::string str;
};

ParamText::ParamText(XRVenv *env, std::string source)
    : env_(env), source_(std::move(source)), settings_((size_t)kNumParams) {}

ParamText::~ParamText() = default;

int ParamText::line(std::string_view text, int lineno) {
  const char *filename = source_.c_str();
  if (text.find('\0') != std::string_view::npos)
    return fail(env_, XRV_ERROR_FILE_READ, format("Line %d of %s holds a NUL byte", lineno, filename));
  std::string t = trim(std::string(text));
  if (t.empty() || t[0] == '#') return 0;
  if (++lines_ > value_line_limit(kNumParams))
    return fail(env_, XRV_ERROR_FILE_READ,
                format("%s holds more than %lld settings by line %d: twice the %d parameters and a million "
                       "more (one parameter set again and again?)",
                       filename, value_line_limit(kNumParams), lineno, kNumParams));
  size_t sp = t.find_first_of(" \t");
  std::string name = t.substr(0, sp);
  std::string value = sp == std::string::npos ? std::string() : trim(t.substr(sp));
  int idx = param_find(name.c_str());
  if (idx < 0)
    return fail(env_, XRV_ERROR_UNKNOWN_PARAMETER,
                format("Unknown parameter '%s' on line %d of %s", name.c_str(), lineno, filename));
  const ParamDef &d = kParamDefs[idx];
  Setting s;
  if (d.type == PARAM_STR) {
    if (!value.empty() && value[0] == '"') {
      if (!unquote(value, &s.str))
        return fail(env_, XRV_ERROR_FILE_READ,
                    format("Malformed quoted value for parameter %s on line %d of %s", d.name, lineno, filename));
    } else {
      s.str = value;
    }
    // The value is handed on as a C string and read back as text.
    if (s.str.find('\0') != std::string::npos)
      return fail(env_, XRV_ERROR_FILE_READ,
                  format("Value for parameter %s on line %d of %s holds a NUL byte", d.name, lineno, filename));
    if (!valid_utf8(s.str))
      return fail(env_, XRV_ERROR_FILE_READ,
                  format("Value for parameter %s on line %d of %s is not valid UTF-8", d.name, lineno, filename));
    if (s.str.size() >= XRV_MAX_STRLEN)
      return fail(env_, XRV_ERROR_VALUE_OUT_OF_RANGE,
                  format("Value for parameter %s on line %d of %s is too long (at most %d bytes)", d.name, lineno,
                         filename, XRV_MAX_STRLEN - 1));
  } else {
    char *end = nullptr;
    errno = 0;
    double v = value.empty() ? 0.0 : std::strtod(value.c_str(), &end);
    // Secrets are never numeric, so a numeric value may be quoted in the error.
    if (value.empty() || !end || *end || std::isnan(v))
      return fail(env_, XRV_ERROR_INVALID_ARGUMENT,
                  format("Invalid value '%s' for parameter %s on line %d of %s", value.c_str(), d.name, lineno,
                         filename));
    if (std::isinf(v) || v >= XRV_INFINITY) v = XRV_INFINITY;
    if (v <= -XRV_INFINITY) v = -XRV_INFINITY;
    if (d.type == PARAM_INT && v != std::floor(v))
      return fail(env_, XRV_ERROR_INVALID_ARGUMENT,
                  format("Parameter %s takes integer values; '%s' on line %d of %s is not one", d.name,
                         value.c_str(), lineno, filename));
    if (v < d.minval || v > d.maxval)
      return fail(env_, XRV_ERROR_VALUE_OUT_OF_RANGE,
                  format("Value %s for parameter %s on line %d of %s is outside [%s, %s]", value.c_str(), d.name,
                         lineno, filename, num_text(d, d.minval).c_str(), num_text(d, d.maxval).c_str()));
    s.num = v;
  }
  s.order = lines_;
  settings_[(size_t)idx] = std::move(s);
  return 0;
}

int ParamText::apply() {
  // Every line is valid: apply the settings in the order of their lines,
  // each parameter's last one (a later line wins).
  std::vector<int> order;
  for (int k = 0; k < kNumParams; ++k)
    if (settings_[(size_t)k].order >= 0) order.push_back(k);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return settings_[(size_t)a].order < settings_[(size_t)b].order; });
  for (int k : order) {
    const ParamDef &d = kParamDefs[k];
    const Setting &s = settings_[(size_t)k];
    int rc = d.type == PARAM_STR ? XRVsetstrparam(env_, d.name, s.str.c_str()) : XRVsetdblparam(env_, d.name, s.num);
    if (rc) return rc;  // the setter recorded its error (a log file that cannot be opened)
  }
  return 0;
}

}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVreadparams(XRVenv *env, const char *filename) {
  if (int rc = check_env(env)) return rc;
  if (!filename) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No file name given");
  // The name is only opened for reading: never expanded or run.
  std::string err;
  TextInput in;
  if (int rc = in.open(filename, &err)) {
    if (err.rfind("Unable to open file", 0) == 0) err.replace(0, 19, "Unable to open parameter file");
    return fail(env, rc, err);
  }
  ParamText settings(env, format("parameter file '%s'", filename));
  std::string_view line;
  int rc = 0;
  while (!rc && in.next_line(&line)) rc = settings.line(line, in.last_line());
  if (in.failed())
    return fail(env, XRV_ERROR_FILE_READ, format("Unable to read parameter file '%s': %s", filename, in.error().c_str()));
  if (rc) return rc;
  if (int rc2 = settings.apply()) return rc2;
  env->errmsg.clear();
  return 0;
}

int XRVwriteparams(XRVenv *env, const char *filename) {
  if (int rc = check_env(env)) return rc;
  if (!filename) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No file name given");
  const std::string text = "# Parameter settings that differ from their defaults\n" + changed_params_text(env);
  // The name is only created: never expanded or run.
  std::string err;
  if (int rc = write_whole_file(filename, text, &err)) {
    if (err.rfind("Unable to open file", 0) == 0) err.replace(0, 19, "Unable to open parameter file");
    return fail(env, rc, err);
  }
  env->errmsg.clear();
  return 0;
}

}  // extern "C"
