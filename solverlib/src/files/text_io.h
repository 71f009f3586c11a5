// Small text helpers of the file formats: exact number output, quoted
// strings, blanks and keywords, and a scanner of tokens over a file's text.
//
// Numbers are written in the shortest form that reads back to the same
// double (std::to_chars), so every text format of the library keeps values
// exactly.  The library's infinity (1e100) is written as 1e+100.
#pragma once
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/internal.h"
#include "files/text_input.h"

namespace xrv {

// Whether `s` is valid UTF-8 (core/utf8.cpp).
inline bool valid_utf8(std::string_view s) { return valid_utf8(s.data(), s.size()); }

// Blanks within a line: space, tab, CR, FF and VT (not the newline).
inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Whether `a` is the keyword `b` in any letter case (ASCII letters only,
// whatever the locale).
inline bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'a' && x <= 'z') x = (unsigned char)(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = (unsigned char)(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

inline void append_double(std::string &out, double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, (size_t)(r.ptr - buf));
}

inline void append_int(std::string &out, long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, (size_t)(r.ptr - buf));
}

// A text is written bare when it is a non-empty run of printable non-blank
// characters without '"', '#' or '\'; otherwise in double quotes with the
// escapes \" \\ \n \t \r and \xHH.
bool needs_quoting(std::string_view s);
void append_quoted(std::string &out, std::string_view s);  // always quoted
void append_text(std::string &out, std::string_view s);    // quoted when needed
// Undoes append_quoted on the text between the quotes; false when malformed.
// A \x00 escape gives a NUL byte, which the caller refuses.
bool unescape(std::string_view body, std::string *out);

// Whitespace-separated tokens of a text (a file read as a stream, or a text
// in memory); a token that starts with '"' runs to the matching quote
// (escapes as above).  Line numbers are counted for error messages.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : own_(text), in_(&own_) {}
  explicit Scanner(TextInput &in) : in_(&in) {}
  Scanner(const Scanner &) = delete;
  Scanner &operator=(const Scanner &) = delete;

  // The next token, or false at the end of the text.  Quoted tokens are
  // returned with their quotes; use text() to decode them.  The view is
  // valid until the next call.
  bool next(std::string_view *tok);
  // The rest of the current line (without the line end), advancing past it.
  std::string_view rest_of_line();
  bool at_end();
  int line() const { return in_->line(); }

  // Typed reads of the next token; false (and a message in error()) when
  // the token is missing or malformed.
  bool number(double *v);
  bool integer(long long *v);
  bool integer(int *v);
  bool text(std::string *out);  // bare or quoted
  bool word(std::string_view *w);
  const std::string &error() const { return err_; }
  bool fail(const std::string &msg);

 private:
  void skip_blanks();
  TextInput own_;
  TextInput *in_;
  std::string err_;
};

// Whether a line is blank or a comment (-1: lines whose first non-blank
// character is `comment`, or, with `inline_comment`, text from `comment`
// on), and otherwise whether its first word is `marker` in any letter case
// (1) or not (0): how a reader finds the end marker of a file.
int line_marker(std::string_view line, const char *marker, char comment, bool inline_comment);

// Parses a whole token as a number ("inf", "infinity", "nan" and "1e+100"
// included); false when the token is not one.
bool parse_number(std::string_view tok, double *v);

}  // namespace xrv
