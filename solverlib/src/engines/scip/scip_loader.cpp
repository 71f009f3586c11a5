// Finding and loading the SCIP library at run time.
//
// Where it is looked for, in order:
//  1. the file named by the environment variable TAVRIXPY_SCIP_LIBRARY;
//  2. the folder `pyscipopt.libs` of the site-packages folder this library
//     is installed in (it lives in `<site-packages>/.libs`), matching
//     `libscip*.so*` (the wheel puts a hash into the name).
// The file is opened with RTLD_LOCAL, so that the thousands of symbols SCIP
// and its bundled solvers export stay out of everyone else's way, and only
// major version 10 is accepted.  Loading happens once; its outcome (the
// library or the reason it could not be had) is kept for the process.
#include "engines/scip/scip_api.h"

#include <dirent.h>
#include <dlfcn.h>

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

// Candidate files in the wheel's library folder beside the site-packages
// folder that holds `libdir`.
std::vector<std::string> wheel_candidates(const std::string &libdir) {
  std::vector<std::string> out;
  const std::string dir = libdir + "/../pyscipopt.libs";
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

Loaded &load_once() {
  static Loaded *loaded = [] {
    auto *l = new Loaded();
    std::vector<std::string> tried;
    if (const char *env = std::getenv("TAVRIXPY_SCIP_LIBRARY"); env && *env) {
      // A named file is the only candidate: a wrong name is an error to see.
      std::string why;
      l->ok = load_from(env, l->api, &why);
      if (!l->ok) l->why = "TAVRIXPY_SCIP_LIBRARY names " + std::string(env) + ": " + why;
      return l;
    }
    const std::string dir = own_folder();
    std::string reasons;
    for (const std::string &c : wheel_candidates(dir)) {
      std::string why;
      if (load_from(c, l->api, &why)) {
        l->ok = true;
        return l;
      }
      reasons += (reasons.empty() ? "" : "; ") + why;
    }
    l->why = reasons.empty()
                 ? "no libscip*.so* in " + dir +
                       "/../pyscipopt.libs (install the pyscipopt wheel, or name the file in "
                       "TAVRIXPY_SCIP_LIBRARY)"
                 : reasons;
    return l;
  }();
  return *loaded;
}

}  // namespace

const Api *api(std::string *why) {
  Loaded &l = load_once();
  if (!l.ok) {
    if (why) *why = l.why;
    return nullptr;
  }
  return &l.api;
}

}  // namespace xrv::scip
