// Finding and loading the SCIP library at run time.
//
// Where it is looked for, in order:
//  1. the file named by the environment variable TAVRIXPY_SCIP_LIBRARY (the
//     override: it wins over everything else);
//  2. the path handed in with XRVsetenginelibrary("SCIP", path) before the
//     first load: the library file itself, or a folder holding it, matching
//     `libscip*.so*` (the module hands in the `pyscipopt.libs` folder of the
//     installed pyscipopt wheel, which puts a hash into the name);
//  3. only when nothing was handed in (the C API used without the module:
//     the batch worker, programs linking the library): the folder
//     `pyscipopt.libs` beside the folder this library is installed in
//     (`<site-packages>/.libs`).
// What 1 or 2 names is the only candidate: a wrong path is an error to see,
// not a reason to look elsewhere.  The file is opened with RTLD_LOCAL, so
// that the thousands of symbols SCIP and its bundled solvers export stay out
// of everyone else's way, and only major version 10 is accepted.  Loading
// happens once, at the first solve that needs SCIP; its outcome (the library
// or the reason it could not be had) is kept for the process, and a path
// handed in after that is refused with an error status.
#include "core/internal.h"
#include "engines/scip/scip_api.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace xrv::scip {

namespace {

constexpr int kMajor = 10;

std::string own_folder() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&own_folder), &info) == 0 || !info.dli_fname) return "";
  std::string p = info.dli_fname;
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

// Candidate files in `dir`: the `libscip*.so*` it holds, in name order.
std::vector<std::string> candidates_in(const std::string &dir) {
  std::vector<std::string> out;
  DIR *d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind("libscip", 0) == 0 && name.find(".so") != std::string::npos)
      out.push_back(dir + "/" + name);
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

bool load_from(const std::string &path, Api &a, std::string *why) {
  void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char *e = dlerror();
    *why = e ? e : ("cannot open " + path);
    return false;
  }
  std::string missing;
#define XRV_SCIP_LOOKUP(ret, name, params)                                \
  a.name = reinterpret_cast<ret(*) params>(dlsym(h, #name));              \
  if (!a.name) missing += missing.empty() ? #name : ", " #name;
  XRV_SCIP_FUNCTIONS(XRV_SCIP_LOOKUP)
#undef XRV_SCIP_LOOKUP
  if (!missing.empty()) {
    *why = path + " lacks " + missing;
    dlclose(h);
    return false;
  }
  a.major = a.SCIPmajorVersion();
  a.minor = a.SCIPminorVersion();
  a.tech = a.SCIPtechVersion();
  if (a.major != kMajor) {
    *why = path + " is SCIP " + std::to_string(a.major) + "." + std::to_string(a.minor) + "." +
           std::to_string(a.tech) + "; version " + std::to_string(kMajor) + " is needed";
    dlclose(h);
    return false;
  }
  a.path = path;
  // Kept open for the life of the process: solves may run in any thread.
  return true;
}

struct Loaded {
  Api api;
  bool ok = false;
  std::string why;
};

// Loads the first of the candidates in `dir` that is a usable SCIP.
void load_from_folder(const std::string &dir, Loaded *l) {
  std::string reasons;
  for (const std::string &c : candidates_in(dir)) {
    std::string why;
    if (load_from(c, l->api, &why)) {
      l->ok = true;
      return;
    }
    reasons += (reasons.empty() ? "" : "; ") + why;
  }
  l->why = reasons.empty() ? "no libscip*.so* in " + dir +
                                 " (install the pyscipopt wheel, or name the file in "
                                 "TAVRIXPY_SCIP_LIBRARY)"
                           : reasons;
}

void load(const std::string &handed, Loaded *l) {
  if (const char *env = std::getenv("TAVRIXPY_SCIP_LIBRARY"); env && *env) {
    std::string why;
    l->ok = load_from(env, l->api, &why);
    if (!l->ok) l->why = "TAVRIXPY_SCIP_LIBRARY names " + std::string(env) + ": " + why;
    return;
  }
  if (!handed.empty()) {
    struct stat st;
    if (stat(handed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      load_from_folder(handed, l);
    } else {
      std::string why;
      l->ok = load_from(handed, l->api, &why);
      if (!l->ok) l->why = why;
    }
    return;
  }
  load_from_folder(own_folder() + "/../pyscipopt.libs", l);
}

// The path handed in and the outcome of the one load, under one lock, so
// that a path is either there before the load or refused.
struct State {
  std::mutex mu;
  std::string handed;
  bool tried = false;
  Loaded loaded;
};

State &state() {
  static State *s = new State();  // kept for the life of the process
  return *s;
}

}  // namespace

const Api *api(std::string *why) {
  State &s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.tried) {
    load(s.handed, &s.loaded);
    s.tried = true;
  }
  if (!s.loaded.ok) {
    if (why) *why = s.loaded.why;
    return nullptr;
  }
  return &s.loaded.api;
}

}  // namespace xrv::scip

extern "C" int XRVsetenginelibrary(const char *engine, const char *path) {
  if (!engine || !path) {
    xrv::set_global_error(!engine ? "No engine name given (NULL)" : "No library path given (NULL)");
    return XRV_ERROR_NULL_ARGUMENT;
  }
  if (strcasecmp(engine, "SCIP") != 0) {
    xrv::set_global_error("Unknown engine '" + std::string(engine) +
                          "': only SCIP is loaded at run time");
    return XRV_ERROR_INVALID_ARGUMENT;
  }
  if (!*path) {
    xrv::set_global_error("No library path given (empty)");
    return XRV_ERROR_INVALID_ARGUMENT;
  }
  xrv::scip::State &s = xrv::scip::state();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.tried) {
    xrv::set_global_error("The SCIP library was already looked for in this process (" +
                          (s.loaded.ok ? "loaded from " + s.loaded.api.path
                                       : "it could not be loaded") +
                          "); a path handed in now is not used");
    return XRV_ERROR_INVALID_ARGUMENT;
  }
  s.handed = path;
  return 0;
}
