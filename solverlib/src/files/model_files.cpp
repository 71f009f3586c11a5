// The file entry points: XRVreadmodel, XRVread, XRVwrite, XRVismodelfile and
// XRVisattrfile.  The kind of file is chosen by its suffix (docs/files.md),
// after an optional compression suffix (.gz, .bz2, .xz):
//
//   model files      .xrv (the library's own, lossless), .mps, .lp
//   attribute files  .attr
//   solution data    .sol (solution), .mst (MIP start), .bas (basis),
//                    .json (JSON solution), .ilp (IIS, written only)
//   parameters       .prm
//
// XRVwrite of a model or attribute file applies pending changes first;
// other files describe the model as of the last update.  Every write goes
// through FileWriter, so a failed write leaves any old file as it was.
// XRVread checks a whole file before it changes the model.
#include "files/file_io.h"
#include "files/model_formats.h"
#include "files/solution_files.h"
#include "params/param_files.h"
#include "params/param_table.h"
#include "store/model_checks.h"

#include <cstring>

namespace xrv {

int check_objective_read(const ModelStore &s, std::string *err) {
  const std::string fault = objective_values_fault(s);
  if (fault.empty()) return 0;
  *err = fault;
  return XRV_ERROR_FILE_READ;
}

enum class FileKind { Unknown, Xrv, Mps, Lp, Attr, Sol, Mst, Bas, Json, Ilp, Prm };

namespace {

FileKind kind_of(const char *filename) {
  const std::string suf = file_suffix(filename);
  if (suf == ".xrv") return FileKind::Xrv;
  if (suf == ".mps") return FileKind::Mps;
  if (suf == ".lp") return FileKind::Lp;
  if (suf == ".attr") return FileKind::Attr;
  if (suf == ".sol") return FileKind::Sol;
  if (suf == ".mst") return FileKind::Mst;
  if (suf == ".bas") return FileKind::Bas;
  if (suf == ".json") return FileKind::Json;
  if (suf == ".ilp") return FileKind::Ilp;
  if (suf == ".prm") return FileKind::Prm;
  return FileKind::Unknown;
}

bool is_model_kind(FileKind k) { return k == FileKind::Xrv || k == FileKind::Mps || k == FileKind::Lp; }

const char *kind_word(FileKind k) {
  switch (k) {
    case FileKind::Xrv: return "XRV";
    case FileKind::Mps: return "MPS";
    case FileKind::Lp: return "LP";
    default: return "";
  }
}

const char kSuffixes[] = ".xrv, .mps, .lp, .attr, .sol, .mst, .bas, .json, .ilp or .prm, optionally with .gz, .bz2 or .xz";

}  // namespace

}  // namespace xrv

namespace xrv {

int read_model_text(XRVmodel *model, TextInput &in, ModelReader reader, std::string *err) {
  int rc;
  try {
    rc = reader(model, in, err);
    // The whole text is checked: what the format leaves unread after its
    // end marker, and after an error the stretch that tells a text cut
    // short (an error of the text itself comes first).
    if (!rc) in.skip_rest();
    else in.drain(TextInput::kSettle, [](std::string_view) {});
    if (in.failed()) {
      rc = XRV_ERROR_FILE_READ;
      *err = in.error();
    }
  } catch (const std::bad_alloc &) {
    rc = XRV_ERROR_OUT_OF_MEMORY;
    *err = "out of memory";
  }
  return rc;
}

}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVismodelfile(const char *filename) { return filename && is_model_kind(kind_of(filename)) ? 1 : 0; }

int XRVisattrfile(const char *filename) { return filename && kind_of(filename) == FileKind::Attr ? 1 : 0; }

int XRVreadmodel(XRVenv *env, const char *filename, XRVmodel **modelP) {
  if (modelP) *modelP = nullptr;
  if (int rc = check_env(env)) return rc;
  if (!modelP) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No address given for the new model");
  if (!filename) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No file name given");
  if (env->model) return fail(env, XRV_ERROR_INVALID_ARGUMENT, "Cannot read a model into the environment of another model");
  if (!env->started) return fail(env, XRV_ERROR_INVALID_ARGUMENT, "Environment not started");
  const FileKind kind = kind_of(filename);
  if (!is_model_kind(kind))
    return fail(env, XRV_ERROR_FILE_READ,
                format("Unknown file type for file '%s' (expected .xrv, .mps or .lp, optionally .gz, .bz2 or .xz)",
                       filename));
  // The name is only opened for reading: never expanded or run.
  std::string err;
  TextInput in;
  if (int rc = in.open(filename, &err)) return fail(env, rc, err);

  XRVmodel *model = nullptr;
  if (int rc = XRVnewmodel(env, &model, "", 0, nullptr, nullptr, nullptr, nullptr, nullptr)) return rc;
  const ModelReader reader =
      kind == FileKind::Xrv ? read_xrv_model : kind == FileKind::Mps ? read_mps_model : read_lp_model;
  const int rc = read_model_text(model, in, reader, &err);
  if (rc) {
    XRVfreemodel(model);
    return fail(env, rc, format("Unable to read %s file '%s': %s", kind_word(kind), filename, err.c_str()));
  }
  model_update(model);
  env_logf(env, "Read %s format model from file %s\n", kind_word(kind), filename);
  env_logf(env, "%s: %d rows, %d columns, %lld nonzeros\n", model->store.modelname.c_str(),
           model->store.numconstrs(), model->store.numvars(), (long long)model->store.numnzs());
  *modelP = model;
  return 0;
}

int XRVwrite(XRVmodel *model, const char *filename) {
  if (int rc = check_model(model)) return rc;
  if (!filename) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No file name given");
  SolveClaim claim(model);
  if (!claim.claimed())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "Cannot write a file while the model is being solved");
  return write_file(model, filename);
}

}  // extern "C"

namespace xrv {

int write_result_file(XRVmodel *model) {
  const std::string name = model->env->gets(param_ids().ResultFile);
  if (name.empty()) return 0;
  const std::string saved = model->errmsg;
  const int rc = write_file(model, name.c_str());
  if (rc) {
    env_logf(model->env, "Warning: unable to write the result file: %s\n", model->errmsg.c_str());
    model->errmsg = saved;
  }
  return rc;
}

int write_file(XRVmodel *model, const char *filename) {
  const FileKind kind = kind_of(filename);
  if (kind == FileKind::Unknown)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Unknown file type for file '%s' (expected %s)", filename, kSuffixes));
  if (kind == FileKind::Prm) {
    // The model's own parameters.
    int rc = XRVwriteparams(model->env, filename);
    if (rc) return fail(model, rc, model->env->errmsg);
    return 0;
  }
  if (is_model_kind(kind) || kind == FileKind::Attr)
    if (int rc = model_update(model)) return rc;
  FileWriter w;
  std::string err;
  // The name is only created: never expanded or run.
  if (int rc = w.open(filename, &err)) return fail(model, rc, err);
  int rc = 0;
  try {
    switch (kind) {
      case FileKind::Xrv: rc = write_xrv_model(model, w, &err); break;
      case FileKind::Mps: rc = write_mps_model(model, w, &err); break;
      case FileKind::Lp: rc = write_lp_model(model, w, &err); break;
      case FileKind::Attr: rc = write_attr_file(model, w); break;
      case FileKind::Sol: rc = write_solution_file(model, w); break;
      case FileKind::Mst: rc = write_start_file(model, w); break;
      case FileKind::Bas: rc = write_basis_file(model, w); break;
      case FileKind::Ilp: rc = write_iis_file(model, w); break;
      case FileKind::Json: {
        std::string text;
        rc = json_solution_text(model, text);
        if (!rc) w.write(text);
        break;
      }
      default: break;
    }
  } catch (const std::bad_alloc &) {
    return fail(model, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  }
  if (rc) {
    // Writers of model files report through `err`, the others on the model.
    if (!err.empty()) return fail(model, rc, format("Unable to write file '%s': %s", filename, err.c_str()));
    return rc;
  }
  if (int rc2 = w.commit(&err)) return fail(model, rc2, err);
  return 0;
}

}  // namespace xrv

extern "C" {

int XRVread(XRVmodel *model, const char *filename) {
  if (int rc = check_model(model)) return rc;
  if (!filename) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No file name given");
  SolveClaim claim(model);
  if (!claim.claimed())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "Cannot read a file while the model is being solved");
  const FileKind kind = kind_of(filename);
  if (is_model_kind(kind))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Cannot read model file '%s' into an existing model; read it as a new model", filename));
  if (kind != FileKind::Mst && kind != FileKind::Sol && kind != FileKind::Bas && kind != FileKind::Attr &&
      kind != FileKind::Prm)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Unknown file type for file '%s' (expected .mst, .sol, .bas, .attr or .prm, optionally "
                       "with .gz, .bz2 or .xz)",
                       filename));
  if (kind == FileKind::Prm) {
    int rc = XRVreadparams(model->env, filename);
    if (rc) return fail(model, rc, model->env->errmsg);
    return 0;
  }
  // The name is only opened for reading: never expanded or run.
  std::string err;
  TextInput in;
  if (int rc = in.open(filename, &err)) return fail(model, rc, err);
  try {
    switch (kind) {
      case FileKind::Bas: return read_basis_file(model, in, filename);
      case FileKind::Attr: return read_attr_file(model, in, filename);
      default: return read_start_file(model, in, filename);
    }
  } catch (const std::bad_alloc &) {
    return fail(model, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  }
}

}  // extern "C"
