// The Model class's logic, as its binding files (*_bind.cpp) hand it to
// Python: one section a logic file, each function named for what it does.
// The binding files hold the names, signatures and help texts Python sees;
// the logic files hold no class registration.
#pragma once
#include "model/model.h"

namespace tvx {
namespace md {

// ---- the Model object, handle lists, attributes, parameters, files (model_core.cpp) -------------
nb::object getbyindex(nb::handle self, const char *listname, nb::handle i);
nb::object getbyname(nb::handle self, nb::handle name, bool var);
nb::list getlist_indexed(nb::handle self, const char *listname);
nb::list getlist_live(nb::handle self, const char *listname, const char *livename);
nb::object model_copy(nb::handle self, nb::object env);
nb::list model_dir(nb::handle self);
void model_dispose(nb::handle self);
nb::object model_getattr_method(nb::handle self, nb::object attrname, nb::object objs);
nb::object model_getjson(nb::handle self);
nb::object model_getparaminfo(nb::handle self, nb::object paramname);
void model_init(nb::handle self, nb::object name, nb::object env, nb::object cmodel);
int model_isattravailable(nb::handle self, nb::object attrname);
void model_message(nb::handle self, nb::object msg);
nb::object model_new(nb::handle cls, nb::args, nb::kwargs);
void model_prefetchattr(nb::handle self, nb::object attrname);
void model_read(nb::handle self, nb::object filename);
nb::str model_repr(nb::handle self);
void model_reset(nb::handle self, nb::object clearall);
void model_resetparams(nb::handle self);
void model_setattr_hook(nb::handle self, nb::str name, nb::object value);
void model_setattr_method(nb::handle self, nb::object attrname, nb::object arg1, nb::object arg2);
void model_splitlongmessage(nb::handle self, nb::str longstring, nb::str sep, Py_ssize_t length);
void model_write(nb::handle self, nb::object filename);
nb::object owns_object(nb::handle self, nb::handle obj);
void remove_items(nb::handle self, nb::handle items);
void removeone(nb::handle self, nb::handle item);

// ---- variables, rows, ranges, the objective (model_build.cpp, model_addvars.cpp) ----------------
nb::object add_qconstr(nb::handle self, nb::object lhs, nb::object sense, nb::object rhs, nb::object name);
nb::object add_range(nb::handle self, nb::object expr, nb::object lower, nb::object upper, nb::object name);
nb::object add_var(nb::handle self, nb::object lb, nb::object ub, nb::object obj, nb::object vtype,
                   nb::object name, nb::object column);
void set_objective(nb::handle self, nb::object expr, nb::object sense);
nb::object add_vars(nb::handle self, nb::args indexes, nb::kwargs kwargs);
// Keeps addConstr's function object of the class (addconstr_function()).
void keep_addconstr_function(nb::handle f);

// ---- linear constraints the fast way (model_lconstr.cpp) ----------------------------------------
nb::object add_lconstr(nb::handle self, nb::handle lhs, nb::handle sense, nb::handle rhs, nb::handle name);

// ---- constraints from a generator (model_addconstrs.cpp) ----------------------------------------
nb::object add_constrs(nb::handle self, nb::handle constrs, nb::handle name);
nb::object genexpr_key(nb::handle x);

// ---- SOS constraints (model_sos.cpp) ------------------------------------------------------------
nb::object add_sos(nb::handle self, nb::handle type, nb::handle vars, nb::handle wts);
nb::tuple get_sos(nb::handle self, nb::handle sos);

// ---- alternative and piecewise-linear objectives (model_objectives.cpp) -------------------------
nb::object get_objective(nb::handle self, nb::handle index);
nb::list get_pwl_obj(nb::handle self, nb::handle var);
void set_objective_n(nb::handle self, nb::object expr, nb::handle index, nb::handle priority,
                     nb::handle weight, nb::handle abstol, nb::handle reltol, nb::handle name);
void set_pwl_obj(nb::handle self, nb::handle var, nb::handle x, nb::handle y);

// ---- coefficients, columns and rows (model_queries.cpp) -----------------------------------------
void chg_coeff(nb::handle self, nb::handle constr, nb::handle var, nb::handle newvalue);
nb::float_ get_coeff(nb::handle self, nb::handle constr, nb::handle var);
nb::object get_col(nb::handle self, nb::handle var);
nb::object get_qcrow(nb::handle self, nb::handle qc);
nb::object get_row(nb::handle self, nb::handle constr);

// ---- the matrix interface (model_matrix.cpp) ----------------------------------------------------
nb::object add_mconstr(nb::handle self, nb::object A, nb::object x, nb::object sense, nb::object b,
                       nb::object name);
nb::object add_mqconstr(nb::handle self, nb::object Q, nb::object c, nb::object sense, nb::object rhs,
                        nb::object xQ_L, nb::object xQ_R, nb::object xc, nb::object name);
nb::object add_mvar(nb::handle self, nb::object shape, nb::object lb, nb::object ub, nb::object obj,
                    nb::object vtype, nb::object name);
nb::object add_nd_constr(nb::handle self, nb::object ndle, nb::object sense, nb::object name);
nb::object add_nd_qconstr(nb::handle self, nb::object ndqe, nb::object sense, nb::object name);
nb::object create_x(nb::handle self, nb::handle x);
nb::object get_a(nb::handle self);
nb::object get_q(nb::handle self);
nb::list nd_indexed_names(nb::handle prefix, nb::handle shape);
void set_mobjective(nb::handle self, nb::object Q, nb::object c, nb::object constant, nb::object xQ_L,
                    nb::object xQ_R, nb::object xc, nb::object sense);

// ---- general constraints (model_genconstr.cpp) --------------------------------------------------
// Library calls of one kind of builder or reader, for the entries shared by
// several kinds.
typedef int (*Func1)(XRVmodel *, const char *, int, int, const char *);
typedef int (*Func2)(XRVmodel *, const char *, int, int, double, const char *);
typedef int (*GetOps)(XRVmodel *, int, int *, int *, int *, double *);
typedef int (*GetAndOr)(XRVmodel *, int, int *, int *, int *);
typedef int (*GetFunc1)(XRVmodel *, int, int *, int *);
typedef int (*GetFunc2)(XRVmodel *, int, int *, int *, double *);

nb::object add_maxmin(bool is_max, nb::handle self, nb::object resvar, nb::object vars,
                      nb::object constant, nb::object name);
nb::object add_abs(nb::handle self, nb::object resvar, nb::object argvar, nb::object name);
nb::object add_andor(bool is_and, nb::handle self, nb::object resvar, nb::object vars,
                     nb::object name);
nb::object add_norm(nb::handle self, nb::object resvar, nb::object vars, nb::object which,
                    nb::object name);
nb::object add_single_indicator(nb::handle self, nb::object binvar, nb::object binval,
                                nb::object myvars, nb::object mycoeffs, nb::object sense,
                                nb::object rhs, nb::object name);
nb::object add_nd_indicator(nb::handle self, nb::object binvar, nb::object binval, nb::object lhs,
                            nb::object sense, nb::object rhs, nb::object name);
nb::object add_indicator(nb::handle self, nb::object binvar, nb::object binval, nb::object lhs,
                         nb::object sense, nb::object rhs, nb::object name);
nb::object add_pwl(nb::handle self, nb::object xvar, nb::object yvar, nb::object xpts, nb::object ypts,
                   nb::object name);
nb::object add_poly(nb::handle self, nb::object xvar, nb::object yvar, nb::object p, nb::object name,
                    nb::object options);
nb::object add_func1(Func1 F, nb::handle self, nb::object xvar, nb::object yvar, nb::object name,
                     nb::object options);
nb::object add_func2(Func2 F, nb::handle self, nb::object xvar, nb::object yvar, nb::object a, nb::object name,
                     nb::object options);
nb::object get_ops_const(GetOps F, nb::handle self, nb::object genconstr, bool is_norm);
nb::object get_andor(GetAndOr F, nb::handle self, nb::object genconstr);
nb::object get_abs(nb::handle self, nb::object genconstr);
nb::object get_indicator(nb::handle self, nb::object genconstr);
nb::object get_pwl(nb::handle self, nb::object genconstr);
nb::object get_poly(nb::handle self, nb::object genconstr);
nb::object get_func1(GetFunc1 F, nb::handle self, nb::object genconstr);
nb::object get_func2(GetFunc2 F, nb::handle self, nb::object genconstr);

// ---- derived models, feasRelax, sub-environments, tuning (model_derived.cpp) --------------------
// A library entry that makes a new model from a model (XRVrelaxmodel, ...).
typedef int (*DeriveFn)(XRVmodel *, XRVmodel **);
// A library entry that gives a model's numbered sub-environment.
typedef XRVenv *(*SubEnvFn)(XRVmodel *, int);
void convert_to_fixed(nb::handle self);
nb::object derive(nb::handle self, DeriveFn fn, const char *nomodel, bool update);
nb::object feasrelax(nb::handle self, nb::handle relaxobjtype, nb::handle minrelax, nb::handle vars,
                     nb::handle lbpen, nb::handle ubpen, nb::handle constrs, nb::handle rhspen);
nb::object feasrelax_s(nb::handle self, nb::handle relaxobjtype, nb::handle minrelax, nb::handle vrelax,
                       nb::handle crelax);
nb::object feasrelax_worker(nb::handle self, nb::handle relaxobjtype, nb::handle minrelax, nb::handle vlen,
                            nb::handle clen, nb::handle vars, nb::handle lbpen, nb::handle ubpen,
                            nb::handle constrs, nb::handle rhspen);
void get_tune_result(nb::handle self, nb::handle i);
nb::object sub_env(nb::handle self, nb::handle num, SubEnvFn fn);
void tune(nb::handle self);

// ---- printed reports (model_reports.cpp) --------------------------------------------------------
void display(nb::handle self, nb::handle obj);
nb::object get_constr_name(nb::handle self, nb::handle index);
void print_attr(nb::handle self, nb::handle attrname, nb::handle filter);
void print_quality(nb::handle self);
void print_stats(nb::handle self);

// ---- solving (model_solve.cpp) ------------------------------------------------------------------
// A library entry that solves or analyses a model (XRVoptimize, XRVcomputeIIS).
typedef int (*SolveFn)(XRVmodel *);
nb::object optimize_batch(nb::handle self);
void run_solve(nb::handle self, nb::object callback, SolveFn fn);
// Arms Ctrl-C for the model's next solve (XRVsetsignal) unless the program
// chose otherwise for SIGINT: ignored, the process's default action, or a
// handler of its own, which Python then calls as it would without a solve.
void arm_interrupt(XRVmodel *mp);

// ---- the Model's members for callbacks (model_callback.cpp) -------------------------------------
nb::object cb_get(nb::handle self, nb::handle what);
nb::object cb_get_noderel(nb::handle self, nb::handle vars);
nb::object cb_get_solution(nb::handle self, nb::handle vars);
void cb_proceed(nb::handle self);
void cb_set_solution(nb::handle self, nb::handle vars, nb::handle solution);
void cb_stop_one_multiobj(nb::handle self, nb::handle objnum);
nb::object cb_use_solution(nb::handle self);
void cut_or_lazy(nb::handle self, nb::handle lhs, nb::handle sense, bool is_cut);
void cut_or_lazy_front(nb::handle self, nb::handle lhs, nb::handle sense, nb::handle rhs, bool is_cut);
nb::object map_coldata(nb::handle coldata, nb::handle v, nb::handle dtype);
nb::object singular_vectors(nb::handle self);

// ---- CallbackClass, the dispatcher (callback.cpp) -----------------------------------------------
void cb_callback(nb::handle self, nb::object model, nb::object cbdata, nb::object where);
void cb_init(nb::handle self, nb::object model, nb::object function);
nb::object cb_solnow(nb::handle self);

}  // namespace md

// ---- the Batch class (batch.cpp) ----------------------------------------------------------------
namespace bt {

// A library call on a batch request (XRVabortbatch, XRVretrybatch, ...).
typedef int (*RequestFn)(XRVbatch *);
nb::object new_batch(nb::handle cls, nb::args, nb::kwargs);
void open_by_id(nb::handle self, nb::object batchID, nb::object env);
nb::object get_attr(nb::handle self, nb::str name);
void set_attr(nb::handle self, nb::str name, nb::handle value);
void dispose(nb::handle self);
nb::object equals(nb::handle self, nb::object other);
nb::object repr(nb::handle self);
nb::object dir(nb::handle self);
void request(nb::handle self, RequestFn fn);
nb::object json_solution(nb::handle self);
void write_json_solution(nb::handle self, nb::object filename);

}  // namespace bt
}  // namespace tvx
