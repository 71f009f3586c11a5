// MPS files: the reader (free format; fixed-format files whose names hold
// no blanks read the same way).
//
// Sections: NAME, OBJSENSE, ROWS, COLUMNS (integer columns between
// MARKER INTORG / INTEND lines), RHS (the objective row's entry is the
// negated objective constant), RANGES, BOUNDS (UP LO FX FR MI PL BV LI UI SC),
// QUADOBJ (upper triangle of Q in c'x + x'Qx/2; QMATRIX, the full matrix, is
// read too), QCMATRIX (per quadratic row, the full symmetric Q of x'Qx),
// SOS (S1/S2 sets with weights) and ENDATA.
//
// A file without an ENDATA line is refused as cut short before anything
// else is read; sections after ENDATA are not read.  Names are at most 255
// bytes of valid UTF-8 and unique per kind.  A ranged row becomes an
// equality with a range column ("Rg" and the row's name) after the file's
// own columns.  The writer is mps_write.cpp.
#include "files/model_formats.h"
#include "files/mps_lp_common.h"
#include "files/text_io.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace xrv {

namespace {

// Blank-separated fields of one line (at most 8 are kept; more is an error).
struct Fields {
  std::string_view f[8];
  int n = 0;
  bool overflow = false;
};

void split(std::string_view line, Fields &out) {
  out.n = 0;
  out.overflow = false;
  const char *p = line.data(), *e = p + line.size();
  while (p < e) {
    while (p < e && is_blank(*p)) ++p;
    if (p >= e) break;
    const char *b = p;
    while (p < e && !is_blank(*p)) ++p;
    if (out.n == 8) {
      out.overflow = true;
      return;
    }
    out.f[out.n++] = std::string_view(b, (size_t)(p - b));
  }
}

// True when a line of `text` is the ENDATA section header (ENDATA ends the
// model; sections after it, such as IMPORTANCES, are not read).
bool has_endata_line(std::string_view text) {
  size_t pos = 0;
  std::string_view line;
  while (next_line(text, &pos, &line)) {
    if (line.empty() || line[0] == '*' || is_blank(line[0])) continue;
    size_t b = 0;
    while (b < line.size() && !is_blank(line[b])) ++b;
    if (iequals(line.substr(0, b), "ENDATA")) return true;
  }
  return false;
}

enum class Sec { None, Name, ObjSense, Rows, Columns, Rhs, Ranges, Bounds, QuadObj, QMatrix, QCMatrix, Sos, End };

struct RowInfo {
  char type;  // 'N', 'L', 'G', 'E'
  double rhs = 0.0;
  double range = 0.0;
  bool has_range = false;
  int qc = -1;  // index among the quadratic rows
};

struct MpsReader {
  XRVmodel *model;
  ModelStore &s;
  const std::string &text;
  std::string *err;
  int lineno = 0;

  NameMap rows, cols;
  std::vector<RowInfo> rinfo;
  std::vector<std::string_view> rnames;
  int objrow = -1;
  bool objrow_seen = false;
  // Entries column by column as the file gives them.
  std::vector<int> erow, ecol;
  std::vector<double> eval;
  std::vector<char> lb_set;
  std::vector<QuadTerms> qterms;  // per quadratic row
  int current_qrow = -1;          // -2: objective
  QuadTerms qobj;
  double qobj_scale = 1.0;        // QUADOBJ lists a triangle, QMATRIX the full matrix

  MpsReader(XRVmodel *m, const std::string &t, std::string *e) : model(m), s(m->store), text(t), err(e) {}

  int bad(const std::string &msg) {
    *err = format("line %d: %s", lineno, msg.c_str());
    return XRV_ERROR_FILE_READ;
  }

  bool number(std::string_view t, double *v) {
    if (!parse_number(t, v) || std::isnan(*v)) return false;
    return true;
  }

  int col_of(std::string_view name) {
    auto it = cols.find(name);
    return it == cols.end() ? -1 : it->second;
  }
  int row_of(std::string_view name) {
    auto it = rows.find(name);
    return it == rows.end() ? -1 : it->second;
  }

  int check_name(std::string_view n) {
    const char *fault = name_fault(n);
    return fault ? bad(fault) : 0;
  }

  int add_row(char type, std::string_view name) {
    if (int rc = check_name(name)) return rc;
    if (type == 'N') {
      if (objrow_seen) {
        // Further free rows carry nothing: their entries are dropped.
        rows.emplace(name, -1);
        return 0;
      }
      objrow_seen = true;
      if (!rows.emplace(name, -2).second) return bad("row '" + std::string(name) + "' given twice");
      return 0;
    }
    const int i = (int)rinfo.size();
    if (!rows.emplace(name, i).second) return bad("row '" + std::string(name) + "' given twice");
    rinfo.push_back(RowInfo{type});
    rnames.push_back(name);
    return 0;
  }

  int run() {
    Sec sec = Sec::None;
    bool int_marker = false, ended = false;
    std::string_view current_col;
    int cur = -1;
    Fields F;
    const char *p = text.data(), *end = p + text.size();
    // SOS being read.
    int sos_type = 0;
    bool in_sos = false;
    SOSData sos;
    auto flush_sos = [&]() {
      if (in_sos) s.sos.push_back(std::move(sos));
      sos = SOSData();
      in_sos = false;
    };

    while (p < end && !ended) {
      const char *nl = static_cast<const char *>(std::memchr(p, '\n', (size_t)(end - p)));
      if (!nl) nl = end;
      std::string_view line(p, (size_t)(nl - p));
      p = nl + 1;
      ++lineno;
      if (line.empty() || line[0] == '*') continue;
      if (!is_blank(line[0])) {
        // A section header.
        split(line, F);
        if (F.n == 0) continue;
        std::string_view h = F.f[0];
        if (iequals(h, "NAME")) {
          // The name is the first word after NAME.
          std::string_view rest = F.n >= 2 ? F.f[1] : std::string_view();
          if (int rc = check_name(rest)) return rc;
          s.modelname.assign(rest);
          sec = Sec::Name;
        } else if (iequals(h, "OBJSENSE") || iequals(h, "OBJSENCE")) {
          sec = Sec::ObjSense;
          if (F.n >= 2) {
            if (iequals(F.f[1], "MAX") || iequals(F.f[1], "MAXIMIZE")) s.modelsense = XRV_MAXIMIZE;
            else if (iequals(F.f[1], "MIN") || iequals(F.f[1], "MINIMIZE")) s.modelsense = XRV_MINIMIZE;
            else return bad("unknown objective sense");
          }
        } else if (iequals(h, "ROWS")) {
          sec = Sec::Rows;
        } else if (iequals(h, "COLUMNS")) {
          sec = Sec::Columns;
        } else if (iequals(h, "RHS")) {
          sec = Sec::Rhs;
        } else if (iequals(h, "RANGES")) {
          sec = Sec::Ranges;
        } else if (iequals(h, "BOUNDS")) {
          sec = Sec::Bounds;
        } else if (iequals(h, "QUADOBJ")) {
          sec = Sec::QuadObj;
        } else if (iequals(h, "QMATRIX")) {
          sec = Sec::QMatrix;
        } else if (iequals(h, "QSECTION") || iequals(h, "QCMATRIX")) {
          if (F.n < 2) return bad("quadratic section without a row name");
          const int r = row_of(F.f[1]);
          if (r == -2) {
            sec = Sec::QMatrix;
          } else {
            if (r < 0) return bad("unknown row '" + std::string(F.f[1]) + "' in a quadratic section");
            if (rinfo[r].qc < 0) {
              rinfo[r].qc = (int)qterms.size();
              qterms.emplace_back();
            }
            current_qrow = rinfo[r].qc;
            sec = Sec::QCMatrix;
          }
        } else if (iequals(h, "SOS")) {
          sec = Sec::Sos;
        } else if (iequals(h, "ENDATA")) {
          ended = true;
        } else {
          return bad("unknown section '" + std::string(h.substr(0, 40)) + "'");
        }
        continue;
      }
      split(line, F);
      if (F.n == 0) continue;
      if (F.overflow) return bad("too many fields");
      switch (sec) {
        case Sec::ObjSense:
          if (iequals(F.f[0], "MAX") || iequals(F.f[0], "MAXIMIZE")) s.modelsense = XRV_MAXIMIZE;
          else if (iequals(F.f[0], "MIN") || iequals(F.f[0], "MINIMIZE")) s.modelsense = XRV_MINIMIZE;
          else return bad("unknown objective sense");
          break;
        case Sec::Rows: {
          if (F.n != 2 || F.f[0].size() != 1) return bad("a row line is a type and a name");
          const char t = (char)std::toupper((unsigned char)F.f[0][0]);
          if (t != 'N' && t != 'L' && t != 'G' && t != 'E') return bad("unknown row type '" + std::string(F.f[0]) + "'");
          if (int rc = add_row(t, F.f[1])) return rc;
          break;
        }
        case Sec::Columns: {
          if (F.n >= 3 && (F.f[1] == "'MARKER'" || iequals(F.f[1], "'MARKER'"))) {
            if (iequals(F.f[2], "'INTORG'")) int_marker = true;
            else if (iequals(F.f[2], "'INTEND'")) int_marker = false;
            else return bad("unknown marker");
            break;
          }
          if (F.n != 3 && F.n != 5) return bad("a column line is a name and one or two row/value pairs");
          if (F.f[0] != current_col) {
            if (int rc = check_name(F.f[0])) return rc;
            cur = s.numvars();
            if (!cols.emplace(F.f[0], cur).second)
              return bad("column '" + std::string(F.f[0]) + "' appears in two places");
            s.append_var(0.0, XRV_INFINITY, 0.0, int_marker ? XRV_INTEGER : XRV_CONTINUOUS, nullptr);
            s.varnames.names.back().assign(F.f[0]);
            current_col = F.f[0];
          }
          for (int k = 1; k + 1 < F.n; k += 2) {
            double v;
            if (!number(F.f[k + 1], &v)) return bad("not a number: '" + std::string(F.f[k + 1].substr(0, 40)) + "'");
            if (std::isinf(v)) return bad("infinite coefficient");
            const int r = row_of(F.f[k]);
            if (r == -2) {
              s.obj[cur] += v;
            } else if (r >= 0) {
              erow.push_back(r);
              ecol.push_back(cur);
              eval.push_back(v);
            } else if (rows.find(F.f[k]) == rows.end()) {
              return bad("unknown row '" + std::string(F.f[k].substr(0, 40)) + "'");
            }
          }
          break;
        }
        case Sec::Rhs:
        case Sec::Ranges: {
          // [set] row value [row value]
          int k0 = (F.n % 2 == 1) ? 1 : 0;
          if (F.n < 2 || F.n > 5) return bad("malformed line");
          for (int k = k0; k + 1 < F.n; k += 2) {
            double v;
            if (!number(F.f[k + 1], &v)) return bad("not a number: '" + std::string(F.f[k + 1].substr(0, 40)) + "'");
            const int r = row_of(F.f[k]);
            if (r == -1) {
              if (rows.find(F.f[k]) == rows.end()) return bad("unknown row '" + std::string(F.f[k].substr(0, 40)) + "'");
              continue;
            }
            if (sec == Sec::Rhs) {
              if (r == -2) s.objcon = -v;
              else rinfo[r].rhs = v;
            } else {
              if (r == -2) return bad("a range on the objective row");
              rinfo[r].range = v;
              rinfo[r].has_range = true;
            }
          }
          break;
        }
        case Sec::Bounds:
          if (int rc = bound_line(F)) return rc;
          break;
        case Sec::QuadObj:
        case Sec::QMatrix:
        case Sec::QCMatrix: {
          if (F.n != 3) return bad("a quadratic entry is two column names and a value");
          const int a = col_of(F.f[0]), b = col_of(F.f[1]);
          if (a < 0 || b < 0) return bad("unknown column in a quadratic entry");
          double v;
          if (!number(F.f[2], &v) || std::isinf(v)) return bad("not a number: '" + std::string(F.f[2].substr(0, 40)) + "'");
          QuadTerms &q = sec == Sec::QCMatrix ? qterms[(size_t)current_qrow] : qobj;
          // QUADOBJ: x'Qx/2 from one triangle; QMATRIX: x'Qx/2 from the
          // whole matrix; QCMATRIX: x'Qx from the whole matrix.
          double c = v;
          if (sec == Sec::QuadObj) c = a == b ? v / 2 : v;
          else if (sec == Sec::QMatrix) c = v / 2;
          q.row.push_back(std::min(a, b));
          q.col.push_back(std::max(a, b));
          q.val.push_back(c);
          break;
        }
        case Sec::Sos: {
          if (iequals(F.f[0], "S1") || iequals(F.f[0], "S2")) {
            flush_sos();
            sos_type = F.f[0][1] - '0';
            sos.type = sos_type;
            in_sos = true;
            break;
          }
          if (!in_sos) return bad("an SOS member before its set");
          std::string_view name = F.f[0], w;
          if (F.n == 2) {
            w = F.f[1];
          } else if (F.n == 1 && name.find(':') != std::string_view::npos) {
            size_t c = name.rfind(':');
            w = name.substr(c + 1);
            name = name.substr(0, c);
          } else {
            return bad("an SOS member is a column name and a weight");
          }
          const int j = col_of(name);
          double v;
          if (j < 0) return bad("unknown column '" + std::string(name.substr(0, 40)) + "' in an SOS");
          if (!number(w, &v) || std::isinf(v)) return bad("not a number: '" + std::string(w.substr(0, 40)) + "'");
          sos.ind.push_back(j);
          sos.weight.push_back(v);
          break;
        }
        default:
          return bad("data outside a section");
      }
    }
    if (!ended) {
      *err = "it does not end with ENDATA (cut short?)";
      return XRV_ERROR_FILE_READ;
    }
    flush_sos();
    return build();
  }

  int bound_line(const Fields &F) {
    if (F.n < 2) return bad("malformed bound");
    std::string_view type = F.f[0];
    static const char *const kWithValue[] = {"UP", "LO", "FX", "LI", "UI", "SC"};
    static const char *const kNoValue[] = {"FR", "MI", "PL", "BV"};
    bool with_value = false, known = false;
    for (const char *t : kWithValue)
      if (iequals(type, t)) with_value = known = true;
    for (const char *t : kNoValue)
      if (iequals(type, t)) known = true;
    if (!known) return bad("unknown bound type '" + std::string(type.substr(0, 10)) + "'");
    std::string_view name, val;
    bool has_val = false;
    // [set] name [value]
    if (with_value) {
      if (F.n == 4) name = F.f[2], val = F.f[3], has_val = true;
      else if (F.n == 3 && (col_of(F.f[1]) >= 0 || !iequals(type, "SC"))) name = F.f[1], val = F.f[2], has_val = true;
      else if (F.n == 3) name = F.f[2];  // SC without a value
      else if (F.n == 2 && iequals(type, "SC")) name = F.f[1];
      else return bad("malformed bound");
    } else {
      if (F.n == 3 && col_of(F.f[2]) >= 0) name = F.f[2];
      else if (F.n == 3 && col_of(F.f[1]) >= 0) name = F.f[1], val = F.f[2], has_val = true;  // BV x 1
      else if (F.n == 4) name = F.f[2], val = F.f[3], has_val = true;
      else if (F.n == 2) name = F.f[1];
      else return bad("malformed bound");
    }
    const int j = col_of(name);
    if (j < 0) return bad("unknown column '" + std::string(name.substr(0, 40)) + "' in BOUNDS");
    double v = 0.0;
    if (has_val && !number(val, &v)) return bad("not a number: '" + std::string(val.substr(0, 40)) + "'");
    v = cut_to_infinity(v);
    if (lb_set.size() < (size_t)s.numvars()) lb_set.resize((size_t)s.numvars(), 0);
    const std::string t(type);
    if (iequals(type, "UP") || iequals(type, "UI")) {
      s.ub[j] = v;
      // The classic rule: a negative upper bound on a column whose lower
      // bound was never given makes the lower bound minus infinity.
      if (v < 0 && !lb_set[j] && s.lb[j] == 0.0) s.lb[j] = -XRV_INFINITY;
      if (iequals(type, "UI")) s.vtype[j] = XRV_INTEGER;
    } else if (iequals(type, "LO") || iequals(type, "LI")) {
      s.lb[j] = v;
      lb_set[j] = 1;
      if (iequals(type, "LI")) s.vtype[j] = XRV_INTEGER;
    } else if (iequals(type, "FX")) {
      s.lb[j] = s.ub[j] = v;
      lb_set[j] = 1;
    } else if (iequals(type, "FR")) {
      s.lb[j] = -XRV_INFINITY;
      s.ub[j] = XRV_INFINITY;
      lb_set[j] = 1;
    } else if (iequals(type, "MI")) {
      s.lb[j] = -XRV_INFINITY;
      lb_set[j] = 1;
    } else if (iequals(type, "PL")) {
      s.ub[j] = XRV_INFINITY;
    } else if (iequals(type, "BV")) {
      s.vtype[j] = XRV_BINARY;
      s.lb[j] = 0.0;
      s.ub[j] = 1.0;
    } else {  // SC
      s.vtype[j] = s.vtype[j] == XRV_INTEGER ? XRV_SEMIINT : XRV_SEMICONT;
      s.ub[j] = has_val && v != 0.0 ? v : XRV_INFINITY;
    }
    return 0;
  }

  // Rows, range columns and quadratic rows into the store.
  int build() {
    const int m = (int)rinfo.size();
    const int nfile = s.numvars();
    // Which rows are linear, and their new indices.
    std::vector<int> lin_index((size_t)m, -1);
    int nl = 0;
    for (int i = 0; i < m; ++i)
      if (rinfo[i].qc < 0) lin_index[i] = nl++;
    // Counts per row, then a row-wise copy (a counting sort over rows keeps
    // each row's entries in column order).
    std::vector<int64_t> cnt((size_t)m + 1, 0);
    for (int r : erow) ++cnt[(size_t)r + 1];
    for (int i = 0; i < m; ++i) cnt[(size_t)i + 1] += cnt[(size_t)i];
    std::vector<int> rcol(erow.size());
    std::vector<double> rval(erow.size());
    {
      std::vector<int64_t> next(cnt.begin(), cnt.end() - 1);
      for (size_t k = 0; k < erow.size(); ++k) {
        const int64_t pos = next[(size_t)erow[k]]++;
        rcol[(size_t)pos] = ecol[k];
        rval[(size_t)pos] = eval[k];
      }
    }
    erow.clear(), erow.shrink_to_fit();
    ecol.clear(), ecol.shrink_to_fit();
    eval.clear(), eval.shrink_to_fit();
    // Range columns come after the file's own columns, in row order.
    s.rind.reserve(rcol.size() + (size_t)m);
    s.rval.reserve(rcol.size() + (size_t)m);
    s.rbeg.reserve((size_t)nl + 1);
    std::vector<int> seen((size_t)nfile, -1);  // duplicate entries of a row are summed
    std::vector<int> ind;
    std::vector<double> val;
    for (int i = 0; i < m; ++i) {
      RowInfo &ri = rinfo[i];
      ind.clear();
      val.clear();
      sum_repeated(rcol.data() + cnt[(size_t)i], rval.data() + cnt[(size_t)i],
                   (size_t)(cnt[(size_t)i + 1] - cnt[(size_t)i]), seen, &ind, &val);
      const double rhs = cut_to_infinity(ri.rhs);
      double lo, up;
      switch (ri.type) {
        case 'L': lo = -XRV_INFINITY, up = rhs; break;
        case 'G': lo = rhs, up = XRV_INFINITY; break;
        default: lo = up = rhs; break;
      }
      if (ri.has_range) {
        const double R = ri.range;
        if (ri.type == 'L') lo = rhs - std::fabs(R);
        else if (ri.type == 'G') up = rhs + std::fabs(R);
        else if (R > 0) up = rhs + R;
        else lo = rhs + R;
      }
      if (ri.qc >= 0) {
        QConstrData qc;
        qc.lind = ind;
        qc.lval = val;
        qc.q = std::move(qterms[(size_t)ri.qc]);
        qc.sense = ri.type == 'L' ? '<' : ri.type == 'G' ? '>' : '=';
        qc.rhs = rhs;
        if (ri.has_range) return bad("a range on quadratic row '" + std::string(rnames[i]) + "'");
        s.qconstrs.push_back(std::move(qc));
        s.qcnames.names.emplace_back(rnames[i]);
        continue;
      }
      char sense;
      double r;
      if (lo == up) {
        sense = '=', r = lo;
      } else if (lo <= -XRV_INFINITY) {
        sense = '<', r = up;
      } else if (up >= XRV_INFINITY) {
        sense = '>', r = lo;
      } else {
        add_range_column(s, rnames[i], lo, up, &ind, &val);
        sense = '=', r = lo;
      }
      s.rind.insert(s.rind.end(), ind.begin(), ind.end());
      s.rval.insert(s.rval.end(), val.begin(), val.end());
      s.rbeg.push_back((int64_t)s.rind.size());
      s.sense.push_back(sense);
      s.rhs.push_back(r);
      s.constrnames.names.emplace_back(rnames[i]);
    }
    s.constrnames.index_valid = false;
    s.qcnames.index_valid = false;
    s.qobj = std::move(qobj);
    fold_quad_terms(s.qobj);
    for (QConstrData &qc : s.qconstrs) fold_quad_terms(qc.q);
    return 0;
  }
};

}  // namespace

int read_mps_model(XRVmodel *model, const std::string &text, std::string *err) {
  // A cut file is refused as such before anything else is looked at.
  if (!has_endata_line(text)) {
    *err = "it does not end with ENDATA (cut short?)";
    return XRV_ERROR_FILE_READ;
  }
  MpsReader r(model, text, err);
  return r.run();
}

}  // namespace xrv
