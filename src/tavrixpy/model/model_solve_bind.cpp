// What Python sees of Model's solving members: optimize, computeIIS, the
// batch submission, terminate, and the methods a callback calls on its
// model.  Names, signatures and help texts only; the logic is in
// model_solve.cpp and model_callback.cpp.
#include "model/model_impl.h"
#include "matrix/mcommon.h"

namespace tvx {

namespace {

// Puts the methods a callback calls onto the Model class object `cls`; init_model_solve runs it
// before adding the solve methods. A md:: function whose parameters already match is bound by
// pointer, and a lambda stands in where an argument must be dropped, fixed or converted. An error
// one of these raises and the user's callback does not catch travels up to callbackstub, which
// keeps it and stops the solve; run_solve raises it after the engine has returned.
void init_model_callbacks(nb::handle cls) {
  method(cls, "singularVectors", &md::singular_vectors);
  method(cls, "cbProceed", &md::cb_proceed,
         "ROUTINE:\n  cbProceed()\n\nPURPOSE:\n  Proceed to the next algorithmic phase, from a callback.\n\n"
         "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.cbProceed()\n");
  method(cls, "cbStopOneMultiObj", &md::cb_stop_one_multiobj, na("objnum"),
         "ROUTINE:\n  cbStopOneMultiObj(objnum)\n\nPURPOSE:\n  Terminate the optimization of one objective of a\n"
         "  multi-objective model, from a callback.\n\n"
         "ARGUMENTS:\n  objnum (int): The number of the objective to stop.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.cbStopOneMultiObj(0)\n");
  method(cls, "cbGet", &md::cb_get, na("what"),
         "ROUTINE:\n  cbGet(what)\n\nPURPOSE:\n  Query the solver from within a callback.\n\n"
         "ARGUMENTS:\n  what (int): The item to query (e.g. XRV.Callback.MIP_OBJBST); which items\n"
         "    are allowed depends on the 'where' value of the callback.\n\n"
         "RETURN VALUE:\n  The requested item (an int, a float or a str).\n\n"
         "EXAMPLE:\n  bound = model.cbGet(XRV.Callback.MIP_OBJBND)\n");
  // Static, so the lambda has no `self` and the call needs no Model: the three arguments go to
  // md::map_coldata in the order given, with `dtype` None when it is left out.
  static_method(cls, "_map_coldata_to_vars",
                [](nb::handle coldata, nb::handle v, nb::handle dtype) { return md::map_coldata(coldata, v, dtype); },
                na("coldata"), na("v"), na("dtype") = nb::none());
  method(cls, "cbGetNodeRel", &md::cb_get_noderel, na("vars"),
         "ROUTINE:\n  cbGetNodeRel(vars)\n\nPURPOSE:\n  Retrieve values from the node relaxation solution at the\n"
         "  current node (where == XRV.Callback.MIPNODE).\n\n"
         "ARGUMENTS:\n  vars: A Var, an MVar, or a list or dict of variables.\n\n"
         "RETURN VALUE:\n  The relaxation values, in the form of 'vars'.\n\n"
         "EXAMPLE:\n  z = model.cbGetNodeRel(model._vars)\n");
  method(cls, "cbGetSolution", &md::cb_get_solution, na("vars"),
         "ROUTINE:\n  cbGetSolution(vars)\n\nPURPOSE:\n  Retrieve values from the new MIP solution\n"
         "  (where == XRV.Callback.MIPSOL or XRV.Callback.MULTIOBJ).\n\n"
         "ARGUMENTS:\n  vars: A Var, an MVar, or a list or dict of variables.\n\n"
         "RETURN VALUE:\n  The solution values, in the form of 'vars'.\n\n"
         "EXAMPLE:\n  x = model.cbGetSolution(model._vars)\n");
  method(cls, "cbSetSolution", &md::cb_set_solution, na("vars"), na("solution"),
         "ROUTINE:\n  cbSetSolution(vars, solution)\n\nPURPOSE:\n  Import solution values for a heuristic solution\n"
         "  (where == XRV.Callback.MIP, MIPNODE or MIPSOL).  The solution is handed\n"
         "  to the solver when the callback returns, or at cbUseSolution().\n\n"
         "ARGUMENTS:\n  vars: A Var, an MVar, or a list or dict of variables.\n"
         "  solution: The values, in the form of 'vars': real numbers, neither NaN\n"
         "    nor infinite.  XRV.UNDEFINED leaves a variable without a value; a value\n"
         "    outside its variable's bounds makes the solution infeasible.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.cbSetSolution(x, 1.0)\n");
  method(cls, "cbUseSolution", &md::cb_use_solution,
         "ROUTINE:\n  cbUseSolution()\n\nPURPOSE:\n  Hand the solution set with cbSetSolution() to the solver now.\n\n"
         "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  The objective value of the solution (infinite when it was\n"
         "  found infeasible), or None when no solution was set.\n\n"
         "EXAMPLE:\n  obj = model.cbUseSolution()\n");
  // `sense` and `rhs` default to None so that a comparison can be passed alone: cbCut(x + y <= 1)
  // arrives with the whole comparison in `lhs` and None in the other two, while the three-argument
  // form fills all of them. The front receives the Nones as they are and has to tell the two forms
  // apart.
  method(cls, "cbCut",
         [](nb::handle self, nb::handle lhs, nb::handle sense, nb::handle rhs) {
           // The last argument selects a cut; it is the one thing that differs from the call in
           // cbLazy.
           md::cut_or_lazy_front(self, lhs, sense, rhs, true);
         },
         na("lhs"), na("sense") = nb::none(), na("rhs") = nb::none(),
         "ROUTINE:\n  cbCut(lhs, sense, rhs)\n\nPURPOSE:\n  Add a cutting plane to the MIP model from within a callback\n"
         "  (where == XRV.Callback.MIPNODE).\n\n"
         "ARGUMENTS:\n  lhs: The left side of the cut (a linear or matrix expression), or a\n"
         "    comparison such as x + y <= 1.\n  sense (str): The sense of the cut, when lhs is not a comparison.\n"
         "  rhs: The right side, when lhs is not a comparison.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.cbCut(x + y <= 1)\n");
  // Same argument forms and same front as cbCut, so a change to how `lhs`, `sense` and `rhs` are
  // read in md::cut_or_lazy_front affects both methods.
  method(cls, "cbLazy",
         [](nb::handle self, nb::handle lhs, nb::handle sense, nb::handle rhs) {
           // False selects a lazy constraint. The distinction matters to a MIP solver: a lazy
           // constraint may exclude integer solutions the model would otherwise accept, whereas a
           // cut is meant to tighten the relaxation only.
           md::cut_or_lazy_front(self, lhs, sense, rhs, false);
         },
         na("lhs"), na("sense") = nb::none(), na("rhs") = nb::none(),
         "ROUTINE:\n  cbLazy(lhs, sense, rhs)\n\nPURPOSE:\n  Add a lazy constraint to the MIP model from within a callback\n"
         "  (where == XRV.Callback.MIPNODE or XRV.Callback.MIPSOL).\n\n"
         "ARGUMENTS:\n  lhs: The left side of the constraint (a linear or matrix expression),\n"
         "    or a comparison such as x + y <= 1.\n  sense (str): The sense, when lhs is not a comparison.\n"
         "  rhs: The right side, when lhs is not a comparison.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.cbLazy(x + y <= 1)\n");
  // Goes straight to md::cut_or_lazy, bypassing the front used by cbCut and cbLazy. There is no
  // `rhs` parameter and no default, so the caller must supply all three arguments.
  method(cls, "_cbCutOrLazy",
         [](nb::handle self, nb::handle lhs, nb::handle sense, nb::handle is_cut) {
           // `is_cut` comes in as a Python object and becomes the C++ bool here.
           md::cut_or_lazy(self, lhs, sense, mx::truthy(is_cut));
         },
         na("lhs"), na("sense"), na("isCut"));
}

}  // namespace

// Adds the solving members to the Model class object `cls`. optimize and computeIIS share
// md::run_solve and differ only in the library function they hand it, so claiming the model,
// installing the callback and raising errors work alike for both.
void init_model_solve(nb::handle cls) {
  // The callback methods belong on this same class because callbackstub passes the Model being
  // solved to the user's callback as its first argument.
  init_model_callbacks(cls);
  // With no callback given, run_solve stores None in `_callback` and installs no trampoline. A
  // callback that is not callable is refused only after update() has run, so pending changes are
  // processed even then. If the callback raised, that exception is raised in preference to the
  // library's own status.
  method(cls, "optimize", [](nb::handle self, nb::object callback) { md::run_solve(self, callback, &XRVoptimize); },
         na("callback") = nb::none(),
         "ROUTINE:\n  optimize()\n\nPURPOSE:\n  Optimize the model.\n\n"
         "ARGUMENTS:\n  callback (function, optional): Callback function which takes two\n"
         "    arguments, model and where.\n\nRETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.optimize()\n\n"
         "NOTES:\n  The algorithm is chosen from the model type: linear programs use the\n"
         "  simplex or barrier method as the Method parameter says, models with integer\n"
         "  variables branch and cut.\n");
  // Takes the same per-model claim as optimize: calling computeIIS on a model from inside that
  // model's optimize callback raises the optimization-in-progress error instead of replacing the
  // running `_callback`.
  method(cls, "computeIIS", [](nb::handle self, nb::object callback) { md::run_solve(self, callback, &XRVcomputeIIS); },
         na("callback") = nb::none(),
         "ROUTINE:\n  computeIIS()\n\nPURPOSE:\n  Compute an Irreducible Infeasible Subsystem (IIS).\n\n"
         "ARGUMENTS:\n  callback (function, optional): Callback function which takes two\n"
         "    arguments, model and where.\n\nRETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.computeIIS()\n");
  // Takes no callback and does not go through run_solve. A nonzero status raises in
  // end_claimed_call before the ID buffer is read; the buffer is local, so the ID is still
  // returned when the model was disposed of, and freed, during the submission.
  method(cls, "optimizeBatch", &md::optimize_batch,
         "ROUTINE:\n  optimizeBatch()\n\nPURPOSE:\n  Submit a new batch optimization request.\n\n"
         "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  Batch ID of the new batch optimization request.\n\n"
         "EXAMPLE:\n  batchID = model.optimizeBatch()\n\n"
         "NOTES:\n  The request goes to the offline job queue named by the parameter\n"
         "  ZRManager (a local queue when it is empty); ZRBatchMode must be 1.  The\n"
         "  returned string identifies the job, so that any process can query its\n"
         "  status and solution with Batch(batchID).  The model needs at least one\n"
         "  tag (VTag, CTag or QCTag): the solution reports the tagged elements.\n"
         "  Pending model modifications are processed before the submission.\n");
  // Makes no DriverClaim, since it has to work while optimize or computeIIS holds one. The stopped
  // solve still returns through run_solve, which takes the trampoline off the model and raises
  // whatever was kept.
  method(cls, "terminate", [](nb::handle self) { XRVterminate(model_ptr_or_null(self)); },
         "ROUTINE:\n  terminate()\n\nPURPOSE:\n  Terminate any optimization in progress (from a callback).\n\n"
         "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.terminate()\n");
}

}  // namespace tvx
