// The sliding window over a file's text (text_input.h).  The window is one
// buffer that keeps the unread bytes at its front and is filled behind
// them a piece at a time; it grows only for a line or word that spans more
// than one piece, up to kMaxLine.
#include "files/text_input.h"

#include "core/internal.h"

#include <algorithm>
#include <cstring>

namespace xrv {

namespace {
constexpr size_t kPiece = 256u << 10;
}

// A text in memory has no stream: eof_ is set from the start, so fill never loads or moves bytes
// and buf_ stays empty. The NUL check that fill makes piece by piece is made here over the whole
// text.
TextInput::TextInput(std::string_view text) : d_(text.data()), end_(text.size()), eof_(true) {
  if (const void *nul = std::memchr(d_, 0, end_)) {
    const size_t at = (size_t)((const char *)nul - d_);
    fail_at(at, format("line %d holds a NUL byte (names and values cannot hold one)",
                       1 + (int)std::count(d_, d_ + at, '\n')));
  }
}

int TextInput::open(const std::string &path, std::string *err) {
  in_ = std::make_unique<InputStream>();
  if (int rc = in_->open(path, err)) {
    in_.reset();
    return rc;
  }
  buf_.resize(kPiece);
  d_ = buf_.data();
  pos_ = end_ = 0;
  eof_ = false;
  return 0;
}

void TextInput::open_source(InputStream::Source source) {
  in_ = std::make_unique<InputStream>();
  in_->open_source(std::move(source));
  buf_.resize(kPiece);
  d_ = buf_.data();
  pos_ = end_ = 0;
  eof_ = false;
}

// The first error is kept, and end_ can only move down: bytes before the offset can still be
// looked at, but nothing more is loaded.
void TextInput::fail_at(size_t offset, const std::string &why) {
  if (error_.empty()) error_ = why.empty() ? std::string("the file could not be read") : why;
  end_ = std::min(end_, offset);
  eof_ = true;
  in_.reset();
}

bool TextInput::fill(size_t need, const char *what) {
  while (end_ - pos_ < need) {
    if (eof_) return false;
    // A line of exactly kMaxLine bytes needs one byte more for its '\n' to be seen, hence the + 1.
    if (need > kMaxLine + 1) {
      const int at = line_ + (int)std::count(d_ + pos_, d_ + end_, '\n');
      fail_at(end_, format("line %d %s longer than %zu MiB", at, what, kMaxLine >> 20));
      return false;
    }
    // Unread bytes to the front, room for a piece behind them.
    const size_t unread = end_ - pos_;
    if (pos_ > 0) {
      std::memmove(buf_.data(), buf_.data() + pos_, unread);
      pos_ = 0;
      end_ = unread;
    }
    // Keeps at least half a piece free for the read. With 200 KiB unread in a 256 KiB buffer, 328
    // KiB are wanted, so it grows to 456 KiB.
    if (buf_.size() < std::max(need, end_ + kPiece / 2)) buf_.resize(std::max(need, end_ + kPiece / 2) + kPiece / 2);
    d_ = buf_.data();
    const long k = in_->read(buf_.data() + end_, buf_.size() - end_);
    if (k < 0) {
      fail_at(end_, in_->why());
      return false;
    }
    if (k == 0) {
      eof_ = true;
      in_.reset();
      return false;
    }
    const char *fresh = d_ + end_;
    end_ += (size_t)k;
    if (const void *nul = std::memchr(fresh, 0, (size_t)k)) {
      const size_t at = (size_t)((const char *)nul - d_);
      const int l = line_ + (int)std::count(d_ + pos_, d_ + at, '\n');
      fail_at(at, format("line %d holds a NUL byte (names and values cannot hold one)", l));
      return false;
    }
  }
  return true;
}

int TextInput::peek_more(size_t k) {
  if (!fill(k + 1, "holds a word")) return -1;
  return (unsigned char)d_[pos_ + k];
}

void TextInput::skip(size_t n) {
  line_ += (int)std::count(d_ + pos_, d_ + pos_ + n, '\n');
  pos_ += n;
}

void TextInput::skip_to_line_end() {
  while (true) {
    const char *nl = (const char *)std::memchr(d_ + pos_, '\n', end_ - pos_);
    if (nl) {
      // Stops on the '\n' without passing it, so line_ still holds and the skip or next_line that
      // passes it does the counting.
      pos_ = (size_t)(nl - d_);
      return;
    }
    // With nothing left unread, peek loads the next piece over the old one, so a long comment does
    // not grow the window.
    pos_ = end_;
    if (peek() < 0) return;
  }
}

void TextInput::skip_rest() {
  while (peek() >= 0) skip(end_ - pos_);
}

bool TextInput::next_line(std::string_view *line) {
  // Bytes already searched, counted from pos_ because fill may move the unread bytes to the front.
  size_t scanned = 0;
  while (true) {
    const char *nl = (const char *)std::memchr(d_ + pos_ + scanned, '\n', end_ - pos_ - scanned);
    if (nl) {
      const size_t len = (size_t)(nl - (d_ + pos_));
      if (len > kMaxLine) {
        fail_at(pos_, format("line %d is longer than %zu MiB", line_, kMaxLine >> 20));
        return false;
      }
      *line = std::string_view(d_ + pos_, len);
      pos_ += len + 1;
      last_line_ = line_++;
      return true;
    }
    scanned = end_ - pos_;
    if (!fill(scanned + 1, "is")) {
      if (failed() || end_ == pos_) return false;
      // The last line, without a line end.
      *line = std::string_view(d_ + pos_, end_ - pos_);
      pos_ = end_;
      last_line_ = line_;
      return true;
    }
  }
}

}  // namespace xrv
