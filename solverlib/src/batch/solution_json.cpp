// The JSON solution a worker stores for a completed request: the solve's
// summary and, for each tagged variable, linear and quadratic constraint,
// its tags and values.  Elements without a tag are not reported: tags are how
// a batch request says what it wants back.
//
//   {"SolutionInfo": {"Status": 2, "Runtime": ..., "ObjVal": ..., ...},
//    "Vars": [{"VTag": ["x"], "X": 1.0}, ...],
//    "Constrs": [{"CTag": ["c"], "Slack": 0.0, "Pi": 1.0}, ...],
//    "QConstrs": [{"QCTag": ["q"], "QCSlack": 0.0}, ...]}
//
// Interim writer, until the library's JSON solution of a model serves here.
#include "batch/solution_json.h"
#include "store/model_store.h"

#include <cmath>

namespace xrv {

namespace {

std::string quote(const std::string &s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) out += format("\\u%04x", c);
        else out += (char)c;
    }
  }
  return out + "\"";
}

std::string num(double v) {
  if (std::isnan(v)) return "null";
  if (std::isinf(v) || std::fabs(v) >= XRV_INFINITY) return v > 0 ? "1e+100" : "-1e+100";
  return format("%.17g", v);
}

void field(std::string &out, bool &first, const char *name, const std::string &value) {
  out += first ? "" : ", ";
  first = false;
  out += quote(name) + ": " + value;
}

// Values of a double attribute for elements `idx`, or empty when the model
// has none to give.
std::vector<double> values(XRVmodel *m, const char *attr, std::vector<int> &idx) {
  std::vector<double> v(idx.size());
  if (idx.empty() || XRVgetdblattrlist(m, attr, (int)idx.size(), idx.data(), v.data()) != 0) return {};
  return v;
}

void elements(std::string &out, XRVmodel *m, const char *key, const char *tagattr,
              const std::vector<std::string> &tags, int count, std::initializer_list<const char *> attrs) {
  std::vector<int> idx;
  for (int i = 0; i < count && (size_t)i < tags.size(); ++i)
    if (!tags[(size_t)i].empty()) idx.push_back(i);
  std::vector<std::vector<double>> cols;
  std::vector<const char *> names;
  for (const char *a : attrs) {
    auto v = values(m, a, idx);
    if (!v.empty()) {
      cols.push_back(std::move(v));
      names.push_back(a);
    }
  }
  out += ", " + quote(key) + ": [";
  for (size_t k = 0; k < idx.size(); ++k) {
    out += k ? ", {" : "{";
    bool first = true;
    field(out, first, tagattr, "[" + quote(tags[(size_t)idx[k]]) + "]");
    for (size_t c = 0; c < cols.size(); ++c) field(out, first, names[c], num(cols[c][k]));
    out += "}";
  }
  out += "]";
}

}  // namespace

int batch_solution_json(XRVmodel *model, std::string *json, std::string *err) {
  const ModelStore &s = model->store;
  std::string out = "{\"SolutionInfo\": {";
  bool first = true;
  int status = 0, solcount = 0;
  XRVgetintattr(model, "Status", &status);
  XRVgetintattr(model, "SolCount", &solcount);
  field(out, first, "Status", std::to_string(status));
  double d;
  if (XRVgetdblattr(model, "Runtime", &d) == 0) field(out, first, "Runtime", num(d));
  if (XRVgetdblattr(model, "Work", &d) == 0) field(out, first, "Work", num(d));
  if (solcount > 0) {
    for (const char *a : {"ObjVal", "ObjBound", "MIPGap"})
      if (XRVgetdblattr(model, a, &d) == 0) field(out, first, a, num(d));
  }
  for (const char *a : {"IterCount", "BarIterCount", "NodeCount"})
    if (XRVgetdblattr(model, a, &d) == 0) field(out, first, a, num(d));
  field(out, first, "SolCount", std::to_string(solcount));
  out += "}";
  if (solcount > 0) {
    elements(out, model, "Vars", "VTag", s.vtag, model->vis_vars, {"X", "RC"});
    elements(out, model, "Constrs", "CTag", s.ctag, model->vis_constrs, {"Slack", "Pi"});
    elements(out, model, "QConstrs", "QCTag", s.qctag, model->vis_qconstrs, {"QCSlack", "QCPi"});
  }
  out += "}";
  *json = std::move(out);
  (void)err;
  return 0;
}

}  // namespace xrv
