// A measurement build (`make measure-build`, XRV_ENGINE_ALONE defined)
// reports each engine's own answers: the steps that check or replace an
// engine's verdict are left out (the list of steps in
// solve_with_engine.cpp names them): integer rows without integer points,
// far bounds relaxed, MIP verdict settling, SCIP's optimum solved again
// without presolve after the point check, the single-column and dual bound
// checks, boxes, confirmation with the other presolve setting, large
// nonlinear scale, the unbounded proof and the verdict.  It exists to measure, model class by model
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
