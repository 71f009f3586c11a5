// Text helpers of the file formats (text_io.h).
#include "files/text_io.h"

#include "core/internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace xrv {

// An empty text would leave no token at all, and a space or line end would split it for
// Scanner::next. Bytes from 0x80 up pass, so UTF-8 names can stay bare.
bool needs_quoting(std::string_view s) {
  if (s.empty()) return true;
  // Read as unsigned: with a signed char, UTF-8 bytes would be negative and count as control
  // characters.
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f || c == '"' || c == '#' || c == '\\') return true;
  return false;
}

// Writes what unescape reads back. Line ends are escaped too, so the quoted text stays on one
// line, as Scanner::next needs.
void append_quoted(std::string &out, std::string_view s) {
  out += '"';
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          static const char hex[] = "0123456789abcdef";
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += (char)c;
        }
    }
  }
  out += '"';
}

void append_text(std::string &out, std::string_view s) {
  if (needs_quoting(s)) append_quoted(out, s);
  else out.append(s.data(), s.size());
}

// Takes the text between the outer quotes, so a bare quote inside is an error. On false, *out may
// hold the part decoded so far.
bool unescape(std::string_view body, std::string *out) {
  out->clear();
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '"') return false;
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (++i >= body.size()) return false;
    switch (body[i]) {
      case '"': *out += '"'; break;
      case '\\': *out += '\\'; break;
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      case 'r': *out += '\r'; break;
      case 'x': {
        // i is on the 'x' and both digits must follow: "\x4a" gives 4 * 16 + 10 = 74, while "\x4"
        // is refused.
        if (i + 2 >= body.size()) return false;
        int v = 0;
        for (int k = 1; k <= 2; ++k) {
          char h = body[i + k];
          v *= 16;
          if (h >= '0' && h <= '9') v += h - '0';
          else if (h >= 'a' && h <= 'f') v += h - 'a' + 10;
          else if (h >= 'A' && h <= 'F') v += h - 'A' + 10;
          else return false;
        }
        *out += (char)v;
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

// Returns 1 when the line's first word is the marker in either case, 0 for another word, and -1
// for a blank or comment line. With inline_comment the comment is cut off first, so a line of
// comment alone turns blank.
int line_marker(std::string_view line, const char *marker, char comment, bool inline_comment) {
  if (inline_comment) line = line.substr(0, line.find(comment));
  const size_t a = line.find_first_not_of(" \t\r\f\v");
  if (a == std::string_view::npos || (!inline_comment && line[a] == comment)) return -1;
  const size_t b = line.find_first_of(" \t\r\f\v", a);
  return iequals(line.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a), marker) ? 1 : 0;
}

bool parse_number(std::string_view tok, double *v) {
  if (tok.empty()) return false;
  const char *b = tok.data(), *e = b + tok.size();
  if (*b == '+') ++b;  // from_chars takes no leading plus
  auto r = std::from_chars(b, e, *v);
  // from_chars leaves *v unset here, so strtod decides, on a copy because it needs a terminated
  // string: "-1e400" becomes minus infinity and "1e-400" becomes 0 or a tiny value.
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow and underflow: the sign and size say which.
    bool neg = *b == '-';
    std::string t(b, e);
    double d = std::strtod(t.c_str(), nullptr);
    *v = std::isinf(d) ? (neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity())
                       : d;
    return true;
  }
  return r.ec == std::errc() && r.ptr == e;
}

void Scanner::skip_blanks() {
  int c;
  size_t k = 0;
  while ((c = in_->peek(k)) >= 0 && (c == '\n' || is_blank((char)c))) {
    // Without this, a run of blanks longer than kMaxLine would be refused as an overlong word.
    if (++k == 4096) {  // long runs of blanks move the window on
      in_->skip(k);
      k = 0;
    }
  }
  in_->skip(k);
}

bool Scanner::at_end() {
  skip_blanks();
  return in_->peek() < 0;
}

// An empty view stands for an empty line as well as for the end of the text.
std::string_view Scanner::rest_of_line() {
  std::string_view r;
  if (!in_->next_line(&r)) return std::string_view();
  if (!r.empty() && r.back() == '\r') r.remove_suffix(1);
  return r;
}

// The token keeps its quotes and escapes, which text() decodes. It is a view into the window, so
// it must be used or copied before the next peek.
bool Scanner::next(std::string_view *tok) {
  skip_blanks();
  int c = in_->peek();
  if (c < 0) return false;
  size_t k = 0;
  if (c == '"') {
    // To the closing quote, an escape taking the byte after it; an
    // unterminated text ends at the line end (text() reports it).
    k = 1;
    while ((c = in_->peek(k)) >= 0 && c != '"' && c != '\n') {
      if (c == '\\' && in_->peek(k + 1) >= 0) ++k;
      ++k;
    }
    if (c == '"') ++k;
  } else {
    while ((c = in_->peek(k)) >= 0 && c != '\n' && !is_blank((char)c)) ++k;
  }
  *tok = in_->view(k);
  // skip moves only the position, not the bytes, so *tok stays valid after it.
  in_->skip(k);
  return true;
}

// Keeps the first message only, and returns false so that callers can return its result directly.
bool Scanner::fail(const std::string &msg) {
  if (err_.empty()) err_ = format("line %d: %s", line(), msg.c_str());
  return false;
}

bool Scanner::number(double *v) {
  std::string_view t;
  if (!next(&t)) return fail("unexpected end of file (cut short?)");
  if (!parse_number(t, v)) return fail("expected a number, found '" + std::string(t.substr(0, 40)) + "'");
  return true;
}

bool Scanner::integer(long long *v) {
  std::string_view t;
  if (!next(&t)) return fail("unexpected end of file (cut short?)");
  const char *b = t.data(), *e = b + t.size();
  if (b < e && *b == '+') ++b;
  auto r = std::from_chars(b, e, *v);
  // "12.5" stops at the point and is refused; a number too large for long long gets the same
  // message.
  if (r.ec != std::errc() || r.ptr != e)
    return fail("expected an integer, found '" + std::string(t.substr(0, 40)) + "'");
  return true;
}

bool Scanner::integer(int *v) {
  long long w;
  if (!integer(&w)) return false;
  // 3000000000 fits long long but not int, so it is refused here and *v keeps its old value.
  if (w < std::numeric_limits<int>::min() || w > std::numeric_limits<int>::max())
    return fail("integer out of range");
  *v = (int)w;
  return true;
}

bool Scanner::word(std::string_view *w) {
  if (!next(w)) return fail("unexpected end of file (cut short?)");
  return true;
}

bool Scanner::text(std::string *out) {
  std::string_view t;
  if (!next(&t)) return fail("unexpected end of file (cut short?)");
  if (!t.empty() && t.front() == '"') {
    // The size check stops a lone quote from serving as both ends. When the last quote is itself
    // escaped, the body ends in a backslash and unescape refuses it.
    if (t.size() < 2 || t.back() != '"' || !unescape(t.substr(1, t.size() - 2), out))
      return fail("malformed quoted text");
  } else {
    out->assign(t.data(), t.size());
  }
  // The window refuses raw NUL bytes, but an escape such as "\x00" becomes one only after
  // decoding.
  if (out->find('\0') != std::string::npos) return fail("text holds a NUL byte");
  if (!valid_utf8(*out)) return fail("text is not valid UTF-8");
  return true;
}

}  // namespace xrv
