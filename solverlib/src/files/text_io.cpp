// Text helpers of the file formats (text_io.h).
#include "files/text_io.h"

#include "core/internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace xrv {

bool needs_quoting(std::string_view s) {
  if (s.empty()) return true;
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f || c == '"' || c == '#' || c == '\\') return true;
  return false;
}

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

bool find_nul(std::string_view text, int *line) {
  const size_t at = text.find('\0');
  if (at == std::string_view::npos) return false;
  *line = 1 + (int)std::count(text.begin(), text.begin() + (std::ptrdiff_t)at, '\n');
  return true;
}

bool ends_with_marker(std::string_view text, const char *marker, char comment, bool inline_comment) {
  size_t end = text.size();
  while (end > 0) {
    size_t nl = text.rfind('\n', end - 1);
    size_t begin = nl == std::string_view::npos ? 0 : nl + 1;
    std::string_view line = text.substr(begin, end - begin);
    end = begin > 0 ? begin - 1 : 0;
    if (inline_comment) line = line.substr(0, line.find(comment));
    size_t a = line.find_first_not_of(" \t\r\f\v");
    if (a == std::string_view::npos || (!inline_comment && line[a] == comment)) {
      if (begin == 0) break;
      continue;
    }
    size_t b = line.find_first_of(" \t\r\f\v", a);
    std::string_view word = line.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a);
    return iequals(word, marker);
  }
  return false;
}

bool parse_number(std::string_view tok, double *v) {
  if (tok.empty()) return false;
  const char *b = tok.data(), *e = b + tok.size();
  if (*b == '+') ++b;  // from_chars takes no leading plus
  auto r = std::from_chars(b, e, *v);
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
  while (p_ < s_.size()) {
    char c = s_[p_];
    if (c == '\n') ++line_;
    else if (!is_blank(c)) break;
    ++p_;
  }
}

bool Scanner::at_end() {
  skip_blanks();
  return p_ >= s_.size();
}

bool Scanner::at_line_end() {
  while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r')) ++p_;
  return p_ >= s_.size() || s_[p_] == '\n';
}

std::string_view Scanner::rest_of_line() {
  size_t b = p_;
  while (p_ < s_.size() && s_[p_] != '\n') ++p_;
  std::string_view r = s_.substr(b, p_ - b);
  if (p_ < s_.size()) {
    ++p_;
    ++line_;
  }
  if (!r.empty() && r.back() == '\r') r.remove_suffix(1);
  return r;
}

bool Scanner::next(std::string_view *tok) {
  skip_blanks();
  if (p_ >= s_.size()) return false;
  size_t b = p_;
  if (s_[p_] == '"') {
    ++p_;
    while (p_ < s_.size() && s_[p_] != '"') {
      if (s_[p_] == '\\') ++p_;
      else if (s_[p_] == '\n') break;
      ++p_;
    }
    if (p_ >= s_.size() || s_[p_] != '"') {
      *tok = s_.substr(b, p_ - b);  // unterminated: text() reports it
      return true;
    }
    ++p_;
  } else {
    while (p_ < s_.size()) {
      if (s_[p_] == '\n' || is_blank(s_[p_])) break;
      ++p_;
    }
  }
  *tok = s_.substr(b, p_ - b);
  return true;
}

bool Scanner::fail(const std::string &msg) {
  if (err_.empty()) err_ = format("line %d: %s", line_, msg.c_str());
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
  if (r.ec != std::errc() || r.ptr != e)
    return fail("expected an integer, found '" + std::string(t.substr(0, 40)) + "'");
  return true;
}

bool Scanner::integer(int *v) {
  long long w;
  if (!integer(&w)) return false;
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
    if (t.size() < 2 || t.back() != '"' || !unescape(t.substr(1, t.size() - 2), out))
      return fail("malformed quoted text");
  } else {
    out->assign(t.data(), t.size());
  }
  if (out->find('\0') != std::string::npos) return fail("text holds a NUL byte");
  if (!valid_utf8(*out)) return fail("text is not valid UTF-8");
  return true;
}

}  // namespace xrv
