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
// Tokens are read as the file is read and inflated (text_input.h), a few
// ahead of the parser, and what is kept follows the model: rows go to the
// store as they end, with repeated variables summed as they come, and
// quadratic terms are summed per pair.  A file whose last line is not End
// is refused as cut short, also when the reading stopped at an error near
// its end; text after End is an error.  Section keywords count only at the
// start of a line and not as labels ("max: ..." is a constraint).  Names
// are at most 255 bytes of valid UTF-8.  A ranged row becomes an equality
// with a range column ("Rg" and the row's name) after the file's own
// columns.  The writer is lp_write.cpp.
#include "files/model_formats.h"
#include "files/mps_lp_common.h"
#include "files/text_io.h"
#include "store/model_checks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

namespace xrv {

namespace {

enum class Tk { Name, Num, Op, End };

struct Token {
  Tk kind = Tk::End;
  std::string text;  // names and operators
  double num = 0;    // numbers
  int line = 0;
  bool line_start = false;
};

bool name_char(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '.' || c == '!' || c == '"' || c == '#' || c == '$' || c == '%' ||
         c == '&' || c == '(' || c == ')' || c == ',' || c == ';' || c == '?' || c == '@' || c == '\'' ||
         c == '`' || c == '{' || c == '}' || c == '|' || c == '~' || c >= 0x80;
}

bool digit(int c) { return c >= '0' && c <= '9'; }

// The tokens of the text, one at a time.
struct Lexer {
  TextInput &in;
  bool at_start = true;  // the next token starts its line
  bool end_last = false;  // the last line with a token starts with End

  // The next token into `t` (kind End at the end of the text); 0, or
  // XRV_ERROR_FILE_READ with the reason in *err.
  int next(Token &t, std::string *err) {
    int c;
    while (true) {
      c = in.peek();
      if (c == '\n') {
        at_start = true;
        in.skip(1);
      } else if (c >= 0 && is_blank((char)c)) {
        in.skip(1);
      } else if (c == '\\') {  // a comment to the end of the line
        in.skip_to_line_end();
      } else {
        break;
      }
    }
    t.line = in.line();
    t.line_start = true;
    t.text.clear();
    if (c < 0) {
      t.kind = Tk::End;
      return 0;
    }
    t.line_start = at_start;
    at_start = false;
    size_t k = 0;
    if (digit(c) || (c == '.' && digit(in.peek(1)))) {
      while (digit(in.peek(k)) || in.peek(k) == '.') ++k;
      if (in.peek(k) == 'e' || in.peek(k) == 'E') {
        size_t q = k + 1;
        if (in.peek(q) == '+' || in.peek(q) == '-') ++q;
        if (digit(in.peek(q))) {
          k = q;
          while (digit(in.peek(k))) ++k;
        }
      }
      t.kind = Tk::Num;
      t.text.assign(in.view(k));
      in.skip(k);
      if (!parse_number(t.text, &t.num)) {
        *err = format("line %d: malformed number '%s'", t.line, t.text.substr(0, 40).c_str());
        return XRV_ERROR_FILE_READ;
      }
    } else if (name_char((unsigned char)c)) {
      while (in.peek(k) >= 0 && name_char((unsigned char)in.peek(k))) ++k;
      t.kind = Tk::Name;
      t.text.assign(in.view(k));
      in.skip(k);
    } else {
      const int d = in.peek(1);
      if ((c == '<' || c == '>' || c == '=') && (d == '=' || d == '<' || d == '>')) k = 2;
      else if (c == ':' && d == ':') k = 2;
      else k = 1;
      t.kind = Tk::Op;
      t.text.assign(in.view(k));
      in.skip(k);
      if (std::strchr("+-*/^[]:<>=", c) == nullptr) {
        *err = format("line %d: unexpected character '%c'", t.line, (char)c);
        return XRV_ERROR_FILE_READ;
      }
    }
    if (t.line_start) end_last = t.kind == Tk::Name && iequals(t.text, "end");
    return 0;
  }
};

enum class LpSec { None, Obj, Cons, Bounds, Generals, Binaries, Semi, Sos, End };

struct LpReader {
  XRVmodel *model;
  ModelStore &s;
  std::string *err;
  Lexer lex;
  std::string lex_error;      // the lexer's, which comes first
  std::deque<Token> toks;     // tokens read ahead; toks[p] is the current one
  size_t p = 0;
  NameIndex cols{s.varnames.names};
  std::vector<char> bound_set;  // an explicit bound was given (binaries keep it)
  bool ended = false;           // the End section was reached
  // The row being read, and the rows with ranges whose range columns come
  // after the file's own columns: (position of the placeholder entry, row,
  // lower and upper side).
  SummedEntries terms;
  SummedEntries members;  // of the SOS being read
  QuadSum row_quad, bracket, qobj;
  struct RangeRow {
    size_t pos;
    int row;
    double lo, up;
  };
  std::vector<RangeRow> ranges;

  LpReader(XRVmodel *m, TextInput &in, std::string *e) : model(m), s(m->store), err(e), lex{in} {}

  // Token k after the current one; past the end of the text, the End token.
  // References stay valid until compact().
  const Token &peek(size_t k = 0) {
    while (toks.size() <= p + k && (toks.empty() || toks.back().kind != Tk::End)) {
      Token &t = toks.emplace_back();
      if (lex.next(t, &lex_error)) t = Token{Tk::End, "", 0, t.line, true};
    }
    return toks[std::min(p + k, toks.size() - 1)];
  }
  const Token &take() {
    const Token &t = peek();
    ++p;
    return t;
  }
  // Drops the tokens already taken: called only where no token is held.
  void compact() {
    while (p > 0 && toks.size() > 1) {
      toks.pop_front();
      --p;
    }
  }

  int bad(const std::string &msg) {
    *err = lex_error.empty() ? format("line %d: %s", peek().line, msg.c_str()) : lex_error;
    return XRV_ERROR_FILE_READ;
  }

  bool is_op(const Token &t, const char *op) const { return t.kind == Tk::Op && t.text == op; }

  // A section keyword starting at the current token (on its own line
  // start), and how many tokens it takes.
  LpSec section(int *len) {
    const Token &t = peek();
    *len = 1;
    if (t.kind == Tk::End) return LpSec::End;
    if (t.kind != Tk::Name || !t.line_start) return LpSec::None;
    auto next_is = [&](size_t d, const char *w) {
      const Token &u = peek(d);
      return u.kind == Tk::Name && iequals(u.text, w);
    };
    auto not_label = [&]() {
      const Token &u = peek(1);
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
    if (iequals(w, "semi") && is_op(peek(1), "-") && next_is(2, "continuous")) {
      *len = 3;
      return LpSec::Semi;
    }
    if ((iequals(w, "semi-continuous") || iequals(w, "semis") || iequals(w, "semi")) && not_label()) return LpSec::Semi;
    if (iequals(w, "sos") && not_label()) return LpSec::Sos;
    if (iequals(w, "end") && not_label()) return LpSec::End;
    return LpSec::None;
  }

  bool at_section() {
    int len;
    return section(&len) != LpSec::None;
  }

  int col(std::string_view name, int *j) {
    *j = cols.find(name);
    if (*j >= 0) return 0;
    if (const char *fault = name_fault(name)) return bad(fault);
    *j = s.numvars();
    s.append_var(0.0, XRV_INFINITY, 0.0, XRV_CONTINUOUS, nullptr);
    s.varnames.names.back().assign(name);
    cols.insert(*j);
    bound_set.push_back(0);
    return 0;
  }

  bool is_number_token(size_t k, double *v) {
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

  // Quadratic terms inside [ ... ] into `q`, each coefficient times the
  // sign before the bracket and the scale after it ("/ 2"; the objective's
  // terms are halved only so).  The bracket's terms are summed per pair as
  // they come and scaled once it closes.
  int quad(QuadSum &q, double sign, bool objective) {
    ++p;  // '['
    bool first = true;
    while (!is_op(peek(), "]")) {
      compact();
      if (peek().kind == Tk::End || at_section()) return bad("'[' without ']'");
      bool had_sign;
      const double tsign = signs(&had_sign);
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
      bracket.add(a, b, tsign * c);
    }
    ++p;  // ']'
    double scale = objective ? 0.5 : 1.0;
    if (is_op(peek(), "/")) {
      ++p;
      if (peek().kind != Tk::Num || peek().num == 0) return bad("'/ 2' expected after ']'");
      scale = 1.0 / take().num;
    } else if (objective) {
      scale = 1.0;
    }
    for (size_t k = 0; k < bracket.q.size(); ++k)
      q.add(bracket.q.row[k], bracket.q.col[k], sign * (bracket.q.val[k] * scale));
    bracket = QuadSum();
    return 0;
  }

  // Linear and quadratic terms and constants up to a sense or a section:
  // linear terms into `lin` (the objective's, without one, straight into
  // the store), quadratic ones into `q`.
  int expression(SummedEntries *lin, QuadSum &q, double &constant, bool objective, bool stop_at_sense) {
    bool first = true;
    while (true) {
      compact();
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
        if (int rc = quad(q, sign, objective)) return rc;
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
        if (lin) lin->add(j, sign * c);
        else s.obj[(size_t)j] += sign * c;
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
    double constant = 0;
    if (int rc = expression(nullptr, qobj, constant, true, false)) return rc;
    s.objcon += constant;
    if (const std::string fault = objective_constant_fault(s.objcon); !fault.empty()) return bad(fault);
    return 0;
  }

  int constraints_section() {
    std::string name;
    while (!at_section()) {
      compact();
      name.clear();
      if (peek().kind == Tk::Name && is_op(peek(1), ":")) {
        name = take().text;
        ++p;
        if (const char *fault = name_fault(name)) return bad(fault);
      }
      // A range: number sense expression sense number.
      size_t save = p;
      double lo = 0;
      char s1;
      bool range_form = false;
      if (signed_number(&lo) && sense_token(&s1)) {
        range_form = true;
      } else {
        p = save;
      }
      double constant = 0;
      terms.clear();
      if (int rc = expression(&terms, row_quad, constant, false, true)) return rc;
      char s2;
      if (!sense_token(&s2)) return bad("a sense (<=, >=, =) expected");
      double rhs;
      if (!signed_number(&rhs)) return bad("a number expected on the right-hand side");
      if (is_op(peek(), "-") && is_op(peek(1), ">"))
        return bad("indicator constraints ('->') are not read from LP files; an .xrv file holds them");
      char sense = s2;
      if (range_form) {
        if (s1 != s2 || s1 == '=') return bad("a range is written lower <= expression <= upper");
        double a = lo - constant, b = rhs - constant;
        if (s1 == '>') std::swap(a, b);
        sense = '<';
        lo = a;
        rhs = b;
      } else {
        rhs -= constant;
      }
      if (row_quad.q.size() > 0) {
        if (range_form) return bad("a quadratic constraint cannot be a range");
        QConstrData qc;
        qc.lind = terms.key;
        qc.lval = terms.val;
        qc.q = row_quad.take();
        qc.sense = sense;
        qc.rhs = cut_to_infinity(rhs);
        s.qconstrs.push_back(std::move(qc));
        s.qcnames.names.push_back(name);
        continue;
      }
      add_row(name, sense, cut_to_infinity(rhs), range_form, lo);
    }
    return 0;
  }

  // A linear row into the store; a range lo <= a'x <= up with both sides
  // finite and apart is the equality a'x - r = lo, and its entry of r a
  // placeholder until build() adds r.
  void add_row(const std::string &name, char sense, double rhs, bool ranged, double lo) {
    const double up = rhs;
    lo = cut_to_infinity(lo);
    bool range_column = false;
    if (ranged) {
      if (lo >= XRV_INFINITY || up <= -XRV_INFINITY) {
        // A side infinite on the wrong side: a row no point meets.
        sense = lo >= XRV_INFINITY ? '>' : '<';
        rhs = lo >= XRV_INFINITY ? lo : up;
      } else if (lo <= -XRV_INFINITY) {
        sense = '<';
      } else if (up >= XRV_INFINITY) {
        sense = '>';
        rhs = lo;
      } else {
        sense = '=';
        rhs = lo;
        range_column = lo != up;
      }
    }
    s.append_row((int)terms.key.size(), terms.key.data(), terms.val.data(), sense, rhs, name.c_str());
    if (range_column) {
      ranges.push_back(RangeRow{s.rind.size(), s.numconstrs() - 1, lo, up});
      s.rind.push_back(-1);
      s.rval.push_back(-1.0);
      s.rbeg.back() = (int64_t)s.rind.size();
    }
  }

  int bounds_section() {
    while (!at_section()) {
      compact();
      double a;
      char sa;
      if (signed_number(&a)) {
        // number sense name [sense number]
        if (!sense_token(&sa)) return bad("a sense expected in a bound");
        if (peek().kind != Tk::Name) return bad("a variable expected in a bound");
        int j;
        if (int rc = col(take().text, &j)) return rc;
        if (int rc = apply_bound(j, sa == '<' ? '>' : sa == '>' ? '<' : '=', a)) return rc;
        char sb;
        if (sense_token(&sb)) {
          double b;
          if (!signed_number(&b)) return bad("a number expected in a bound");
          if (int rc = apply_bound(j, sb, b)) return rc;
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
      if (int rc = apply_bound(j, sb, b)) return rc;
    }
    return 0;
  }

  int apply_bound(int j, char sense, double v) {
    const double given = v;
    v = cut_to_infinity(v);
    // Infinite on the wrong side: no value lies within the bounds.
    if ((sense != '<' && v >= XRV_INFINITY) || (sense != '>' && v <= -XRV_INFINITY))
      return bad(format(v > 0 ? "the lower bound %s of column '%s' is +infinity (1e20 or more), which no value reaches"
                              : "the upper bound %s of column '%s' is -infinity (-1e20 or less), which no value "
                                "stays below",
                        value_text(given).c_str(), s.varnames.names[(size_t)j].substr(0, 40).c_str()));
    if (sense == '<') s.ub[j] = v;
    else if (sense == '>') s.lb[j] = v;
    else s.lb[j] = s.ub[j] = v;
    bound_set[j] = 1;
    return 0;
  }

  int names_section(LpSec sec) {
    while (!at_section()) {
      compact();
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
      compact();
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
        compact();
        int j;
        if (int rc = col(take().text, &j)) return rc;
        ++p;
        members.add_once(j, take().num);
      }
      so.ind = members.key;
      so.weight = members.val;
      members.clear();
      s.sos.push_back(std::move(so));
    }
    return 0;
  }

  int run() {
    bool have_obj = false;
    while (!ended) {
      compact();
      int len;
      LpSec sec = section(&len);
      if (sec == LpSec::None) return bad("a section keyword expected, found '" + peek().text.substr(0, 40) + "'");
      if (peek().kind == Tk::End) break;
      if (sec == LpSec::Obj) {
        if (have_obj) return bad("a second objective section");
        have_obj = true;
        const std::string &w = peek().text;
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
    if (!lex_error.empty()) return bad("");
    if (lex.in.failed()) return XRV_ERROR_FILE_READ;  // the caller reports the text's error
    if (!ended) {
      *err = "it does not end with End (cut short?)";
      return XRV_ERROR_FILE_READ;
    }
    if (peek().kind != Tk::End) return bad("text after End");
    if (!lex_error.empty()) return bad("");
    build();
    return 0;
  }

  // Range columns after the file's own columns, in row order; the
  // quadratic objective.
  void build() {
    for (const RangeRow &r : ranges)
      s.rind[r.pos] = add_range_column(s, s.constrnames.names[(size_t)r.row], r.lo, r.up);
    s.constrnames.index_valid = false;
    s.qcnames.index_valid = false;
    s.qobj = qobj.take();
  }
};

}  // namespace

int read_lp_model(XRVmodel *model, TextInput &in, std::string *err) {
  LpReader r(model, in, err);
  int rc = r.run();
  if (!rc) rc = check_objective_read(model->store, err);
  if (rc && !r.ended && !in.failed()) {
    // An error near the end of a file whose last line is not End is the cut.
    int marker = r.lex.end_last ? 1 : 0;
    bool rest_of_line = !r.lex.at_start;  // a line whose first token was read
    const bool reached = in.drain(TextInput::kSettle, [&](std::string_view l) {
      const int k = line_marker(l, "End", '\\', true);
      if (k >= 0 && !rest_of_line) marker = k;
      rest_of_line = false;
    });
    if (reached && !in.failed() && marker != 1) *err = "it does not end with End (cut short?)";
  }
  return rc;
}

}  // namespace xrv
