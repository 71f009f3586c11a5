// What a batch request carries besides its state: the model, compressed,
// and the parameters the solve should use.
#pragma once
#include "core/internal.h"

#include <string>

namespace xrv {

// The model (its last update) as the request's compressed model file.
int encode_request_model(XRVmodel *model, std::string *blob, std::string *err);
// A new model in `env` from a request's model file.  Everything read is
// checked as the building calls check it: a forged record is refused.
int decode_request_model(XRVenv *env, const std::string &blob, XRVmodel **out, std::string *err);

// The parameters of `env` that differ from their defaults, as the request
// carries them.  Secrets, the batch manager's settings and every parameter
// that names a file are left out: a worker never writes where a request
// says, and never learns a submitter's credentials.
std::string encode_request_params(XRVenv *env);
// Applies a request's parameters to the worker's environment `env`; the
// same parameters are skipped again, whatever the record says.
int apply_request_params(XRVenv *env, const std::string &text, std::string *err);

// True when the model has at least one variable, linear or quadratic
// constraint tag.
bool model_has_tags(XRVmodel *model);

// Compression of request records (chunks deflated in parallel).
int compress_blob(const std::string &raw, std::string *out, std::string *err);
int uncompress_blob(const std::string &blob, std::string *out, std::string *err);

}  // namespace xrv
