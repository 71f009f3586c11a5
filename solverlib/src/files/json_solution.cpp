// The JSON solution: XRVgetjsonsolution and the text behind .json files.
//
// The schema (docs/files.md) has a "SolutionInfo" object with the status,
// objective values, bound, gap, counts and solve statistics, and arrays
// "Vars", "Constrs" and "QConstrs" with the values of the elements.  Which
// elements appear is the parameter JSONSolDetail's choice: 0 lists the
// elements that carry a tag (VTag, CTag, QCTag), identified by their tag;
// 1 lists every element with its name (and its tag when it has one).
// Values that a solve did not produce are left out, never invented.
// Non-finite numbers are written as null, so the text is always valid
// JSON; names that are not valid UTF-8 have the bad bytes replaced.
#include "files/solution_files.h"
#include "files/text_io.h"
#include "params/param_table.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace xrv {

namespace {

// Appends s as a quoted JSON string. The whole string is checked once up front: when it is valid
// UTF-8, bytes from 0x80 up are copied as they stand, and only an invalid string takes the slower
// path that tests each sequence.
void json_string(std::string &out, const std::string &s) {
  out += '"';
  const bool ok = valid_utf8(s);
  for (size_t k = 0; k < s.size(); ++k) {
    unsigned char c = (unsigned char)s[k];
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else if (c >= 0x80 && !ok && !valid_utf8(std::string_view(s).substr(k, 1))) {
          // Replace bytes that do not form valid UTF-8 sequences one by one.
          int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
          // The length guessed from the lead byte counts only if the bytes are there and check
          // out. In 61 C3 A9 FF the pair C3 A9 is kept and FF replaced; a cut-off E2 82 at the end
          // gives two replacement characters, one per byte.
          if (len > 1 && k + len <= s.size() && valid_utf8(std::string_view(s).substr(k, len))) {
            out.append(s, k, len);
            // The loop's own ++k steps over the last byte of the sequence.
            k += len - 1;
          } else {
            out += "\xEF\xBF\xBD";
          }
        } else {
          out += (char)c;
        }
    }
  }
  out += '"';
}

void json_number(std::string &out, double v) {
  if (!std::isfinite(v)) {
    // key() has usually written the name by now, so some value must follow or the text would not
    // parse.
    out += "null";
    return;
  }
  append_double(out, v);
}

// Writes one JSON object straight into a shared string: the constructor opens the brace, but only
// close() ends it, as there is no destructor to do so. A nested object must be closed before the
// outer one writes its next key.
struct Obj {
  std::string &out;
  bool first = true;
  explicit Obj(std::string &o) : out(o) { out += '{'; }
  // Leaves the text waiting for exactly one value, which the caller must append. The name is not
  // escaped, so it has to be a plain literal.
  void key(const char *k) {
    if (!first) out += ", ";
    first = false;
    out += '"';
    out += k;
    out += "\": ";
  }
  void num(const char *k, double v) {
    key(k);
    json_number(out, v);
  }
  void str(const char *k, const std::string &v) {
    key(k);
    json_string(out, v);
  }
  void nums(const char *k, const std::vector<double> &v) {
    key(k);
    out += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out += ", ";
      json_number(out, v[i]);
    }
    out += ']';
  }
  void close() { out += '}'; }
};

// A tag array may be shorter than the element count; an index past its end reads as the empty tag,
// which means untagged. The static string keeps the returned reference valid.
const std::string &tag_of(const std::vector<std::string> &tags, int i) {
  static const std::string none;
  return (size_t)i < tags.size() ? tags[(size_t)i] : none;
}

}  // namespace

// Returns 0 or an error code, and leaves `out` alone when there is no result. The caller has to
// check the model and that no solve is running.
int json_solution_text(XRVmodel *model, std::string &out) {
  const ModelStore &s = model->store;
  const SolveResult &r = model->result;
  if (r.status == XRV_LOADED)
    return fail(model, XRV_ERROR_DATA_NOT_AVAILABLE, "No solution information available (the model was not solved)");
  const int detail = model->env->geti(param_ids().JSONSolDetail);
  const int nv = model->vis_vars, nc = model->vis_constrs, nq = model->vis_qconstrs;
  // These flags also serve as bounds checks: each requires its arrays to cover the visible
  // elements, so the loops below can index them directly.
  const bool has_x = r.solcount > 0 && (int)r.x.size() >= nv;
  const bool has_dual = r.has_dual && (int)r.pi.size() >= nc && (int)r.rc.size() >= nv;
  const bool has_slack = has_x && (int)r.slack.size() >= nc;
  const bool has_qslack = has_x && (int)r.qcslack.size() >= nq;
  const bool has_qpi = r.has_dual && (int)r.qcpi.size() >= nq;
  // With solcount 10 but 3 stored pool solutions this is 3. The pool lists appear only above 1,
  // since a single solution is already given by ObjVal and X.
  const int pooln = has_x ? std::min<int>(r.solcount, (int)r.pool.size()) : 0;

  out.clear();
  Obj top(out);
  top.key("SolutionInfo");
  {
    Obj info(out);
    info.str("ModelName", s.modelname);
    info.num("Status", r.status);
    info.num("Runtime", r.runtime);
    info.num("Work", r.work);
    info.num("IterCount", r.itercount);
    info.num("BarIterCount", r.baritercount);
    if (r.is_mip) info.num("NodeCount", r.nodecount);
    info.num("SolCount", r.solcount);
    if (r.solcount > 0) info.num("ObjVal", r.objval);
    if (r.is_mip) {
      info.num("ObjBound", r.objbound);
      info.num("ObjBoundC", r.objboundc);
      if (r.solcount > 0) info.num("MIPGap", r.mipgap);
    }
    if (pooln > 1) {
      // poolobj may hold fewer entries than the pool, so the copy stops at the shorter of the two.
      std::vector<double> objs(r.poolobj.begin(), r.poolobj.begin() + std::min<size_t>(pooln, r.poolobj.size()));
      info.nums("PoolObjVal", objs);
    }
    if (s.objn.size() > 1 && has_x) {
      std::vector<double> vals;
      for (size_t k = 0; k < s.objn.size(); ++k) vals.push_back(objective_n_value(s, (int)k, r.x.data(), nv));
      info.nums("ObjNVal", vals);
    }
    if (!r.scen_objval.empty()) {
      info.nums("ScenNObjVal", r.scen_objval);
      info.nums("ScenNObjBound", r.scen_objbound);
    }
    info.num("ModelSense", s.modelsense);
    info.num("IsMIP", r.is_mip ? 1 : 0);
    info.num("NumVars", nv);
    info.num("NumConstrs", nc);
    info.num("NumSOS", model->vis_sos);
    info.num("NumQConstrs", nq);
    info.num("NumGenConstrs", model->vis_genconstrs);
    // Entry nc is read even when there are no constraints, so rbeg must hold at least nc + 1
    // entries.
    info.num("NumNZs", (double)s.rbeg[(size_t)nc]);
    int nint = 0, nbin = 0;
    for (int j = 0; j < nv; ++j) {
      nbin += s.vtype[j] == XRV_BINARY;
      // Binaries count as integers too: 2 binary, 1 integer and 1 semi-integer variable give
      // NumBinVars 2 and NumIntVars 4.
      nint += s.vtype[j] == XRV_BINARY || s.vtype[j] == XRV_INTEGER || s.vtype[j] == XRV_SEMIINT;
    }
    info.num("NumIntVars", nint);
    info.num("NumBinVars", nbin);
    info.close();
  }

  // Vars
  top.key("Vars");
  out += '[';
  bool firstel = true;
  std::vector<double> xn;
  for (int j = 0; j < nv; ++j) {
    const std::string &tag = tag_of(s.vtag, j);
    // Skipped elements leave no gap, so a position in the array is not the variable's index when
    // detail is 0.
    if (detail == 0 && tag.empty()) continue;
    out += firstel ? "\n  " : ",\n  ";
    firstel = false;
    Obj e(out);
    if (detail != 0) e.str("VarName", s.varnames.names[j]);
    if (!tag.empty()) e.str("VTag", tag);
    if (has_x) e.num("X", r.x[j]);
    if (pooln > 1) {
      xn.clear();
      // A pool vector too short for j falls back to X, keeping pooln entries in every Xn. Reading
      // r.x is in range because pooln above 1 implies has_x.
      for (int k = 0; k < pooln; ++k) xn.push_back((int)r.pool[k].size() > j ? r.pool[k][j] : r.x[j]);
      e.nums("Xn", xn);
    }
    if (has_dual) e.num("RC", r.rc[j]);
    if (!r.scen_x.empty()) {
      xn.clear();
      // NAN comes out as null, so entry k still belongs to scenario k.
      for (const auto &sx : r.scen_x) xn.push_back((int)sx.size() > j ? sx[j] : NAN);
      e.nums("ScenNX", xn);
    }
    e.close();
  }
  // An array that listed nothing closes on the same line as "[]".
  out += firstel ? "]" : "\n]";

  top.key("Constrs");
  out += '[';
  firstel = true;
  for (int i = 0; i < nc; ++i) {
    const std::string &tag = tag_of(s.ctag, i);
    if (detail == 0 && tag.empty()) continue;
    out += firstel ? "\n  " : ",\n  ";
    firstel = false;
    Obj e(out);
    if (detail != 0) e.str("ConstrName", s.constrnames.names[i]);
    if (!tag.empty()) e.str("CTag", tag);
    if (has_slack) e.num("Slack", r.slack[i]);
    if (has_dual) e.num("Pi", r.pi[i]);
    e.close();
  }
  out += firstel ? "]" : "\n]";

  top.key("QConstrs");
  out += '[';
  firstel = true;
  for (int q = 0; q < nq; ++q) {
    const std::string &tag = tag_of(s.qctag, q);
    if (detail == 0 && tag.empty()) continue;
    out += firstel ? "\n  " : ",\n  ";
    firstel = false;
    Obj e(out);
    if (detail != 0) e.str("QCName", s.qcnames.names[q]);
    if (!tag.empty()) e.str("QCTag", tag);
    if (has_qslack) e.num("QCSlack", r.qcslack[q]);
    if (has_qpi) e.num("QCPi", r.qcpi[q]);
    e.close();
  }
  out += firstel ? "]" : "\n]";
  top.close();
  out += '\n';
  return 0;
}

}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVgetjsonsolution(XRVmodel *model, char **jsonP) {
  // Cleared before any check, so the caller finds null after every failure.
  if (jsonP) *jsonP = nullptr;
  if (int rc = check_model(model)) return rc;
  if (!jsonP) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No address given for the JSON text");
  if (model->solving.load())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "The model is being solved");
  std::string text;
  try {
    // Building the text may throw; the exception must not cross the C interface, so it becomes an
    // error code.
    if (int rc = json_solution_text(model, text)) return rc;
  } catch (const std::bad_alloc &) {
    return fail(model, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  }
  char *buf = static_cast<char *>(std::malloc(text.size() + 1));
  if (!buf) return fail(model, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  // The extra byte copies the string's terminating NUL. The malloc'd buffer then belongs to the
  // caller.
  std::memcpy(buf, text.data(), text.size() + 1);
  *jsonP = buf;
  return 0;
}

}  // extern "C"
