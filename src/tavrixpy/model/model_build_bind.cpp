// What Python sees of Model's building members: adding variables and
// constraints of every kind but the general ones, the objectives, the
// coefficient queries and the matrix interface.  Names, signatures and help
// texts only; the logic is in the files named in model_impl.h.
#include "model/model_impl.h"

namespace tvx {

namespace {

// The help texts here are string literals, so they have static storage and the pointers stay valid
// after registration. The defaults named in this text (0, XRV.INFINITY, XRV.CONTINUOUS) do not
// show in the signature, which passes None for each. A change to how None is filled in must
// therefore be repeated here by hand.
const char *kAddMVarDoc =
    "ROUTINE:\n  addMVar(shape, lb=None, ub=None, obj=None, vtype=None, name=None)\n\n"
    "PURPOSE:\n  Add an array of variables of the given shape to the model, in one step.\n\n"
    "ARGUMENTS:\n  shape: An int or a tuple of ints.\n"
    "  lb, ub, obj: Lower bounds (default 0), upper bounds (default XRV.INFINITY)\n"
    "    and objective coefficients (default 0): a scalar or an array that\n"
    "    broadcasts to the shape.\n"
    "  vtype: Variable types (default XRV.CONTINUOUS), broadcast likewise.\n"
    "  name: A prefix (x gives x[i,j]), or an array of names of the shape\n"
    "    (default no names).\n\n"
    "RETURN VALUE:\n  An MVar object.\n\nEXAMPLE:\n  x = model.addMVar((4, 2), ub=1.0, name=\"x\")\n";
// The sizes must fit the product A @ x: for an A of 3 rows and 2 columns, x has 2 entries and b
// has 3. A single sense covers all 3 rows.
const char *kAddMConstrDoc =
    "ROUTINE:\n  addMConstr(A, x, sense, b, name=\"\")\n\n"
    "PURPOSE:\n  Add the linear constraints A @ x (sense) b, one per row of A.\n\n"
    "ARGUMENTS:\n  A: A two-dimensional NumPy array or SciPy sparse matrix.\n"
    "  x: An MVar or a list of Var objects (None: all variables of the model).\n"
    "  sense: One sense for all rows (XRV.LESS_EQUAL, XRV.GREATER_EQUAL or\n"
    "    XRV.EQUAL), or one per row.\n"
    "  b: The right-hand sides, one per row.\n"
    "  name: A prefix (c gives c[i]), or one name per row (default no names).\n\n"
    "RETURN VALUE:\n  An MConstr object.\n\nEXAMPLE:\n  c = model.addMConstr(A, x, XRV.LESS_EQUAL, b)\n";
// The example call relies on the parameter order of the registration: x and y are the fifth and
// sixth positional arguments, so they land in xQ_L and xQ_R. Its 2 by 3 matrix of ones needs 2
// entries on the left and 3 on the right. With every variable at 1 the left-hand side is 6, which
// breaks the limit of 1.
const char *kAddMQConstrDoc =
    "ROUTINE:\n  addMQConstr(Q, c, sense, rhs, xQ_L=None, xQ_R=None, xc=None, name=\"\")\n\n"
    "PURPOSE:\n  Add the quadratic constraint xQ_L' Q xQ_R + c' xc (sense) rhs.\n\n"
    "ARGUMENTS:\n  Q: The quadratic matrix (NumPy array or SciPy sparse matrix), or None.\n"
    "  c: The linear coefficients (one-dimensional array), or None.\n"
    "  sense: XRV.LESS_EQUAL, XRV.GREATER_EQUAL or XRV.EQUAL.\n"
    "  rhs: The right-hand side (a number).\n"
    "  xQ_L, xQ_R, xc: Variable vectors (MVar or list of Var); None stands for\n"
    "    all variables of the model.\n"
    "  name: The constraint name (default no name).\n\n"
    "RETURN VALUE:\n  The new QConstr object.\n\n"
    "EXAMPLE:\n  x = model.addMVar(2)\n  y = model.addMVar(3)\n"
    "  qc = model.addMQConstr(np.ones((2, 3)), None, XRV.LESS_EQUAL, 1.0, x, y)\n";
// The example passes xc and sense by keyword because xQ_L and xQ_R stand before them in the
// signature. Given by position, x would be taken as xQ_L.
const char *kSetMObjDoc =
    "ROUTINE:\n  setMObjective(Q, c, constant, xQ_L=None, xQ_R=None, xc=None, sense=None)\n\n"
    "PURPOSE:\n  Set the model objective to xQ_L' Q xQ_R + c' xc + constant.\n\n"
    "ARGUMENTS:\n  Q: The quadratic matrix (NumPy array or SciPy sparse matrix), or None.\n"
    "  c: The linear coefficients (one-dimensional array), or None.\n"
    "  constant: The objective constant.\n"
    "  xQ_L, xQ_R, xc: Variable vectors (MVar or list of Var); None stands for\n"
    "    all variables of the model.\n"
    "  sense: XRV.MINIMIZE or XRV.MAXIMIZE; None keeps the model sense.\n\n"
    "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.setMObjective(None, c, 0.0, xc=x, sense=XRV.MAXIMIZE)\n";
const char *kGetADoc =
    "ROUTINE:\n  getA()\n\n"
    "PURPOSE:\n  Retrieve the linear constraint matrix of the model.\n"
    "  NOTE: You need to have 'scipy' installed for this function to work.\n\n"
    "ARGUMENTS:\n  None.\n\n"
    "RETURN VALUE:\n  The matrix as a scipy.sparse matrix in CSR format.\n\n"
    "EXAMPLE:\n  A = model.getA()\n  print(A.toarray())\n";

// Like the four groups after it, this helper is local to the file and is called at the end of
// init_model_build.
void init_model_lconstr(nb::handle cls) {
  // Both sense and rhs default to None so that one entry point takes a finished comparison, such
  // as x + 2*y == 3*z, as well as three separate parts. Adding a required parameter after lhs
  // would break the first form.
  method(cls, "addLConstr", &md::add_lconstr, na("lhs"), na("sense") = nb::none(), na("rhs") = nb::none(),
         na("name") = "",
         "ROUTINE:\n  addLConstr(lhs, sense=None, rhs=None, name=\"\")\n\n"
         "PURPOSE:\n  Add a linear constraint to the model.  This is the fastest way to add a\n"
         "  linear constraint.\n\n"
         "ARGUMENTS:\n  lhs (float, Var, LinExpr, or TempConstr): Left-hand side for the new\n"
         "    linear constraint.  Can be a constant, a Var, a LinExpr, or a TempConstr.\n"
         "  sense (str): Sense for the new linear constraint (XRV.LESS_EQUAL,\n"
         "    XRV.EQUAL, or XRV.GREATER_EQUAL).\n"
         "  rhs (float, Var, or LinExpr): Right-hand side for the new linear\n"
         "    constraint.  Can be a constant, a Var, or a LinExpr.\n"
         "  name (string): Name for new constraint (default is no name).\n\n"
         "RETURN VALUE:\n  The created Constr object.\n\n"
         "EXAMPLE:\n  constr = model.addLConstr(x + 2*y, XRV.EQUAL, 3*z, \"c0\")\n");
}

void init_model_addconstrs(nb::handle cls) {
  // The generator is handed on as an object, so its keys are not known at this point. In the help
  // example 4 * 4 index pairs less the 4 with i == j leave 12 constraints, with keys from (0, 1)
  // to (3, 2) and names such as c[0,1].
  method(cls, "addConstrs", &md::add_constrs, na("constrs"), na("name") = "",
         "ROUTINE:\n  addConstrs(constrs, name=\"\")\n\n"
         "PURPOSE:\n  Add multiple constraints to the model using a generator expression.\n\n"
         "ARGUMENTS:\n  constrs: A generator expression, where each iteration produces a\n"
         "    constraint.\n"
         "  name: Name pattern for new constraints.  The given name will be\n"
         "    subscripted by the index of the generator expression, so if the\n"
         "    index is an integer, c would become c[0], c[1], etc.  A dict gives\n"
         "    the name of each key; \"_\" names each constraint by its key.\n\n"
         "RETURN VALUE:\n  A dictionary of Constr objects, indexed by the values specified by\n"
         "  the generator expression.\n\n"
         "EXAMPLE:\n  model.addConstrs((x[i,j] == 0 for i in range(4)\n"
         "                                    for j in range(4)\n"
         "                                    if i != j), name='c')\n");
  // Python rewrites a name such as __genexpr_key inside the body of class Model to
  // _Model__genexpr_key. That rewriting does not happen for C++ registrations, so the full form is
  // spelled out here; with the short name, lookups from such a class body would fail. Being
  // static, it gets x alone and no model.
  static_method(cls, "_Model__genexpr_key", &md::genexpr_key, na("x"));
}

void init_model_sos(nb::handle cls) {
  // The weights give the order of the variables within the set. Leaving out wts for [x, y, z]
  // gives the weights 1, 2, 3, while the help example sets 1, 2, 4 and so keeps the same order.
  method(cls, "addSOS", &md::add_sos, na("type"), na("vars"), na("wts") = nb::none(),
         "ROUTINE:\n  addSOS(type, vars, wts=None)\n\n"
         "PURPOSE:\n  Add an SOS constraint to the model.\n\n"
         "ARGUMENTS:\n  type: SOS type (XRV.SOS_TYPE1 or XRV.SOS_TYPE2).\n"
         "  vars: List of variables that participate in the SOS.\n"
         "  wts (optional): Weights of the variables in the SOS (default 1, 2, ...).\n\n"
         "RETURN VALUE:\n  The created SOS object.\n\n"
         "EXAMPLE:\n  model.addSOS(XRV.SOS_TYPE1, [x, y, z], [1, 2, 4])\n");
  // The tuple has the same order as the parameters of addSOS, so its three parts can be passed
  // back to that method as they are.
  method(cls, "getSOS", &md::get_sos, na("sos"),
         "ROUTINE:\n  getSOS(sos)\n\n"
         "PURPOSE:\n  Retrieve information about an SOS constraint.\n\n"
         "ARGUMENTS:\n  sos: The SOS constraint of interest.\n\n"
         "RETURN VALUE:\n  A tuple (type, vars, wts): the SOS type, the list of participating\n"
         "  variables and the list of their weights.\n\n"
         "EXAMPLE:\n  (sostype, vars, wts) = model.getSOS(model.getSOSs()[0])\n");
}

void init_model_objectives(nb::handle cls) {
  // The numeric defaults stand both in the signature and in the help text, and the two must be
  // changed together. With abstol=1e-6 and reltol=0.0, a minimised objective with optimum 10 may
  // rise to 10.000001 while objectives of lower priority are optimised. Objectives that all keep
  // priority 0 are told apart by weight alone.
  method(cls, "setObjectiveN", &md::set_objective_n, na("expr"), na("index"), na("priority") = 0,
         na("weight") = 1.0, na("abstol") = 1e-6, na("reltol") = 0.0, na("name") = "",
         "ROUTINE:\n  setObjectiveN(expr, index, priority=0, weight=1.0, abstol=1e-6,\n"
         "                reltol=0.0, name=\"\")\n\n"
         "PURPOSE:\n  Set the model's alternative objective of the given index.\n\n"
         "ARGUMENTS:\n  expr: New alternative objective (a linear expression).\n"
         "  index (int): Index of the objective.\n"
         "  priority (int): Priority of the objective (higher is optimised first).\n"
         "  weight (float): Weight of the objective among those of equal priority.\n"
         "  abstol (float): Absolute degradation the objective may suffer when\n"
         "    objectives of lower priority are optimised.\n"
         "  reltol (float): Relative degradation the objective may suffer.\n"
         "  name (string): Name of the objective.\n\n"
         "RETURN VALUE:\n  None.\n\n"
         "EXAMPLE:\n  model.setObjectiveN(x + y, 1, priority=2, name=\"cost\")\n");
  // The default is None and not 0, so an omitted index remains distinguishable from an explicit 0
  // in the bound function.
  method(cls, "getObjective", &md::get_objective, na("index") = nb::none(),
         "ROUTINE:\n  getObjective(index=None)\n\n"
         "PURPOSE:\n  Retrieve the model objective(s).\n\n"
         "ARGUMENTS:\n  index (int, optional): The index of the objective to retrieve;\n"
         "    the primary objective when omitted.\n\n"
         "RETURN VALUE:\n  The objective, a LinExpr or a QuadExpr.\n\n"
         "EXAMPLE:\n  obj = model.getObjective()\n  print(obj.getValue())\n");
  // Breakpoints pair up by position. The help example gives (1, 1), (2, 2) and (3, 4): slope 1 up
  // to x = 2, then slope 2, so the term is 3 at x = 2.5. Since x need only be non-decreasing, two
  // neighbouring points may share an x value, which makes a jump.
  method(cls, "setPWLObj", &md::set_pwl_obj, na("var"), na("x"), na("y"),
         "ROUTINE:\n  setPWLObj(var, x, y)\n\n"
         "PURPOSE:\n  Set a piecewise-linear objective term for a variable.  The term is\n"
         "  the function through the points (x[i], y[i]); x must be non-decreasing.\n\n"
         "ARGUMENTS:\n  var (Var): The variable.\n"
         "  x (list of float): The x values of the breakpoints.\n"
         "  y (list of float): The y values of the breakpoints.\n\n"
         "RETURN VALUE:\n  None.\n\n"
         "EXAMPLE:\n  model.setPWLObj(var, [1, 2, 3], [1, 2, 4])\n");
  // The result is one list of pairs, whereas setPWLObj takes two separate lists. The pairs must be
  // split before they can be set again.
  method(cls, "getPWLObj", &md::get_pwl_obj, na("var"),
         "ROUTINE:\n  getPWLObj(var)\n\n"
         "PURPOSE:\n  Retrieve the piecewise-linear objective term of a variable.\n\n"
         "ARGUMENTS:\n  var (Var): The variable.\n\n"
         "RETURN VALUE:\n  A list of (x, y) tuples, the breakpoints of the function.\n\n"
         "EXAMPLE:\n  pts = model.getPWLObj(var)\n");
}

void init_model_queries(nb::handle cls) {
  // Takes the constraint first and the variable second, the same order as chgCoeff, so a read and
  // a change of one entry use the same leading arguments.
  method(cls, "getCoeff", &md::get_coeff, na("constr"), na("var"),
         "ROUTINE:\n  getCoeff(constr, var)\n\n"
         "PURPOSE:\n  Query the coefficient of a variable in a linear constraint.\n\n"
         "ARGUMENTS:\n  constr (Constr): The requested constraint.\n"
         "  var (Var): The requested variable.\n\n"
         "RETURN VALUE:\n  The current value of the requested coefficient.\n\n"
         "EXAMPLE:\n  print(model.getCoeff(constr, var))\n");
  // The change is deferred: code that needs the new coefficient in the model must call update() or
  // optimize() first.
  method(cls, "chgCoeff", &md::chg_coeff, na("constr"), na("var"), na("newvalue"),
         "ROUTINE:\n  chgCoeff(constr, var, newvalue)\n\n"
         "PURPOSE:\n  Change one coefficient in the model.  The change takes effect at the\n"
         "  next update() or optimize().\n\n"
         "ARGUMENTS:\n  constr (Constr): Constraint for coefficient to be changed.\n"
         "  var (Var): Variable for coefficient to be changed.\n"
         "  newvalue (float): New value for coefficient.\n\n"
         "RETURN VALUE:\n  None.\n\n"
         "EXAMPLE:\n  model.chgCoeff(constr, var, 2.0)\n");
  // Reads the matrix by variable, where getRow reads it by constraint. The Column returned is also
  // the type that addVar accepts as its column argument.
  method(cls, "getCol", &md::get_col, na("var"),
         "ROUTINE:\n  getCol(var)\n\n"
         "PURPOSE:\n  Retrieve the list of constraints in which a variable participates,\n"
         "  and the associated coefficients.\n\n"
         "ARGUMENTS:\n  var (Var): The variable of interest.\n\n"
         "RETURN VALUE:\n  A Column object.\n\n"
         "EXAMPLE:\n  print(model.getCol(x))\n");
  // The sense and the right-hand side are not part of the result, so the expression alone is not
  // enough to rebuild the constraint.
  method(cls, "getRow", &md::get_row, na("constr"),
         "ROUTINE:\n  getRow(constr)\n\n"
         "PURPOSE:\n  Retrieve the list of variables that participate in a constraint,\n"
         "  and the associated coefficients.\n\n"
         "ARGUMENTS:\n  constr (Constr): The constraint of interest.\n\n"
         "RETURN VALUE:\n  A LinExpr object: the left-hand side of the constraint.\n\n"
         "EXAMPLE:\n  print(model.getRow(c))\n");
  method(cls, "getQCRow", &md::get_qcrow, na("qc"),
         "ROUTINE:\n  getQCRow(qc)\n\n"
         "PURPOSE:\n  Retrieve the left-hand side of a quadratic constraint.\n\n"
         "ARGUMENTS:\n  qc (QConstr): The quadratic constraint of interest.\n\n"
         "RETURN VALUE:\n  A QuadExpr object: the left-hand side of the constraint.\n\n"
         "EXAMPLE:\n  print(model.getQCRow(qc))\n");
}

}  // namespace

// The order of calls matters in one place: addConstr has to be on the class before it is read back
// further down. The other registrations do not depend on one another.
void init_model_build(nb::handle cls) {
  // The defaults are plain literals, while the help text names them as XRV.INFINITY and
  // XRV.CONTINUOUS. The literals must agree with those constants, or a call that omits an argument
  // would differ from one that passes the documented default.
  method(cls, "addVar", &md::add_var, na("lb") = 0.0, na("ub") = 1e100, na("obj") = 0.0, na("vtype") = "C",
         na("name") = "", na("column") = nb::none(),
         "ROUTINE:\n  addVar(lb=0.0, ub=XRV.INFINITY, obj=0.0, vtype=XRV.CONTINUOUS, name=\"\",\n"
         "         column=None)\n\nPURPOSE:\n  Add a variable to the model.\n\n"
         "ARGUMENTS:\n  lb (float): Lower bound (default is zero)\n  ub (float): Upper bound (default is infinite)\n"
         "  obj (float): Objective coefficient (default is zero)\n"
         "  vtype (string): Variable type (default is XRV.CONTINUOUS)\n"
         "  name (string): Variable name (default is no name)\n"
         "  column (Column): Initial coefficients for column (default is None)\n\n"
         "RETURN VALUE:\n  The created Var object.\n\nEXAMPLE:\n  v = model.addVar(ub=2.0, name=\"NewVar\")\n");
  // The name is in its class-private form for the same reason as _Model__genexpr_key. There are no
  // defaults, so a caller has to supply all five values, including the name.
  method(cls, "_Model__addConstr", &add_constr_backend, na("expr"), na("sense"), na("lower"), na("upper"),
         na("name"));
  // In the one-comparison form a second positional argument arrives in sense, not in name, because
  // the signature has sense and rhs in between. Passing the name by keyword, as the help example
  // does, avoids that.
  method(cls, "addConstr", &add_constr, na("lhs"), na("sense") = nb::none(), na("rhs") = nb::none(),
         na("name") = "",
         "ROUTINE:\n  addConstr(constr, name=\"\")\n\nPURPOSE:\n  Add a constraint to the model.\n\n"
         "ARGUMENTS:\n  constr (TempConstr): The constraint, written as a comparison (e.g.,\n"
         "    x + y <= 1), a range (e.g., x + y == [1, 2]), a general constraint\n"
         "    (e.g., z == max_(x, y)) or an indicator (e.g., (b == 1) >> (x <= 3)).\n"
         "  name (string): Constraint name (default is no name)\n\n"
         "RETURN VALUE:\n  The created constraint object.\n\nEXAMPLE:\n  c = model.addConstr(x + y <= 1, name=\"c0\")\n");
  // The objective is replaced, not added to: after setObjective(x + y), a call with only x leaves
  // y without an objective coefficient.
  method(cls, "setObjective", &md::set_objective, na("expr"), na("sense") = nb::none(),
         "ROUTINE:\n  setObjective(expr, sense=None)\n\nPURPOSE:\n  Set the model objective: replaces the Obj attribute of the model's\n"
         "  variables with the values of the supplied expression.\n\n"
         "ARGUMENTS:\n  expr: The new objective (a linear or quadratic expression).\n"
         "  sense (optional): XRV.MINIMIZE or XRV.MAXIMIZE; default keeps the model sense.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.setObjective(x + y, XRV.MAXIMIZE)\n");
  // The bounds, types and names arrive together in kwargs, so this signature neither lists them
  // nor holds their defaults. Index sets are combined: addVars(3, 4) makes 3 * 4 = 12 variables,
  // with keys from (0, 0) to (2, 3).
  method(cls, "addVars", &md::add_vars, na("indexes"), na("kwargs"),
         "ROUTINE:\n  addVars(*indexes, lb=0.0, ub=XRV.INFINITY, obj=0.0, vtype=XRV.CONTINUOUS,\n"
         "          name=\"\")\n\nPURPOSE:\n  Add a set of variables to the model, one per key of the index sets.\n\n"
         "ARGUMENTS:\n  indexes: One or more index sets (an int n gives 0..n-1; an iterable its members).\n"
         "  lb, ub, obj, vtype: One value for all, a dict keyed like the variables, or a list\n"
         "    of one value per key.\n  name: Base name (x gives x[i,j]), or a list of names.\n\n"
         "RETURN VALUE:\n  A tupledict mapping each key to its Var.\n\nEXAMPLE:\n"
         "  x = model.addVars(3, 4, ub=1.0, name=\"x\")\n");
  // Static, so a name is formed from the prefix and the index alone, without a model. The spelling
  // again follows Python's class-private rule.
  static_method(cls, "_Model__indexname", &index_name, na("name"), na("index"));
  // This must stay after the registration of addConstr, since the attribute is looked up on the
  // class at this moment. The object handed over is the function bound above; assigning another
  // function to Model.addConstr later does not change that object.
  md::keep_addconstr_function(nb::getattr(cls, "addConstr"));
  // The help example passes "qc0" as the second positional argument, so the string arrives in
  // sense. Any change to this signature or to how sense is read has to keep that call form
  // working.
  method(cls, "addQConstr", &md::add_qconstr, na("lhs"), na("sense") = nb::none(), na("rhs") = nb::none(),
         na("name") = "",
         "ROUTINE:\n  addQConstr(lhs, sense=None, rhs=None, name=\"\")\n\n"
         "PURPOSE:\n  Add a quadratic constraint to the model.\n\n"
         "ARGUMENTS:\n  lhs (TempConstr or QuadExpr): The constraint as a comparison (e.g.,\n"
         "    x*x + y*y <= 1), or its left-hand side.\n"
         "  sense (str): Sense (XRV.LESS_EQUAL, XRV.EQUAL or XRV.GREATER_EQUAL) when\n"
         "    the sides are given separately.\n"
         "  rhs (float, Var, LinExpr or QuadExpr): Right-hand side when the sides are\n"
         "    given separately.\n"
         "  name (string): Name for new constraint (default is no name).\n\n"
         "RETURN VALUE:\n  The created QConstr object (a Constr for a linear constraint).\n\n"
         "EXAMPLE:\n  qc = model.addQConstr(x*x + y*y <= 1, \"qc0\")\n");
  // Both bounds are required. addRange(x + y, 1.0, 2.0) states the same condition as addConstr(x +
  // y == [1, 2]): a sum of 1.5 meets it, a sum of 2.5 does not.
  method(cls, "addRange", &md::add_range, na("expr"), na("lower"), na("upper"), na("name") = "",
         "ROUTINE:\n  addRange(expr, lower, upper, name=\"\")\n\n"
         "PURPOSE:\n  Add a range constraint lower <= expr <= upper to the model.\n\n"
         "ARGUMENTS:\n  expr (Var or LinExpr): The expression.\n"
         "  lower (float): Lower bound.\n  upper (float): Upper bound.\n"
         "  name (string): Name for new constraint (default is no name).\n\n"
         "RETURN VALUE:\n  The created Constr object.\n\n"
         "EXAMPLE:\n  c = model.addRange(x + y, 1.0, 2.0, \"range0\")\n");
  // These five groups can run in any order, because they register different names and none of them
  // reads an attribute back from the class.
  init_model_lconstr(cls);
  init_model_addconstrs(cls);
  init_model_sos(cls);
  init_model_objectives(cls);
  init_model_queries(cls);
}

// Separate from init_model_build and independent of it: nothing here looks up a member registered
// there, so this function does not need the other to have run on the class first.
void init_model_matrix(nb::handle cls) {
  // None as the default leaves each argument free to be a scalar or an array. For shape (4, 2),
  // ub=1.0 bounds all 8 variables, while a ub array of length 2 gives one bound per column by the
  // NumPy broadcasting rules.
  method(cls, "addMVar", &md::add_mvar, na("shape"), na("lb") = nb::none(), na("ub") = nb::none(),
         na("obj") = nb::none(), na("vtype") = nb::none(), na("name") = nb::none(), kAddMVarDoc);
  // Unlike the public methods, this one and _addNDQConstr below give name no default, so callers
  // must pass it even when no name is wanted.
  method(cls, "_addNDConstr", &md::add_nd_constr, na("ndle"), na("sense"), na("name"));
  method(cls, "_addNDQConstr", &md::add_nd_qconstr, na("ndqe"), na("sense"), na("name"));
  method(cls, "addMQConstr", &md::add_mqconstr, na("Q"), na("c"), na("sense"), na("rhs"), na("xQ_L") = nb::none(),
         na("xQ_R") = nb::none(), na("xc") = nb::none(), na("name") = "", kAddMQConstrDoc);
  method(cls, "_createX", &md::create_x, na("x"));
  // Static, so the names can depend only on the prefix and the shape and not on what a model
  // already contains.
  static_method(cls, "_nd_indexed_names", &md::nd_indexed_names, na("prefix"), na("shape"));
  // x has no default, although None is a valid value for it: a caller who wants all variables of
  // the model must write None explicitly, because sense and b follow it.
  method(cls, "addMConstr", &md::add_mconstr, na("A"), na("x"), na("sense"), na("b"), na("name") = "", kAddMConstrDoc);
  method(cls, "getA", &md::get_a, kGetADoc);
  method(cls, "getQ", &md::get_q);
  // A two-argument form of setMObjective. The lambda fills in the rest, so callers of this name
  // cannot choose the constant, the variable vectors or the sense.
  method(cls, "_v811_setMObjective",
         [](nb::handle self, nb::object Q, nb::object c) {
           // The values after c are, in order, constant, xQ_L, xQ_R, xc and sense. The Nones
           // select all variables of the model and keep its sense, so the sizes of Q and c must
           // match the variable count. With Q the 2 by 2 identity, c = (1, 1) and variables at 2
           // and 3, the objective is 4 + 9 + 5 = 18.
           md::set_mobjective(self, Q, c, nb::int_(0), nb::none(), nb::none(), nb::none(), nb::none());
         },
         na("Q"), na("c"));
  // Here constant is required even when it is zero, and the order of parameters must stay in step
  // with the positional call in the lambda above.
  method(cls, "setMObjective", &md::set_mobjective, na("Q"), na("c"), na("constant"), na("xQ_L") = nb::none(),
         na("xQ_R") = nb::none(), na("xc") = nb::none(), na("sense") = nb::none(), kSetMObjDoc);
}

}  // namespace tvx
