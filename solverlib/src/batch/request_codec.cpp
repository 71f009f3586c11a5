// Request parameters and the compression of request records.
#include "batch/request_codec.h"
#include "batch/wire.h"
#include "params/param_table.h"

#include <cmath>
#include <cstring>
#include <zlib.h>

namespace xrv {

namespace {

constexpr uint32_t kParamsMagic = 0x31505854;  // "TXP1"

bool starts_with(const char *s, const char *prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// Parameters a request never carries (see request_codec.h).
bool skipped(const ParamDef &d) {
  if (d.flags & XRV_PARAMFLAG_OPAQUE) return true;
  static const char *const names[] = {"LogFile", "ResultFile", "NodefileDir", "SolFiles", "OutputFlag",
                                      "LogToConsole", "Zentor", "UserName", "JobID"};
  for (const char *n : names)
    if (std::strcmp(d.name, n) == 0) return true;
  return starts_with(d.name, "ZR") || starts_with(d.name, "Cloud") || starts_with(d.name, "Server") ||
         starts_with(d.name, "Worker");
}

}  // namespace

std::string encode_request_params(XRVenv *env) {
  WireWriter w;
  w.put<uint32_t>(kParamsMagic);
  std::vector<int> changed;
  for (int k = 0; k < kNumParams; ++k) {
    const ParamDef &d = kParamDefs[k];
    if (skipped(d)) continue;
    if (d.type == PARAM_STR ? env->gets(k) != d.defstr : env->getd(k) != d.defval) changed.push_back(k);
  }
  w.put<uint32_t>((uint32_t)changed.size());
  for (int k : changed) {
    const ParamDef &d = kParamDefs[k];
    w.put_str(d.name);
    if (d.type == PARAM_STR) w.put_str(env->gets(k));
    else w.put<double>(env->getd(k));
  }
  return std::move(w.data());
}

int apply_request_params(XRVenv *env, const std::string &text, std::string *err) {
  WireReader r(text);
  uint32_t magic = 0, n = 0;
  if (!r.get(&magic) || magic != kParamsMagic || !r.get(&n)) {
    *err = "The request's parameters are damaged";
    return XRV_ERROR_FILE_READ;
  }
  for (uint32_t i = 0; i < n; ++i) {
    std::string name;
    if (!r.get_str(&name)) {
      *err = "The request's parameters are damaged";
      return XRV_ERROR_FILE_READ;
    }
    int k = param_find(name.c_str());
    if (k < 0 || name.find('\0') != std::string::npos) {
      *err = "The request names an unknown parameter";
      return XRV_ERROR_UNKNOWN_PARAMETER;
    }
    const ParamDef &d = kParamDefs[k];
    int rc;
    if (d.type == PARAM_STR) {
      std::string v;
      if (!r.get_str(&v) || v.find('\0') != std::string::npos) {
        *err = "The request's parameters are damaged";
        return XRV_ERROR_FILE_READ;
      }
      if (skipped(d)) continue;
      rc = XRVsetstrparam(env, d.name, v.c_str());
    } else {
      double v;
      if (!r.get(&v)) {
        *err = "The request's parameters are damaged";
        return XRV_ERROR_FILE_READ;
      }
      if (skipped(d)) continue;
      rc = XRVsetdblparam(env, d.name, v);
    }
    if (rc) {
      *err = XRVgeterrormsg(env);
      return rc;
    }
  }
  if (!r.at_end()) {
    *err = "The request's parameters are damaged";
    return XRV_ERROR_FILE_READ;
  }
  return 0;
}

int compress_blob(const std::string &raw, std::string *out, std::string *err) {
  uLongf bound = compressBound((uLong)raw.size());
  out->assign(8 + (size_t)bound, '\0');
  uint64_t size = raw.size();
  std::memcpy(out->data(), &size, 8);
  uLongf got = bound;
  // Level 1: the record is written once and read once, so speed wins.
  int zrc = compress2(reinterpret_cast<Bytef *>(out->data() + 8), &got,
                      reinterpret_cast<const Bytef *>(raw.data()), (uLong)raw.size(), 1);
  if (zrc != Z_OK) {
    *err = zrc == Z_MEM_ERROR ? "Out of memory" : "Unable to compress the request";
    return zrc == Z_MEM_ERROR ? XRV_ERROR_OUT_OF_MEMORY : XRV_ERROR_INTERNAL;
  }
  out->resize(8 + (size_t)got);
  return 0;
}

int uncompress_blob(const std::string &blob, std::string *out, std::string *err) {
  uint64_t size = 0;
  if (blob.size() < 8) {
    *err = "The request's model is damaged";
    return XRV_ERROR_FILE_READ;
  }
  std::memcpy(&size, blob.data(), 8);
  // Deflate cannot expand more than about 1032:1; a larger claim is forged.
  if (size > (uint64_t)(blob.size() - 8) * 1100 + 64) {
    *err = "The request's model is damaged";
    return XRV_ERROR_FILE_READ;
  }
  try {
    out->assign((size_t)size, '\0');
  } catch (const std::bad_alloc &) {
    *err = "Out of memory";
    return XRV_ERROR_OUT_OF_MEMORY;
  }
  uLongf got = (uLongf)size;
  int zrc = uncompress(reinterpret_cast<Bytef *>(out->data()), &got,
                       reinterpret_cast<const Bytef *>(blob.data() + 8), (uLong)(blob.size() - 8));
  if (zrc != Z_OK || got != size) {
    *err = "The request's model is damaged";
    return XRV_ERROR_FILE_READ;
  }
  return 0;
}

}  // namespace xrv
