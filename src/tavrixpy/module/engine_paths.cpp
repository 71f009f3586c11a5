// Where the engines the library loads at run time are installed.  Python
// knows where the `pyscipopt` package is; the library does not, so the module
// tells it at import, before any solve can need SCIP.  The package is only
// found (importlib.util.find_spec), never imported: a fraction of a
// millisecond, and SCIP itself is still loaded by the first solve that needs
// it.  The pyscipopt wheel keeps its shared libraries in `pyscipopt.libs`
// beside the package folder.
#include "core.h"

#include <sys/stat.h>

#include <string>

namespace tvx {

namespace {

// The wheel's library folder of the pyscipopt Python would import, or "".
std::string pyscipopt_libs() {
  nb::object spec = nb::module_::import_("importlib.util").attr("find_spec")("pyscipopt");
  if (spec.is_none()) return "";
  nb::object locations = spec.attr("submodule_search_locations");
  if (locations.is_none()) return "";
  nb::list folders(locations);
  if (folders.size() == 0) return "";
  nb::object first = folders[0];
  if (!nb::isinstance<nb::str>(first)) return "";
  std::string package = nb::cast<std::string>(first);
  while (package.size() > 1 && package.back() == '/') package.pop_back();
  const size_t slash = package.rfind('/');
  if (slash == std::string::npos) return "";
  std::string libs = package.substr(0, slash + 1) + "pyscipopt.libs";
  struct stat st;
  return stat(libs.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? libs : "";
}

}  // namespace

// Hands the library the engine folders found.  Never fails the import: with
// nothing handed in, the library looks beside its own folder, and a solve
// that needs a missing engine says so.  The library refuses a path once it
// has looked for the engine (a C API user of this process solved first); the
// engine it has is the one kept.
void hand_engine_paths() {
  try {
    const std::string libs = pyscipopt_libs();
    if (!libs.empty()) XRVsetenginelibrary("SCIP", libs.c_str());
  } catch (nb::python_error &) {
    // A broken import system or sys.path entry: the library's own search.
  } catch (const std::exception &) {
  }
}

}  // namespace tvx
