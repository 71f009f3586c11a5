// The SCIP functions the library calls, declared here from SCIP's public C
// interface (version 10), and loaded at run time from the shared library
// that the pyscipopt wheel carries.
//
// Rules for editing:
//  - Every handle is an opaque pointer; no SCIP struct layout is used.
//  - SCIP_RETCODE: SCIP_OKAY is 1 (not 0).  SCIP_Bool is unsigned int,
//    SCIP_Real double, SCIP_Longint long long, enums travel as int.
//  - Each value copied from SCIP's headers lives in this file only.
//  - To call one more function, add one line to XRV_SCIP_FUNCTIONS: the
//    pointer, its lookup and its check all come from that line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace xrv::scip {

// This and the structs below are declared without a definition, so the compiler allows pointers to
// them but refuses sizeof, member access and copies by value. Each is still a type of its own:
// passing a SCIP_CONS * where a SCIP_VAR * is expected fails to compile, which plain void *
// handles would let through.
struct SCIP;
// Variables are reference counted. SCIPcreateVarBasic gives the caller one reference and
// SCIPaddVar takes another for the problem, so the caller still owes a SCIPreleaseVar. Pointers
// obtained from SCIPgetNegatedVar or SCIPgetTransformedVar are borrowed and must not be released.
struct SCIP_VAR;
// Constraints are counted the same way: create, SCIPaddCons, then SCIPreleaseCons. The release
// takes the address of the pointer and sets it to NULL, so a handle needed later must be kept with
// its reference.
struct SCIP_CONS;
struct SCIP_CONSHDLR;
// SCIP leaves the layout of this struct to whoever writes the handler and merely carries the
// pointer: it goes in as the last argument of SCIPincludeConshdlrBasic and comes back in a
// callback through SCIPconshdlrGetData.
struct SCIP_CONSHDLRDATA;
// Who owns a solution depends on where it came from. One made by SCIPcreateSol or
// SCIPcreatePartialSol is the caller's, and since SCIPtrySol and SCIPaddSol store a copy, it still
// needs SCIPfreeSol. Those returned by SCIPgetBestSol and SCIPgetSols belong to SCIP and must not
// be freed. A NULL solution passed to SCIPgetSolVal means the current LP or pseudo solution.
struct SCIP_SOL;
// Expressions are reference counted too. A sum, product or function captures its children, so the
// caller releases its own reference to each child once the parent exists, and the root after the
// constraint is created. Skipping a release leaks; releasing a child before building the parent
// leaves a dangling pointer.
struct SCIP_EXPR;
struct SCIP_EXPR_OWNERDATA;
struct SCIP_MESSAGEHDLR;
// The message callbacks receive the handler but no SCIP *, so this data, fetched with
// SCIPmessagehdlrGetData, is their way back to the caller's own state.
struct SCIP_MESSAGEHDLRDATA;
struct SCIP_EVENTHDLR;
struct SCIP_EVENTHDLRDATA;
// Belongs to SCIP and is meant to be read during the callback that receives it, with
// SCIPeventGetType telling which of the caught types fired.
struct SCIP_EVENT;
// Data of one SCIPcatchEvent call, handed to EventExecFn as its last argument. It is separate from
// SCIP_EVENTHDLRDATA, which is shared by everything the handler catches.
struct SCIP_EVENTDATA;
struct SCIP_SEPA;
struct SCIP_SEPADATA;
// A cut is built in order: SCIPcreateEmptyRowSepa, SCIPaddVarsToRow, SCIPaddRow, SCIPreleaseRow.
// SCIPaddRow reports through its last argument whether the row proves the node infeasible, in
// which case the separator's result is SCIP_CUTOFF rather than SCIP_SEPARATED.
struct SCIP_ROW;
// Also passed to SCIPcreateSol to credit a solution to the heuristic that found it; NULL is
// accepted there for a solution that comes from elsewhere.
struct SCIP_HEUR;
// SCIPnodeGetParentBranchings takes the capacity of the caller's arrays as its last argument and
// writes the needed count through the int pointer. It fills the arrays only when the capacity is
// enough, so compare the two and call again with larger arrays if the count is greater.
struct SCIP_NODE;
struct SCIP_HEURDATA;
// Its counters come from XRV_SCIP_PRESOLVE_COUNTS by token pasting: kind presol with GetNFixedVars
// gives SCIPpresolGetNFixedVars. The kind must therefore be spelled exactly as in SCIP's function
// names, or the symbol looked up will not exist.
struct SCIP_PRESOL;
struct SCIP_PROP;
// Obtained with SCIPgetIIS after SCIPgenerateIIS. The reduced problem inside it is an ordinary
// SCIP *, so its rows and columns are read with the same calls as any problem, such as
// SCIPgetNOrigConss and SCIPconsGetName.
struct SCIP_IIS;

using SCIP_RETCODE = int;
using SCIP_Bool = unsigned int;
using SCIP_Real = double;
using SCIP_Longint = long long;
using SCIP_EVENTTYPE = uint64_t;
using SCIP_STATUS = int;
using SCIP_STAGE = int;
using SCIP_RESULT = int;
using SCIP_VARTYPE = int;
using SCIP_OBJSENSE = int;
using SCIP_LOCKTYPE = int;
using SCIP_PARAMSETTING = int;
using SCIP_LPSOLSTAT = int;
using SCIP_BOUNDTYPE = int;

// ---- values from SCIP's headers -------------------------------------------
constexpr SCIP_RETCODE SCIP_OKAY = 1;
// Since failure is 0 and SCIP's other error codes are negative, results must be compared with
// SCIP_OKAY: a test like if (rc) takes success for failure. In the same way a callback that ends
// with return 0 reports an error and makes the solve stop.
constexpr SCIP_RETCODE SCIP_ERROR = 0;

// Bounds of a binary variable must stay within 0 and 1; an integer column with wider bounds needs
// SCIP_VARTYPE_INTEGER.
constexpr SCIP_VARTYPE SCIP_VARTYPE_BINARY = 0;
constexpr SCIP_VARTYPE SCIP_VARTYPE_INTEGER = 1;
// The value is 3, not 2: SCIP's numbering gives 2 to implicit integers, so these constants cannot
// be replaced by a consecutive count.
constexpr SCIP_VARTYPE SCIP_VARTYPE_CONTINUOUS = 3;

// The value works as a sign as well. SCIP minimizes internally, so a cost of 5 under maximize
// becomes -5 in the transformed problem; SCIPgetSolOrigObj returns the value in the user's sense.
// A bool does not fit here, since 1 means minimize and 0 is no sense at all.
constexpr SCIP_OBJSENSE SCIP_OBJSENSE_MAXIMIZE = -1;
constexpr SCIP_OBJSENSE SCIP_OBJSENSE_MINIMIZE = 1;

// Locks tell presolve in which directions moving a variable may break a constraint.
// SCIPaddVarLocksType takes the down count, then the up count, while ConsLockFn receives counts
// for the constraint and for its negation. A constraint that either move can violate adds their
// sum both ways: (1, 0) gives 1 down and 1 up. Without these locks dual reductions may fix a
// variable and cut off wanted solutions. Negative counts undo earlier locks.
constexpr SCIP_LOCKTYPE SCIP_LOCKTYPE_MODEL = 0;

// The settings go to SCIPsetHeuristics and SCIPsetPresolving, which rewrite many parameters of
// their group at once. A parameter set individually has to come after such a call, or it is
// overwritten.
constexpr SCIP_PARAMSETTING SCIP_PARAMSETTING_DEFAULT = 0;
constexpr SCIP_PARAMSETTING SCIP_PARAMSETTING_AGGRESSIVE = 1;
constexpr SCIP_PARAMSETTING SCIP_PARAMSETTING_FAST = 2;
// Off is the highest value, and 0 restores the defaults, so passing 0 or false does not switch a
// group off.
constexpr SCIP_PARAMSETTING SCIP_PARAMSETTING_OFF = 3;

// In a callback, check SCIPhasCurrentNodeLP and then this status before treating SCIPgetVarSol as
// an LP value: at a node without an LP it returns the pseudo solution instead, and an LP that was
// cut short need not be optimal.
constexpr SCIP_LPSOLSTAT SCIP_LPSOLSTAT_OPTIMAL = 1;

// Stages are numbered in the order a solve passes through them, so they can be compared by size.
// The gaps, such as 2 between PROBLEM and TRANSFORMED, are transitional stages. Variables and
// constraints of the original problem are created and added here, before transformation.
constexpr SCIP_STAGE SCIP_STAGE_PROBLEM = 1;
constexpr SCIP_STAGE SCIP_STAGE_TRANSFORMED = 3;
constexpr SCIP_STAGE SCIP_STAGE_PRESOLVING = 5;
// Reached when SCIPpresolve finishes with something left to solve. If presolve settles the problem
// by itself, the stage goes on to SCIP_STAGE_SOLVED, so code that runs after presolve has to
// expect both.
constexpr SCIP_STAGE SCIP_STAGE_PRESOLVED = 7;
constexpr SCIP_STAGE SCIP_STAGE_INITSOLVE = 8;
// A solve stopped by a limit or an interrupt in the tree search stays in this stage, so being here
// does not mean that SCIPsolve is still running.
constexpr SCIP_STAGE SCIP_STAGE_SOLVING = 9;
constexpr SCIP_STAGE SCIP_STAGE_SOLVED = 10;

// For a plugin that chose not to work at this call; one that worked without success returns
// SCIP_DIDNOTFIND.
constexpr SCIP_RESULT SCIP_DIDNOTRUN = 1;
constexpr SCIP_RESULT SCIP_DIDNOTFIND = 3;
// From an enforcement or check callback this vouches for the handler's constraints. If the other
// handlers agree, the point is accepted as a solution, so returning it without checking lets wrong
// answers through.
constexpr SCIP_RESULT SCIP_FEASIBLE = 4;
// In a check it rejects the candidate. In enforcement it says the point is violated but that this
// handler did nothing about it, leaving the resolution to other handlers or to branching.
constexpr SCIP_RESULT SCIP_INFEASIBLE = 5;
// Discards the current node with its whole subtree, so it needs a proof that no wanted solution
// lies below it.
constexpr SCIP_RESULT SCIP_CUTOFF = 7;
// Claims that a cutting plane was added, after which the LP is solved again. It should follow a
// row that SCIPaddRow has taken, just as SCIP_CONSADDED should follow an added constraint.
constexpr SCIP_RESULT SCIP_SEPARATED = 8;
constexpr SCIP_RESULT SCIP_CONSADDED = 11;
constexpr SCIP_RESULT SCIP_FOUNDSOL = 15;

// The timings are bits to be combined for the unsigned int argument of SCIPincludeHeurBasic: 0x001
// | 0x008 = 0x009 runs a heuristic before a node and after its LP. HeurExecFn receives the timing
// of the present call, so one function can tell the two apart.
constexpr unsigned int SCIP_HEURTIMING_BEFORENODE = 0x001u;
constexpr unsigned int SCIP_HEURTIMING_DURINGLPLOOP = 0x002u;
constexpr unsigned int SCIP_HEURTIMING_AFTERLPNODE = 0x008u;
// Covers nodes processed without an LP, which SCIP_HEURTIMING_AFTERLPNODE leaves out. A heuristic
// wanted after both kinds of node sets both bits, 0x018.
constexpr unsigned int SCIP_HEURTIMING_AFTERPSEUDONODE = 0x010u;

constexpr SCIP_STATUS SCIP_STATUS_UNKNOWN = 0;
constexpr SCIP_STATUS SCIP_STATUS_OPTIMAL = 1;
// With a limit set by SCIPsetObjlimit this means that no solution better than the limit exists,
// which is weaker than the model having no solution.
constexpr SCIP_STATUS SCIP_STATUS_INFEASIBLE = 2;
constexpr SCIP_STATUS SCIP_STATUS_UNBOUNDED = 3;
// Infeasible or unbounded, without knowing which; it must not be reported as either one alone.
constexpr SCIP_STATUS SCIP_STATUS_INFORUNBD = 4;
// The status after SCIPinterruptSolve. As with the limits below, a solution may already have been
// found, so SCIPgetNSols decides whether there is an answer to read.
constexpr SCIP_STATUS SCIP_STATUS_USERINTERRUPT = 10;
constexpr SCIP_STATUS SCIP_STATUS_TERMINATE = 11;
constexpr SCIP_STATUS SCIP_STATUS_NODELIMIT = 20;
// Counts nodes over all restarts, where SCIP_STATUS_NODELIMIT counts the current run. With 300
// nodes before a restart and 200 after, SCIPgetNTotalNodes gives 500 and SCIPgetNNodes 200.
constexpr SCIP_STATUS SCIP_STATUS_TOTALNODELIMIT = 21;
// Stopped after too many nodes without a better solution, whatever the total number of nodes.
constexpr SCIP_STATUS SCIP_STATUS_STALLNODELIMIT = 22;
constexpr SCIP_STATUS SCIP_STATUS_TIMELIMIT = 23;
constexpr SCIP_STATUS SCIP_STATUS_MEMLIMIT = 24;
constexpr SCIP_STATUS SCIP_STATUS_GAPLIMIT = 25;
constexpr SCIP_STATUS SCIP_STATUS_PRIMALLIMIT = 26;
constexpr SCIP_STATUS SCIP_STATUS_DUALLIMIT = 27;
constexpr SCIP_STATUS SCIP_STATUS_SOLLIMIT = 28;
// Counts improvements of the best solution, while SCIP_STATUS_SOLLIMIT counts the solutions found,
// better or not.
constexpr SCIP_STATUS SCIP_STATUS_BESTSOLLIMIT = 29;
constexpr SCIP_STATUS SCIP_STATUS_RESTARTLIMIT = 30;

// Event types are single bits, so several can be joined with | in one SCIPcatchEvent call.
// SCIPcatchEvent needs a transformed problem, which is why it is commonly called from an
// EventInitFn.
constexpr SCIP_EVENTTYPE SCIP_EVENTTYPE_PRESOLVEROUND = 0x0000040000ULL;
constexpr SCIP_EVENTTYPE SCIP_EVENTTYPE_NODEFEASIBLE = 0x0000100000ULL;
constexpr SCIP_EVENTTYPE SCIP_EVENTTYPE_NODEINFEASIBLE = 0x0000200000ULL;
constexpr SCIP_EVENTTYPE SCIP_EVENTTYPE_NODEBRANCHED = 0x0000400000ULL;
// A mask of three bits, 0x100000 | 0x200000 | 0x400000 = 0x700000. An event that arrives carries
// one of them, so test it with &: an infeasible node gives 0x200000, which overlaps the mask but
// does not equal it.
constexpr SCIP_EVENTTYPE SCIP_EVENTTYPE_NODESOLVED =
    SCIP_EVENTTYPE_NODEFEASIBLE | SCIP_EVENTTYPE_NODEINFEASIBLE | SCIP_EVENTTYPE_NODEBRANCHED;
// Fires for a node's initial LP, before cuts are added; SCIP_EVENTTYPE_LPSOLVED fires when the
// node's cut and price loop is done.
constexpr SCIP_EVENTTYPE SCIP_EVENTTYPE_FIRSTLPSOLVED = 0x0002000000ULL;
constexpr SCIP_EVENTTYPE SCIP_EVENTTYPE_LPSOLVED = 0x0004000000ULL;
// A solution that was accepted without beating the best one. Watching every accepted solution
// takes this bit and SCIP_EVENTTYPE_BESTSOLFOUND together, 0x18000000.
constexpr SCIP_EVENTTYPE SCIP_EVENTTYPE_POORSOLFOUND = 0x0008000000ULL;
constexpr SCIP_EVENTTYPE SCIP_EVENTTYPE_BESTSOLFOUND = 0x0010000000ULL;

// ---- callback signatures ----------------------------------------------------
using MessageFn = void (*)(SCIP_MESSAGEHDLR *, FILE *, const char *);
using MessageFreeFn = SCIP_RETCODE (*)(SCIP_MESSAGEHDLR *);
using ErrorPrintingFn = void (*)(void *, FILE *, const char *);
using ExprOwnerCreateFn = void *;  // always passed as NULL
using EventExecFn = SCIP_RETCODE (*)(SCIP *, SCIP_EVENTHDLR *, SCIP_EVENT *, SCIP_EVENTDATA *);
using EventInitFn = SCIP_RETCODE (*)(SCIP *, SCIP_EVENTHDLR *);
using EventCopyFn = SCIP_RETCODE (*)(SCIP *, SCIP_EVENTHDLR *);
using ConsEnfoLpFn = SCIP_RETCODE (*)(SCIP *, SCIP_CONSHDLR *, SCIP_CONS **, int, int, SCIP_Bool,
                                      SCIP_RESULT *);
using ConsEnfoPsFn = SCIP_RETCODE (*)(SCIP *, SCIP_CONSHDLR *, SCIP_CONS **, int, int, SCIP_Bool,
                                      SCIP_Bool, SCIP_RESULT *);
using ConsCheckFn = SCIP_RETCODE (*)(SCIP *, SCIP_CONSHDLR *, SCIP_CONS **, int, SCIP_SOL *,
                                     SCIP_Bool, SCIP_Bool, SCIP_Bool, SCIP_Bool, SCIP_RESULT *);
using ConsLockFn = SCIP_RETCODE (*)(SCIP *, SCIP_CONSHDLR *, SCIP_CONS *, SCIP_LOCKTYPE, int, int);
using SepaExecLpFn = SCIP_RETCODE (*)(SCIP *, SCIP_SEPA *, SCIP_RESULT *, SCIP_Bool, int);
using SepaExecSolFn = SCIP_RETCODE (*)(SCIP *, SCIP_SEPA *, SCIP_SOL *, SCIP_RESULT *, SCIP_Bool, int);
using HeurExecFn = SCIP_RETCODE (*)(SCIP *, SCIP_HEUR *, unsigned int, SCIP_Bool, SCIP_RESULT *);

// ---- the functions: X(return type, name, parameter list) --------------------
#define XRV_SCIP_FUNCTIONS(X)                                                                     \
  X(int, SCIPmajorVersion, (void))                                                                \
  X(int, SCIPminorVersion, (void))                                                                \
  X(int, SCIPtechVersion, (void))                                                                 \
  X(SCIP_RETCODE, SCIPcreate, (SCIP **))                                                          \
  X(SCIP_RETCODE, SCIPfree, (SCIP **))                                                            \
  X(SCIP_RETCODE, SCIPincludeDefaultPlugins, (SCIP *))                                            \
  X(SCIP_RETCODE, SCIPcreateProbBasic, (SCIP *, const char *))                                    \
  X(SCIP_RETCODE, SCIPsetObjsense, (SCIP *, SCIP_OBJSENSE))                                       \
  X(SCIP_RETCODE, SCIPaddOrigObjoffset, (SCIP *, SCIP_Real))                                      \
  X(SCIP_RETCODE, SCIPsetObjlimit, (SCIP *, SCIP_Real))                                           \
  X(SCIP_Real, SCIPinfinity, (SCIP *))                                                            \
  X(SCIP_RETCODE, SCIPcreateVarBasic,                                                             \
    (SCIP *, SCIP_VAR **, const char *, SCIP_Real, SCIP_Real, SCIP_Real, SCIP_VARTYPE))           \
  X(SCIP_RETCODE, SCIPaddVar, (SCIP *, SCIP_VAR *))                                               \
  X(SCIP_RETCODE, SCIPreleaseVar, (SCIP *, SCIP_VAR **))                                          \
  X(SCIP_RETCODE, SCIPgetNegatedVar, (SCIP *, SCIP_VAR *, SCIP_VAR **))                           \
  X(SCIP_RETCODE, SCIPgetTransformedVar, (SCIP *, SCIP_VAR *, SCIP_VAR **))                       \
  X(SCIP_RETCODE, SCIPaddVarLocksType, (SCIP *, SCIP_VAR *, SCIP_LOCKTYPE, int, int))             \
  X(SCIP_RETCODE, SCIPcreateConsBasicLinear,                                                      \
    (SCIP *, SCIP_CONS **, const char *, int, SCIP_VAR **, SCIP_Real *, SCIP_Real, SCIP_Real))    \
  X(SCIP_RETCODE, SCIPcreateConsLinear,                                                           \
    (SCIP *, SCIP_CONS **, const char *, int, SCIP_VAR **, SCIP_Real *, SCIP_Real, SCIP_Real,     \
     SCIP_Bool, SCIP_Bool, SCIP_Bool, SCIP_Bool, SCIP_Bool, SCIP_Bool, SCIP_Bool, SCIP_Bool,      \
     SCIP_Bool, SCIP_Bool))                                                                       \
  X(SCIP_RETCODE, SCIPcreateConsBasicQuadraticNonlinear,                                          \
    (SCIP *, SCIP_CONS **, const char *, int, SCIP_VAR **, SCIP_Real *, int, SCIP_VAR **,         \
     SCIP_VAR **, SCIP_Real *, SCIP_Real, SCIP_Real))                                             \
  X(SCIP_RETCODE, SCIPcreateConsBasicNonlinear,                                                   \
    (SCIP *, SCIP_CONS **, const char *, SCIP_EXPR *, SCIP_Real, SCIP_Real))                      \
  X(SCIP_RETCODE, SCIPcreateConsBasicSOS1,                                                        \
    (SCIP *, SCIP_CONS **, const char *, int, SCIP_VAR **, SCIP_Real *))                          \
  X(SCIP_RETCODE, SCIPcreateConsBasicSOS2,                                                        \
    (SCIP *, SCIP_CONS **, const char *, int, SCIP_VAR **, SCIP_Real *))                          \
  X(SCIP_RETCODE, SCIPcreateConsBasicIndicator,                                                   \
    (SCIP *, SCIP_CONS **, const char *, SCIP_VAR *, int, SCIP_VAR **, SCIP_Real *, SCIP_Real))   \
  X(SCIP_RETCODE, SCIPcreateConsBasicAnd,                                                         \
    (SCIP *, SCIP_CONS **, const char *, SCIP_VAR *, int, SCIP_VAR **))                           \
  X(SCIP_RETCODE, SCIPcreateConsBasicOr,                                                          \
    (SCIP *, SCIP_CONS **, const char *, SCIP_VAR *, int, SCIP_VAR **))                           \
  X(SCIP_RETCODE, SCIPaddCons, (SCIP *, SCIP_CONS *))                                             \
  X(SCIP_RETCODE, SCIPreleaseCons, (SCIP *, SCIP_CONS **))                                        \
  X(SCIP_RETCODE, SCIPcreateExprVar,                                                              \
    (SCIP *, SCIP_EXPR **, SCIP_VAR *, ExprOwnerCreateFn, void *))                                \
  X(SCIP_RETCODE, SCIPcreateExprValue, (SCIP *, SCIP_EXPR **, SCIP_Real, ExprOwnerCreateFn, void *)) \
  X(SCIP_RETCODE, SCIPcreateExprSum,                                                              \
    (SCIP *, SCIP_EXPR **, int, SCIP_EXPR **, SCIP_Real *, SCIP_Real, ExprOwnerCreateFn, void *)) \
  X(SCIP_RETCODE, SCIPcreateExprProduct,                                                          \
    (SCIP *, SCIP_EXPR **, int, SCIP_EXPR **, SCIP_Real, ExprOwnerCreateFn, void *))              \
  X(SCIP_RETCODE, SCIPcreateExprPow,                                                              \
    (SCIP *, SCIP_EXPR **, SCIP_EXPR *, SCIP_Real, ExprOwnerCreateFn, void *))                    \
  X(SCIP_RETCODE, SCIPcreateExprSignpower,                                                        \
    (SCIP *, SCIP_EXPR **, SCIP_EXPR *, SCIP_Real, ExprOwnerCreateFn, void *))                    \
  X(SCIP_RETCODE, SCIPcreateExprExp, (SCIP *, SCIP_EXPR **, SCIP_EXPR *, ExprOwnerCreateFn, void *)) \
  X(SCIP_RETCODE, SCIPcreateExprLog, (SCIP *, SCIP_EXPR **, SCIP_EXPR *, ExprOwnerCreateFn, void *)) \
  X(SCIP_RETCODE, SCIPcreateExprSin, (SCIP *, SCIP_EXPR **, SCIP_EXPR *, ExprOwnerCreateFn, void *)) \
  X(SCIP_RETCODE, SCIPcreateExprCos, (SCIP *, SCIP_EXPR **, SCIP_EXPR *, ExprOwnerCreateFn, void *)) \
  X(SCIP_RETCODE, SCIPcreateExprAbs, (SCIP *, SCIP_EXPR **, SCIP_EXPR *, ExprOwnerCreateFn, void *)) \
  X(SCIP_RETCODE, SCIPreleaseExpr, (SCIP *, SCIP_EXPR **))                                        \
  X(SCIP_RETCODE, SCIPsetRealParam, (SCIP *, const char *, SCIP_Real))                            \
  X(SCIP_RETCODE, SCIPsetIntParam, (SCIP *, const char *, int))                                   \
  X(SCIP_RETCODE, SCIPsetBoolParam, (SCIP *, const char *, SCIP_Bool))                            \
  X(SCIP_RETCODE, SCIPsetLongintParam, (SCIP *, const char *, SCIP_Longint))                      \
  X(SCIP_RETCODE, SCIPsetCharParam, (SCIP *, const char *, char))                                 \
  X(SCIP_RETCODE, SCIPmarkDoNotAggrVar, (SCIP *, SCIP_VAR *))                                     \
  X(SCIP_RETCODE, SCIPmarkDoNotMultaggrVar, (SCIP *, SCIP_VAR *))                                 \
  X(SCIP_RETCODE, SCIPsetHeuristics, (SCIP *, SCIP_PARAMSETTING, SCIP_Bool))                      \
  X(SCIP_RETCODE, SCIPsetPresolving, (SCIP *, SCIP_PARAMSETTING, SCIP_Bool))                      \
  X(SCIP_RETCODE, SCIPmessagehdlrCreate,                                                          \
    (SCIP_MESSAGEHDLR **, SCIP_Bool, const char *, SCIP_Bool, MessageFn, MessageFn, MessageFn,    \
     MessageFreeFn, SCIP_MESSAGEHDLRDATA *))                                                      \
  X(SCIP_RETCODE, SCIPsetMessagehdlr, (SCIP *, SCIP_MESSAGEHDLR *))                               \
  X(SCIP_RETCODE, SCIPmessagehdlrRelease, (SCIP_MESSAGEHDLR **))                                  \
  X(SCIP_MESSAGEHDLRDATA *, SCIPmessagehdlrGetData, (SCIP_MESSAGEHDLR *))                         \
  X(void, SCIPsetMessagehdlrQuiet, (SCIP *, SCIP_Bool))                                           \
  X(void, SCIPmessageSetErrorPrinting, (ErrorPrintingFn, void *))                                 \
  X(void, SCIPmessageSetErrorPrintingDefault, (void))                                             \
  X(SCIP_RETCODE, SCIPsolve, (SCIP *))                                                            \
  X(SCIP_RETCODE, SCIPtransformProb, (SCIP *))                                                    \
  X(SCIP_Real, SCIPgetSolvingTime, (SCIP *))                                                      \
  X(SCIP_RETCODE, SCIPpresolve, (SCIP *))                                                         \
  X(SCIP_CONSHDLR *, SCIPfindConshdlr, (SCIP *, const char *))                                    \
  X(int, SCIPconshdlrGetNConss, (SCIP_CONSHDLR *))                                                \
  X(SCIP_CONS **, SCIPconshdlrGetConss, (SCIP_CONSHDLR *))                                        \
  X(int, SCIPgetNVarsLinear, (SCIP *, SCIP_CONS *))                                               \
  X(SCIP_Real, SCIPgetLhsLinear, (SCIP *, SCIP_CONS *))                                           \
  X(SCIP_Real, SCIPgetRhsLinear, (SCIP *, SCIP_CONS *))                                           \
  X(SCIP_RETCODE, SCIPinterruptSolve, (SCIP *))                                                   \
  X(SCIP_RETCODE, SCIPinterruptLP, (SCIP *, SCIP_Bool))                                            \
  X(SCIP_STATUS, SCIPgetStatus, (SCIP *))                                                         \
  X(SCIP_STAGE, SCIPgetStage, (SCIP *))                                                           \
  X(SCIP_SOL *, SCIPgetBestSol, (SCIP *))                                                         \
  X(int, SCIPgetNSols, (SCIP *))                                                                  \
  X(SCIP_SOL **, SCIPgetSols, (SCIP *))                                                           \
  X(SCIP_RETCODE, SCIPgetSolVals, (SCIP *, SCIP_SOL *, int, SCIP_VAR **, SCIP_Real *))            \
  X(SCIP_Real, SCIPgetSolVal, (SCIP *, SCIP_SOL *, SCIP_VAR *))                                   \
  X(SCIP_Real, SCIPgetSolOrigObj, (SCIP *, SCIP_SOL *))                                           \
  X(SCIP_Real, SCIPgetDualbound, (SCIP *))                                                        \
  X(SCIP_Real, SCIPgetPrimalbound, (SCIP *))                                                      \
  X(SCIP_Real, SCIPgetGap, (SCIP *))                                                              \
  X(SCIP_Longint, SCIPgetNNodes, (SCIP *))                                                        \
  X(SCIP_Longint, SCIPgetNTotalNodes, (SCIP *))                                                   \
  X(int, SCIPgetNNodesLeft, (SCIP *))                                                             \
  X(SCIP_Longint, SCIPgetNLPIterations, (SCIP *))                                                 \
  X(SCIP_Longint, SCIPgetNBarrierLPIterations, (SCIP *))                                          \
  X(SCIP_Longint, SCIPgetNSolsFound, (SCIP *))                                                    \
  X(int, SCIPgetNCutsApplied, (SCIP *))                                                           \
  X(SCIP_RETCODE, SCIPincludeEventhdlrBasic,                                                      \
    (SCIP *, SCIP_EVENTHDLR **, const char *, const char *, EventExecFn, SCIP_EVENTHDLRDATA *))   \
  X(SCIP_RETCODE, SCIPsetEventhdlrInit, (SCIP *, SCIP_EVENTHDLR *, EventInitFn))                  \
  X(SCIP_RETCODE, SCIPsetEventhdlrCopy, (SCIP *, SCIP_EVENTHDLR *, EventCopyFn))                  \
  X(SCIP_RETCODE, SCIPcatchEvent,                                                                 \
    (SCIP *, SCIP_EVENTTYPE, SCIP_EVENTHDLR *, SCIP_EVENTDATA *, int *))                          \
  X(SCIP_EVENTHDLRDATA *, SCIPeventhdlrGetData, (SCIP_EVENTHDLR *))                               \
  X(SCIP_EVENTTYPE, SCIPeventGetType, (SCIP_EVENT *))                                             \
  X(SCIP_RETCODE, SCIPincludeConshdlrBasic,                                                       \
    (SCIP *, SCIP_CONSHDLR **, const char *, const char *, int, int, int, SCIP_Bool,              \
     ConsEnfoLpFn, ConsEnfoPsFn, ConsCheckFn, ConsLockFn, SCIP_CONSHDLRDATA *))                   \
  X(SCIP_CONSHDLRDATA *, SCIPconshdlrGetData, (SCIP_CONSHDLR *))                                  \
  X(SCIP_RETCODE, SCIPincludeSepaBasic,                                                           \
    (SCIP *, SCIP_SEPA **, const char *, const char *, int, int, SCIP_Real, SCIP_Bool, SCIP_Bool, \
     SepaExecLpFn, SepaExecSolFn, SCIP_SEPADATA *))                                               \
  X(SCIP_SEPADATA *, SCIPsepaGetData, (SCIP_SEPA *))                                              \
  X(SCIP_RETCODE, SCIPcreateEmptyRowSepa,                                                         \
    (SCIP *, SCIP_ROW **, SCIP_SEPA *, const char *, SCIP_Real, SCIP_Real, SCIP_Bool, SCIP_Bool,  \
     SCIP_Bool))                                                                                  \
  X(SCIP_RETCODE, SCIPaddVarsToRow, (SCIP *, SCIP_ROW *, int, SCIP_VAR **, SCIP_Real *))          \
  X(SCIP_RETCODE, SCIPaddRow, (SCIP *, SCIP_ROW *, SCIP_Bool, SCIP_Bool *))                       \
  X(SCIP_RETCODE, SCIPreleaseRow, (SCIP *, SCIP_ROW **))                                          \
  X(SCIP_Bool, SCIPhasCurrentNodeLP, (SCIP *))                                                    \
  X(SCIP_LPSOLSTAT, SCIPgetLPSolstat, (SCIP *))                                                   \
  X(SCIP_Real, SCIPgetVarSol, (SCIP *, SCIP_VAR *))                                               \
  X(SCIP_RETCODE, SCIPcreateSol, (SCIP *, SCIP_SOL **, SCIP_HEUR *))                              \
  X(SCIP_RETCODE, SCIPcreatePartialSol, (SCIP *, SCIP_SOL **, SCIP_HEUR *))                       \
  X(SCIP_RETCODE, SCIPsetSolVal, (SCIP *, SCIP_SOL *, SCIP_VAR *, SCIP_Real))                     \
  X(SCIP_RETCODE, SCIPtrySol,                                                                     \
    (SCIP *, SCIP_SOL *, SCIP_Bool, SCIP_Bool, SCIP_Bool, SCIP_Bool, SCIP_Bool, SCIP_Bool *))     \
  X(SCIP_RETCODE, SCIPaddSol, (SCIP *, SCIP_SOL *, SCIP_Bool *))                                  \
  X(SCIP_RETCODE, SCIPfreeSol, (SCIP *, SCIP_SOL **))                                             \
  X(SCIP_RETCODE, SCIPincludeHeurBasic,                                                           \
    (SCIP *, SCIP_HEUR **, const char *, const char *, char, int, int, int, int, unsigned int,    \
     SCIP_Bool, HeurExecFn, SCIP_HEURDATA *))                                                     \
  X(SCIP_HEURDATA *, SCIPheurGetData, (SCIP_HEUR *))                                             \
  X(SCIP_NODE *, SCIPgetCurrentNode, (SCIP *))                                                    \
  X(void, SCIPnodeGetParentBranchings,                                                            \
    (SCIP_NODE *, SCIP_VAR **, SCIP_Real *, SCIP_BOUNDTYPE *, int *, int))                        \
  X(SCIP_PRESOL **, SCIPgetPresols, (SCIP *))                                                     \
  X(int, SCIPgetNPresols, (SCIP *))                                                               \
  X(SCIP_CONSHDLR **, SCIPgetConshdlrs, (SCIP *))                                                 \
  X(int, SCIPgetNConshdlrs, (SCIP *))                                                             \
  X(SCIP_PROP **, SCIPgetProps, (SCIP *))                                                         \
  X(int, SCIPgetNProps, (SCIP *))                                                                 \
  X(int, SCIPgetNOrigVars, (SCIP *))                                                              \
  X(SCIP_VAR **, SCIPgetOrigVars, (SCIP *))                                                       \
  X(int, SCIPgetNOrigConss, (SCIP *))                                                             \
  X(SCIP_CONS **, SCIPgetOrigConss, (SCIP *))                                                     \
  X(const char *, SCIPvarGetName, (SCIP_VAR *))                                                   \
  X(const char *, SCIPconsGetName, (SCIP_CONS *))                                                 \
  X(SCIP_Real, SCIPvarGetLbOriginal, (SCIP_VAR *))                                                \
  X(SCIP_Real, SCIPvarGetUbOriginal, (SCIP_VAR *))                                                \
  X(SCIP_RETCODE, SCIPgenerateIIS, (SCIP *))                                                      \
  X(SCIP_IIS *, SCIPgetIIS, (SCIP *))                                                             \
  X(SCIP *, SCIPiisGetSubscip, (SCIP_IIS *))                                                      \
  X(SCIP_Bool, SCIPiisIsSubscipInfeasible, (SCIP_IIS *))                                          \
  X(SCIP_Bool, SCIPiisIsSubscipIrreducible, (SCIP_IIS *))                                         \
  X(SCIP_Longint, SCIPiisGetNNodes, (SCIP_IIS *))                                                 \
  XRV_SCIP_PRESOLVE_COUNTS(X, presol, SCIP_PRESOL)                                               \
  XRV_SCIP_PRESOLVE_COUNTS(X, conshdlr, SCIP_CONSHDLR)                                           \
  XRV_SCIP_PRESOLVE_COUNTS(X, prop, SCIP_PROP)

// What presolve did, as each presolver, constraint handler and propagator
// counts it: SCIP<kind>GetN<count>.
#define XRV_SCIP_PRESOLVE_COUNTS(X, kind, T)  \
  X(int, SCIP##kind##GetNFixedVars, (T *))    \
  X(int, SCIP##kind##GetNAggrVars, (T *))     \
  X(int, SCIP##kind##GetNChgBds, (T *))       \
  X(int, SCIP##kind##GetNDelConss, (T *))     \
  X(int, SCIP##kind##GetNChgSides, (T *))     \
  X(int, SCIP##kind##GetNChgCoefs, (T *))

// The loaded library: one pointer per function of the list.
struct Api {
// Turns a list entry into a member: X(SCIP_RETCODE, SCIPsolve, (SCIP *)) becomes
// SCIP_RETCODE(*SCIPsolve)(SCIP *) = nullptr. The parentheses around the parameter list keep its
// commas from splitting the macro argument. The compiler cannot compare these types with the
// loaded library, so a wrong parameter in the list compiles and then breaks the call at run time.
#define XRV_SCIP_POINTER(ret, name, params) ret(*name) params = nullptr;
  // XRV_SCIP_PRESOLVE_COUNTS is defined after the list that uses it, which works because macros
  // are expanded here, at the point of use. Its three uses add six pointers each, 18 in all.
  XRV_SCIP_FUNCTIONS(XRV_SCIP_POINTER)
#undef XRV_SCIP_POINTER
  std::string path;     // the file it came from
  // Zero stands for not yet read, as a null pointer above stands for not yet looked up.
  int major = 0, minor = 0, tech = 0;
};

// The SCIP library, loaded at the first call (once per process), or NULL
// with the reason in *why.  Thread-safe.
const Api *api(std::string *why);

}  // namespace xrv::scip
