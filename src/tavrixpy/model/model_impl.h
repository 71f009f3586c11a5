// The Model class's logic, as its binding files (*_bind.cpp) hand it to
// Python: one section a logic file, each function named for what it does.
// The binding files hold the names, signatures and help texts Python sees;
// the logic files hold no class registration.
#pragma once
#include "model/model.h"

namespace tvx {
namespace md {

// ---- general constraints (model_genconstr.cpp) ---------------------------------------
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

}  // namespace md
}  // namespace tvx
