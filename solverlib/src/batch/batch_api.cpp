// The batch functions of the C API: submitting a model (XRVoptimizebatch)
// and the batch object of one request (XRVgetbatch ... XRVfreebatch).
//
// Rules for maintainers:
//   - A batch object owns an environment of its own (a copy of the opener's
//     parameters): every error of a batch call is recorded there, and the
//     object may outlive the environment it was opened in.
//   - Attribute reads answer from the cache that opening, XRVupdatebatch,
//     XRVabortbatch and XRVretrybatch fill; strings returned stay the
//     library's until the next of those calls or XRVfreebatch.
//   - A batch ID is checked to be 32 hex digits before it reaches a store.
//   - ZRManager, ZRAPIAccessID and ZRAPISecret of the environment say where
//     the queue is; the secret never appears in a text.
#include "batch/batch_object.h"
#include "batch/request_codec.h"
#include "attrs/batch_attr_table.h"
#include "params/param_table.h"
#include "store/model_store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace xrv {

namespace {

// Seconds an idle worker started by a submit waits for more work when
// ZRIdleTimeout is 0.
constexpr double kDefaultIdleTimeout = 60;

int manager_of(XRVenv *env, Manager *m, std::string *err) {
  return parse_manager(env->gets(param_find("ZRManager")), env->gets(param_find("ZRAPIAccessID")),
                       env->gets(param_find("ZRAPISecret")), m, err);
}

int check_batch(XRVbatch *batch) {
  if (!batch) {
    set_global_error("No batch given (NULL)");
    return XRV_ERROR_NULL_ARGUMENT;
  }
  if (!registry_alive(batch, Kind::Batch)) {
    set_global_error("Batch is not valid (freed or not created by this library)");
    return XRV_ERROR_INVALID_ARGUMENT;
  }
  return 0;
}

std::string shown_id(const char *id) {
  std::string s(id);
  if (s.size() > 64) s = s.substr(0, 64) + "...";
  return s;
}

// The batch attribute `name` of the given type, or a failure status.
int lookup_attr(XRVbatch *batch, const char *name, int type, int *idx) {
  if (!name) return fail(batch, XRV_ERROR_NULL_ARGUMENT, "No attribute name given");
  *idx = batch_attr_find(name);
  if (*idx < 0) return fail(batch, XRV_ERROR_UNKNOWN_ATTRIBUTE, format("Unknown batch attribute '%s'", name));
  if (type && kBatchAttrDefs[*idx].type != type)
    return fail(batch, XRV_ERROR_INVALID_ARGUMENT,
                format("Batch attribute '%s' is a%s attribute", kBatchAttrDefs[*idx].name,
                       kBatchAttrDefs[*idx].type == ATTR_INT ? "n integer" : " string"));
  return 0;
}

int refresh(XRVbatch *batch) {
  std::string err;
  RequestState st;
  if (int rc = batch->store->state(batch->id, &st, &err)) return fail(batch, rc, err);
  batch->cached = st;
  return 0;
}

// The JSON solution of a COMPLETED request.  A stored solution is checked
// before it is handed out (its checksum, its kind and its request, and that
// its text is the library's JSON solution): one that fails its check fails
// its request (FAILED with the reason; a retry solves it again).  One of a
// record format this version does not know is a later version's, not
// damaged: it is left as it is, for the clients that read it.
int stored_solution(XRVbatch *batch, std::string *json) {
  std::string err, why;
  StoredSolution stored;
  if (int rc = batch->store->solution(batch->id, &stored, &err)) return fail(batch, rc, err);
  if (stored.damage.empty() && newer_record(stored.record, &why))
    return fail(batch, XRV_ERROR_FILE_READ, newer_request_text(batch->id, "its solution is a " + why + " record"));
  int rc = XRV_ERROR_FILE_READ;
  if (!stored.damage.empty())
    why = stored.damage;
  else if (stored.record.empty())
    why = "it is missing";
  else
    rc = decode_solution(stored.record, RecordCheck{RecordKind::Solution, batch->id, stored.older_formats}, json,
                         &why);
  if (rc == XRV_ERROR_OUT_OF_MEMORY) return fail(batch, rc, "Out of memory");
  if (rc) {
    const std::string text = "The stored solution is damaged: " + why;
    if (int frc = batch->store->fail_completed(batch->id, stored.epoch, rc, text, &err))
      return fail(batch, frc, err);
    refresh(batch);
    return fail(batch, rc, format("Batch request %s has failed: %s", batch->id.c_str(), text.c_str()));
  }
  return 0;
}

}  // namespace

}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVoptimizebatch(XRVmodel *model, char *batchid) {
  if (int rc = check_model(model)) return rc;
  if (!batchid) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No buffer given for the batch ID");
  // The model is claimed while it is written into the request: a change or
  // a free meanwhile is refused (they would make a request of neither
  // model, or read freed memory).
  SolveClaim claim(model);
  if (!claim.claimed())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "Cannot submit a model while it is being solved");
  XRVenv *env = model->env;
  if (env->geti(param_find("ZRBatchMode")) != 1)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                "Batch optimization requires the parameter ZRBatchMode to be 1");
  if (int rc = model_update(model)) return rc;
  if (!model_has_tags(model))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                "The model has no tags: a batch solution reports tagged elements only, so set VTag, CTag or "
                "QCTag on the variables and constraints whose values you want back");
  Manager m;
  std::string err, id, blob;
  if (int rc = manager_of(env, &m, &err)) return fail(model, rc, err);
  if (int rc = new_batch_id(&id, &err)) return fail(model, rc, err);
  if (int rc = encode_request_model(model, id, &blob, &err)) return fail(model, rc, err);
  StoreOptions opt;
  opt.start_worker = true;
  double idle = env->getd(param_find("ZRIdleTimeout"));
  opt.idle_timeout = idle > 0 ? idle : kDefaultIdleTimeout;
  std::unique_ptr<QueueStore> store;
  if (int rc = open_store(m, opt, &store, &err)) return fail(model, rc, err);
  if (int rc = store->submit(id, blob, &err)) return fail(model, rc, err);
  std::memcpy(batchid, id.c_str(), id.size() + 1);
  env_logf(env, "Submitted batch request %s to %s\n", id.c_str(), m.display().c_str());
  model->errmsg.clear();
  return 0;
}

int XRVgetbatch(XRVenv *env, const char *batchid, XRVbatch **batchP) {
  if (batchP) *batchP = nullptr;
  if (int rc = check_env(env)) return rc;
  if (!batchid) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No batch ID given");
  if (!batchP) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No address given for the batch");
  const std::string id = batchid;
  if (!valid_batch_id(id))
    return fail(env, XRV_ERROR_INVALID_ARGUMENT,
                format("Invalid batch ID '%s': a batch ID is 32 hexadecimal digits", shown_id(batchid).c_str()));
  Manager m;
  std::string err;
  if (int rc = manager_of(env, &m, &err)) return fail(env, rc, err);
  std::unique_ptr<QueueStore> store;
  if (int rc = open_store(m, StoreOptions(), &store, &err)) return fail(env, rc, err);
  RequestState st;
  if (int rc = store->state(id, &st, &err)) return fail(env, rc, err);
  auto *batch = new (std::nothrow) XRVbatch();
  if (!batch) return fail(env, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  batch->env = env_copy_for_model(env, nullptr);
  batch->env->batch = batch;
  batch->store = std::move(store);
  batch->id = id;
  batch->cached = st;
  registry_add(batch, Kind::Batch);
  *batchP = batch;
  env->errmsg.clear();
  return 0;
}

XRVenv *XRVgetbatchenv(XRVbatch *batch) {
  if (check_batch(batch)) return nullptr;
  return batch->env;
}

int XRVfreebatch(XRVbatch *batch) {
  if (int rc = check_batch(batch)) return rc;
  registry_remove(batch);
  env_free_model_copy(batch->env);
  delete batch;
  return 0;
}

int XRVgetbatchattrflags(XRVbatch *batch, const char *attrname, int *flagsP) {
  if (int rc = check_batch(batch)) return rc;
  if (!flagsP) return fail(batch, XRV_ERROR_NULL_ARGUMENT, "No address given for the flags");
  int idx;
  if (int rc = lookup_attr(batch, attrname, 0, &idx)) return rc;
  *flagsP = kBatchAttrDefs[idx].flags;
  return 0;
}

int XRVgetbatchintattr(XRVbatch *batch, const char *attrname, int *valueP) {
  if (int rc = check_batch(batch)) return rc;
  if (!valueP) return fail(batch, XRV_ERROR_NULL_ARGUMENT, "No address given for the value");
  int idx;
  if (int rc = lookup_attr(batch, attrname, ATTR_INT, &idx)) return rc;
  *valueP = kBatchAttrDefs[idx].id == BatchAttrId::BatchStatus ? batch->cached.status : batch->cached.errcode;
  return 0;
}

int XRVgetbatchstrattr(XRVbatch *batch, const char *attrname, char **valueP) {
  if (valueP) *valueP = nullptr;
  if (int rc = check_batch(batch)) return rc;
  if (!valueP) return fail(batch, XRV_ERROR_NULL_ARGUMENT, "No address given for the value");
  int idx;
  if (int rc = lookup_attr(batch, attrname, ATTR_STR, &idx)) return rc;
  const std::string &s = kBatchAttrDefs[idx].id == BatchAttrId::BatchID ? batch->id : batch->cached.errmsg;
  *valueP = const_cast<char *>(s.c_str());
  return 0;
}

// The batch attribute table does not depend on the environment: these two
// answer for any environment argument, NULL included.
int XRVgetnumbatchattributes(XRVenv *env) {
  (void)env;
  return kNumBatchAttrs;
}

int XRVgetbatchattrname(XRVenv *env, int i, char **nameP) {
  if (nameP) *nameP = nullptr;
  if (!nameP) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No address given for the name");
  if (i < 0 || i >= kNumBatchAttrs)
    return fail(env, XRV_ERROR_INDEX_OUT_OF_RANGE,
                format("Batch attribute index %d out of range (0 to %d)", i, kNumBatchAttrs - 1));
  *nameP = const_cast<char *>(kBatchAttrDefs[i].name);
  return 0;
}

int XRVabortbatch(XRVbatch *batch) {
  if (int rc = check_batch(batch)) return rc;
  std::string err;
  if (int rc = batch->store->abort(batch->id, &err)) return fail(batch, rc, err);
  return refresh(batch);
}

int XRVretrybatch(XRVbatch *batch) {
  if (int rc = check_batch(batch)) return rc;
  std::string err;
  if (int rc = batch->store->retry(batch->id, &err)) return fail(batch, rc, err);
  return refresh(batch);
}

int XRVdiscardbatch(XRVbatch *batch) {
  if (int rc = check_batch(batch)) return rc;
  std::string err;
  if (int rc = batch->store->discard(batch->id, &err)) return fail(batch, rc, err);
  return 0;
}

int XRVupdatebatch(XRVbatch *batch) {
  if (int rc = check_batch(batch)) return rc;
  return refresh(batch);
}

int XRVgetbatchjsonsolution(XRVbatch *batch, char **jsonP) {
  if (jsonP) *jsonP = nullptr;
  if (int rc = check_batch(batch)) return rc;
  if (!jsonP) return fail(batch, XRV_ERROR_NULL_ARGUMENT, "No address given for the JSON solution");
  std::string json;
  if (int rc = stored_solution(batch, &json)) return rc;
  char *out = static_cast<char *>(std::malloc(json.size() + 1));
  if (!out) return fail(batch, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  std::memcpy(out, json.c_str(), json.size() + 1);
  *jsonP = out;
  return 0;
}

int XRVwritebatchjsonsolution(XRVbatch *batch, const char *filename) {
  if (int rc = check_batch(batch)) return rc;
  if (!filename) return fail(batch, XRV_ERROR_NULL_ARGUMENT, "No file name given");
  std::string json;
  if (int rc = stored_solution(batch, &json)) return rc;
  // The name is only created or truncated: never expanded or run.
  FILE *f = std::fopen(filename, "wb");
  if (!f)
    return fail(batch, XRV_ERROR_FILE_WRITE,
                format("Unable to open '%s' for writing: %s", filename, std::strerror(errno)));
  bool ok = std::fwrite(json.data(), 1, json.size(), f) == json.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) return fail(batch, XRV_ERROR_FILE_WRITE, format("Error writing '%s'", filename));
  return 0;
}

}  // extern "C"
