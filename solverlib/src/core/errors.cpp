// Handle registry and error texts.
#include "core/internal.h"
#include "batch/batch_object.h"
#include "store/model_store.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>

// handle_memory.cpp places these objects on 16-byte boundaries.
static_assert(alignof(_XRVenv) <= 16 && alignof(_XRVmodel) <= 16 && alignof(_XRVbatch) <= 16,
              "handle objects need a stricter alignment than their memory gives");

namespace xrv {

namespace {
// Besides the map, this lock orders the claim flag's changes against removals: registry_claim and
// registry_remove_unclaimed both hold it.
std::mutex g_registry_mu;
std::unordered_map<const void *, Kind> &registry() {
  // Allocated once and never destroyed, so handles can still be checked or freed while static
  // objects are torn down at exit.
  static auto *r = new std::unordered_map<const void *, Kind>();
  return *r;
}
std::mutex g_global_err_mu;
std::string &global_err() {
  static auto *s = new std::string();
  return *s;
}
}  // namespace

void registry_add(const void *p, Kind k) {
  std::lock_guard<std::mutex> lock(g_registry_mu);
  registry()[p] = k;
}

void registry_remove(const void *p) {
  std::lock_guard<std::mutex> lock(g_registry_mu);
  registry().erase(p);
}

// The pointer serves only as a map key and is not dereferenced, so a freed or foreign address can
// be asked about. A live handle of another kind also gives false.
bool registry_alive(const void *p, Kind k) {
  if (!p) return false;
  std::lock_guard<std::mutex> lock(g_registry_mu);
  auto it = registry().find(p);
  return it != registry().end() && it->second == k;
}

bool registry_claim(const void *p, Kind k, std::atomic<bool> &flag) {
  if (!p) return false;
  std::lock_guard<std::mutex> lock(g_registry_mu);
  auto it = registry().find(p);
  // The exchange comes last: the flag is set only when the handle is live and of the right kind,
  // and of two competing callers just one sees it clear.
  return it != registry().end() && it->second == k && !flag.exchange(true);
}

// Test and erase share one lock, so no claim can slip in between. On false the handle stays
// registered and the caller must not free the object.
bool registry_remove_unclaimed(const void *p, const std::atomic<bool> &flag) {
  std::lock_guard<std::mutex> lock(g_registry_mu);
  if (flag.load()) return false;
  registry().erase(p);
  return true;
}

std::string vformat(const char *fmt, va_list ap) {
  va_list ap2;
  // Measuring consumes a va_list, so the first pass works on a copy and `ap` is left for the
  // second.
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap2);
  va_end(ap2);
  if (n < 0) return std::string(fmt);
  std::string out((size_t)n, '\0');
  // The size counts the terminator: for "%d" with 42, n is 2 and three bytes are written, the last
  // onto the string's own closing null.
  std::vsnprintf(out.data(), (size_t)n + 1, fmt, ap);
  return out;
}

std::string format(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  return s;
}

std::string value_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  std::string s;
  // Tries growing precision until the text reads back equal: 0.1 stops at 6 digits,
  // 1.2345678912e+25 at 11. Seventeen digits are enough for any finite double.
  for (int digits = 6; digits <= 17; ++digits) {
    s = format("%.*g", digits, v);
    if (std::strtod(s.c_str(), nullptr) == v) break;
  }
  return s;
}

void set_global_error(const std::string &msg) {
  std::lock_guard<std::mutex> lock(g_global_err_mu);
  global_err() = msg;
}

const char *global_error() {
  // The returned text stays valid until the next failing call without owner.
  std::lock_guard<std::mutex> lock(g_global_err_mu);
  return global_err().c_str();
}

int fail(XRVenv *env, int code, const std::string &msg) {
  if (registry_alive(env, Kind::Env))
    env->errmsg = msg;
  else
    set_global_error(msg);
  return code;
}

int fail(XRVmodel *model, int code, const std::string &msg) {
  if (registry_alive(model, Kind::Model))
    model->errmsg = msg;
  else
    set_global_error(msg);
  return code;
}

int fail(XRVbatch *batch, int code, const std::string &msg) {
  if (registry_alive(batch, Kind::Batch))
    batch->env->errmsg = msg;
  else
    set_global_error(msg);
  return code;
}

int fail_cb(void *cbdata, int code, const std::string &msg) {
  XRVmodel *model = cbdata_model(cbdata);
  if (model) return fail(model, code, msg);
  set_global_error(msg);
  return code;
}

// Both failures go to the global text, which XRVgeterrormsg also falls back to for such a handle.
int check_env(XRVenv *env) {
  if (!env) {
    set_global_error("No environment given (NULL)");
    return XRV_ERROR_NULL_ARGUMENT;
  }
  if (!registry_alive(env, Kind::Env)) {
    set_global_error("Environment is not valid (freed or not created by this library)");
    return XRV_ERROR_INVALID_ARGUMENT;
  }
  return 0;
}

int check_model(XRVmodel *model) {
  if (!model) {
    set_global_error("No model given (NULL)");
    return XRV_ERROR_NULL_ARGUMENT;
  }
  if (!registry_alive(model, Kind::Model)) {
    set_global_error("Model is not valid (freed or not created by this library)");
    return XRV_ERROR_INVALID_ARGUMENT;
  }
  return 0;
}

}  // namespace xrv

extern "C" {

char *XRVgeterrormsg(XRVenv *env) {
  // The text still belongs to the environment; the cast only fits the C signature, so callers must
  // neither change nor free it.
  if (xrv::registry_alive(env, xrv::Kind::Env)) return const_cast<char *>(env->errmsg.c_str());
  return const_cast<char *>(xrv::global_error());
}

char *XRVgetmerrormsg(XRVmodel *model) {
  if (xrv::registry_alive(model, xrv::Kind::Model)) return const_cast<char *>(model->errmsg.c_str());
  return const_cast<char *>(xrv::global_error());
}

// Only for memory from the malloc family; null is accepted and does nothing.
void XRVfree(void *ptr) { std::free(ptr); }

}  // extern "C"
