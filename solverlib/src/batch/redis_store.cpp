// The batch queue on a Redis (or Valkey) server, through hiredis.
//
// Keys (all under the prefix "tavrix:batch:"):
//   req:<id>      hash: status, epoch, attempts, errcode, errmsg, worker,
//                 model, solution (both records of request_codec.h, with
//                 their checksums), records (the record format, absent in a
//                 request written before records were bound to requests),
//                 modelsize and solsize (the records' lengths as stored) and
//                 times (seconds since the epoch)
//   pending       list of waiting IDs; submit pushes left, workers take right
//   proc:<wid>    list of the IDs worker <wid> has taken
//   workers       hash: worker name -> its connection's client id
//   hb:<wid>      the worker's heartbeat, expiring after kHeartbeatTtlMs
//   gone:<id>     tombstone of a discarded request
//
// Every change of state is one Lua script, so it is atomic on the server.
// A worker takes a request with BLMOVE pending -> proc:<wid> (atomic and
// blocking), then claims it by script; if it dies in between, the ID is in
// its proc list and goes back with the rest.  A worker counts as dead when
// its heartbeat expired or, where the server lets us list clients, when its
// connection is gone (a killed process is noticed at once).
//
// The submitter writes the record in CREATED and flips it to SUBMITTED and
// into `pending` with a second command sent in the same round trip: the
// queue never holds an ID whose record is incomplete.  Every script looks
// at the tombstone first, so a discarded request whose record is put back
// stays discarded.
#include "batch/queue_store.h"
#include "core/internal.h"

#include "hiredis.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <climits>
#include <set>
#include <string_view>
#include <sys/uio.h>
#include <thread>

namespace xrv {

namespace {

const std::string kPrefix = "tavrix:batch:";
constexpr long kHeartbeatTtlMs = 10000;
constexpr long kGoneTtlSec = 30L * 24 * 3600;

std::string now_text() { return std::to_string((long long)std::time(nullptr)); }

struct ReplyDeleter {
  void operator()(redisReply *r) const {
    if (r) freeReplyObject(r);
  }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

// Lua scripts (KEYS and ARGV as each comment says).  Fields are read from
// a shared server and checked before they are believed: XRV_SOUND_FIELDS
// opens every script that changes an epoch or believes a status, so a
// record the queue never wrote (a status "02", an epoch "x" or past 18
// digits, an error code that is no int, a record without a status) is
// answered as damaged, never changed half-way or passed over as another
// status.  A damaged record reads as FAILED (RedisStore::state): a retry
// queues it again at an epoch the queue writes, a discard removes it.
#define XRV_SOUND_FIELDS                                                                 \
  "local function status_ok(s) return s == '1' or s == '2' or s == '3' or s == '4' or " \
  "s == '5' end\n"                                                                     \
  "local function epoch_ok(e) return type(e) == 'string' and #e <= 18 and "             \
  "string.match(e, '^%d+$') ~= nil end\n"                                              \
  "local function errcode_ok(c) return not c or (#c <= 19 and "                         \
  "string.match(c, '^-?%d+$') ~= nil and tonumber(c) >= -2147483648 and "               \
  "tonumber(c) <= 2147483647) end\n"
// KEYS req, pending; ARGV id, now
const char *kFlip = R"(
if redis.call('HGET', KEYS[1], 'status') ~= '1' then return 0 end
redis.call('HSET', KEYS[1], 'status', '2', 'epoch', '1', 'submitted', ARGV[2])
redis.call('LPUSH', KEYS[2], ARGV[1])
return 1)";
// KEYS req, pending, gone; ARGV id.  Returns the status after the call,
// -1 unknown, -2 discarded, -3 damaged.
const char *kAbort = XRV_SOUND_FIELDS R"(
if redis.call('EXISTS', KEYS[3]) == 1 then return -2 end
local st = redis.call('HGET', KEYS[1], 'status')
if not st then return -1 - 2 * redis.call('EXISTS', KEYS[1]) end
if not status_ok(st) or not epoch_ok(redis.call('HGET', KEYS[1], 'epoch')) or
   not errcode_ok(redis.call('HGET', KEYS[1], 'errcode')) then return -3 end
if st == '1' or st == '2' then
  redis.call('HSET', KEYS[1], 'status', '3', 'errcode', '0', 'errmsg', '')
  redis.call('HINCRBY', KEYS[1], 'epoch', 1)
  redis.call('LREM', KEYS[2], 0, ARGV[1])
  return 3
end
return tonumber(st))";
// KEYS req, pending, gone; ARGV id.  Returns 2 when re-queued, else the
// status that forbids it, -1 unknown, -2 discarded.  A damaged record reads
// as FAILED (RedisStore::state), and is queued again like one, at an epoch
// sound again (no run finishes it: a run's worker is forgotten).
const char *kRetry = XRV_SOUND_FIELDS R"(
if redis.call('EXISTS', KEYS[3]) == 1 then return -2 end
if redis.call('EXISTS', KEYS[1]) == 0 then return -1 end
local st = redis.call('HGET', KEYS[1], 'status')
local e = redis.call('HGET', KEYS[1], 'epoch')
local sound = status_ok(st) and epoch_ok(e) and errcode_ok(redis.call('HGET', KEYS[1], 'errcode'))
if sound and st ~= '3' and st ~= '4' then return -10 - tonumber(st) end
redis.call('HSET', KEYS[1], 'status', '2', 'errcode', '0', 'errmsg', '', 'attempts', '0')
if epoch_ok(e) then redis.call('HINCRBY', KEYS[1], 'epoch', 1) else redis.call('HSET', KEYS[1], 'epoch', '1') end
redis.call('HDEL', KEYS[1], 'worker', 'solution', 'solsize')
redis.call('LPUSH', KEYS[2], ARGV[1])
return 2)";
// KEYS req, pending, gone; ARGV id, ttl.  1 discarded now, -1 unknown,
// -2 discarded before (what was put back since goes again).
const char *kDiscard = R"(
if redis.call('EXISTS', KEYS[3]) == 1 then
  redis.call('DEL', KEYS[1])
  redis.call('LREM', KEYS[2], 0, ARGV[1])
  return -2
end
if redis.call('EXISTS', KEYS[1]) == 0 then return -1 end
redis.call('DEL', KEYS[1])
redis.call('LREM', KEYS[2], 0, ARGV[1])
redis.call('SET', KEYS[3], '1', 'EX', ARGV[2])
return 1)";
// KEYS req, proc, gone, pending; ARGV id, wid, now, most attempts,
// abandoned text, its code, damaged text, the newest record format known.
// {epoch, model, records, modelsize, the model's length} when claimed (the
// model false when it is longer than modelsize); else, dropped: the status
// ('' no record, 'gone' discarded); left in the queue: 'newer <format>' (a
// record format after ARGV[8], put back at the tail); failed here:
// 1 damaged, 2 abandoned.
const char *kClaim = XRV_SOUND_FIELDS R"(
if redis.call('EXISTS', KEYS[3]) == 1 then
  redis.call('LREM', KEYS[2], 0, ARGV[1])
  return 'gone'
end
local st = redis.call('HGET', KEYS[1], 'status')
local sound = status_ok(st) and epoch_ok(redis.call('HGET', KEYS[1], 'epoch'))
if (st or redis.call('EXISTS', KEYS[1]) == 1) and not sound then
  -- Failed with the text, at an epoch no run holds: it reads as FAILED and
  -- can be retried or discarded.
  if epoch_ok(redis.call('HGET', KEYS[1], 'epoch')) then
    redis.call('HINCRBY', KEYS[1], 'epoch', 1)
  else
    redis.call('HSET', KEYS[1], 'epoch', '1')
  end
  redis.call('HSET', KEYS[1], 'status', '4', 'errcode', ARGV[6], 'errmsg', ARGV[7], 'finished', ARGV[3])
  redis.call('LREM', KEYS[2], 0, ARGV[1])
  return 1
end
if st ~= '2' then
  redis.call('LREM', KEYS[2], 0, ARGV[1])
  if st then return st end
  return ''
end
local r = redis.call('HGET', KEYS[1], 'records')
if r and string.match(r, '^%d+$') and (#r > 9 or tonumber(r) > tonumber(ARGV[8])) then
  redis.call('LREM', KEYS[2], 0, ARGV[1])
  redis.call('LPUSH', KEYS[4], ARGV[1])
  return 'newer ' .. string.sub(r, 1, 20)
end
local a = redis.call('HGET', KEYS[1], 'attempts') or '0'
if not string.match(a, '^%d+$') then
  redis.call('HSET', KEYS[1], 'status', '4', 'errcode', ARGV[6], 'errmsg', ARGV[7], 'finished', ARGV[3])
  redis.call('LREM', KEYS[2], 0, ARGV[1])
  return 1
end
local most = tonumber(ARGV[4])
local n = most + 1
if #a <= 9 then n = tonumber(a) + 1 end
if n > most then
  redis.call('HSET', KEYS[1], 'status', '4', 'errcode', ARGV[6], 'errmsg', ARGV[5], 'finished', ARGV[3])
  redis.call('LREM', KEYS[2], 0, ARGV[1])
  return 2
end
redis.call('HSET', KEYS[1], 'attempts', tostring(n), 'worker', ARGV[2], 'started', ARGV[3])
local v = redis.call('HMGET', KEYS[1], 'epoch', 'records', 'modelsize')
local len = redis.call('HSTRLEN', KEYS[1], 'model')
local limit = tonumber(v[3])
local m = false
if not limit or len <= limit then m = redis.call('HGET', KEYS[1], 'model') end
return {v[1], m, v[2], v[3], len})";
// KEYS req, proc, gone; ARGV id, wid, epoch, status, errcode, errmsg,
// solution, now.
const char *kFinish = R"(
redis.call('LREM', KEYS[2], 0, ARGV[1])
if redis.call('EXISTS', KEYS[3]) == 1 then return 0 end
local v = redis.call('HMGET', KEYS[1], 'status', 'epoch', 'worker')
if v[1] ~= '2' or v[2] ~= ARGV[3] or v[3] ~= ARGV[2] then return 0 end
if ARGV[4] == '5' then
  redis.call('HSET', KEYS[1], 'status', '5', 'errcode', '0', 'errmsg', '', 'solution', ARGV[7],
             'solsize', tostring(#ARGV[7]), 'finished', ARGV[8])
else
  redis.call('HSET', KEYS[1], 'status', ARGV[4], 'errcode', ARGV[5], 'errmsg', ARGV[6], 'finished', ARGV[8])
end
return 1)";
// KEYS req; ARGV epoch, errcode, errmsg, now.  Fails a COMPLETED record
// whose solution is damaged, unless a retry moved its epoch on.
const char *kFailCompleted = R"(
local v = redis.call('HMGET', KEYS[1], 'status', 'epoch')
if v[1] ~= '5' or v[2] ~= ARGV[1] then return 0 end
redis.call('HSET', KEYS[1], 'status', '4', 'errcode', ARGV[2], 'errmsg', ARGV[3], 'finished', ARGV[4])
redis.call('HDEL', KEYS[1], 'solution', 'solsize')
return 1)";
// KEYS req, proc; ARGV id, wid, errcode, errmsg, now.  Fails a claimed
// record that no run could finish.
const char *kFailClaimed = R"(
redis.call('LREM', KEYS[2], 0, ARGV[1])
local v = redis.call('HMGET', KEYS[1], 'status', 'worker')
if v[1] ~= '2' or v[2] ~= ARGV[2] then return 0 end
redis.call('HSET', KEYS[1], 'status', '4', 'errcode', ARGV[3], 'errmsg', ARGV[4], 'finished', ARGV[5])
return 1)";
// KEYS req, gone, pending, workers; ARGV id, prefix.  {status, errcode,
// errmsg}; -2 discarded, -1 unknown, -3 damaged.  A SUBMITTED record that
// is neither pending nor in a worker's list (its stored status was
// changed) would wait for ever: it goes back to the queue, as a dead
// worker's request does.
const char *kState = XRV_SOUND_FIELDS R"(
if redis.call('EXISTS', KEYS[2]) == 1 then return -2 end
local v = redis.call('HMGET', KEYS[1], 'status', 'errcode', 'errmsg')
if not v[1] then return -1 - 2 * redis.call('EXISTS', KEYS[1]) end
if not status_ok(v[1]) or not epoch_ok(redis.call('HGET', KEYS[1], 'epoch')) then return -3 end
if v[1] == '2' and not redis.call('LPOS', KEYS[3], ARGV[1]) then
  local wk = redis.call('HGET', KEYS[1], 'worker')
  if wk and redis.call('LPOS', ARGV[2] .. 'proc:' .. wk, ARGV[1]) then return v end
  for _, w in ipairs(redis.call('HKEYS', KEYS[4])) do
    if redis.call('LPOS', ARGV[2] .. 'proc:' .. w, ARGV[1]) then return v end
  end
  redis.call('HINCRBY', KEYS[1], 'epoch', 1)
  redis.call('HDEL', KEYS[1], 'worker')
  redis.call('RPUSH', KEYS[3], ARGV[1])
end
return v)";
// KEYS req, gone.  -2 discarded, -1 unknown, -3 damaged; else {status,
// epoch, records, solsize, the solution's length, the solution (false
// unless COMPLETED, and when it is longer than solsize)}.
const char *kSolution = XRV_SOUND_FIELDS R"(
if redis.call('EXISTS', KEYS[2]) == 1 then return -2 end
local v = redis.call('HMGET', KEYS[1], 'status', 'epoch', 'records', 'solsize')
if not v[1] then return -1 - 2 * redis.call('EXISTS', KEYS[1]) end
if not status_ok(v[1]) or not epoch_ok(v[2]) then return -3 end
local len = redis.call('HSTRLEN', KEYS[1], 'solution')
local limit = tonumber(v[4])
local s = false
if v[1] == '5' and (not v[4] or (limit and len <= limit)) then s = redis.call('HGET', KEYS[1], 'solution') end
return {v[1], v[2], v[3], v[4], len, s})";
// KEYS workers, hb; ARGV wid, client id, ttl ms.
const char *kBeat = R"(
redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
redis.call('SET', KEYS[2], '1', 'PX', ARGV[3])
return 1)";
// KEYS proc, workers, hb, pending; ARGV wid, prefix, '1' to forget the
// worker.  Puts the worker's running requests back at the head of the
// queue (a damaged epoch is left for the claim to fail; one another worker
// claimed meanwhile stays with it) and, with ARGV[3], forgets the worker.
const char *kRequeue = XRV_SOUND_FIELDS R"(
local ids = redis.call('LRANGE', KEYS[1], 0, -1)
local n = 0
for i = #ids, 1, -1 do
  local k = ARGV[2] .. 'req:' .. ids[i]
  local v = redis.call('HMGET', k, 'status', 'worker')
  if v[1] == '2' and (not v[2] or v[2] == ARGV[1]) then
    if epoch_ok(redis.call('HGET', k, 'epoch')) then redis.call('HINCRBY', k, 'epoch', 1) end
    redis.call('HDEL', k, 'worker')
    redis.call('RPUSH', KEYS[4], ids[i])
    n = n + 1
  end
end
redis.call('DEL', KEYS[1])
if ARGV[3] == '1' then
  redis.call('DEL', KEYS[3])
  redis.call('HDEL', KEYS[2], ARGV[1])
end
return n)";
// KEYS req, proc, pending, gone; ARGV id, wid, epoch.  A claimed request
// given back uncounted, at the head of the queue, while the claim still
// holds.
const char *kHandBack = R"(
redis.call('LREM', KEYS[2], 0, ARGV[1])
if redis.call('EXISTS', KEYS[4]) == 1 then return 0 end
local v = redis.call('HMGET', KEYS[1], 'status', 'epoch', 'worker', 'attempts')
if v[1] ~= '2' or v[2] ~= ARGV[3] or v[3] ~= ARGV[2] then return 0 end
local a = tonumber(v[4]) or 1
if a > 0 then a = a - 1 end
redis.call('HSET', KEYS[1], 'attempts', tostring(a))
redis.call('HDEL', KEYS[1], 'worker')
redis.call('RPUSH', KEYS[3], ARGV[1])
return 1)";
// KEYS proc, pending; ARGV id.  An entry this worker passes over goes to
// the tail of the queue, untouched.
const char *kPassBack = R"(
if redis.call('LREM', KEYS[1], 0, ARGV[1]) > 0 then redis.call('LPUSH', KEYS[2], ARGV[1]) end
return 1)";

class Conn {
 public:
  explicit Conn(const Manager &m, int timeout_s = 60) : m_(m), timeout_s_(timeout_s) {}
  ~Conn() { close(); }
  void close() {
    if (c_) redisFree(c_);
    c_ = nullptr;
  }
  bool connected() const { return c_ && !c_->err; }

  int connect(std::string *err) {
    close();
    struct timeval tv = {std::min(5, timeout_s_), 0};
    c_ = redisConnectWithTimeout(m_.host.c_str(), m_.port, tv);
    if (!c_ || c_->err) {
      *err = format("Unable to reach the batch manager %s: %s", m_.display().c_str(),
                    c_ ? c_->errstr : "out of memory");
      close();
      return XRV_ERROR_NETWORK;
    }
    struct timeval cmd = {timeout_s_, 0};
    redisSetTimeout(c_, cmd);
    redisEnableKeepAlive(c_);
    if (!m_.password.empty()) {
      std::vector<std::string_view> a = {"AUTH"};
      if (!m_.user.empty()) a.push_back(m_.user);
      a.push_back(m_.password);
      Reply r;
      int rc = raw(a, &r, err);
      if (rc) return rc;
      if (r->type == REDIS_REPLY_ERROR) {
        *err = format("The batch manager %s refused the credentials: %s", m_.display().c_str(), r->str);
        close();
        return XRV_ERROR_SECURITY;
      }
    }
    Reply r;
    if (int rc = raw({"SELECT", std::to_string(m_.db)}, &r, err)) return rc;
    if (r->type == REDIS_REPLY_ERROR) {
      bool auth = std::strncmp(r->str, "NOAUTH", 6) == 0 || std::strncmp(r->str, "WRONGPASS", 9) == 0 ||
                  std::strncmp(r->str, "NOPERM", 6) == 0;
      *err = auth ? format("The batch manager %s requires credentials (ZRAPIAccessID and ZRAPISecret, or a "
                           "user and password in ZRManager): %s",
                           m_.display().c_str(), r->str)
                  : format("The batch manager %s refused database %d: %s", m_.display().c_str(), m_.db, r->str);
      close();
      return auth ? XRV_ERROR_SECURITY : XRV_ERROR_ZRWORKER;
    }
    return 0;
  }

  // One command; an error reply comes back as a reply, I/O errors as a status.
  int raw(const std::vector<std::string_view> &args, Reply *out, std::string *err) {
    std::vector<const char *> argv(args.size());
    std::vector<size_t> lens(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      argv[i] = args[i].data();
      lens[i] = args[i].size();
    }
    out->reset(static_cast<redisReply *>(redisCommandArgv(c_, (int)args.size(), argv.data(), lens.data())));
    if (!*out) return io_error(err);
    return 0;
  }

  // Commands sent in one round trip; error replies are failures.  Arguments
  // are views: a temporary passed in lives until the call returns.
  using Command = std::vector<std::string_view>;
  int run(const std::vector<Command> &cmds, std::vector<Reply> *out, std::string *err) {
    if (!connected())
      if (int rc = connect(err)) return rc;
    for (const Command &args : cmds) {
      size_t biggest = 0;
      for (auto a : args) biggest = std::max(biggest, a.size());
      int rc = biggest >= kDirectWrite ? send_direct(args, err) : append(args, err);
      if (rc) return rc;
    }
    out->clear();
    int rc = 0;
    for (size_t i = 0; i < cmds.size(); ++i) {
      void *r = nullptr;
      if (redisGetReply(c_, &r) != REDIS_OK) return io_error(err);
      Reply reply(static_cast<redisReply *>(r));
      if (reply->type == REDIS_REPLY_ERROR && !rc) {
        *err = format("The batch manager %s answered: %s", m_.display().c_str(), reply->str);
        rc = XRV_ERROR_ZRWORKER;
      }
      out->push_back(std::move(reply));
    }
    return rc;
  }

  int one(const Command &args, Reply *out, std::string *err) {
    std::vector<Reply> r;
    int rc = run({args}, &r, err);
    if (!r.empty()) *out = std::move(r[0]);
    return rc;
  }

 private:
  // Arguments this large go straight to the socket: hiredis would copy the
  // whole command into its output buffer first (a model of many megabytes).
  static constexpr size_t kDirectWrite = size_t(1) << 16;

  int append(const Command &args, std::string *err) {
    std::vector<const char *> argv(args.size());
    std::vector<size_t> lens(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      argv[i] = args[i].data();
      lens[i] = args[i].size();
    }
    if (redisAppendCommandArgv(c_, (int)args.size(), argv.data(), lens.data()) != REDIS_OK) return io_error(err);
    return 0;
  }

  // Writes the command in the protocol's own form, after whatever hiredis
  // still holds for earlier commands, so the order stays.
  int send_direct(const Command &args, std::string *err) {
    for (int done = 0; !done;)
      if (redisBufferWrite(c_, &done) != REDIS_OK) return io_error(err);
    std::vector<struct iovec> iov;
    std::vector<std::string> heads;
    heads.reserve(args.size() + 1);
    heads.push_back(format("*%zu\r\n", args.size()));
    iov.push_back({heads.back().data(), heads.back().size()});
    static const char crlf[] = "\r\n";
    for (auto a : args) {
      heads.push_back(format("$%zu\r\n", a.size()));
      iov.push_back({heads.back().data(), heads.back().size()});
      iov.push_back({const_cast<char *>(a.data()), a.size()});
      iov.push_back({const_cast<char *>(crlf), 2});
    }
    size_t k = 0;
    while (k < iov.size()) {
      ssize_t n = ::writev(c_->fd, iov.data() + k, (int)std::min<size_t>(iov.size() - k, IOV_MAX));
      if (n < 0) {
        if (errno == EINTR) continue;
        *err = format("Lost the connection to the batch manager %s: %s", m_.display().c_str(),
                      errno == EAGAIN ? "timed out" : std::strerror(errno));
        close();
        return XRV_ERROR_NETWORK;
      }
      for (size_t left = (size_t)n; left > 0 && k < iov.size();) {
        if (left >= iov[k].iov_len) {
          left -= iov[k].iov_len;
          ++k;
        } else {
          iov[k].iov_base = static_cast<char *>(iov[k].iov_base) + left;
          iov[k].iov_len -= left;
          left = 0;
        }
      }
      while (k < iov.size() && iov[k].iov_len == 0) ++k;
    }
    return 0;
  }

  int io_error(std::string *err) {
    *err = format("Lost the connection to the batch manager %s: %s", m_.display().c_str(),
                  c_ && c_->err ? c_->errstr : "no reply");
    close();
    return XRV_ERROR_NETWORK;
  }

  Manager m_;
  int timeout_s_;
  redisContext *c_ = nullptr;
};

std::string str_of(const redisReply *r) {
  if (!r || (r->type != REDIS_REPLY_STRING && r->type != REDIS_REPLY_STATUS)) return std::string();
  return std::string(r->str, r->len);
}

bool is_nil(const redisReply *r) { return !r || r->type == REDIS_REPLY_NIL; }

long long int_of(const redisReply *r) { return r && r->type == REDIS_REPLY_INTEGER ? r->integer : 0; }

// A whole decimal integer (what the store itself writes), nothing else.
bool parse_int(const std::string &text, long long *out) {
  if (text.empty() || text.size() > 19) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *out = text[0] == '-' ? -v : v;
  return true;
}

// The status of a record, when it is one of the queue's, written as the
// queue writes it (one digit: the scripts compare the text); records come
// from a shared server and are checked before they are believed.
bool parse_status(const redisReply *r, int *status) {
  if (!r || r->type != REDIS_REPLY_STRING || r->len != 1) return false;
  const int v = r->str[0] - '0';
  if (v < XRV_BATCH_CREATED || v > XRV_BATCH_COMPLETED) return false;
  *status = v;
  return true;
}

// An epoch as the queue writes it: digits, at most 18 (so one more never
// overflows), as the scripts' epoch_ok.
bool parse_epoch(const std::string &text, long long *v) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  *v = std::stoll(text);
  return true;
}

// The record format a request declares: none (written before records were
// bound: kOlder), the bound one (kBound), or one of a later version
// (kNewer, the number in *newer).  Anything else is damage (kDamaged).
enum class Records { kOlder, kBound, kNewer, kDamaged };
Records records_of(const redisReply *r, long long *newer = nullptr) {
  if (is_nil(r)) return Records::kOlder;
  long long v = 0;
  const std::string t = str_of(r);
  if (r->type != REDIS_REPLY_STRING || t.empty() || t[0] == '-' || !parse_int(t, &v)) return Records::kDamaged;
  if (v == kBoundRecords) return Records::kBound;
  if (v < kBoundRecords) return Records::kDamaged;
  if (newer) *newer = v;
  return Records::kNewer;
}

int damaged(const std::string &id, std::string *err) {
  *err = format("Batch request %s has a damaged record", id.c_str());
  return XRV_ERROR_ZRWORKER;
}

std::string req_key(const std::string &id) { return kPrefix + "req:" + id; }
std::string gone_key(const std::string &id) { return kPrefix + "gone:" + id; }
std::string proc_key(const std::string &wid) { return kPrefix + "proc:" + wid; }
std::string hb_key(const std::string &wid) { return kPrefix + "hb:" + wid; }
const std::string kPending = kPrefix + "pending";
const std::string kWorkers = kPrefix + "workers";

// What the scripts answer for a record they cannot use: -1 none, -2
// discarded, -3 damaged (a record the queue never wrote so).
int missing(const std::string &id, long long code, std::string *err) {
  if (code == -3) return damaged(id, err);
  *err = code == -2 ? format("Batch request %s was discarded; its data is no longer available", id.c_str())
                    : format("No batch request with ID %s", id.c_str());
  return XRV_ERROR_DATA_NOT_AVAILABLE;
}

class RedisStore : public QueueStore {
 public:
  explicit RedisStore(const Manager &m) : m_(m), main_(m), watch_(m) {}

  int connect(std::string *err) { return main_.connect(err); }

  int submit(const std::string &id, const std::string &model, std::string *err) override {
    const std::string t = now_text();
    std::vector<Reply> r;
    const std::string records = std::to_string(kBoundRecords), size = std::to_string(model.size());
    int rc = main_.run({{"HSET", req_key(id), "status", "1", "epoch", "0", "errcode", "0", "errmsg", "", "model",
                         model, "records", records, "modelsize", size, "created", t},
                        {"EVAL", kFlip, "2", req_key(id), kPending, id, t}},
                       &r, err);
    if (rc) return rc;
    if (int_of(r[1].get()) != 1) {
      *err = format("The batch manager %s did not take request %s", m_.display().c_str(), id.c_str());
      return XRV_ERROR_ZRWORKER;
    }
    return 0;
  }

  int state(const std::string &id, RequestState *st, std::string *err) override {
    Reply r;
    if (int rc = main_.one({"EVAL", kState, "4", req_key(id), gone_key(id), kPending, kWorkers, id, kPrefix}, &r, err))
      return rc;
    // A record the queue never wrote so reads as a failure that says so:
    // it can be opened, discarded and retried (a worker that claims it
    // fails it with the same text).
    auto damage = [&] {
      st->status = XRV_BATCH_FAILED;
      st->errcode = damaged(id, &st->errmsg);
      return 0;
    };
    if (r->type == REDIS_REPLY_INTEGER) return r->integer == -3 ? damage() : missing(id, r->integer, err);
    const redisReply *v = r.get();
    if (v->type != REDIS_REPLY_ARRAY || v->elements != 3) return bad_reply(err);
    long long errcode = 0;
    if (!parse_status(v->element[0], &st->status) ||
        (!is_nil(v->element[1]) && !parse_int(str_of(v->element[1]), &errcode)) || errcode < INT_MIN ||
        errcode > INT_MAX || (!is_nil(v->element[2]) && v->element[2]->type != REDIS_REPLY_STRING))
      return damage();
    st->errcode = (int)errcode;
    st->errmsg = str_of(v->element[2]);
    // Every failure the queue stores says what it was: one that does not is
    // damage too.
    if (st->status == XRV_BATCH_FAILED && (st->errcode == 0 || st->errmsg.empty())) return damage();
    return 0;
  }

  int abort(const std::string &id, std::string *err) override {
    Reply r;
    if (int rc = main_.one({"EVAL", kAbort, "3", req_key(id), kPending, gone_key(id), id}, &r, err)) return rc;
    long long v = int_of(r.get());
    if (v == -3) v = XRV_BATCH_FAILED;  // damaged: it reads as failed (state)
    if (v < 0) return missing(id, v, err);
    if (v != XRV_BATCH_ABORTED && v != XRV_BATCH_FAILED && v != XRV_BATCH_COMPLETED) return damaged(id, err);
    if (v != XRV_BATCH_ABORTED) {
      *err = format("Batch request %s has already finished (%s); it cannot be aborted", id.c_str(),
                    batch_status_name((int)v));
      return XRV_ERROR_INVALID_ARGUMENT;
    }
    return 0;
  }

  int retry(const std::string &id, std::string *err) override {
    Reply r;
    if (int rc = main_.one({"EVAL", kRetry, "3", req_key(id), kPending, gone_key(id), id}, &r, err)) return rc;
    long long v = int_of(r.get());
    if (v == -1 || v == -2 || v == -3) return missing(id, v, err);
    if (v != XRV_BATCH_SUBMITTED && v != -10 - XRV_BATCH_CREATED && v != -10 - XRV_BATCH_SUBMITTED &&
        v != -10 - XRV_BATCH_COMPLETED)
      return damaged(id, err);
    if (v != XRV_BATCH_SUBMITTED) {
      *err = format("Batch request %s is %s; only a failed or aborted request can be retried", id.c_str(),
                    batch_status_name((int)(-10 - v)));
      return XRV_ERROR_INVALID_ARGUMENT;
    }
    return 0;
  }

  int discard(const std::string &id, std::string *err) override {
    Reply r;
    if (int rc = main_.one({"EVAL", kDiscard, "3", req_key(id), kPending, gone_key(id), id,
                            std::to_string(kGoneTtlSec)},
                           &r, err))
      return rc;
    long long v = int_of(r.get());
    if (v < 0) return missing(id, v, err);
    return 0;
  }

  int solution(const std::string &id, StoredSolution *out, std::string *err) override {
    Reply r;
    if (int rc = main_.one({"EVAL", kSolution, "2", req_key(id), gone_key(id)}, &r, err)) return rc;
    if (r->type == REDIS_REPLY_INTEGER) return missing(id, r->integer, err);
    const redisReply *v = r.get();
    if (v->type != REDIS_REPLY_ARRAY || v->elements != 6) return bad_reply(err);
    int status = 0;
    long long e = 0, limit = -1;
    if (!parse_status(v->element[0], &status)) return damaged(id, err);
    if (status != XRV_BATCH_COMPLETED) {
      *err = format("Batch request %s has no solution: its status is %s", id.c_str(), batch_status_name(status));
      return XRV_ERROR_DATA_NOT_AVAILABLE;
    }
    if (!parse_epoch(str_of(v->element[1]), &e)) return damaged(id, err);
    long long newer = 0;
    const Records records = records_of(v->element[2], &newer);
    if (records == Records::kDamaged) return damaged(id, err);
    if (records == Records::kNewer) {
      *err = newer_request_text(id, format("record format %lld", newer));
      return XRV_ERROR_FILE_READ;
    }
    out->older_formats = records == Records::kOlder;
    if (!is_nil(v->element[3]) && (!parse_int(str_of(v->element[3]), &limit) || limit < 0)) return damaged(id, err);
    // A bound request's solution is stored with its length.
    if (!out->older_formats && limit < 0) return damaged(id, err);
    out->epoch = e;
    const long long len = int_of(v->element[4]);
    if (limit >= 0 && len > limit) {
      out->damage = format("it has %lld bytes, more than the %lld it can have", len, limit);
      return 0;
    }
    // No solution where one must be: checked as an empty one.
    try {
      out->record = str_of(v->element[5]);
    } catch (const std::bad_alloc &) {
      *err = "Out of memory";
      return XRV_ERROR_OUT_OF_MEMORY;
    }
    return 0;
  }

  int fail_completed(const std::string &id, int64_t epoch, int errcode, const std::string &errmsg,
                     std::string *err) override {
    Reply r;
    return main_.one({"EVAL", kFailCompleted, "1", req_key(id), std::to_string(epoch), std::to_string(errcode),
                      errmsg, now_text()},
                     &r, err);
  }

  int register_worker(const std::string &wid, std::string *err) override {
    Reply r;
    client_id_.clear();
    if (main_.one({"CLIENT", "ID"}, &r, err) == 0 && r->type == REDIS_REPLY_INTEGER)
      client_id_ = std::to_string(r->integer);
    err->clear();
    return beat(main_, wid, err);
  }

  int take(const std::string &wid, double wait_s, Job *job, bool *got, std::string *err) override {
    *got = false;
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.3f", wait_s > 0.001 ? wait_s : 0.001);
    Reply r;
    if (int rc = main_.one({"BLMOVE", kPending, proc_key(wid), "RIGHT", "LEFT", secs}, &r, err)) return rc;
    if (is_nil(r.get())) return 0;
    const std::string id = str_of(r.get());
    // Passed over (a newer format): to the tail, untouched, and a pause, so
    // that a queue of nothing else is not turned over without end.
    auto pause = [&] { std::this_thread::sleep_for(std::chrono::duration<double>(wait_s)); };
    if (passed_over(id)) {
      Reply b;
      int rc = main_.one({"EVAL", kPassBack, "2", proc_key(wid), kPending, id}, &b, err);
      pause();
      return rc;
    }
    std::string damaged_text;
    damaged(id, &damaged_text);
    Reply c;
    if (int rc = main_.one({"EVAL", kClaim, "4", req_key(id), proc_key(wid), gone_key(id), kPending, id, wid,
                            now_text(), std::to_string(kMaxAttempts), kAbandonedText,
                            std::to_string(XRV_ERROR_ZRWORKER), damaged_text, std::to_string(kBoundRecords)},
                           &c, err))
      return rc;
    // Every entry left out is reported: a request never waits for ever
    // behind an entry that silently went.
    if (c->type == REDIS_REPLY_STRING && str_of(c.get()).rfind("newer ", 0) == 0) {
      if (pass_over(id))
        note(format("left %s in the queue: %s", id.c_str(),
                    newer_request_text(id, "record format " + str_of(c.get()).substr(6)).c_str()));
      pause();
      return 0;
    }
    if (c->type == REDIS_REPLY_STRING) {
      const std::string st = str_of(c.get());
      int status = 0;
      std::string why = "no such request";
      if (st == "gone")
        why = "the request was discarded";
      else if (parse_status(c.get(), &status))
        why = format("request %s is %s", id.c_str(), batch_status_name(status));
      else if (!st.empty())
        why = format("request %s has a damaged record", id.c_str());
      note(format("dropped %s from the queue: %s", shown_name(id).c_str(), why.c_str()));
      return 0;
    }
    if (c->type == REDIS_REPLY_INTEGER) {
      note(format("failed %s: error %d: %s", id.c_str(), XRV_ERROR_ZRWORKER,
                  c->integer == 2 ? kAbandonedText : damaged_text.c_str()));
      return 0;
    }
    if (c->type != REDIS_REPLY_ARRAY || c->elements != 5) return bad_reply(err);
    const std::string epoch = str_of(c->element[0]);
    long long e = 0, limit = -1;
    const Records records = records_of(c->element[2]);
    const bool older = records == Records::kOlder;
    const bool sized = is_nil(c->element[3]) || (parse_int(str_of(c->element[3]), &limit) && limit >= 0);
    if (sized && limit >= 0 && int_of(c->element[4]) > limit) {
      // Longer than the model submitted: it fails unread.
      Reply f;
      const std::string text =
          format("Batch request %s cannot be solved: unable to read its model: it has %lld bytes, more than the "
                 "%lld it can have",
                 id.c_str(), int_of(c->element[4]), limit);
      if (int rc = main_.one({"EVAL", kFailClaimed, "2", req_key(id), proc_key(wid), id, wid,
                              std::to_string(XRV_ERROR_FILE_READ), text, now_text()},
                             &f, err))
        return rc;
      note(format("failed %s: error %d: %s", id.c_str(), XRV_ERROR_FILE_READ, text.c_str()));
      return 0;
    }
    if (!parse_epoch(epoch, &e) || e < 1 || c->element[1]->type != REDIS_REPLY_STRING || !sized ||
        (records != Records::kOlder && records != Records::kBound) || (!older && limit < 0)) {
      // A record no run could finish (its epoch would never match): it fails.
      Reply f;
      if (int rc = main_.one({"EVAL", kFailClaimed, "2", req_key(id), proc_key(wid), id, wid,
                              std::to_string(XRV_ERROR_ZRWORKER), damaged_text, now_text()},
                             &f, err))
        return rc;
      note(format("failed %s: error %d: %s", id.c_str(), XRV_ERROR_ZRWORKER, damaged_text.c_str()));
      return 0;
    }
    try {
      job->model = str_of(c->element[1]);
    } catch (const std::bad_alloc &) {
      // More than this worker's memory holds: the request fails, the worker
      // goes on.
      c.reset();
      std::string().swap(job->model);
      Reply f;
      const std::string text =
          format("Batch request %s cannot be solved: unable to read its model: out of memory", id.c_str());
      if (int rc = main_.one({"EVAL", kFailClaimed, "2", req_key(id), proc_key(wid), id, wid,
                              std::to_string(XRV_ERROR_OUT_OF_MEMORY), text, now_text()},
                             &f, err))
        return rc;
      note(format("failed %s: error %d: %s", id.c_str(), XRV_ERROR_OUT_OF_MEMORY, text.c_str()));
      return 0;
    }
    job->id = id;
    job->epoch = e;
    job->older_formats = older;
    *got = true;
    return 0;
  }

  int heartbeat(const std::string &wid, std::string *err) override {
    std::lock_guard<std::mutex> lock(watch_mu_);
    return beat(watch_, wid, err);
  }

  int watch(const std::string &wid, const Job &job, bool *wanted, std::string *err) override {
    std::lock_guard<std::mutex> lock(watch_mu_);
    std::vector<Reply> r;
    int rc = watch_.run({{"EVAL", kBeat, "2", kWorkers, hb_key(wid), wid, client_id_, std::to_string(kHeartbeatTtlMs)},
                         {"HMGET", req_key(job.id), "status", "epoch", "worker"},
                         {"EXISTS", gone_key(job.id)}},
                        &r, err);
    if (rc) return rc;
    const redisReply *v = r[1].get();
    if (v->type != REDIS_REPLY_ARRAY || v->elements != 3) return bad_reply(err);
    *wanted = str_of(v->element[0]) == "2" && str_of(v->element[1]) == std::to_string(job.epoch) &&
              str_of(v->element[2]) == wid && int_of(r[2].get()) == 0;
    return 0;
  }

  int finish(const std::string &wid, const Job &job, int status, int errcode, const std::string &errmsg,
             const std::string &solution, bool *stored, std::string *err) override {
    Reply r;
    *stored = false;
    if (int rc = main_.one({"EVAL", kFinish, "3", req_key(job.id), proc_key(wid), gone_key(job.id), job.id, wid,
                            std::to_string(job.epoch), std::to_string(status), std::to_string(errcode), errmsg,
                            solution, now_text()},
                           &r, err))
      return rc;
    *stored = int_of(r.get()) == 1;
    return 0;
  }

  void drop(const std::string &wid, const Job &job) override {
    Reply r;
    std::string err;
    main_.one({"LREM", proc_key(wid), "0", job.id}, &r, &err);
  }

  int hand_back(const std::string &wid, const Job &job, std::string *err) override {
    Reply r;
    return main_.one({"EVAL", kHandBack, "4", req_key(job.id), proc_key(wid), kPending, gone_key(job.id), job.id,
                      wid, std::to_string(job.epoch)},
                     &r, err);
  }

  int reap(const std::string &wid, std::string *err) override {
    // Between runs this worker holds no request: one its list still names
    // (a finish that could not be stored, a list put back from a backup)
    // goes back to the queue.
    Reply own;
    if (int rc = main_.one({"EVAL", kRequeue, "4", proc_key(wid), kWorkers, hb_key(wid), kPending, wid, kPrefix, "0"},
                           &own, err))
      return rc;
    Reply all;
    if (int rc = main_.one({"HGETALL", kWorkers}, &all, err)) return rc;
    if (all->type != REDIS_REPLY_ARRAY) return bad_reply(err);
    std::vector<std::pair<std::string, std::string>> others;
    for (size_t i = 0; i + 1 < all->elements; i += 2) {
      std::string w = str_of(all->element[i]);
      if (w != wid) others.emplace_back(w, str_of(all->element[i + 1]));
    }
    if (others.empty()) return 0;
    std::vector<std::string> hbkeys;
    for (const auto &o : others) hbkeys.push_back(hb_key(o.first));
    std::vector<Conn::Command> cmds;
    for (const auto &k : hbkeys) cmds.push_back({"EXISTS", k});
    std::vector<Reply> hb;
    if (int rc = main_.run(cmds, &hb, err)) return rc;
    // Connections the server still has; empty when it will not tell us.
    std::set<std::string> connected;
    bool listed = false;
    if (client_list_ok_) {
      Conn::Command args = {"CLIENT", "LIST", "ID"};
      for (const auto &o : others)
        if (!o.second.empty()) args.push_back(o.second);
      if (args.size() > 3) {
        Reply cl;
        std::string e2;
        if (main_.one(args, &cl, &e2) == 0 && cl->type != REDIS_REPLY_ERROR) {
          listed = true;
          std::string text = str_of(cl.get());
          size_t pos = 0;
          while ((pos = text.find("id=", pos)) != std::string::npos) {
            if (pos == 0 || text[pos - 1] == '\n') {
              size_t end = text.find(' ', pos);
              connected.insert(text.substr(pos + 3, end - pos - 3));
            }
            pos += 3;
          }
        } else if (!main_.connected()) {
          return main_.connect(err);
        } else {
          client_list_ok_ = false;  // not allowed here: heartbeats alone decide
        }
      }
    }
    for (size_t i = 0; i < others.size(); ++i) {
      const auto &[w, cid] = others[i];
      bool dead = int_of(hb[i].get()) == 0 || (listed && !cid.empty() && !connected.count(cid));
      if (!dead) continue;
      Reply r;
      if (int rc = main_.one({"EVAL", kRequeue, "4", proc_key(w), kWorkers, hb_key(w), kPending, w, kPrefix, "1"},
                             &r, err))
        return rc;
    }
    return 0;
  }

  int leave_if_idle(const std::string &wid, bool *left, std::string *err) override {
    *left = false;
    // Idle when nothing is pending but requests this worker leaves to
    // workers of a newer version.
    Reply r;
    if (int rc = main_.one({"LRANGE", kPending, "0", "99"}, &r, err)) return rc;
    if (r->type != REDIS_REPLY_ARRAY) return bad_reply(err);
    for (size_t i = 0; i < r->elements; ++i)
      if (!passed_over(str_of(r->element[i]))) return 0;
    if (r->elements == 100) return 0;
    unregister_worker(wid);
    *left = true;
    return 0;
  }

  void unregister_worker(const std::string &wid) override {
    Reply r;
    std::string err;
    main_.one({"EVAL", kRequeue, "4", proc_key(wid), kWorkers, hb_key(wid), kPending, wid, kPrefix, "1"}, &r, &err);
  }

  void leave_now(const std::string &wid, double wait_s) override {
    // A connection of its own: the worker's may be in the middle of a command.
    Conn c(m_, std::max(1, (int)std::ceil(wait_s)));
    Reply r;
    std::string err;
    c.one({"EVAL", kRequeue, "4", proc_key(wid), kWorkers, hb_key(wid), kPending, wid, kPrefix, "1"}, &r, &err);
  }

 private:
  int beat(Conn &c, const std::string &wid, std::string *err) {
    Reply r;
    return c.one({"EVAL", kBeat, "2", kWorkers, hb_key(wid), wid, client_id_, std::to_string(kHeartbeatTtlMs)}, &r,
                 err);
  }

  int bad_reply(std::string *err) {
    *err = format("The batch manager %s sent an unexpected reply", m_.display().c_str());
    return XRV_ERROR_ZRWORKER;
  }

  Manager m_;
  Conn main_;
  Conn watch_;
  std::mutex watch_mu_;
  std::string client_id_;
  bool client_list_ok_ = true;
};

}  // namespace

int open_redis_store(const Manager &m, std::unique_ptr<QueueStore> *out, std::string *err) {
  auto store = std::make_unique<RedisStore>(m);
  if (int rc = store->connect(err)) return rc;
  *out = std::move(store);
  return 0;
}

}  // namespace xrv
