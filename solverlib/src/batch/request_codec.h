// What a batch request carries besides its state: the model file, with the
// parameters the solve should use, compressed.
#pragma once
#include "core/internal.h"

#include "files/input_stream.h"

#include <atomic>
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
// A new model in `env` from a request's model file, read as XRVreadmodel
// reads a file (the same reader and checks), its pieces inflated as the
// reader goes: a forged record is refused, and memory follows the model,
// not the text.  When `stop` is set meanwhile the read ends early (the
// caller looks at `stop` to tell that from a damaged record).
int decode_request_model(XRVenv *env, const std::string &blob, const RecordCheck &check,
                         const std::atomic<bool> *stop, XRVmodel **out, std::string *err);

// A record of a format this version does not know, which a later version
// may write ("TXZ4" on): true, with the format in *format.  Such a record is
// not damaged and is left as it is.
bool newer_record(const std::string &blob, std::string *format);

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
// The text of a record as a source for the file readers (input_stream.h):
// the record is checked as uncompress_blob checks it, then its pieces are
// inflated one at a time as the reader asks, each checked before its text
// is handed over.  While `stop` is set the source answers an error
// ("stopped").  `blob` must outlive the source.
int open_record_text(const std::string &blob, const RecordCheck &check, const std::atomic<bool> *stop,
                     InputStream::Source *source, std::string *why);

// The JSON solution of request `id` as the queue stores it: a record like
// the model's, so its checksum is checked when it is read back.
int encode_solution(const std::string &json, const std::string &id, std::string *stored, std::string *err);
// The JSON text of a stored solution.  Where `check` allows older formats,
// one stored before solutions were checked (the JSON text itself) is taken
// as it is.  The text must be the library's JSON solution (see
// json_solution_shape).  A damaged one answers XRV_ERROR_FILE_READ, with
// what is wrong in *why.
int decode_solution(const std::string &stored, const RecordCheck &check, std::string *json, std::string *why);

// Whether `text` has the shape of the library's JSON solution: valid UTF-8,
// one JSON value by RFC 8259 and nothing after it, an object with a
// "SolutionInfo" object among its members.  False with what is wrong in
// *why (solution_text.cpp).
bool json_solution_shape(const std::string &text, std::string *why);

}  // namespace xrv
