// The model a batch request carries: the library's own model file (.xrv,
// docs/files.md), written to memory and compressed.  The file holds every
// part of the model and the parameters that differ from their defaults
// (never secrets, never parameters that name files), so a request needs
// nothing else.  A worker reads it with the same reader as XRVreadmodel,
// which checks the whole text before it builds anything: a forged record is
// refused, never half-read.
#include "batch/request_codec.h"
#include "files/model_formats.h"
#include "store/model_store.h"

namespace xrv {

namespace {

bool any_nonempty(const std::vector<std::string> &v) {
  for (const auto &s : v)
    if (!s.empty()) return true;
  return false;
}

}  // namespace

bool model_has_tags(XRVmodel *model) {
  const ModelStore &s = model->store;
  return any_nonempty(s.vtag) || any_nonempty(s.ctag) || any_nonempty(s.qctag);
}

int encode_request_model(XRVmodel *model, const std::string &id, std::string *blob, std::string *err) {
  BlobWriter z;
  FileWriter w;
  w.open_pieces([&z](std::string &piece) { z.add(piece); });
  if (int rc = write_xrv_model(model, w, err)) return rc;
  w.finish_pieces();
  return z.finish(RecordKind::Model, id, blob, err);
}

int decode_request_model(XRVenv *env, const std::string &blob, const RecordCheck &check, XRVmodel **out,
                         std::string *err) {
  *out = nullptr;
  std::string text, why;
  if (int rc = uncompress_blob(blob, check, &text, &why)) {
    *err = rc == XRV_ERROR_OUT_OF_MEMORY ? "Out of memory" : "The request's model is damaged: " + why;
    return rc;
  }
  XRVmodel *model = nullptr;
  if (int rc = XRVnewmodel(env, &model, "", 0, nullptr, nullptr, nullptr, nullptr, nullptr)) {
    *err = XRVgeterrormsg(env);
    return rc;
  }
  TextInput in(text);
  int rc = read_xrv_model(model, in, &why);
  if (in.failed()) {
    rc = XRV_ERROR_FILE_READ;
    why = in.error();
  }
  if (rc) {
    XRVfreemodel(model);
    *err = "The request's model is damaged: " + why;
    return rc;
  }
  model_update(model);
  *out = model;
  return 0;
}

}  // namespace xrv
