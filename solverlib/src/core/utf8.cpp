// UTF-8 validation of the texts that callers read back as text (names).
// Strict, as a decoder that rejects malformed input reads it: no overlong
// forms, no surrogates, nothing above U+10FFFF.
#include "core/internal.h"

namespace xrv {

bool valid_utf8(const char *text, size_t len) {
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  size_t i = 0;
  while (i < len) {
    const unsigned c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) lo = 0xA0;       // overlong
      if (c == 0xED) hi = 0x9F;       // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) lo = 0x90;       // overlong
      if (c == 0xF4) hi = 0x8F;       // above U+10FFFF
    } else {
      return false;
    }
    if (len - i <= (size_t)more) return false;
    if (s[i + 1] < lo || s[i + 1] > hi) return false;
    for (int k = 2; k <= more; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += (size_t)more + 1;
  }
  return true;
}

bool valid_utf8(const std::string &text) { return valid_utf8(text.data(), text.size()); }

}  // namespace xrv
