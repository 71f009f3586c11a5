// The text of a file as the readers take it, line by line or byte by byte,
// from a window that slides over the file as it is read and inflated
// (input_stream.h): a reader holds one line or one word of the text at a
// time, besides what it keeps of the model, however large the file.
//
// Rules a reader relies on:
//  - No text holds a NUL byte (names and values reach callers as C
//    strings, which would end at it): the text ends where the window meets
//    one, with an error naming its line, also inside comments.
//  - A line handed out whole (next_line) and a word (bytes looked at ahead
//    of the position with peek) are at most kMaxLine bytes: no line of the
//    line-based formats comes near that, and a longer one would have to be
//    held whole.  A longer one ends the text with an error.
//  - After an error (the file's, or a refusal above) the text ends: every
//    call answers as at its end.  Every reader checks failed() when it
//    meets the end and when it has finished, and reports that error before
//    its own: a parse error at the end of a file cut short is the cut.
#pragma once
#include "files/input_stream.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xrv {

class TextInput {
 public:
  static constexpr size_t kMaxLine = 1u << 20;
  // How far a reader reads on after an error of its own (drain).
  static constexpr size_t kSettle = 1u << 20;

  TextInput() = default;
  // A text in memory (it must outlive this object).
  explicit TextInput(std::string_view text);
  TextInput(const TextInput &) = delete;
  TextInput &operator=(const TextInput &) = delete;

  // Opens a file: 0, or XRV_ERROR_FILE_READ with the reason in *err.
  int open(const std::string &path, std::string *err);
  // The text a source hands over (input_stream.h), read through the same
  // window and checks as a file's.
  void open_source(InputStream::Source source);

  // The next line without its '\n' (a '\r' before it stays); false at the
  // end of the text.  The view is valid until the next call of any member.
  bool next_line(std::string_view *line);
  // The number of the line the position is on (1 for the first), and of
  // the line next_line returned last.
  int line() const { return line_; }
  int last_line() const { return last_line_; }

  // Byte k after the position, or -1 past the end of the text.
  int peek(size_t k = 0) { return pos_ + k < end_ ? (unsigned char)d_[pos_ + k] : peek_more(k); }
  // The n bytes after the position (as far as peek has looked), valid
  // until the next peek or next_line.
  std::string_view view(size_t n) const { return std::string_view(d_ + pos_, n); }
  // Moves past n bytes that peek has shown, counting line ends.
  void skip(size_t n);

  bool failed() const { return !error_.empty(); }
  const std::string &error() const { return error_; }

  // Reads on from the position, at most `budget` bytes, handing every line
  // (the rest of the current one first) to fn(line); true when the end of
  // the text was reached within the budget.  Readers use it after a parse
  // error, to tell a file cut short (or damaged further on) from one
  // wrong where it says.
  template <class Fn>
  bool drain(size_t budget, Fn fn) {
    if (failed()) return true;
    std::string_view l;
    size_t used = 0;
    while (used <= budget && next_line(&l)) {
      used += l.size() + 1;
      fn(l);
    }
    return used <= budget;
  }

  // Moves to the end of the current line (before its '\n'), without
  // keeping what it passes: a comment to the end of its line.
  void skip_to_line_end();
  // Reads on to the end of the text without keeping it (what a format
  // leaves unread, such as sections after ENDATA), so that an error of the
  // file further on is still found.
  void skip_rest();

 private:
  int peek_more(size_t k);
  // Makes `need` bytes after the position available, as far as the text
  // goes; false when fewer are left.  `what` names the run of bytes that
  // needs them, for the error when it would pass kMaxLine.
  bool fill(size_t need, const char *what);
  void fail_at(size_t offset, const std::string &why);

  const char *d_ = nullptr;
  size_t pos_ = 0, end_ = 0;
  std::vector<char> buf_;
  std::unique_ptr<InputStream> in_;
  bool eof_ = true;  // until a file is opened
  std::string error_;
  int line_ = 1, last_line_ = 0;
};

// Files whose lines each set one value (solution, start, basis, attribute
// and parameter files) hold at most this many such lines for `values`
// values they can set: twice as many and a million more.  A line only
// replaces a value, so memory never grows with a longer file, but such a
// file (one variable named a billion times) is refused rather than read
// for minutes.
inline long long value_line_limit(long long values) { return 2 * values + 1000000; }

}  // namespace xrv
