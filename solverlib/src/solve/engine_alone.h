// A measurement build (`make measure-build`, XRV_ENGINE_ALONE defined)
// reports each engine's own answers: the steps that check or replace an
// engine's verdict by further solves (boxes over columns without finite
// bounds, confirmation without presolve, the MIP verdict settled with the
// LP relaxation) are left out.  It exists to measure, model class by model
// class, where those steps are needed; the library as built by `make build`
// never defines it.
#pragma once

namespace xrv {

#ifdef XRV_ENGINE_ALONE
constexpr bool kEngineAlone = true;
#else
constexpr bool kEngineAlone = false;
#endif

}  // namespace xrv
