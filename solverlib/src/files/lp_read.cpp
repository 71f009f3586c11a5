// LP files: the reader.
//
// The layout: an objective section ("Minimize" / "Maximize", an optional
// label, linear terms, a constant, and quadratic terms as "[ ... ] / 2"),
// "Subject To" with one constraint per label ("c1: 2 x + 3 y <= 4"; a range
// as "r: -1 <= x + y <= 3"; quadratic terms in "[ ... ]" without the
// halving), "Bounds" ("x <= 4", "-2 <= y <= 3", "z free", "w = 1",
// "-inf <= v <= 5"), "Binaries", "Generals", "Semi-Continuous" (a variable
// listed under both Generals and Semi-Continuous is semi-integer), "SOS"
// ("s1: S1:: x:1 y:2") and "End".  Default bounds are 0 and +infinity, and
// [0, 1] for a binary without explicit bounds.
//
// A file whose last line is not End is refused as cut short before anything
// else is read; text after End is an error.  Section keywords count only at
// the start of a line and not as labels ("max: ..." is a constraint).
// Names are at most 255 bytes of valid UTF-8.  A ranged row becomes an
// equality with a range column ("Rg" and the row's name) after the file's
// own columns.  The writer is lp_write.cpp.
#include "files/model_formats.h"
#include "files/mps_lp_common.h"
#include "files/text_io.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace xrv {

namespace {

enum class Tk { Name, Num, Op, End };

struct Token {
  Tk kind;
  std::string_view text;  // names and operators
  double num = 0;         // numbers
  int line = 0;
  bool line_start = false;
};

bool name_char(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '.' || c == '!' || c == '"' || c == '#' || c == '$' || c == '%' ||
         c == '&' || c == '(' || c == ')' || c == ',' || c == ';' || c == '?' || c == '@' || c == '\'' ||
         c == '`' || c == '{' || c == '}' || c == '|' || c == '~' || c >= 0x80;
}

int tokenize(const std::string &text, std::vector<Token> &out, std::string *err) {
  const char *p = text.data(), *e = p + text.size();
  int line = 1;
  bool at_start = true;
  out.reserve(text.size() / 4);
  while (p < e) {
    const char c = *p;
    if (c == '\n') {
      ++line;
      at_start = true;
      ++p;
      continue;
    }
    if (is_blank(c)) {
      ++p;
      continue;
    }
    if (c == '\\') {  // a comment to the end of the line
      while (p < e && *p != '\n') ++p;
      continue;
    }
    Token t;
    t.line = line;
    t.line_start = at_start;
    at_start = false;
    if (std::isdigit((unsigned char)c) || (c == '.' && p + 1 < e && std::isdigit((unsigned char)p[1]))) {
      const char *b = p;
      while (p < e && (std::isdigit((unsigned char)*p) || *p == '.')) ++p;
      if (p < e && (*p == 'e' || *p == 'E')) {
        const char *q = p + 1;
        if (q < e && (*q == '+' || *q == '-')) ++q;
        if (q < e && std::isdigit((unsigned char)*q)) {
          p = q;
          while (p < e && std::isdigit((unsigned char)*p)) ++p;
        }
      }
      t.kind = Tk::Num;
      t.text = std::string_view(b, (size_t)(p - b));
      if (!parse_number(t.text, &t.num)) {
        *err = format("line %d: malformed number '%s'", line, std::string(t.text.substr(0, 40)).c_str());
        return XRV_ERROR_FILE_READ;
      }
    } else if (name_char((unsigned char)c)) {
      const char *b = p;
      while (p < e && name_char((unsigned char)*p)) ++p;
      t.kind = Tk::Name;
      t.text = std::string_view(b, (size_t)(p - b));
    } else {
      const char *b = p;
      if ((c == '<' || c == '>' || c == '=') && p + 1 < e && (p[1] == '=' || p[1] == '<' || p[1] == '>')) p += 2;
      else if (c == ':' && p + 1 < e && p[1] == ':') p += 2;
      else ++p;
      t.kind = Tk::Op;
      t.text = std::string_view(b, (size_t)(p - b));
      if (std::strchr("+-*/^[]:<>=", c) == nullptr) {
        *err = format("line %d: unexpected character '%c'", line, c);
        return XRV_ERROR_FILE_READ;
      }
    }
    out.push_back(t);
  }
  Token end;
  end.kind = Tk::End;
  end.line = line;
  end.line_start = true;
  out.push_back(end);
  return 0;
}

enum class LpSec { None, Obj, Cons, Bounds, Generals, Binaries, Semi, Sos, End };

struct LpReader {
  XRVmodel *model;
  ModelStore &s;
  std::string *err;
  std::vector<Token> toks;
  size_t p = 0;
  NameMap cols;
  std::vector<char> bound_set;  // an explicit bound was given (binaries keep it)

  struct Row {
    std::string name;
    std::vector<int> ind;
    std::vector<double> val;
    QuadTerms q;
    char sense;
    double rhs, lo;
    bool ranged = false;
  };
  std::vector<Row> rowsv;

  LpReader(XRVmodel *m, std::string *e) : model(m), s(m->store), err(e) {}

  const Token &peek(size_t k = 0) const { return toks[std::min(p + k, toks.size() - 1)]; }
  const Token &take() { return toks[std::min(p++, toks.size() - 1)]; }

  int bad(const std::string &msg) {
    *err = format("line %d: %s", peek().line, msg.c_str());
    return XRV_ERROR_FILE_READ;
  }

  bool is_op(const Token &t, const char *op) const { return t.kind == Tk::Op && t.text == op; }

  // A section keyword starting at token k (on its own line start), and how
  // many tokens it takes.
  LpSec section_at(size_t k, int *len) const {
    const Token &t = toks[std::min(k, toks.size() - 1)];
    *len = 1;
    if (t.kind == Tk::End) return LpSec::End;
    if (t.kind != Tk::Name || !t.line_start) return LpSec::None;
    auto next_is = [&](size_t d, const char *w) {
      const Token &u = toks[std::min(k + d, toks.size() - 1)];
      return u.kind == Tk::Name && iequals(u.text, w);
    };
    auto not_label = [&]() {
      const Token &u = toks[std::min(k + 1, toks.size() - 1)];
      return !(u.kind == Tk::Op && u.text == ":");
    };
    const std::string_view w = t.text;
    for (const char *kw : {"minimize", "minimise", "minimum", "min", "maximize", "maximise", "maximum", "max"})
      if (iequals(w, kw) && not_label()) return LpSec::Obj;
    if ((iequals(w, "subject") && next_is(1, "to")) || (iequals(w, "such") && next_is(1, "that"))) {
      *len = 2;
      return LpSec::Cons;
    }
    if ((iequals(w, "st") || iequals(w, "s.t.") || iequals(w, "st.")) && not_label()) return LpSec::Cons;
    if ((iequals(w, "bounds") || iequals(w, "bound")) && not_label()) return LpSec::Bounds;
    if ((iequals(w, "generals") || iequals(w, "general") || iequals(w, "gen") || iequals(w, "integers") || iequals(w, "integer")) &&
        not_label())
      return LpSec::Generals;
    if ((iequals(w, "binaries") || iequals(w, "binary") || iequals(w, "bin")) && not_label()) return LpSec::Binaries;
    if (iequals(w, "semi") && k + 2 < toks.size() && toks[k + 1].kind == Tk::Op && toks[k + 1].text == "-" &&
        next_is(2, "continuous")) {
      *len = 3;
      return LpSec::Semi;
    }
    if ((iequals(w, "semi-continuous") || iequals(w, "semis") || iequals(w, "semi")) && not_label()) return LpSec::Semi;
    if (iequals(w, "sos") && not_label()) return LpSec::Sos;
    if (iequals(w, "end") && not_label()) return LpSec::End;
    return LpSec::None;
  }

  bool at_section() const {
    int len;
    return section_at(p, &len) != LpSec::None;
  }

  int col(std::string_view name, int *j) {
    auto it = cols.find(name);
    if (it != cols.end()) {
      *j = it->second;
      return 0;
    }
    if (const char *fault = name_fault(name)) return bad(fault);
    *j = s.numvars();
    s.append_var(0.0, XRV_INFINITY, 0.0, XRV_CONTINUOUS, nullptr);
    s.varnames.names.back().assign(name);
    cols.emplace(name, *j);
    bound_set.push_back(0);
    return 0;
  }

  bool is_number_token(size_t k, double *v) const {
    const Token &t = peek(k);
    if (t.kind == Tk::Num) {
      *v = t.num;
      return true;
    }
    if (t.kind == Tk::Name && (iequals(t.text, "inf") || iequals(t.text, "infinity"))) {
      *v = std::numeric_limits<double>::infinity();
      return true;
    }
    return false;
  }

  // An optionally signed number ("+inf", "- 3"); false when there is none.
  bool signed_number(double *v) {
    size_t k = 0;
    double sign = 1;
    while (peek(k).kind == Tk::Op && (peek(k).text == "+" || peek(k).text == "-")) {
      if (peek(k).text == "-") sign = -sign;
      ++k;
    }
    double x;
    if (!is_number_token(k, &x)) return false;
    p += k + 1;
    *v = sign * x;
    return true;
  }

  bool sense_token(char *sense) {
    const Token &t = peek();
    if (t.kind != Tk::Op) return false;
    const std::string_view o = t.text;
    if (o == "<=" || o == "=<" || o == "<") *sense = '<';
    else if (o == ">=" || o == "=>" || o == ">") *sense = '>';
    else if (o == "=" || o == "==") *sense = '=';
    else return false;
    ++p;
    return true;
  }

  // The sign of a run of '+' and '-' tokens (1 without any).
  double signs(bool *had) {
    double sign = 1;
    *had = false;
    while (is_op(peek(), "+") || is_op(peek(), "-")) {
      if (peek().text == "-") sign = -sign;
      *had = true;
      ++p;
    }
    return sign;
  }

  // Quadratic terms inside [ ... ], each coefficient times `scale`.
  int quad(QuadTerms &q, double scale_default, bool objective) {
    ++p;  // '['
    QuadTerms tmp;
    bool first = true;
    while (!is_op(peek(), "]")) {
      if (peek().kind == Tk::End || at_section()) return bad("'[' without ']'");
      bool had_sign;
      const double sign = signs(&had_sign);
      if (!first && !had_sign) return bad("'+' or '-' expected between quadratic terms");
      first = false;
      double c = 1;
      if (peek().kind == Tk::Num) c = take().num;
      if (is_op(peek(), "*")) ++p;
      if (peek().kind != Tk::Name) return bad("a variable expected in a quadratic term");
      int a, b;
      if (int rc = col(take().text, &a)) return rc;
      if (is_op(peek(), "^")) {
        ++p;
        if (peek().kind != Tk::Num || peek().num != 2) return bad("only squares (^ 2) are allowed");
        ++p;
        b = a;
      } else if (is_op(peek(), "*")) {
        ++p;
        if (peek().kind != Tk::Name) return bad("a variable expected after '*'");
        if (int rc = col(take().text, &b)) return rc;
      } else {
        return bad("'^ 2' or '* variable' expected in a quadratic term");
      }
      if (std::isinf(c)) return bad("infinite coefficient");
      tmp.row.push_back(std::min(a, b));
      tmp.col.push_back(std::max(a, b));
      tmp.val.push_back(sign * c);
    }
    ++p;  // ']'
    double scale = scale_default;
    if (is_op(peek(), "/")) {
      ++p;
      if (peek().kind != Tk::Num || peek().num == 0) return bad("'/ 2' expected after ']'");
      scale = 1.0 / take().num;
    } else if (objective) {
      scale = 1.0;
    }
    for (size_t k = 0; k < tmp.size(); ++k) {
      q.row.push_back(tmp.row[k]);
      q.col.push_back(tmp.col[k]);
      q.val.push_back(tmp.val[k] * scale);
    }
    return 0;
  }

  // Linear and quadratic terms and constants up to a sense or a section.
  int expression(std::vector<int> &ind, std::vector<double> &val, QuadTerms &q, double &constant, bool objective,
                 bool stop_at_sense) {
    bool first = true;
    while (true) {
      if (at_section()) break;
      const Token &t = peek();
      if (t.kind == Tk::End) break;
      if (stop_at_sense && t.kind == Tk::Op &&
          (t.text == "<" || t.text == "<=" || t.text == "=<" || t.text == ">" || t.text == ">=" || t.text == "=>" ||
           t.text == "=" || t.text == "=="))
        break;
      // A label of the next constraint ends this expression.
      if (t.kind == Tk::Name && is_op(peek(1), ":") && !first) break;
      bool had_sign;
      const double sign = signs(&had_sign);
      if (!first && !had_sign) return bad("'+' or '-' expected between terms");
      first = false;
      if (is_op(peek(), "[")) {
        QuadTerms qq;
        if (int rc = quad(qq, objective ? 0.5 : 1.0, objective)) return rc;
        for (size_t k = 0; k < qq.size(); ++k) {
          q.row.push_back(qq.row[k]);
          q.col.push_back(qq.col[k]);
          q.val.push_back(sign * qq.val[k]);
        }
        continue;
      }
      double c = 1;
      bool has_num = false;
      if (is_number_token(0, &c)) {
        ++p;
        has_num = true;
      }
      if (is_op(peek(), "*")) ++p;
      if (peek().kind == Tk::Name && !(is_op(peek(1), ":")) && !at_section()) {
        if (std::isinf(c)) return bad("infinite coefficient");
        int j;
        if (int rc = col(take().text, &j)) return rc;
        ind.push_back(j);
        val.push_back(sign * c);
      } else if (has_num) {
        constant += sign * c;
      } else {
        return bad("a term expected");
      }
    }
    return 0;
  }

  int objective_section() {
    // An optional label.
    if (peek().kind == Tk::Name && is_op(peek(1), ":")) p += 2;
    std::vector<int> ind;
    std::vector<double> val;
    double constant = 0;
    if (int rc = expression(ind, val, s.qobj, constant, true, false)) return rc;
    for (size_t k = 0; k < ind.size(); ++k) s.obj[ind[k]] += val[k];
    s.objcon += constant;
    return 0;
  }

  int constraints_section() {
    while (!at_section()) {
      Row r;
      if (peek().kind == Tk::Name && is_op(peek(1), ":")) {
        r.name.assign(take().text);
        ++p;
        if (const char *fault = name_fault(r.name)) return bad(fault);
      }
      // A range: number sense expression sense number.
      size_t save = p;
      double lo;
      char s1;
      bool range_form = false;
      if (signed_number(&lo) && sense_token(&s1)) {
        range_form = true;
      } else {
        p = save;
      }
      double constant = 0;
      if (int rc = expression(r.ind, r.val, r.q, constant, false, true)) return rc;
      char s2;
      if (!sense_token(&s2)) return bad("a sense (<=, >=, =) expected");
      double rhs;
      if (!signed_number(&rhs)) return bad("a number expected on the right-hand side");
      if (range_form) {
        if (s1 != s2 || s1 == '=') return bad("a range is written lower <= expression <= upper");
        double a = lo - constant, b = rhs - constant;
        if (s1 == '>') std::swap(a, b);
        r.sense = '<';
        r.lo = a;
        r.rhs = b;
        r.ranged = true;
      } else {
        r.sense = s2;
        r.rhs = rhs - constant;
      }
      if (!r.ranged || r.q.size() == 0) rowsv.push_back(std::move(r));
      else return bad("a quadratic constraint cannot be a range");
    }
    return 0;
  }

  int bounds_section() {
    while (!at_section()) {
      double a;
      char sa;
      if (signed_number(&a)) {
        // number sense name [sense number]
        if (!sense_token(&sa)) return bad("a sense expected in a bound");
        if (peek().kind != Tk::Name) return bad("a variable expected in a bound");
        int j;
        if (int rc = col(take().text, &j)) return rc;
        apply_bound(j, sa == '<' ? '>' : sa == '>' ? '<' : '=', a);
        char sb;
        if (sense_token(&sb)) {
          double b;
          if (!signed_number(&b)) return bad("a number expected in a bound");
          apply_bound(j, sb, b);
        }
        continue;
      }
      if (peek().kind != Tk::Name) return bad("a bound expected");
      int j;
      if (int rc = col(take().text, &j)) return rc;
      if (peek().kind == Tk::Name && iequals(peek().text, "free")) {
        ++p;
        s.lb[j] = -XRV_INFINITY;
        s.ub[j] = XRV_INFINITY;
        bound_set[j] = 1;
        continue;
      }
      char sb;
      if (!sense_token(&sb)) return bad("a sense or 'free' expected in a bound");
      double b;
      if (!signed_number(&b)) return bad("a number expected in a bound");
      apply_bound(j, sb, b);
    }
    return 0;
  }

  void apply_bound(int j, char sense, double v) {
    v = cut_to_infinity(v);
    if (sense == '<') s.ub[j] = v;
    else if (sense == '>') s.lb[j] = v;
    else s.lb[j] = s.ub[j] = v;
    bound_set[j] = 1;
  }

  int names_section(LpSec sec) {
    while (!at_section()) {
      if (peek().kind != Tk::Name) return bad("a variable name expected");
      int j;
      if (int rc = col(take().text, &j)) return rc;
      char &t = s.vtype[j];
      if (sec == LpSec::Binaries) {
        t = XRV_BINARY;
        if (!bound_set[j]) s.lb[j] = 0.0, s.ub[j] = 1.0;
      } else if (sec == LpSec::Generals) {
        t = t == XRV_SEMICONT ? XRV_SEMIINT : XRV_INTEGER;
      } else {
        t = t == XRV_INTEGER ? XRV_SEMIINT : XRV_SEMICONT;
      }
    }
    return 0;
  }

  int sos_section() {
    while (!at_section()) {
      // name: S1:: member:weight ...
      if (peek().kind == Tk::Name && is_op(peek(1), ":")) p += 2;
      if (peek().kind != Tk::Name || !(iequals(peek().text, "S1") || iequals(peek().text, "S2")))
        return bad("S1 or S2 expected");
      SOSData so;
      so.type = peek().text[1] - '0';
      ++p;
      if (is_op(peek(), "::")) ++p;
      else if (is_op(peek(), ":") && is_op(peek(1), ":")) p += 2;
      else return bad("'::' expected after the SOS type");
      while (peek().kind == Tk::Name && is_op(peek(1), ":") && peek(2).kind == Tk::Num && !at_section()) {
        int j;
        if (int rc = col(take().text, &j)) return rc;
        ++p;
        so.ind.push_back(j);
        so.weight.push_back(take().num);
      }
      s.sos.push_back(std::move(so));
    }
    return 0;
  }

  int run(const std::string &text) {
    if (int rc = tokenize(text, toks, err)) return rc;
    bool ended = false, have_obj = false;
    while (!ended) {
      int len;
      LpSec sec = section_at(p, &len);
      if (sec == LpSec::None) return bad("a section keyword expected, found '" + std::string(peek().text.substr(0, 40)) + "'");
      if (peek().kind == Tk::End) break;
      if (sec == LpSec::Obj) {
        if (have_obj) return bad("a second objective section");
        have_obj = true;
        const std::string_view w = peek().text;
        s.modelsense = (w[1] == 'a' || w[1] == 'A') ? XRV_MAXIMIZE : XRV_MINIMIZE;
      }
      p += (size_t)len;
      int rc = 0;
      switch (sec) {
        case LpSec::Obj: rc = objective_section(); break;
        case LpSec::Cons: rc = constraints_section(); break;
        case LpSec::Bounds: rc = bounds_section(); break;
        case LpSec::Generals:
        case LpSec::Binaries:
        case LpSec::Semi: rc = names_section(sec); break;
        case LpSec::Sos: rc = sos_section(); break;
        case LpSec::End: ended = true; break;
        default: break;
      }
      if (rc) return rc;
    }
    if (!ended) {
      *err = "it does not end with End (cut short?)";
      return XRV_ERROR_FILE_READ;
    }
    if (peek().kind != Tk::End) return bad("text after End");
    return build();
  }

  int build() {
    const int nfile = s.numvars();
    std::vector<int> seen((size_t)nfile, -1);
    for (Row &r : rowsv) {
      // Repeated variables of a row are summed.
      std::vector<int> ind;
      std::vector<double> val;
      sum_repeated(r.ind.data(), r.val.data(), r.ind.size(), seen, &ind, &val);
      double rhs = cut_to_infinity(r.rhs);
      if (r.q.size() > 0) {
        QConstrData qc;
        qc.lind = std::move(ind);
        qc.lval = std::move(val);
        qc.q = std::move(r.q);
        qc.sense = r.sense;
        qc.rhs = rhs;
        s.qconstrs.push_back(std::move(qc));
        s.qcnames.names.push_back(r.name);
        continue;
      }
      char sense = r.sense;
      if (r.ranged) {
        double lo = r.lo;
        if (lo <= -XRV_INFINITY) {
          sense = '<';
        } else if (rhs >= XRV_INFINITY) {
          sense = '>';
          rhs = lo;
        } else if (lo == rhs) {
          sense = '=';
        } else {
          add_range_column(s, r.name, lo, rhs, &ind, &val);
          sense = '=';
          rhs = lo;
        }
      }
      s.append_row((int)ind.size(), ind.data(), val.data(), sense, rhs, r.name.c_str());
    }
    fold_quad_terms(s.qobj);
    for (QConstrData &qc : s.qconstrs) fold_quad_terms(qc.q);
    return 0;
  }
};

}  // namespace

int read_lp_model(XRVmodel *model, const std::string &text, std::string *err) {
  // A cut file is refused as such before anything else is looked at.
  if (!ends_with_marker(text, "End", '\\', true)) {
    *err = "it does not end with End (cut short?)";
    return XRV_ERROR_FILE_READ;
  }
  LpReader r(model, err);
  return r.run(text);
}

}  // namespace xrv
