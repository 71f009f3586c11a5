// What a batch request carries besides its state: the model file, with the
// parameters the solve should use, compressed.
#pragma once
#include "core/internal.h"

#include <cstdint>
#include <memory>
#include <string>

namespace xrv {

// What a record is: every record the queue writes names its kind and the
// request it belongs to, inside what its checksum covers, so a record moved
// to another request, or a model stored as a solution, is refused.
enum class RecordKind : uint8_t { Model = 1, Solution = 2 };

// What a reader expects of a record.  `older_formats`: the request was
// written before records were bound to their requests, so records of the
// older formats (and, for a solution, the plain JSON text) still read.
struct RecordCheck {
  RecordKind kind;
  std::string id;
  bool older_formats = false;
};

// The model (its last update) as the compressed model file of request `id`.
int encode_request_model(XRVmodel *model, const std::string &id, std::string *blob, std::string *err);
// A new model in `env` from a request's model file.  Everything read is
// checked as the building calls check it: a forged record is refused.
int decode_request_model(XRVenv *env, const std::string &blob, const RecordCheck &check, XRVmodel **out,
                         std::string *err);

// True when the model has at least one variable, linear or quadratic
// constraint tag.
bool model_has_tags(XRVmodel *model);

// Compression of request records: pieces handed to add() are compressed on
// other threads while the caller goes on producing the next ones; finish()
// frames them into one record of the given kind and request.  add() takes
// the piece out of `piece` and leaves it empty, with the buffer of an
// earlier piece when one is free (so the writer keeps reusing warm memory);
// a piece longer than a reader takes goes as several.
class BlobWriter {
 public:
  BlobWriter();
  ~BlobWriter();
  BlobWriter(const BlobWriter &) = delete;
  BlobWriter &operator=(const BlobWriter &) = delete;
  void add(std::string &piece);
  int finish(RecordKind kind, const std::string &id, std::string *out, std::string *err);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
// Unpacks a record BlobWriter wrote (or, where `check` allows, one of an
// older format).  A damaged record, or one of another kind or request,
// answers XRV_ERROR_FILE_READ, with what is wrong in *why.
int uncompress_blob(const std::string &blob, const RecordCheck &check, std::string *out, std::string *why);

// The JSON solution of request `id` as the queue stores it: a record like
// the model's, so its checksum is checked when it is read back.
int encode_solution(const std::string &json, const std::string &id, std::string *stored, std::string *err);
// The JSON text of a stored solution.  Where `check` allows older formats,
// one stored before solutions were checked (the JSON text itself) is taken
// as it is.  A damaged one answers XRV_ERROR_FILE_READ, with what is wrong
// in *why.
int decode_solution(const std::string &stored, const RecordCheck &check, std::string *json, std::string *why);

}  // namespace xrv
