// MPS files: the writer (free format).
//
// Sections written: NAME, OBJSENSE (maximisation only), ROWS, COLUMNS
// (integer columns between MARKER INTORG / INTEND lines; a column without
// entries gets a zero objective entry so that it appears), RHS (the
// objective row's entry is the negated objective constant), RANGES, BOUNDS
// (UP LO FX FR MI PL BV SC; PL for integers without an upper bound, which
// readers may otherwise cap at 1), QUADOBJ (upper triangle of Q in
// c'x + x'Qx/2), QCMATRIX (per quadratic row, the full symmetric Q of
// x'Qx), SOS (S1/S2 sets with weights) and ENDATA.
//
// Element names must be unique and free of blanks in MPS; the writer keeps
// each name that qualifies and gives the others generated names (C<j>,
// R<i>, QC<k>, SOS<k>).  What MPS cannot hold (general constraints,
// several objectives, piecewise-linear objectives, scenarios) is refused
// with XRV_ERROR_NOT_SUPPORTED rather than left out: the .xrv format keeps
// everything.  The reader is mps_read.cpp.
#include "files/model_formats.h"
#include "files/mps_lp_common.h"
#include "files/text_io.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_set>

namespace xrv {

namespace {

bool mps_usable(const std::string &n) {
  if (n.size() > XRV_MAX_NAMELEN) return false;
  for (unsigned char c : n)
    if (c <= 0x20 || c == 0x7f) return false;
  return n[0] != '*' && n[0] != '$';
}

struct MpsOut {
  FileWriter &w;
  std::string &b;
  explicit MpsOut(FileWriter &fw) : w(fw), b(fw.buf()) {}
  void field(const std::string &s) {
    b += ' ';
    b += s;
  }
  void num(double v) {
    b += ' ';
    append_double(b, v);
  }
  void line_start(const char *lead) { b += lead; }
  void end() {
    b += '\n';
    w.maybe_flush();
  }
};

}  // namespace

int write_mps_model(XRVmodel *model, FileWriter &w, std::string *err) {
  if (int rc = check_expressible(model, "MPS", err)) return rc;
  ModelStore &s = model->store;
  s.flush_column_entries();
  const int n = s.numvars(), m = s.numconstrs(), nq = s.numqconstrs();
  const std::vector<std::string> cn = file_names(s.varnames, n, "C", mps_usable);
  std::vector<std::string> rn, qn;
  row_file_names(s, mps_usable, &rn, &qn);
  std::string objname = "OBJ";
  {
    std::unordered_set<std::string> taken(rn.begin(), rn.end());
    taken.insert(qn.begin(), qn.end());
    while (taken.count(objname)) objname += '_';
  }

  MpsOut o(w);
  o.b += "NAME";
  if (mps_usable(s.modelname)) o.field(s.modelname);
  o.end();
  if (s.modelsense == XRV_MAXIMIZE) {
    o.b += "OBJSENSE\n    MAX\n";
  }
  o.b += "ROWS\n N  ";
  o.b += objname;
  o.end();
  auto rowtype = [](char sense) { return sense == '<' ? " L  " : sense == '>' ? " G  " : " E  "; };
  // A '<' row with a range whose upper side is infinite is a '>' row.
  auto row_sense = [&](int i) {
    auto it = s.range_lo.empty() ? s.range_lo.end() : s.range_lo.find(i);
    if (s.sense[i] == '<' && it != s.range_lo.end() && s.rhs[i] >= XRV_INFINITY && it->second > -XRV_INFINITY)
      return '>';
    return s.sense[i];
  };
  for (int i = 0; i < m; ++i) {
    o.b += rowtype(row_sense(i));
    o.b += rn[i];
    o.end();
  }
  for (int q = 0; q < nq; ++q) {
    o.b += rowtype(s.qconstrs[q].sense);
    o.b += qn[q];
    o.end();
  }

  // COLUMNS: a column-wise copy of the rows, plus quadratic rows' linear
  // terms.
  std::vector<int64_t> cbeg((size_t)n + 1, 0);
  for (int j : s.rind) ++cbeg[(size_t)j + 1];
  std::vector<std::vector<std::pair<int, double>>> qlin;  // per column, from quadratic rows
  if (nq > 0) {
    qlin.resize((size_t)n);
    for (int q = 0; q < nq; ++q) {
      const QConstrData &qc = s.qconstrs[q];
      for (size_t k = 0; k < qc.lind.size(); ++k) qlin[(size_t)qc.lind[k]].emplace_back(q, qc.lval[k]);
    }
  }
  for (int j = 0; j < n; ++j) cbeg[(size_t)j + 1] += cbeg[(size_t)j];
  std::vector<int> crow(s.rind.size());
  std::vector<double> cval(s.rind.size());
  {
    std::vector<int64_t> next(cbeg.begin(), cbeg.end() - 1);
    for (int i = 0; i < m; ++i)
      for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) {
        const int64_t p = next[(size_t)s.rind[k]]++;
        crow[(size_t)p] = i;
        cval[(size_t)p] = s.rval[k];
      }
  }
  o.b += "COLUMNS\n";
  bool in_int = false;
  int marker = 0;
  for (int j = 0; j < n; ++j) {
    const char t = s.vtype[j];
    const bool integral = t == XRV_INTEGER || t == XRV_BINARY || t == XRV_SEMIINT;
    if (integral != in_int) {
      o.b += "    MARKER";
      o.b += std::to_string(marker++);
      o.b += in_int ? " 'MARKER' 'INTEND'\n" : " 'MARKER' 'INTORG'\n";
      in_int = integral;
    }
    bool any = false;
    const std::string &cname = cn[j];
    auto entry = [&](const std::string &row, double v) {
      // One line "    col row value", written straight into the buffer.
      const size_t old = o.b.size();
      o.b.resize(old + 4 + cname.size() + 1 + row.size() + 1 + 32 + 1);
      char *p = o.b.data() + old;
      std::memcpy(p, "    ", 4);
      p += 4;
      std::memcpy(p, cname.data(), cname.size());
      p += cname.size();
      *p++ = ' ';
      std::memcpy(p, row.data(), row.size());
      p += row.size();
      *p++ = ' ';
      p = std::to_chars(p, p + 32, v).ptr;
      *p++ = '\n';
      o.b.resize((size_t)(p - o.b.data()));
      o.w.maybe_flush();
      any = true;
    };
    if (s.obj[j] != 0.0) entry(objname, s.obj[j]);
    for (int64_t k = cbeg[j]; k < cbeg[(size_t)j + 1]; ++k) entry(rn[crow[k]], cval[k]);
    if (nq > 0)
      for (auto &e : qlin[(size_t)j]) entry(qn[e.first], e.second);
    if (!any) entry(objname, 0.0);  // every column must appear
  }
  if (in_int) o.b += "    MARKER" + std::to_string(marker) + " 'MARKER' 'INTEND'\n";
  crow.clear();
  crow.shrink_to_fit();
  cval.clear();
  cval.shrink_to_fit();

  o.b += "RHS\n";
  if (s.objcon != 0.0) {
    o.b += "    RHS";
    o.field(objname);
    o.num(-s.objcon);
    o.end();
  }
  for (int i = 0; i < m; ++i) {
    double rhs = s.rhs[i];
    if (row_sense(i) != s.sense[i]) rhs = s.range_lo.at(i);
    if (rhs == 0.0) continue;
    o.b += "    RHS";
    o.field(rn[i]);
    o.num(rhs);
    o.end();
  }
  for (int q = 0; q < nq; ++q) {
    if (s.qconstrs[q].rhs == 0.0) continue;
    o.b += "    RHS";
    o.field(qn[q]);
    o.num(s.qconstrs[q].rhs);
    o.end();
  }

  bool ranges_header = false;
  if (!s.range_lo.empty()) {
    std::vector<std::pair<int, double>> r(s.range_lo.begin(), s.range_lo.end());
    std::sort(r.begin(), r.end());
    for (auto &e : r) {
      const int i = e.first;
      if (i >= m || s.sense[i] != '<' || row_sense(i) != '<' || e.second <= -XRV_INFINITY) continue;
      if (!ranges_header) o.b += "RANGES\n", ranges_header = true;
      o.b += "    RNG";
      o.field(rn[i]);
      o.num(s.rhs[i] - e.second);
      o.end();
    }
  }

  o.b += "BOUNDS\n";
  auto bound = [&](const char *type, int j, const double *v) {
    o.b += ' ';
    o.b += type;
    o.b += " BND";
    o.field(cn[j]);
    if (v) o.num(*v);
    o.end();
  };
  for (int j = 0; j < n; ++j) {
    const double lo = s.lb[j], up = s.ub[j];
    const char t = s.vtype[j];
    const bool lo_inf = lo <= -XRV_INFINITY, up_inf = up >= XRV_INFINITY;
    if (t == XRV_SEMICONT || t == XRV_SEMIINT) {
      if (lo != 0.0) lo_inf ? bound("MI", j, nullptr) : bound("LO", j, &lo);
      bound("SC", j, &up);
      continue;
    }
    if (t == XRV_BINARY && lo == 0.0 && up == 1.0) {
      bound("BV", j, nullptr);
      continue;
    }
    if (t == XRV_BINARY) {
      // A binary with other bounds: the bounds, and BV would lose them.
      bound("LO", j, &lo);
      bound("UP", j, &up);
      continue;
    }
    const bool integral = t == XRV_INTEGER;
    if (lo == up) {
      bound("FX", j, &lo);
      continue;
    }
    if (lo_inf && up_inf) {
      bound("FR", j, nullptr);
      continue;
    }
    if (lo_inf) bound("MI", j, nullptr);
    else if (lo != 0.0 || (up < 0.0 && !up_inf)) bound("LO", j, &lo);
    if (!up_inf) bound("UP", j, &up);
    else if (integral) bound("PL", j, nullptr);  // readers may otherwise cap integers at 1
  }

  if (s.qobj.size() > 0) {
    QuadTerms t = s.qobj;
    fold_quad_terms(t);
    if (t.size() > 0) {
      o.b += "QUADOBJ\n";
      for (size_t k = 0; k < t.size(); ++k) {
        const int i = t.row[k], j = t.col[k];
        const double v = t.val[k];
        o.b += "    ";
        o.b += cn[i];
        o.field(cn[j]);
        o.num(i == j ? 2.0 * v : v);
        o.end();
      }
    }
  }
  for (int q = 0; q < nq; ++q) {
    QuadTerms t = s.qconstrs[q].q;
    fold_quad_terms(t);
    if (t.size() == 0) continue;
    o.b += "QCMATRIX   ";
    o.b += qn[q];
    o.end();
    for (size_t k = 0; k < t.size(); ++k) {
      const int i = t.row[k], j = t.col[k];
      const double v = t.val[k];
      if (i == j) {
        o.b += "    " + cn[i];
        o.field(cn[j]);
        o.num(v);
        o.end();
      } else {
        o.b += "    " + cn[i];
        o.field(cn[j]);
        o.num(v / 2);
        o.end();
        o.b += "    " + cn[j];
        o.field(cn[i]);
        o.num(v / 2);
        o.end();
      }
    }
  }
  if (s.numsos() > 0) {
    o.b += "SOS\n";
    for (int k = 0; k < s.numsos(); ++k) {
      const SOSData &so = s.sos[k];
      o.b += so.type == 1 ? " S1 SOS SOS" : " S2 SOS SOS";
      o.b += std::to_string(k);
      o.end();
      for (size_t t = 0; t < so.ind.size(); ++t) {
        o.b += "    ";
        o.b += cn[so.ind[t]];
        o.num(so.weight[t]);
        o.end();
      }
    }
  }
  o.b += "ENDATA\n";
  return 0;
}

}  // namespace xrv
