// Where the batch queue is (ZRManager), batch IDs and status names.
//
// ZRManager forms:
//   ""                                     the default directory queue
//   file:///absolute/path                  a directory queue
//   redis://[user[:password]@]host[:port][/db]   a Redis (or Valkey) server
// User and password may be percent-encoded.  When the URL carries none,
// ZRAPIAccessID and ZRAPISecret give them.  A password is never copied into
// a message: texts show the URL with its password replaced by "***".
#include "batch/queue_store.h"
#include "core/internal.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

namespace xrv {

namespace {

// Turns the ZRManager text into a Manager record and opens the store that record calls for; the
// rest makes and checks batch IDs and prepares names for messages. parse_manager drives the first
// part: it resets its result, picks the form by prefix, cuts the URL at its separators and only
// then decodes the percent escapes of the pieces. open_store then looks at nothing but the
// record's kind. The functions share no state, and failures come back as a code with a text, as
// false, or as an empty string.
int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool percent_decode(const std::string &in, std::string *out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      *out += in[i];
      continue;
    }
    // Two digits must follow the '%': "%4" is refused, while "%41" at the very end still passes.
    // On false, *out keeps what was decoded so far.
    if (i + 2 >= in.size()) return false;
    int h = hexval(in[i + 1]), l = hexval(in[i + 2]);
    if (h < 0 || l < 0) return false;
    *out += (char)(h * 16 + l);
    // Skips the two digits; the loop's own step passes the '%'. "%2F" gives 2 * 16 + 15 = 47, a
    // '/'.
    i += 2;
  }
  return true;
}

// The URL as it may appear in a message: the password part masked.
std::string masked(const std::string &url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  size_t start = scheme + 3;
  size_t at = url.find('@', start);
  size_t slash = url.find('/', start);
  if (at == std::string::npos || (slash != std::string::npos && slash < at)) return url;
  size_t colon = url.find(':', start);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

bool parse_int(const std::string &s, long lo, long hi, long *v) {
  // Nine digits at most, so strtol cannot overflow even a 32-bit long; leading zeros count towards
  // the nine.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  *v = std::strtol(s.c_str(), nullptr, 10);
  return *v >= lo && *v <= hi;
}

}  // namespace

std::string Manager::display() const {
  if (kind == Dir) return "file://" + path;
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return format("redis://%s:%d/%d", h.c_str(), port, db);
}

std::string default_queue_dir() {
  const char *xdg = std::getenv("XDG_CACHE_HOME");
  std::string base;
  // An unset, empty or relative value is passed over, since a relative one would make the queue
  // depend on the working directory of each process.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/') {
      base = home;
    } else {
      // Without a usable HOME the password database is asked; if that has no entry either, the
      // queue lands under /tmp/.cache.
      struct passwd *pw = getpwuid(getuid());
      base = (pw && pw->pw_dir) ? pw->pw_dir : "/tmp";
    }
    base += "/.cache";
  }
  return base + "/tavrixpy/batch";
}

int parse_manager(const std::string &url, const std::string &access_id, const std::string &secret,
                  Manager *out, std::string *err) {
  *out = Manager();
  const std::string shown = masked(url);
  auto bad = [&](const char *why) {
    *err = format("Invalid batch manager '%s' (parameter ZRManager): %s", shown.c_str(), why);
    return XRV_ERROR_INVALID_ARGUMENT;
  };
  if (url.empty()) {
    out->kind = Manager::Dir;
    out->path = default_queue_dir();
    return 0;
  }
  if (url.rfind("file://", 0) == 0) {
    std::string rest = url.substr(7);
    if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/') return bad("a file URL names an absolute path, as in file:///path");
    std::string path;
    if (!percent_decode(rest, &path)) return bad("malformed percent escape");
    // An escape "%00" decodes to a NUL, at which system calls would end the path, naming another
    // directory than the one given.
    if (path.find('\0') != std::string::npos) return bad("NUL in path");
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    out->kind = Manager::Dir;
    out->path = path;
    return 0;
  }
  if (url.rfind("redis://", 0) != 0)
    return bad("expected an empty value, file:///path or redis://[user:password@]host:port[/db]");
  std::string rest = url.substr(8);
  std::string auth;
  size_t slash = rest.find('/');
  std::string hostport = rest.substr(0, slash);
  std::string dbpart = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  size_t at = hostport.rfind('@');
  if (at != std::string::npos) {
    auth = hostport.substr(0, at);
    hostport = hostport.substr(at + 1);
  }
  out->kind = Manager::Redis;
  if (!auth.empty()) {
    // Split at the first colon and before decoding, so an escaped colon stays part of its piece:
    // "a%3Ab:c" is user "a:b" with password "c". Without a colon, the whole text is the user.
    size_t colon = auth.find(':');
    std::string u = auth.substr(0, colon), p;
    if (colon != std::string::npos) p = auth.substr(colon + 1);
    if (!percent_decode(u, &out->user) || !percent_decode(p, &out->password))
      return bad("malformed percent escape in the credentials");
  }
  if (hostport.empty()) return bad("no host");
  std::string portpart;
  if (hostport[0] == '[') {
    // For "[::1]:6380" close is 4: the host is the three characters from 1, "::1", and ":6380" is
    // left for the port.
    size_t close = hostport.find(']');
    if (close == std::string::npos) return bad("unterminated [IPv6 address]");
    out->host = hostport.substr(1, close - 1);
    std::string after = hostport.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return bad("malformed host");
      portpart = after.substr(1);
    }
  } else {
    size_t colon = hostport.rfind(':');
    out->host = hostport.substr(0, colon);
    if (colon != std::string::npos) portpart = hostport.substr(colon + 1);
  }
  if (out->host.empty()) return bad("no host");
  // The unsigned char matters: isalnum is undefined for negative values, which bytes above 127 can
  // be in a plain char.
  for (unsigned char c : out->host)
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_')) return bad("malformed host name");
  long v = 0;
  // An absent port, or a colon with nothing after it, keeps Manager's default of 6379.
  if (!portpart.empty()) {
    if (!parse_int(portpart, 1, 65535, &v)) return bad("the port must be a number from 1 to 65535");
    out->port = (int)v;
  }
  while (!dbpart.empty() && dbpart.back() == '/') dbpart.pop_back();
  if (!dbpart.empty()) {
    if (!parse_int(dbpart, 0, 100000, &v)) return bad("the database must be a number");
    out->db = (int)v;
  }
  // The pair is taken from the parameters only as a whole: a URL that names just a user is not
  // completed with `secret`. These values are used as they are, without percent decoding.
  if (out->user.empty() && out->password.empty()) {
    out->user = access_id;
    out->password = secret;
  }
  return 0;
}

int open_store(const Manager &m, const StoreOptions &opt, std::unique_ptr<QueueStore> *out, std::string *err) {
  // Only the directory store takes `opt`, as only there does a submit start a worker.
  return m.kind == Manager::Redis ? open_redis_store(m, out, err) : open_dir_store(m, opt, out, err);
}

std::string random_hex(int bytes) {
  unsigned char buf[64];
  if (bytes > 64) bytes = 64;
  size_t got = 0;
  while (got < (size_t)bytes) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from `got` until the buffer is filled.
    ssize_t n = getrandom(buf + got, (size_t)bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::string();
    }
    got += (size_t)n;
  }
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < bytes; ++i) {
    s += digits[buf[i] >> 4];
    s += digits[buf[i] & 15];
  }
  return s;
}

int new_batch_id(std::string *id, std::string *err) {
  *id = random_hex(16);
  // random_hex reports failure by an empty string, so the length is the check: 16 bytes make 32
  // digits.
  if (id->size() != 32) {
    *err = format("Unable to draw a random batch ID: %s", std::strerror(errno));
    return XRV_ERROR_INTERNAL;
  }
  return 0;
}

// Upper case is refused too, so an ID has one spelling as key and file name; neither '/' nor '.'
// can get into a path through it.
bool valid_batch_id(const std::string &id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string shown_name(const std::string &name) {
  std::string out;
  for (unsigned char c : name.substr(0, 80)) out += c >= 0x20 && c < 0x7f && c != '\'' ? (char)c : '?';
  if (name.size() > 80) out += "...";
  return "'" + out + "'";
}

const char *batch_status_name(int status) {
  switch (status) {
    case XRV_BATCH_CREATED: return "CREATED";
    case XRV_BATCH_SUBMITTED: return "SUBMITTED";
    case XRV_BATCH_ABORTED: return "ABORTED";
    case XRV_BATCH_FAILED: return "FAILED";
    case XRV_BATCH_COMPLETED: return "COMPLETED";
    default: return "UNKNOWN";
  }
}

}  // namespace xrv
