// General constraints: what the store's adding calls, the attribute access
// and the solve share about them.
//
// Function constraints (polynomial, exp ... logistic) carry an options text
// and approximation settings that a solve uses for each of them.
// The options text is a list of `Name=value` settings separated by blanks,
// commas or semicolons, for instance "FuncPieces=20 FuncPieceRatio=0.5".
// Names are FuncPieces, FuncPieceLength, FuncPieceError, FuncPieceRatio and
// FuncNonlinear, in any letter case, with the ranges of the parameters of the
// same names.  Anything else is refused.  A setting given in the text (or
// written later through the attribute of that name) is the constraint's own;
// the others follow the model's parameters.
#pragma once
#include "store/model_store.h"

#include <string>

namespace xrv {

inline bool is_function_kind(int type) {
  return type >= XRV_GENCONSTR_POLY && type <= XRV_GENCONSTR_LOGISTIC;
}

// Name of a kind as the error texts show it ("MAX", "INDICATOR", ...).
const char *genconstr_kind_name(int type);

// True when a column of this type and bounds can be the variable of an
// indicator constraint: binary, or integer within [0, 1].
bool indicator_var_ok(char vtype, double lb, double ub);

// Column j as error texts name it: 'name' (column j), or column j.
std::string column_label(const ModelStore &s, int j);

// Parses `text` (NULL and "" give no settings) into the own settings of
// `gc`.  Returns false with the reason in *err when the text is malformed,
// names an unknown option or gives a value out of range.
bool parse_func_options(const char *text, GenConstrData &gc, std::string *err);

// Why `gc`, read from outside the adding calls (a model file, a batch
// request), is not a constraint of `s` those calls would have made, or ""
// when it is one: its variables, its data and its own settings as the
// calls check them.
std::string genconstr_problem(const ModelStore &s, const GenConstrData &gc);

// What a solve does with one function constraint.
struct FuncSettings {
  int pieces = 0;          // FuncPieces
  double length = 0.01;    // FuncPieceLength
  double error = 1e-3;     // FuncPieceError
  double ratio = -1;       // FuncPieceRatio
  int nonlinear = -1;      // FuncNonlinear as set (-1 automatic)
  double maxval = 1e6;     // FuncMaxVal
  // True when the constraint is replaced by a piecewise-linear
  // approximation, false when it is kept as an exact nonlinear constraint.
  bool approximate = false;
};

// The settings in force for `gc`: its own where it has them, the model's
// parameters otherwise.  FuncNonlinear 1 keeps the constraint exact and 0
// approximates it; -1 (automatic) approximates only when the constraint has
// own piece settings or a piece parameter differs from its default.
FuncSettings func_settings(const XRVenv *env, const GenConstrData &gc);

}  // namespace xrv
