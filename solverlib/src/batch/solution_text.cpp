// The check of a stored solution's text before it is handed out: whoever
// may write to a queue can store a record with a valid checksum around any
// text, and callers take what getJSONSolution returns as JSON (Python as a
// str, which invalid UTF-8 or a NUL would break or cut short).
//
// One pass over the text, without recursion (a text of a million '[' must
// not exhaust the stack): the grammar of RFC 8259, UTF-8 everywhere, and the
// shape every JSON solution of the library has, an object with a
// "SolutionInfo" object among its members.
#include "batch/request_codec.h"
#include "core/internal.h"

#include <vector>

namespace xrv {

namespace {

class JsonCheck {
 public:
  explicit JsonCheck(const std::string &t) : t_(t) {}

  bool run(std::string *why) {
    if (!valid_utf8(t_)) return fail(why, "its text is not valid UTF-8");
    blanks();
    if (at_ == t_.size()) return fail(why, "its text is empty");
    if (t_[at_] != '{') return fail(why, unexpected("a JSON object"));
    // The containers open, '{' or '['; `info_due` while the value of the
    // top-level member SolutionInfo is due.
    std::vector<char> open;
    bool solution_info = false;
    bool info_due = false;
    for (;;) {
      // A value.
      blanks();
      if (at_ >= t_.size()) return fail(why, "its text ends inside a value");
      const char c = t_[at_];
      const bool info_value = info_due;
      info_due = false;
      if (c == '{' || c == '[') {
        if (info_value && c == '{') solution_info = true;
        open.push_back(c);
        ++at_;
        blanks();
        const char close = c == '{' ? '}' : ']';
        if (at_ < t_.size() && t_[at_] == close) {
          open.pop_back();
          ++at_;
        } else if (c == '{') {
          if (!key(open.size() == 1, &info_due)) return fail(why, error_);
          continue;
        } else {
          continue;
        }
      } else if (c == '"') {
        if (!string()) return fail(why, error_);
      } else if (c == '-' || (c >= '0' && c <= '9')) {
        if (!number()) return fail(why, error_);
      } else if (!literal("true") && !literal("false") && !literal("null")) {
        return fail(why, unexpected("a value"));
      }
      // After a value: a comma and the next member or element, or the end
      // of containers.
      for (;;) {
        blanks();
        if (open.empty()) {
          if (at_ != t_.size()) return fail(why, unexpected("the end of the text"));
          if (!solution_info) return fail(why, "its text is not a JSON solution: it has no SolutionInfo object");
          return true;
        }
        if (at_ >= t_.size()) return fail(why, "its text ends inside a JSON " + kind(open.back()));
        const char d = t_[at_];
        const char close = open.back() == '{' ? '}' : ']';
        if (d == close) {
          open.pop_back();
          ++at_;
          continue;
        }
        if (d != ',') return fail(why, unexpected(open.back() == '{' ? "',' or '}'" : "',' or ']'"));
        ++at_;
        if (open.back() == '{' && !key(open.size() == 1, &info_due)) return fail(why, error_);
        break;
      }
    }
  }

 private:
  static std::string kind(char open) { return open == '{' ? "object" : "array"; }

  bool fail(std::string *why, const std::string &text) {
    *why = text;
    return false;
  }

  std::string unexpected(const char *wanted) {
    if (at_ >= t_.size()) return format("its text ends where %s is due", wanted);
    const unsigned char c = (unsigned char)t_[at_];
    const std::string shown = c >= 0x20 && c < 0x7f ? format("'%c'", c) : format("byte 0x%02X", c);
    return format("its text is not JSON: %s at byte %zu, where %s is due", shown.c_str(), at_, wanted);
  }

  void blanks() {
    while (at_ < t_.size() && (t_[at_] == ' ' || t_[at_] == '\t' || t_[at_] == '\n' || t_[at_] == '\r')) ++at_;
  }

  // A member's name and its colon; *info when it is SolutionInfo of the
  // top-level object.
  bool key(bool top, bool *info) {
    blanks();
    if (at_ >= t_.size() || t_[at_] != '"') {
      error_ = unexpected("a member's name");
      return false;
    }
    const size_t from = at_;
    if (!string()) return false;
    *info = top && t_.compare(from, at_ - from, "\"SolutionInfo\"") == 0;
    blanks();
    if (at_ >= t_.size() || t_[at_] != ':') {
      error_ = unexpected("':'");
      return false;
    }
    ++at_;
    return true;
  }

  bool string() {
    ++at_;  // the opening quote
    while (at_ < t_.size()) {
      const unsigned char c = (unsigned char)t_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) {
        error_ = unexpected("a character of a string");
        return false;
      }
      if (c == '\\') {
        ++at_;
        if (at_ >= t_.size()) break;
        const char e = t_[at_];
        if (e == 'u') {
          for (int i = 1; i <= 4; ++i) {
            const char h = at_ + i < t_.size() ? t_[at_ + i] : 0;
            if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F'))) {
              at_ += (size_t)i;
              error_ = unexpected("a hexadecimal digit");
              return false;
            }
          }
          at_ += 4;
        } else if (!(e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' ||
                     e == 't')) {
          error_ = unexpected("an escape");
          return false;
        }
      }
      ++at_;
    }
    error_ = "its text ends inside a string";
    return false;
  }

  bool digits() {
    const size_t from = at_;
    while (at_ < t_.size() && t_[at_] >= '0' && t_[at_] <= '9') ++at_;
    if (at_ == from) {
      error_ = unexpected("a digit");
      return false;
    }
    return true;
  }

  bool number() {
    if (t_[at_] == '-') ++at_;
    if (at_ < t_.size() && t_[at_] == '0') {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    if (at_ < t_.size() && t_[at_] == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (at_ < t_.size() && (t_[at_] == 'e' || t_[at_] == 'E')) {
      ++at_;
      if (at_ < t_.size() && (t_[at_] == '+' || t_[at_] == '-')) ++at_;
      if (!digits()) return false;
    }
    return true;
  }

  bool literal(const char *word) {
    const size_t n = std::char_traits<char>::length(word);
    if (t_.compare(at_, n, word) != 0) return false;
    at_ += n;
    return true;
  }

  const std::string &t_;
  size_t at_ = 0;
  std::string error_;
};

}  // namespace

bool json_solution_shape(const std::string &text, std::string *why) { return JsonCheck(text).run(why); }

}  // namespace xrv
