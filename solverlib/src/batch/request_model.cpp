// The model a batch request carries: the library's own model file (.xrv,
// docs/files.md), written to memory and compressed.  The file holds every
// part of the model and the parameters that differ from their defaults
// (never secrets, never parameters that name files), so a request needs
// nothing else.  A worker reads it with the same reader and checks as
// XRVreadmodel (read_model_text over a window of the text, its pieces
// inflated as the reader goes): a forged record is refused, never
// half-read, and a text the file reader refuses is refused here too.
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

int decode_request_model(XRVenv *env, const std::string &blob, const RecordCheck &check,
                         const std::atomic<bool> *stop, XRVmodel **out, std::string *err) {
  *out = nullptr;
  std::string why;
  InputStream::Source source;
  if (int rc = open_record_text(blob, check, stop, &source, &why)) {
    *err = rc == XRV_ERROR_OUT_OF_MEMORY ? "Out of memory" : "The request's model is damaged: " + why;
    return rc;
  }
  XRVmodel *model = nullptr;
  if (int rc = XRVnewmodel(env, &model, "", 0, nullptr, nullptr, nullptr, nullptr, nullptr)) {
    *err = XRVgeterrormsg(env);
    return rc;
  }
  TextInput in;
  in.open_source(std::move(source));
  if (int rc = read_model_text(model, in, read_xrv_model, &why)) {
    XRVfreemodel(model);
    *err = rc == XRV_ERROR_OUT_OF_MEMORY ? "Out of memory" : "The request's model is damaged: " + why;
    return rc;
  }
  model_update(model);
  *out = model;
  return 0;
}

}  // namespace xrv
