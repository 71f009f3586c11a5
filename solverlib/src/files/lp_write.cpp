// LP files: the writer.
//
// The layout: an objective section ("Minimize" / "Maximize", a label,
// linear terms, a constant, and quadratic terms as "[ ... ] / 2"),
// "Subject To" with one constraint per label ("c1: 2 x + 3 y <= 4"; a range
// as "r: -1 <= x + y <= 3"; quadratic terms in "[ ... ]" without the
// halving), "Bounds" ("x <= 4", "-2 <= y <= 3", "z free", "w = 1",
// "-inf <= v <= 5"; default bounds are left out), "Binaries", "Generals",
// "Semi-Continuous" (a semi-integer variable is listed under both Generals
// and Semi-Continuous), "SOS" ("s1: S1:: x:1 y:2") and "End".
//
// Names must start with a letter or '_' and hold only letters, digits, '_'
// and '.', and must not be keywords; the writer gives other elements
// generated names (C<j>, R<i>, QC<k>).  Like MPS, LP cannot hold general
// constraints, several objectives, piecewise-linear objectives or
// scenarios: such models are refused rather than written in part.  The
// reader is lp_read.cpp.
#include "files/model_formats.h"
#include "files/mps_lp_common.h"
#include "files/text_io.h"

#include <cctype>
#include <cmath>
#include <unordered_set>

namespace xrv {

namespace {

const char *const kKeywords[] = {"inf", "infinity", "free", "st", "s.t.", "st.", "subject", "such",
                                 "bounds", "bound", "binary", "binaries", "bin", "general", "generals",
                                 "gen", "integer", "integers", "semi", "semis", "semi-continuous",
                                 "sos", "end", "maximize", "maximise", "maximum", "max", "minimize",
                                 "minimise", "minimum", "min"};

bool is_keyword(const std::string &n) {
  for (const char *k : kKeywords)
    if (iequals(n, k)) return true;
  return false;
}

bool lp_usable(const std::string &n) {
  if (n.empty() || n.size() > XRV_MAX_NAMELEN) return false;
  const unsigned char c0 = (unsigned char)n[0];
  if (!std::isalpha(c0) && c0 != '_') return false;
  for (unsigned char c : n)
    if (!std::isalnum(c) && c != '_' && c != '.') return false;
  return !is_keyword(n);
}

struct LpOut {
  FileWriter &w;
  std::string &b;
  size_t line_start = 0;
  explicit LpOut(FileWriter &fw) : w(fw), b(fw.buf()) {}
  // Long expressions are wrapped between terms.
  void wrap() {
    if (b.size() - line_start > 100) {
      b += "\n  ";
      line_start = b.size() - 2;
    }
  }
  void nl() {
    b += '\n';
    w.maybe_flush();
    line_start = b.size();
  }
  void term(double c, const std::string &name, bool first) {
    wrap();
    if (c < 0) b += first ? "- " : " - ";
    else b += first ? "" : " + ";
    if (std::fabs(c) != 1.0) {
      append_double(b, std::fabs(c));
      b += ' ';
    }
    b += name;
  }
  void constant(double c, bool first) {
    wrap();
    b += c < 0 ? (first ? "- " : " - ") : (first ? "" : " + ");
    append_double(b, std::fabs(c));
  }
  void value(double v) {
    if (v >= XRV_INFINITY) b += "+inf";
    else if (v <= -XRV_INFINITY) b += "-inf";
    else append_double(b, v);
  }
};

// Quadratic terms in "[ ... ]", each coefficient scaled by `scale`.
void quad_block(LpOut &o, const QuadTerms &q, const std::vector<std::string> &cn, double scale, bool first) {
  o.b += first ? "[ " : " + [ ";
  bool f = true;
  for (size_t k = 0; k < q.size(); ++k) {
    const double c = q.val[k] * scale;
    if (c == 0.0) continue;
    o.wrap();
    if (c < 0) o.b += f ? "- " : " - ";
    else if (!f) o.b += " + ";
    append_double(o.b, std::fabs(c));
    o.b += ' ';
    if (q.row[k] == q.col[k]) {
      o.b += cn[q.row[k]];
      o.b += " ^ 2";
    } else {
      o.b += cn[q.row[k]];
      o.b += " * ";
      o.b += cn[q.col[k]];
    }
    f = false;
  }
  if (f) {
    // Every term was zero: an empty bracket is not valid in every reader.
    o.b += "0 ";
    o.b += cn[q.row[0]];
    o.b += " ^ 2";
  }
  o.b += " ]";
}

}  // namespace

int write_lp_model(XRVmodel *model, FileWriter &w, std::string *err) {
  if (int rc = check_expressible(model, "LP", err)) return rc;
  ModelStore &s = model->store;
  s.flush_column_entries();
  const int n = s.numvars(), m = s.numconstrs(), nq = s.numqconstrs();
  const std::vector<std::string> cn = file_names(s.varnames, n, "C", lp_usable);
  std::vector<std::string> rn, qn;
  row_file_names(s, lp_usable, &rn, &qn);
  std::string objlabel = "obj";
  {
    std::unordered_set<std::string> taken(rn.begin(), rn.end());
    taken.insert(qn.begin(), qn.end());
    taken.insert(cn.begin(), cn.end());
    while (taken.count(objlabel)) objlabel += '_';
  }

  LpOut o(w);
  o.b += "\\ Model ";
  o.b += s.modelname.empty() ? std::string("(unnamed)") : s.modelname;
  o.nl();
  o.b += s.modelsense == XRV_MAXIMIZE ? "Maximize" : "Minimize";
  o.nl();
  o.b += " " + objlabel + ": ";
  bool first = true;
  for (int j = 0; j < n; ++j)
    if (s.obj[j] != 0.0) {
      o.term(s.obj[j], cn[j], first);
      first = false;
    }
  if (s.objcon != 0.0) {
    o.constant(s.objcon, first);
    first = false;
  }
  if (s.qobj.size() > 0) {
    quad_block(o, s.qobj, cn, 2.0, first);
    o.b += " / 2";
    first = false;
  }
  if (first && n > 0) o.b += "0 " + cn[0];
  o.nl();

  o.b += "Subject To";
  o.nl();
  auto empty_lhs = [&](bool f) {
    if (f && n > 0) o.b += "0 " + cn[0];
  };
  for (int i = 0; i < m; ++i) {
    o.b += " " + rn[i] + ": ";
    auto it = s.range_lo.empty() ? s.range_lo.end() : s.range_lo.find(i);
    const bool ranged = s.sense[i] == '<' && it != s.range_lo.end() && it->second > -XRV_INFINITY;
    if (ranged) {
      o.value(it->second);
      o.b += " <= ";
    }
    bool f = true;
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) {
      o.term(s.rval[k], cn[s.rind[k]], f);
      f = false;
    }
    empty_lhs(f);
    o.b += s.sense[i] == '<' ? " <= " : s.sense[i] == '>' ? " >= " : " = ";
    o.value(s.rhs[i]);
    o.nl();
  }
  for (int q = 0; q < nq; ++q) {
    const QConstrData &qc = s.qconstrs[q];
    o.b += " " + qn[q] + ": ";
    bool f = true;
    for (size_t k = 0; k < qc.lind.size(); ++k) {
      o.term(qc.lval[k], cn[qc.lind[k]], f);
      f = false;
    }
    if (qc.q.size() > 0) {
      quad_block(o, qc.q, cn, 1.0, f);
      f = false;
    }
    empty_lhs(f);
    o.b += qc.sense == '<' ? " <= " : qc.sense == '>' ? " >= " : " = ";
    o.value(qc.rhs);
    o.nl();
  }

  o.b += "Bounds";
  o.nl();
  for (int j = 0; j < n; ++j) {
    const double lo = s.lb[j], up = s.ub[j];
    const char t = s.vtype[j];
    if (t == XRV_BINARY && lo == 0.0 && up == 1.0) continue;
    const bool lo_inf = lo <= -XRV_INFINITY, up_inf = up >= XRV_INFINITY;
    const bool semi = t == XRV_SEMICONT || t == XRV_SEMIINT;
    o.b += ' ';
    if (lo == up && !semi) {
      o.b += cn[j] + " = ";
      o.value(lo);
    } else if (lo_inf && up_inf) {
      o.b += cn[j] + " free";
    } else if (up_inf && !semi) {
      if (lo == 0.0 && t != XRV_BINARY) {
        o.b.pop_back();  // the default: no line
        continue;
      }
      o.b += cn[j] + " >= ";
      o.value(lo);
    } else if (lo == 0.0 && up >= 0.0 && t != XRV_BINARY) {
      o.b += cn[j] + " <= ";
      o.value(up);
    } else {
      o.value(lo);
      o.b += " <= " + cn[j] + " <= ";
      o.value(up);
    }
    o.nl();
  }
  auto section = [&](const char *title, auto pred) {
    bool any = false;
    for (int j = 0; j < n; ++j) {
      if (!pred(s.vtype[j])) continue;
      if (!any) {
        o.b += title;
        o.nl();
        any = true;
      }
      o.wrap();
      o.b += ' ';
      o.b += cn[j];
    }
    if (any) o.nl();
  };
  section("Binaries", [](char t) { return t == XRV_BINARY; });
  section("Generals", [](char t) { return t == XRV_INTEGER || t == XRV_SEMIINT; });
  section("Semi-Continuous", [](char t) { return t == XRV_SEMICONT || t == XRV_SEMIINT; });
  if (s.numsos() > 0) {
    o.b += "SOS";
    o.nl();
    std::unordered_set<std::string> taken(rn.begin(), rn.end());
    taken.insert(qn.begin(), qn.end());
    for (int k = 0; k < s.numsos(); ++k) {
      const SOSData &so = s.sos[k];
      std::string name = "sos" + std::to_string(k);
      while (taken.count(name)) name += '_';
      o.b += " " + name + (so.type == 1 ? ": S1::" : ": S2::");
      for (size_t t = 0; t < so.ind.size(); ++t) {
        o.wrap();
        o.b += ' ';
        o.b += cn[so.ind[t]];
        o.b += ':';
        append_double(o.b, so.weight[t]);
      }
      o.nl();
    }
  }
  o.b += "End";
  o.nl();
  return 0;
}

}  // namespace xrv
