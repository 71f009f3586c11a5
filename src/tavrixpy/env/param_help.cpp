// Help texts of the solver parameters: the name and type, what the parameter
// does, its range and default, and notes.  All of it comes from the library
// through its C API: the type, range and default from the parameter table
// that checks every change, the prose from the table's descriptions
// (solverlib/src/params/param_descriptions.txt), so help cannot tell
// otherwise than the library does.
#include "param_help.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// The function-approximation parameters show no values: each general
// constraint can override them through the attribute of the same name.
const char *const kWithoutValues[] = {"FuncMaxVal",      "FuncNonlinear",  "FuncPieceError",
                                      "FuncPieceLength", "FuncPieceRatio", "FuncPieces"};

// Every line of `text` indented by four spaces and ended by a newline.
std::string indented(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    out.append("    ").append(line).push_back('\n');
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return out;
}

// %g without the exponent's sign and leading zeros: 1e100, 1e-8, 0.0001.
std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  std::string s(buf);
  size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e + 1), exponent = s.substr(e + 1);
  if (exponent[0] == '+') exponent.erase(0, 1);
  bool negative = exponent[0] == '-';
  if (negative) exponent.erase(0, 1);
  size_t digits = exponent.find_first_not_of('0');
  exponent = digits == std::string::npos ? "0" : exponent.substr(digits);
  return mantissa + (negative ? "-" : "") + exponent;
}

// The VALUES lines: string parameters show their default, numeric ones their
// range and default, non-negative values lined up with negative ones.
std::string values(XRVenv *env, const char *name, int type) {
  if (type == XRV_PARAMTYPE_STRING) {
    char def[XRV_MAX_STRLEN] = "";
    XRVgetstrparaminfo(env, name, nullptr, def);
    return std::string("    Default : \"") + def + "\"\n";
  }
  double v[3] = {0, 0, 0};
  if (type == XRV_PARAMTYPE_INT) {
    int lo = 0, hi = 0, def = 0;
    XRVgetintparaminfo(env, name, nullptr, &lo, &hi, &def);
    v[0] = lo, v[1] = hi, v[2] = def;
  } else {
    XRVgetdblparaminfo(env, name, nullptr, &v[0], &v[1], &v[2]);
  }
  bool signed_values = v[0] < 0 || v[1] < 0 || v[2] < 0;
  const char *labels[3] = {"Minimum", "Maximum", "Default"};
  std::string out;
  for (int k = 0; k < 3; ++k)
    out.append("    ").append(labels[k]).append(" : ")
        .append(signed_values && v[k] >= 0 ? " " : "")
        .append(type == XRV_PARAMTYPE_INT ? std::to_string((long long)v[k]) : number(v[k]))
        .push_back('\n');
  return out;
}

}  // namespace

std::string tavrix_param_help(XRVenv *env, const char *name) {
  if (!name) return {};
  bool spelled = false;
  for (int i = 0, n = XRVgetnumparams(env); i < n && !spelled; ++i) {
    char *pname = nullptr;
    spelled = XRVgetparamname(env, i, &pname) == 0 && pname && std::strcmp(pname, name) == 0;
  }
  char *desc = nullptr;
  if (!spelled || XRVgetparamdescription(env, name, &desc) != 0 || !desc) return {};
  int type = XRVgetparamtype(env, name);
  const char *type_word = type == XRV_PARAMTYPE_INT      ? "Integer"
                          : type == XRV_PARAMTYPE_DOUBLE ? "Double"
                                                         : "String";
  // The description's first paragraph says what the parameter does; what
  // follows a blank line is a note shown after the values.
  std::string_view text(desc), notes;
  if (size_t cut = text.find("\n\n"); cut != std::string_view::npos) {
    notes = text.substr(cut + 2);
    text = text.substr(0, cut);
  }
  std::string out = std::string("\n  PARAMETER NAME:\n    ") + name + "\n\n  TYPE:\n    " + type_word + "\n";
  if (!text.empty()) out += "\n  PURPOSE:\n" + indented(text);
  bool shows_values = true;
  for (const char *n : kWithoutValues) shows_values = shows_values && std::strcmp(n, name) != 0;
  if (shows_values) out += "\n  VALUES:\n" + values(env, name, type);
  if (!notes.empty()) out += "\n  NOTES:\n" + indented(notes);
  return out + "  ";
}
