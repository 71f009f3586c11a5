// MPS files: the reader (free format; fixed-format files whose names hold
// no blanks read the same way).
//
// Sections: NAME, OBJSENSE, ROWS, COLUMNS (integer columns between
// MARKER INTORG / INTEND lines), RHS (the objective row's entry is the
// negated objective constant), RANGES, BOUNDS (UP LO FX FR MI PL BV LI UI
// SC SI), the quadratic sections and SOS (S1/S2 sets with weights), and
// ENDATA.  The quadratic sections follow the formats that brought them:
//
//   QUADOBJ         one triangle of Q in c'x + x'Qx/2 (an entry i != j
//                   stands for both Q_ij and Q_ji)
//   QMATRIX         the whole of that Q (both triangles listed)
//   QSECTION row    one triangle of the row's Q, of x'Qx/2, for the
//                   objective row and constraint rows alike
//   QCMATRIX row    the whole symmetric Q of the constraint row's x'Qx
//
// Lines are read as the file is read and inflated (text_input.h), and what
// is kept follows the model: the entries of a column are summed per row
// as they come, quadratic terms per pair.  A file without an ENDATA line
// is refused as cut short, also when the reading stopped at an error near
// its end; sections after ENDATA are not read.  Names are at most 255 bytes
// of valid UTF-8 and unique per kind.  A ranged row becomes an equality
// with a range column ("Rg" and the row's name) after the file's own
// columns.  The writer is mps_write.cpp.
#include "files/model_formats.h"
#include "files/mps_lp_common.h"
#include "files/text_io.h"
#include "store/model_checks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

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

// Whether a line is the ENDATA section header.
bool is_endata(std::string_view line) {
  if (line.empty() || line[0] == '*' || is_blank(line[0])) return false;
  size_t b = 0;
  while (b < line.size() && !is_blank(line[b])) ++b;
  return iequals(line.substr(0, b), "ENDATA");
}

enum class Sec { None, Name, ObjSense, Rows, Columns, Rhs, Ranges, Bounds, Quad, Sos };

// How the entries of a quadratic section stand for terms (file comment).
enum class QuadForm { Triangle, HalfMatrix, Matrix };

struct RowInfo {
  char type;  // 'L', 'G', 'E'
  int name;   // its place in the reader's row names
  double rhs = 0.0;
  double range = 0.0;
  bool has_range = false;
  int qc = -1;  // index among the quadratic rows
};

constexpr int kObjective = -2, kFreeRow = -1;

struct MpsReader {
  XRVmodel *model;
  ModelStore &s;
  TextInput &in;
  std::string *err;
  int lineno = 0;

  // Rows as ROWS lists them, free rows included: each is the objective
  // row, another free row (its entries are dropped), or a constraint row.
  std::vector<std::string> row_names;
  std::vector<int> row_kind;  // kObjective, kFreeRow or its index in rinfo
  NameIndex rows{row_names};
  NameIndex cols{s.varnames.names};
  bool objective_seen = false;
  std::vector<RowInfo> rinfo;
  // The matrix column by column as the file gives it, one entry per row.
  SummedEntries entries;
  std::vector<int64_t> colbeg;  // where each column's entries start
  std::vector<char> lb_set;
  // Quadratic terms: of the objective, and of each quadratic row.
  QuadSum qobj;
  std::vector<QuadSum> qrows;
  QuadSum *quad = nullptr;  // the section being read
  QuadForm quad_form = QuadForm::Triangle;
  bool ended = false;  // ENDATA was read

  MpsReader(XRVmodel *m, TextInput &t, std::string *e) : model(m), s(m->store), in(t), err(e) {}

  int bad(const std::string &msg) {
    *err = format("line %d: %s", lineno, msg.c_str());
    return XRV_ERROR_FILE_READ;
  }

  static std::string shown(std::string_view t) { return "'" + std::string(t.substr(0, 40)) + "'"; }

  // A number field: Fortran's D exponent ("1.0D3") reads as E, as in old
  // files; NaN is no value.  what() names the field in an error ("the
  // coefficient of column 'x' in row 'c1'"), made only for one.
  template <class What>
  int value(std::string_view t, double *v, What what) {
    if (!parse_number(t, v)) {
      const size_t d = t.find_first_of("dD");
      std::string e(t);
      if (d == std::string_view::npos || (e[d] = 'E', !parse_number(e, v)))
        return bad(what() + " is " + shown(t) + ", not a number");
    }
    if (std::isnan(*v)) return bad(what() + " is NaN (" + shown(t) + "), which is no value");
    return 0;
  }
  template <class What>
  int coefficient(std::string_view t, double *v, What what) {
    if (int rc = value(t, v, what)) return rc;
    if (std::isinf(*v)) return bad(what() + " is infinite (" + shown(t) + ")");
    return 0;
  }

  int col_of(std::string_view name) const { return cols.find(name); }
  // The index of a row named in a section, or the error that it is none.
  int row_named(std::string_view name, const char *where, int *kind) {
    const int k = rows.find(name);
    if (k < 0) return bad("row " + shown(name) + " " + where + " is not declared in ROWS");
    *kind = row_kind[(size_t)k];
    return 0;
  }

  int check_name(std::string_view n) {
    const char *fault = name_fault(n);
    return fault ? bad(fault) : 0;
  }

  int add_row(char type, std::string_view name) {
    if (int rc = check_name(name)) return rc;
    int kind;
    if (type != 'N') {
      kind = (int)rinfo.size();
    } else {
      // Further free rows carry nothing: their entries are dropped.
      kind = objective_seen ? kFreeRow : kObjective;
      objective_seen = true;
    }
    row_names.emplace_back(name);
    if (!rows.insert((int)row_names.size() - 1)) {
      row_names.pop_back();
      return bad("row " + shown(name) + " given twice");
    }
    row_kind.push_back(kind);
    if (type != 'N') rinfo.push_back(RowInfo{type, (int)row_names.size() - 1});
    return 0;
  }

  // A QSECTION or QCMATRIX header naming its row.
  int quad_section(const Fields &F, bool qcmatrix) {
    if (F.n < 2) return bad("quadratic section without a row name");
    int kind;
    if (int rc = row_named(F.f[1], "of a quadratic section", &kind)) return rc;
    if (kind == kFreeRow) return bad("a quadratic section of the free row " + shown(F.f[1]));
    if (kind == kObjective) {
      quad = &qobj;
      quad_form = qcmatrix ? QuadForm::HalfMatrix : QuadForm::Triangle;
      return 0;
    }
    RowInfo &ri = rinfo[(size_t)kind];
    if (ri.qc < 0) {
      ri.qc = (int)qrows.size();
      qrows.emplace_back();
    }
    quad = &qrows[(size_t)ri.qc];
    quad_form = qcmatrix ? QuadForm::Matrix : QuadForm::Triangle;
    return 0;
  }

  int run() {
    Sec sec = Sec::None;
    bool int_marker = false;
    int cur = -1;
    Fields F;
    // SOS being read.
    bool in_sos = false;
    SOSData sos;
    SummedEntries members;
    auto flush_sos = [&]() {
      if (in_sos) {
        sos.ind = members.key;
        sos.weight = members.val;
        s.sos.push_back(std::move(sos));
      }
      members.clear();
      sos = SOSData();
      in_sos = false;
    };
    std::string_view line;
    while (!ended && in.next_line(&line)) {
      lineno = in.last_line();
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
        } else if (iequals(h, "QUADOBJ") || iequals(h, "QMATRIX")) {
          sec = Sec::Quad;
          quad = &qobj;
          quad_form = iequals(h, "QUADOBJ") ? QuadForm::Triangle : QuadForm::HalfMatrix;
        } else if (iequals(h, "QSECTION") || iequals(h, "QCMATRIX")) {
          if (int rc = quad_section(F, iequals(h, "QCMATRIX"))) return rc;
          sec = Sec::Quad;
        } else if (iequals(h, "SOS")) {
          sec = Sec::Sos;
        } else if (iequals(h, "ENDATA")) {
          ended = true;
        } else {
          return bad("unknown section " + shown(h));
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
          if (t != 'N' && t != 'L' && t != 'G' && t != 'E') return bad("unknown row type " + shown(F.f[0]));
          if (int rc = add_row(t, F.f[1])) return rc;
          break;
        }
        case Sec::Columns: {
          if (F.n >= 3 && iequals(F.f[1], "'MARKER'")) {
            if (iequals(F.f[2], "'INTORG'")) int_marker = true;
            else if (iequals(F.f[2], "'INTEND'")) int_marker = false;
            else return bad("unknown marker");
            break;
          }
          if (F.n != 3 && F.n != 5) return bad("a column line is a name and one or two row/value pairs");
          if (cur < 0 || F.f[0] != s.varnames.names[(size_t)cur]) {
            if (int rc = check_name(F.f[0])) return rc;
            // The entries of the previous column are complete.
            entries.end();
            colbeg.push_back((int64_t)entries.key.size());
            s.append_var(0.0, XRV_INFINITY, 0.0, int_marker ? XRV_INTEGER : XRV_CONTINUOUS, nullptr);
            s.varnames.names.back().assign(F.f[0]);
            cur = s.numvars() - 1;
            if (!cols.insert(cur)) return bad("column " + shown(F.f[0]) + " appears in two places");
          }
          for (int k = 1; k + 1 < F.n; k += 2) {
            double v;
            if (int rc = coefficient(F.f[k + 1], &v, [&] {
                  return "the coefficient of column " + shown(F.f[0]) + " in row " + shown(F.f[k]);
                }))
              return rc;
            int r;
            if (int rc = row_named(F.f[k], ("of column " + shown(F.f[0])).c_str(), &r)) return rc;
            if (r == kObjective) s.obj[(size_t)cur] += v;
            else if (r >= 0) entries.add(r, v);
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
            if (int rc = value(F.f[k + 1], &v, [&] {
                  return std::string(sec == Sec::Rhs ? "the right-hand side" : "the range") + " of row " +
                         shown(F.f[k]);
                }))
              return rc;
            int r;
            if (int rc = row_named(F.f[k], sec == Sec::Rhs ? "in RHS" : "in RANGES", &r)) return rc;
            if (r == kFreeRow) continue;
            if (sec == Sec::Rhs) {
              if (r == kObjective) {
                s.objcon = -v;
                if (const std::string fault = objective_constant_fault(s.objcon); !fault.empty())
                  return bad("the right-hand side of the objective row: " + fault);
              }
              else rinfo[(size_t)r].rhs = v;
            } else {
              if (r == kObjective) return bad("a range on the objective row");
              rinfo[(size_t)r].range = v;
              rinfo[(size_t)r].has_range = true;
            }
          }
          break;
        }
        case Sec::Bounds:
          if (int rc = bound_line(F)) return rc;
          break;
        case Sec::Quad: {
          if (F.n != 3) return bad("a quadratic entry is two column names and a value");
          const int a = col_of(F.f[0]), b = col_of(F.f[1]);
          if (a < 0 || b < 0) return bad("unknown column " + shown(a < 0 ? F.f[0] : F.f[1]) + " in a quadratic entry");
          double v;
          if (int rc = coefficient(F.f[2], &v, [&] {
                return "the quadratic coefficient of " + shown(F.f[0]) + " and " + shown(F.f[1]);
              }))
            return rc;
          // The library keeps terms q_ij x_i x_j (file comment).
          double c = v;
          if (quad_form == QuadForm::Triangle) c = a == b ? v / 2 : v;
          else if (quad_form == QuadForm::HalfMatrix) c = v / 2;
          quad->add(a, b, c);
          break;
        }
        case Sec::Sos: {
          if (iequals(F.f[0], "S1") || iequals(F.f[0], "S2")) {
            flush_sos();
            sos.type = F.f[0][1] - '0';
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
          if (j < 0) return bad("unknown column " + shown(name) + " in an SOS");
          if (int rc = coefficient(w, &v, [&] { return "the SOS weight of column " + shown(name); })) return rc;
          members.add_once(j, v);
          break;
        }
        default:
          return bad("data outside a section");
      }
    }
    if (in.failed()) return XRV_ERROR_FILE_READ;  // the caller reports the text's error
    if (!ended) {
      *err = "it does not end with ENDATA (cut short?)";
      return XRV_ERROR_FILE_READ;
    }
    flush_sos();
    entries.end();
    colbeg.push_back((int64_t)entries.key.size());
    return build();
  }

  int bound_line(const Fields &F) {
    if (F.n < 2) return bad("malformed bound");
    std::string_view type = F.f[0];
    static const char *const kWithValue[] = {"UP", "LO", "FX", "LI", "UI", "SC", "SI"};
    static const char *const kNoValue[] = {"FR", "MI", "PL", "BV"};
    bool with_value = false, known = false;
    for (const char *t : kWithValue)
      if (iequals(type, t)) with_value = known = true;
    for (const char *t : kNoValue)
      if (iequals(type, t)) known = true;
    if (!known) return bad("unknown bound type " + shown(type.substr(0, 10)));
    // Semi-continuous and semi-integer bounds may leave out their value.
    const bool semi = iequals(type, "SC") || iequals(type, "SI");
    std::string_view name, val;
    bool has_val = false;
    // [set] name [value]
    if (with_value) {
      if (F.n == 4) name = F.f[2], val = F.f[3], has_val = true;
      else if (F.n == 3 && (col_of(F.f[1]) >= 0 || !semi)) name = F.f[1], val = F.f[2], has_val = true;
      else if (F.n == 3) name = F.f[2];  // SC / SI without a value
      else if (F.n == 2 && semi) name = F.f[1];
      else return bad("malformed bound");
    } else {
      if (F.n == 3 && col_of(F.f[2]) >= 0) name = F.f[2];
      else if (F.n == 3 && col_of(F.f[1]) >= 0) name = F.f[1], val = F.f[2], has_val = true;  // BV x 1
      else if (F.n == 4) name = F.f[2], val = F.f[3], has_val = true;
      else if (F.n == 2) name = F.f[1];
      else return bad("malformed bound");
    }
    const int j = col_of(name);
    if (j < 0) return bad("unknown column " + shown(name) + " in BOUNDS");
    double v = 0.0;
    if (has_val)
      if (int rc = value(val, &v, [&] { return "the " + std::string(type) + " bound of column " + shown(name); }))
        return rc;
    v = cut_to_infinity(v);
    // Infinite on the wrong side: no value lies within the bounds.
    const bool sets_lb = iequals(type, "LO") || iequals(type, "LI") || iequals(type, "FX");
    const bool sets_ub = iequals(type, "UP") || iequals(type, "UI") || iequals(type, "FX") || semi;
    if ((sets_lb && v >= XRV_INFINITY) || (sets_ub && v <= -XRV_INFINITY))
      return bad("the " + std::string(type) + " bound of column " + shown(name) + " is " + shown(val) + ": " +
                 (v > 0 ? "a lower bound of 1e20 or more is +infinity, which no value reaches"
                        : "an upper bound of -1e20 or less is -infinity, which no value stays below"));
    if (lb_set.size() < (size_t)s.numvars()) lb_set.resize((size_t)s.numvars(), 0);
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
    } else {
      // SC: semi-continuous, or semi-integer for a column between the
      // integer markers; SI: semi-integer.  The value is the upper bound
      // (none for 0 or no value).
      s.vtype[j] = iequals(type, "SI") || s.vtype[j] == XRV_INTEGER ? XRV_SEMIINT : XRV_SEMICONT;
      s.ub[j] = has_val && v != 0.0 ? v : XRV_INFINITY;
    }
    return 0;
  }

  // Rows, range columns and quadratic rows into the store: the column-wise
  // entries go straight to their places in the store's row-wise arrays (a
  // counting sort over rows keeps each row's entries in column order).
  int build() {
    const int m = (int)rinfo.size();
    const int nfile = s.numvars();
    struct Sides {
      char sense;
      double rhs, lo, up;
      bool range;
    };
    std::vector<Sides> sides((size_t)m);
    for (int i = 0; i < m; ++i) {
      const RowInfo &ri = rinfo[(size_t)i];
      if (ri.qc >= 0) {
        if (ri.has_range) return bad("a range on quadratic row " + shown(row_names[(size_t)ri.name]));
        sides[(size_t)i] = Sides{ri.type == 'L' ? '<' : ri.type == 'G' ? '>' : '=', cut_to_infinity(ri.rhs), 0, 0,
                                 false};
        continue;
      }
      const double rhs = cut_to_infinity(ri.rhs);
      double lo, up;
      switch (ri.type) {
        case 'L': lo = -XRV_INFINITY, up = rhs; break;
        case 'G': lo = rhs, up = XRV_INFINITY; break;
        default: lo = up = rhs; break;
      }
      if (ri.has_range) {
        // A range of 1e20 or more leaves its side open.
        const double R = ri.range;
        const bool open = std::fabs(R) >= kNoBound;
        if (ri.type == 'L') lo = open ? -XRV_INFINITY : cut_to_infinity(rhs - std::fabs(R));
        else if (ri.type == 'G') up = open ? XRV_INFINITY : cut_to_infinity(rhs + std::fabs(R));
        else if (R > 0) up = open ? XRV_INFINITY : cut_to_infinity(rhs + R);
        else lo = open ? -XRV_INFINITY : cut_to_infinity(rhs + R);
      }
      Sides &sd = sides[(size_t)i];
      sd.lo = lo, sd.up = up, sd.range = false;
      if (lo == up) sd.sense = '=', sd.rhs = lo;
      else if (lo <= -XRV_INFINITY) sd.sense = '<', sd.rhs = up;
      else if (up >= XRV_INFINITY) sd.sense = '>', sd.rhs = lo;
      else sd.sense = '=', sd.rhs = lo, sd.range = true;
    }
    // Where each linear row's entries go (a range row has one more, its
    // range column's); quadratic rows keep theirs in their own arrays.
    std::vector<int64_t> next((size_t)m, 0);
    std::vector<int> qlen((size_t)qrows.size(), 0);
    for (int r : entries.key) {
      if (rinfo[(size_t)r].qc >= 0) ++qlen[(size_t)rinfo[(size_t)r].qc];
      else ++next[(size_t)r];
    }
    int64_t at = s.rbeg.back();
    for (int i = 0; i < m; ++i) {
      if (rinfo[(size_t)i].qc >= 0) continue;
      const int64_t len = next[(size_t)i] + (sides[(size_t)i].range ? 1 : 0);
      next[(size_t)i] = at;
      at += len;
      s.rbeg.push_back(at);
    }
    s.rind.resize((size_t)at);
    s.rval.resize((size_t)at);
    std::vector<QConstrData> qcs(qrows.size());
    for (size_t q = 0; q < qcs.size(); ++q) qcs[q].lind.reserve((size_t)qlen[q]), qcs[q].lval.reserve((size_t)qlen[q]);
    for (int j = 0; j < nfile; ++j) {
      for (int64_t k = colbeg[(size_t)j]; k < colbeg[(size_t)j + 1]; ++k) {
        const int r = entries.key[(size_t)k];
        const double v = entries.val[(size_t)k];
        if (const int q = rinfo[(size_t)r].qc; q >= 0) {
          qcs[(size_t)q].lind.push_back(j);
          qcs[(size_t)q].lval.push_back(v);
        } else {
          const int64_t pos = next[(size_t)r]++;
          s.rind[(size_t)pos] = j;
          s.rval[(size_t)pos] = v;
        }
      }
    }
    entries.clear();
    std::vector<int64_t>().swap(colbeg);
    // Range columns come after the file's own columns, in row order.
    for (int i = 0; i < m; ++i) {
      const RowInfo &ri = rinfo[(size_t)i];
      const Sides &sd = sides[(size_t)i];
      if (ri.qc >= 0) {
        QConstrData &qc = qcs[(size_t)ri.qc];
        qc.q = qrows[(size_t)ri.qc].take();
        qc.sense = sd.sense;
        qc.rhs = sd.rhs;
        s.qconstrs.push_back(std::move(qc));
        s.qcnames.names.push_back(std::move(row_names[(size_t)ri.name]));
        continue;
      }
      if (sd.range) {
        const int64_t pos = next[(size_t)i]++;
        s.rind[(size_t)pos] = add_range_column(s, row_names[(size_t)ri.name], sd.lo, sd.up);
        s.rval[(size_t)pos] = -1.0;
      }
      s.sense.push_back(sd.sense);
      s.rhs.push_back(sd.rhs);
      s.constrnames.names.push_back(std::move(row_names[(size_t)ri.name]));
    }
    s.constrnames.index_valid = false;
    s.qcnames.index_valid = false;
    s.qobj = qobj.take();
    return 0;
  }
};

}  // namespace

int read_mps_model(XRVmodel *model, TextInput &in, std::string *err) {
  MpsReader r(model, in, err);
  int rc = r.run();
  if (!rc) rc = check_objective_read(model->store, err);
  if (rc && !r.ended && !in.failed()) {
    // An error near the end of a file without ENDATA is the cut.
    bool endata = false;
    if (in.drain(TextInput::kSettle, [&](std::string_view l) { endata = endata || is_endata(l); }) && !endata &&
        !in.failed())
      *err = "it does not end with ENDATA (cut short?)";
  }
  return rc;
}

}  // namespace xrv
