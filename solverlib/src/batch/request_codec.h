// What a batch request carries besides its state: the model file, with the
// parameters the solve should use, compressed.
#pragma once
#include "core/internal.h"

#include <memory>
#include <string>

namespace xrv {

// The model (its last update) as the request's compressed model file.
int encode_request_model(XRVmodel *model, std::string *blob, std::string *err);
// A new model in `env` from a request's model file.  Everything read is
// checked as the building calls check it: a forged record is refused.
int decode_request_model(XRVenv *env, const std::string &blob, XRVmodel **out, std::string *err);

// True when the model has at least one variable, linear or quadratic
// constraint tag.
bool model_has_tags(XRVmodel *model);

// Compression of request records: pieces handed to add() are compressed on
// other threads while the caller goes on producing the next ones; finish()
// frames them into one record.  add() takes the piece out of `piece` and
// leaves it empty, with the buffer of an earlier piece when one is free (so
// the writer keeps reusing warm memory); a piece longer than a reader takes
// goes as several.
class BlobWriter {
 public:
  BlobWriter();
  ~BlobWriter();
  BlobWriter(const BlobWriter &) = delete;
  BlobWriter &operator=(const BlobWriter &) = delete;
  void add(std::string &piece);
  int finish(std::string *out, std::string *err);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
// Unpacks a record BlobWriter wrote (or one written before checksums).  A
// damaged record answers XRV_ERROR_FILE_READ, with what is wrong in *why.
int uncompress_blob(const std::string &blob, std::string *out, std::string *why);

// The JSON solution of a request as the queue stores it: a record like the
// model's, so its checksums are checked when it is read back.
int encode_solution(const std::string &json, std::string *stored, std::string *err);
// The JSON text of a stored solution.  One stored before solutions were
// checked (the JSON text itself) is taken as it is.  A damaged one answers
// XRV_ERROR_FILE_READ, with what is wrong in *why.
int decode_solution(const std::string &stored, std::string *json, std::string *why);

}  // namespace xrv
