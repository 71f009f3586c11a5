// The model file formats: the library's own lossless format (.xrv), MPS and
// LP.  Writers see the model after an update; readers fill the store of a
// new, empty model from the text as it is read (text_input.h).  Each
// returns 0, or a status with the reason in *err (without the file name:
// the caller adds it); the caller reports an error of the text itself
// (TextInput::failed) before the reader's.
#pragma once
#include "files/file_io.h"
#include "files/text_input.h"
#include "store/model_store.h"

#include <string>

namespace xrv {

// XRVwrite without the entry checks (the model may be in a solve that
// writes its result file).
int write_file(XRVmodel *model, const char *filename);
// Writes the file the parameter ResultFile names, if any, after a solve; a
// failure is logged as a warning and returned, the model's error text kept.
int write_result_file(XRVmodel *model);

int write_xrv_model(XRVmodel *model, FileWriter &w, std::string *err);
int read_xrv_model(XRVmodel *model, TextInput &in, std::string *err);

int write_mps_model(XRVmodel *model, FileWriter &w, std::string *err);
int read_mps_model(XRVmodel *model, TextInput &in, std::string *err);

int write_lp_model(XRVmodel *model, FileWriter &w, std::string *err);
int read_lp_model(XRVmodel *model, TextInput &in, std::string *err);

// After a reader filled the store: its objective values, which the file may
// sum from several entries, below the library's infinity (model_checks.h);
// XRV_ERROR_FILE_READ with the reason in *err otherwise.
int check_objective_read(const ModelStore &s, std::string *err);

}  // namespace xrv
