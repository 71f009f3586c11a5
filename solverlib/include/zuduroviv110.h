/*
 * zuduroviv110: the solver library behind tavrixpy.
 *
 * A C API over opaque handles.  Every function returning int returns 0 on
 * success and an error code (XRV_ERROR_*) otherwise; the text of the last
 * error is kept by the environment or model passed in and read with
 * XRVgeterrormsg / XRVgetmerrormsg.  Strings passed in are NUL-terminated
 * UTF-8; strings handed out belong to the library and stay valid until the
 * next call on the same handle.  Every entry point accepts NULL and freed
 * handles and answers them with an error status.
 */
#ifndef ZUDUROVIV110_H
#define ZUDUROVIV110_H

#include <stddef.h>  /* size_t */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#  define XRV_API __declspec(dllexport)
#elif defined(XRV_BUILDING_LIBRARY)
#  define XRV_API __attribute__((visibility("default")))
#else
#  define XRV_API
#endif

/* ---- opaque handles ---------------------------------------------------- */
typedef struct _XRVenv XRVenv;
typedef struct _XRVmodel XRVmodel;
typedef struct _XRVbatch XRVbatch;

/* Callback during a solve: the model, the callback data (valid only for the
 * duration of the call), the where code and the user data.  The return value
 * is ignored unless non-zero, which asks the solve to stop. */
typedef int (*XRVcallback)(XRVmodel *model, void *cbdata, int where, void *usrdata);
/* Log line receiver: one line of log output (with its newline), user data. */
typedef int (*XRVlogcallback)(char *msg, void *logdata);

/* ---- version ----------------------------------------------------------- */
#define XRV_VERSION_MAJOR     11
#define XRV_VERSION_MINOR     0
#define XRV_VERSION_TECHNICAL 1

/* ---- numeric limits ---------------------------------------------------- */
#define XRV_INFINITY  1e100
#define XRV_UNDEFINED 1e101
#define XRV_MAXINT    2000000000
#define XRV_MAX_NAMELEN 255
#define XRV_MAX_STRLEN  512
#define XRV_MAX_TAGLEN  10240
#define XRV_MAX_CONCURRENT 64

/* ---- senses and types -------------------------------------------------- */
#define XRV_LESS_EQUAL    '<'
#define XRV_GREATER_EQUAL '>'
#define XRV_EQUAL         '='
#define XRV_CONTINUOUS 'C'
#define XRV_BINARY     'B'
#define XRV_INTEGER    'I'
#define XRV_SEMICONT   'S'
#define XRV_SEMIINT    'N'
#define XRV_MINIMIZE 1
#define XRV_MAXIMIZE (-1)
#define XRV_SOS_TYPE1 1
#define XRV_SOS_TYPE2 2

/* ---- attribute types and owners (XRVgetattrinfo) ----------------------- */
#define XRV_ATTRTYPE_CHAR   0
#define XRV_ATTRTYPE_INT    1
#define XRV_ATTRTYPE_DOUBLE 2
#define XRV_ATTRTYPE_STRING 3
#define XRV_ELEM_MODEL      0
#define XRV_ELEM_VAR        1
#define XRV_ELEM_CONSTR     2
#define XRV_ELEM_SOS        3
#define XRV_ELEM_QCONSTR    4
#define XRV_ELEM_GENCONSTR  5

/* ---- parameter types and flags (XRVgetparamtype / XRVgetparamflags) ---- */
#define XRV_PARAMTYPE_INT    1
#define XRV_PARAMTYPE_DOUBLE 2
#define XRV_PARAMTYPE_STRING 3
#define XRV_PARAMFLAG_SILENT 16  /* changes are not logged */
#define XRV_PARAMFLAG_OPAQUE 32  /* a secret: never written or shown */

/* ---- general constraint kinds ------------------------------------------ */
#define XRV_GENCONSTR_MAX       0
#define XRV_GENCONSTR_MIN       1
#define XRV_GENCONSTR_ABS       2
#define XRV_GENCONSTR_AND       3
#define XRV_GENCONSTR_OR        4
#define XRV_GENCONSTR_NORM      5
#define XRV_GENCONSTR_INDICATOR 6
#define XRV_GENCONSTR_PWL       7
#define XRV_GENCONSTR_POLY      8
#define XRV_GENCONSTR_EXP       9
#define XRV_GENCONSTR_EXPA      10
#define XRV_GENCONSTR_LOG       11
#define XRV_GENCONSTR_LOGA      12
#define XRV_GENCONSTR_POW       13
#define XRV_GENCONSTR_SIN       14
#define XRV_GENCONSTR_COS       15
#define XRV_GENCONSTR_TAN       16
#define XRV_GENCONSTR_LOGISTIC  17

/* ---- basis statuses ---------------------------------------------------- */
#define XRV_BASIC          0
#define XRV_NONBASIC_LOWER (-1)
#define XRV_NONBASIC_UPPER (-2)
#define XRV_SUPERBASIC     (-3)

/* ---- optimisation status codes ----------------------------------------- */
#define XRV_LOADED          1
#define XRV_OPTIMAL         2
#define XRV_INFEASIBLE      3
#define XRV_INF_OR_UNBD     4
#define XRV_UNBOUNDED       5
#define XRV_CUTOFF          6
#define XRV_ITERATION_LIMIT 7
#define XRV_NODE_LIMIT      8
#define XRV_TIME_LIMIT      9
#define XRV_SOLUTION_LIMIT  10
#define XRV_INTERRUPTED     11
#define XRV_NUMERIC         12
#define XRV_SUBOPTIMAL      13
#define XRV_INPROGRESS      14
#define XRV_USER_OBJ_LIMIT  15
#define XRV_WORK_LIMIT      16
#define XRV_MEM_LIMIT       17

/* ---- batch status codes ------------------------------------------------ */
#define XRV_BATCH_CREATED   1
#define XRV_BATCH_SUBMITTED 2
#define XRV_BATCH_ABORTED   3
#define XRV_BATCH_FAILED    4
#define XRV_BATCH_COMPLETED 5

/* ---- error codes ------------------------------------------------------- */
#define XRV_ERROR_OUT_OF_MEMORY            10001
#define XRV_ERROR_NULL_ARGUMENT            10002
#define XRV_ERROR_INVALID_ARGUMENT         10003
#define XRV_ERROR_UNKNOWN_ATTRIBUTE        10004
#define XRV_ERROR_DATA_NOT_AVAILABLE       10005
#define XRV_ERROR_INDEX_OUT_OF_RANGE       10006
#define XRV_ERROR_UNKNOWN_PARAMETER        10007
#define XRV_ERROR_VALUE_OUT_OF_RANGE       10008
#define XRV_ERROR_NO_LICENSE               10009
#define XRV_ERROR_SIZE_LIMIT_EXCEEDED      10010
#define XRV_ERROR_CALLBACK                 10011
#define XRV_ERROR_FILE_READ                10012
#define XRV_ERROR_FILE_WRITE               10013
#define XRV_ERROR_NUMERIC                  10014
#define XRV_ERROR_IIS_NOT_INFEASIBLE       10015
#define XRV_ERROR_NOT_FOR_MIP              10016
#define XRV_ERROR_OPTIMIZATION_IN_PROGRESS 10017
#define XRV_ERROR_DUPLICATES               10018
#define XRV_ERROR_NODEFILE                 10019
#define XRV_ERROR_Q_NOT_PSD                10020
#define XRV_ERROR_QCP_EQUALITY_CONSTRAINT  10021
#define XRV_ERROR_NETWORK                  10022
#define XRV_ERROR_JOB_REJECTED             10023
#define XRV_ERROR_NOT_SUPPORTED            10024
#define XRV_ERROR_EXCEED_2B_NONZEROS       10025
#define XRV_ERROR_INVALID_PIECEWISE_OBJ    10026
#define XRV_ERROR_UPDATEMODE_CHANGE        10027
#define XRV_ERROR_CLOUD                    10028
#define XRV_ERROR_MODEL_MODIFICATION       10029
#define XRV_ERROR_ZRWORKER                 10030
#define XRV_ERROR_TUNE_MODEL_TYPES         10031
#define XRV_ERROR_SECURITY                 10032
#define XRV_ERROR_NOT_IN_MODEL             20001
#define XRV_ERROR_FAILED_TO_CREATE_MODEL   20002
#define XRV_ERROR_INTERNAL                 20003

/* ---- callback where codes ---------------------------------------------- */
#define XRV_CB_POLLING  0
#define XRV_CB_PRESOLVE 1
#define XRV_CB_SIMPLEX  2
#define XRV_CB_MIP      3
#define XRV_CB_MIPSOL   4
#define XRV_CB_MIPNODE  5
#define XRV_CB_MESSAGE  6
#define XRV_CB_BARRIER  7
#define XRV_CB_MULTIOBJ 8
#define XRV_CB_IIS      9

/* MIP solution phases (items MIP_PHASE, MIPSOL_PHASE, MIPNODE_PHASE). */
#define XRV_PHASE_MIP_NOREL   0
#define XRV_PHASE_MIP_SEARCH  1
#define XRV_PHASE_MIP_IMPROVE 2

/* ---- callback what codes ----------------------------------------------- */
#define XRV_CB_PRE_COLDEL 1000
#define XRV_CB_PRE_ROWDEL 1001
#define XRV_CB_PRE_SENCHG 1002
#define XRV_CB_PRE_BNDCHG 1003
#define XRV_CB_PRE_COECHG 1004
#define XRV_CB_SPX_ITRCNT  2000
#define XRV_CB_SPX_OBJVAL  2001
#define XRV_CB_SPX_PRIMINF 2002
#define XRV_CB_SPX_DUALINF 2003
#define XRV_CB_SPX_ISPERT  2004
#define XRV_CB_MIP_OBJBST        3000
#define XRV_CB_MIP_OBJBND        3001
#define XRV_CB_MIP_NODCNT        3002
#define XRV_CB_MIP_SOLCNT        3003
#define XRV_CB_MIP_CUTCNT        3004
#define XRV_CB_MIP_NODLFT        3005
#define XRV_CB_MIP_ITRCNT        3006
#define XRV_CB_MIP_OPENSCENARIOS 3007
#define XRV_CB_MIP_PHASE         3008
#define XRV_CB_MIPSOL_SOL           4001
#define XRV_CB_MIPSOL_OBJ           4002
#define XRV_CB_MIPSOL_OBJBST        4003
#define XRV_CB_MIPSOL_OBJBND        4004
#define XRV_CB_MIPSOL_NODCNT        4005
#define XRV_CB_MIPSOL_SOLCNT        4006
#define XRV_CB_MIPSOL_OPENSCENARIOS 4007
#define XRV_CB_MIPSOL_PHASE         4008
#define XRV_CB_MIPNODE_STATUS        5001
#define XRV_CB_MIPNODE_REL           5002
#define XRV_CB_MIPNODE_OBJBST        5003
#define XRV_CB_MIPNODE_OBJBND        5004
#define XRV_CB_MIPNODE_NODCNT        5005
#define XRV_CB_MIPNODE_SOLCNT        5006
#define XRV_CB_MIPNODE_BRVAR         5007
#define XRV_CB_MIPNODE_OPENSCENARIOS 5008
#define XRV_CB_MIPNODE_PHASE         5009
#define XRV_CB_MSG_STRING 6001
#define XRV_CB_RUNTIME    6002
#define XRV_CB_WORK       6003
#define XRV_CB_BARRIER_ITRCNT  7001
#define XRV_CB_BARRIER_PRIMOBJ 7002
#define XRV_CB_BARRIER_DUALOBJ 7003
#define XRV_CB_BARRIER_PRIMINF 7004
#define XRV_CB_BARRIER_DUALINF 7005
#define XRV_CB_BARRIER_COMPL   7006
#define XRV_CB_MULTIOBJ_OBJCNT 8001
#define XRV_CB_MULTIOBJ_SOLCNT 8002
#define XRV_CB_MULTIOBJ_SOL    8003
#define XRV_CB_IIS_CONSTRMIN   9001
#define XRV_CB_IIS_CONSTRMAX   9002
#define XRV_CB_IIS_CONSTRGUESS 9003
#define XRV_CB_IIS_BOUNDMIN    9004
#define XRV_CB_IIS_BOUNDMAX    9005
#define XRV_CB_IIS_BOUNDGUESS  9006

/* ======================================================================== */
/* Functions                                                                 */
/* ======================================================================== */

/* ---- library information ----------------------------------------------- */
XRV_API void XRVversion(int *majorP, int *minorP, int *technicalP);
XRV_API const char *XRVplatform(void);
/* Non-zero when the library runs inside a container. */
XRV_API int XRVisContainer(void);

/* ---- engines loaded at run time ---------------------------------------- */
/* Tells the library where the engine `engine` is ("SCIP", the one engine
 * loaded at run time): `path` names its library file, or a folder holding it
 * (libscip*.so*).  The engine is loaded once per process, at the first solve
 * that needs it; a path handed in once it was looked for is refused
 * (XRV_ERROR_INVALID_ARGUMENT, nothing changes).  The environment variable
 * TAVRIXPY_SCIP_LIBRARY, when set, wins over the path; without either, the
 * folder pyscipopt.libs beside the library's own folder is searched.  A path
 * that does not lead to SCIP 10 is reported by the solve that needs it.
 * The text of a failing call is read with XRVgeterrormsg(NULL). */
XRV_API int XRVsetenginelibrary(const char *engine, const char *path);

/* ---- environments ------------------------------------------------------ */
/* Creates an environment that is not started yet; apitype, the caller's
 * version numbers, then seven reserved pointers that must be NULL. */
XRV_API int XRVemptyenvadvinternal(XRVenv **envP, int apitype, int major,
                                   int minor, int technical, void *reserved1,
                                   void *reserved2, void *reserved3,
                                   void *reserved4, void *reserved5,
                                   void *reserved6, void *reserved7);
XRV_API int XRVstartenv(XRVenv *env);
XRV_API void XRVfreeenv(XRVenv *env);
/* Communication statistics: time, bytes and messages received, then sent. */
XRV_API int XRVgetcommstats(XRVenv *env, double *recvtimeP, double *recvbytesP,
                            double *recvmsgsP, double *sendtimeP,
                            double *sendbytesP, double *sendmsgsP);

/* ---- errors, log and library-allocated memory -------------------------- */
/* Last error text of the environment / model; never NULL.  Given NULL or a
 * dead handle, the last error of the calls that had no live owner. */
XRV_API char *XRVgeterrormsg(XRVenv *env);
XRV_API char *XRVgetmerrormsg(XRVmodel *model);
/* Writes `message` (as given, newline included) to the environment's log. */
XRV_API int XRVmsg(XRVenv *env, const char *message);
XRV_API int XRVsetlogcallbackfuncenv(XRVenv *env, XRVlogcallback cb, void *logdata);
XRV_API int XRVsetlogcallbackfunc(XRVmodel *model, XRVlogcallback cb, void *logdata);
/* Releases memory that the library allocated for the caller (e.g. JSON text). */
XRV_API void XRVfree(void *ptr);

/* ---- parameters -------------------------------------------------------- */
XRV_API int XRVgetnumparams(XRVenv *env);   /* the count itself */
XRV_API int XRVgetparamname(XRVenv *env, int i, char **nameP);
/* XRV_PARAMTYPE_* of the parameter, or a negative value for an unknown name. */
XRV_API int XRVgetparamtype(XRVenv *env, const char *paramname);
/* XRV_PARAMFLAG_* bits of the parameter. */
XRV_API int XRVgetparamflags(XRVenv *env, const char *paramname, int *flagsP);
/* What the parameter does, into *descP (owned by the library, never freed by
 * callers): a paragraph, then optional notes after a blank line; NULL for a
 * parameter without a description. */
XRV_API int XRVgetparamdescription(XRVenv *env, const char *paramname, char **descP);
/* Current value, minimum, maximum and default; any pointer may be NULL. */
XRV_API int XRVgetintparaminfo(XRVenv *env, const char *paramname, int *valueP,
                               int *minP, int *maxP, int *defP);
XRV_API int XRVgetdblparaminfo(XRVenv *env, const char *paramname, double *valueP,
                               double *minP, double *maxP, double *defP);
/* Current value and default into caller buffers of XRV_MAX_STRLEN bytes;
 * either may be NULL. */
XRV_API int XRVgetstrparaminfo(XRVenv *env, const char *paramname, char *valueP,
                               char *defP);
/* Current value of a string parameter into `buffer` of `size` bytes (cut and
 * NUL-terminated when too long); *lenP receives the full length without NUL. */
XRV_API int XRVgetlongstrparam(XRVenv *env, const char *paramname, char *buffer,
                               int size, int *lenP);
XRV_API int XRVgetintparam(XRVenv *env, const char *paramname, int *valueP);
XRV_API int XRVgetdblparam(XRVenv *env, const char *paramname, double *valueP);
/* Into a caller buffer of XRV_MAX_STRLEN bytes. */
XRV_API int XRVgetstrparam(XRVenv *env, const char *paramname, char *valueP);
XRV_API int XRVsetintparam(XRVenv *env, const char *paramname, int value);
XRV_API int XRVsetdblparam(XRVenv *env, const char *paramname, double value);
XRV_API int XRVsetstrparam(XRVenv *env, const char *paramname, const char *value);
XRV_API int XRVresetparams(XRVenv *env);
XRV_API int XRVreadparams(XRVenv *env, const char *filename);
/* Writes the parameters whose values differ from their defaults. */
XRV_API int XRVwriteparams(XRVenv *env, const char *filename);

/* ---- tuning ------------------------------------------------------------ */
XRV_API int XRVtunemodels(XRVenv *env, int nummodels, XRVmodel **models);
/* Tuning environment `i` of the environment (0 <= i < 64), created with the
 * environment's parameters on first request, or NULL; owned by the
 * environment, freed by XRVdiscardtuneenvs and XRVfreeenv. */
XRV_API XRVenv *XRVgettuneenv(XRVenv *env, int i);
XRV_API int XRVdiscardtuneenvs(XRVenv *env);
XRV_API int XRVtunemodel(XRVmodel *model);
/* Puts the parameter settings of tuning result `i` in force on the model. */
XRV_API int XRVgettuneresult(XRVmodel *model, int i);

/* ---- models: life cycle, files and copies ------------------------------ */
XRV_API int XRVnewmodel(XRVenv *env, XRVmodel **modelP, const char *name,
                        int numvars, double *obj, double *lb, double *ub,
                        char *vtype, char **varnames);
XRV_API int XRVreadmodel(XRVenv *env, const char *filename, XRVmodel **modelP);
XRV_API int XRVfreemodel(XRVmodel *model);
/* The model's own environment (a copy made for it); owned by the model. */
XRV_API XRVenv *XRVgetenv(XRVmodel *model);
/* Copies the model into `env`; with `env` NULL, into the environment the
 * source model was built on. */
XRV_API int XRVcopymodeltoenv(XRVmodel *model, XRVenv *env, XRVmodel **copyP);
/* Applies pending additions, removals and changes. */
XRV_API int XRVupdatemodel(XRVmodel *model);
/* Discards solution information; with clearall non-zero also starts,
 * bases and other solve state. */
XRV_API int XRVreset(XRVmodel *model, int clearall);
/* Reads data into the model (start, basis, parameters...) by file suffix. */
XRV_API int XRVread(XRVmodel *model, const char *filename);
/* Writes the model or its data, the kind chosen by the file suffix. */
XRV_API int XRVwrite(XRVmodel *model, const char *filename);
/* Non-zero when the name's suffix denotes a model file / an attribute file. */
XRV_API int XRVismodelfile(const char *filename);
XRV_API int XRVisattrfile(const char *filename);
/* JSON text of the current solution, allocated by the library; release it
 * with XRVfree. */
XRV_API int XRVgetjsonsolution(XRVmodel *model, char **jsonP);

/* ---- attributes: information ------------------------------------------- */
/* Type (XRV_ATTRTYPE_*), owner (XRV_ELEM_*) and settability of an attribute;
 * any out pointer may be NULL; `model` may be NULL. */
XRV_API int XRVgetattrinfo(XRVmodel *model, const char *attrname, int *datatypeP,
                           int *elementtypeP, int *settableP);
XRV_API int XRVgetnumattributes(XRVmodel *model);   /* the count itself */
XRV_API int XRVgetattrname(XRVmodel *model, int i, char **nameP);
/* Non-zero when the attribute can be queried now (the answer, not a status). */
XRV_API int XRVisattravailable(XRVmodel *model, const char *attrname);
/* Asks the library to prepare an attribute for faster later reads. */
XRV_API int XRVprefetchattr(XRVmodel *model, const char *attrname);

/* ---- attributes: model scalars ----------------------------------------- */
XRV_API int XRVgetintattr(XRVmodel *model, const char *attrname, int *valueP);
XRV_API int XRVgetdblattr(XRVmodel *model, const char *attrname, double *valueP);
XRV_API int XRVgetstrattr(XRVmodel *model, const char *attrname, char **valueP);
XRV_API int XRVsetintattr(XRVmodel *model, const char *attrname, int value);
XRV_API int XRVsetdblattr(XRVmodel *model, const char *attrname, double value);
XRV_API int XRVsetstrattr(XRVmodel *model, const char *attrname, const char *value);

/* ---- attributes: one element ------------------------------------------- */
XRV_API int XRVgetcharattrelement(XRVmodel *model, const char *attrname,
                                  int element, char *valueP);
XRV_API int XRVgetintattrelement(XRVmodel *model, const char *attrname,
                                 int element, int *valueP);
XRV_API int XRVgetdblattrelement(XRVmodel *model, const char *attrname,
                                 int element, double *valueP);
XRV_API int XRVgetstrattrelement(XRVmodel *model, const char *attrname,
                                 int element, char **valueP);
XRV_API int XRVsetcharattrelement(XRVmodel *model, const char *attrname,
                                  int element, char value);
XRV_API int XRVsetintattrelement(XRVmodel *model, const char *attrname,
                                 int element, int value);
XRV_API int XRVsetdblattrelement(XRVmodel *model, const char *attrname,
                                 int element, double value);
XRV_API int XRVsetstrattrelement(XRVmodel *model, const char *attrname,
                                 int element, const char *value);

/* ---- attributes: lists of elements (entry k belongs to element ind[k]) - */
XRV_API int XRVgetcharattrlist(XRVmodel *model, const char *attrname, int len,
                               int *ind, char *values);
XRV_API int XRVgetintattrlist(XRVmodel *model, const char *attrname, int len,
                              int *ind, int *values);
XRV_API int XRVgetdblattrlist(XRVmodel *model, const char *attrname, int len,
                              int *ind, double *values);
XRV_API int XRVgetstrattrlist(XRVmodel *model, const char *attrname, int len,
                              int *ind, char **values);
XRV_API int XRVsetcharattrlist(XRVmodel *model, const char *attrname, int len,
                               int *ind, char *values);
XRV_API int XRVsetintattrlist(XRVmodel *model, const char *attrname, int len,
                              int *ind, int *values);
XRV_API int XRVsetdblattrlist(XRVmodel *model, const char *attrname, int len,
                              int *ind, double *values);
XRV_API int XRVsetstrattrlist(XRVmodel *model, const char *attrname, int len,
                              int *ind, char **values);

/* ---- model building: variables, rows, SOS ------------------------------ */
/* One column with `numnz` coefficients in existing linear constraints. */
XRV_API int XRVaddvar(XRVmodel *model, int numnz, int *vind, double *vval,
                      double obj, double lb, double ub, char vtype,
                      const char *varname);
/* `numvars` columns; vbeg/vind/vval give their coefficients in existing
 * constraints (numnz 0 and NULLs for none); NULL arrays take defaults. */
XRV_API int XRVaddvars(XRVmodel *model, int numvars, int numnz, int *vbeg,
                       int *vind, double *vval, double *obj, double *lb,
                       double *ub, char *vtype, char **varnames);
XRV_API int XRVaddconstr(XRVmodel *model, int numnz, int *cind, double *cval,
                         char sense, double rhs, const char *constrname);
/* `numconstrs` rows at once: row i has the terms cbeg[i] up to cbeg[i+1]-1
 * (the last row up to numnz-1) of cind/cval, the sense sense[i] and the
 * right-hand side rhs[i]; constrnames NULL for no names (a NULL entry names
 * no row).  Everything is checked before anything is added: either every row
 * is appended or none. */
XRV_API int XRVaddconstrs(XRVmodel *model, int numconstrs, int numnz, int *cbeg,
                          int *cind, double *cval, char *sense, double *rhs,
                          char **constrnames);
/* XRVaddconstrs with 64-bit count and begin offsets. */
XRV_API int XRVXaddconstrs(XRVmodel *model, int numconstrs, size_t numnz,
                           size_t *cbeg, int *cind, double *cval, char *sense,
                           double *rhs, char **constrnames);
/* One row lower <= expr <= upper. */
XRV_API int XRVaddrangeconstr(XRVmodel *model, int numnz, int *cind,
                              double *cval, double lower, double upper,
                              const char *constrname);
XRV_API int XRVaddqconstr(XRVmodel *model, int numlnz, int *lind, double *lval,
                          int numqnz, int *qrow, int *qcol, double *qval,
                          char sense, double rhs, const char *qconstrname);
/* `numsos` SOS constraints; SOS i has type types[i] and its members start at
 * beg[i] in ind/weight.  A column repeated within one SOS is one member, at
 * its first place and with its first weight. */
XRV_API int XRVaddsos(XRVmodel *model, int numsos, int nummembers, int *types,
                      int *beg, int *ind, double *weight);
/* Merges repeated indices and drops zero coefficients of a linear term list,
 * in place; *lenP becomes the new count (never larger). */
XRV_API int XRVclean2(int *lenP, int *ind, double *val);
/* The same for a quadratic term list (pairs ind0[k], ind1[k]). */
XRV_API int XRVclean3(int *lenP, int *ind0, int *ind1, double *val);
/* Changes `cnt` matrix coefficients (cind[k] row, vind[k] column). */
XRV_API int XRVchgcoeffs(XRVmodel *model, int cnt, int *cind, int *vind,
                         double *val);

/* ---- model building: objectives ---------------------------------------- */
/* Replaces the whole objective; sense 0 keeps ModelSense, XRV_MINIMIZE or
 * XRV_MAXIMIZE sets it. */
XRV_API int XRVsetobjective(XRVmodel *model, int sense, int lnz, int *lind,
                            double *lval, int qnz, int *qrow, int *qcol,
                            double *qval, double constant);
/* XRVsetobjective for quadratic terms the caller formed as a sum of squares
 * sum_k w_k (a_k'x)^2 with every w_k >= 0 (qsign 1) or as the negation of one
 * (qsign -1; qsign 0 is XRVsetobjective): x'Qx is then convex (concave) by
 * construction, and a solve takes that as proven instead of factoring Q.
 * The caller answers for the claim.  It holds for these terms only: any
 * later change of the quadratic objective (a new objective, removed
 * variables) drops it, and a sense whose optimum needs the other curvature
 * gets the ordinary test. */
XRV_API int XRVsetobjectivesq(XRVmodel *model, int sense, int lnz, int *lind,
                              double *lval, int qnz, int *qrow, int *qcol,
                              double *qval, double constant, int qsign);
/* Replaces objective number `index` of a multi-objective model. */
XRV_API int XRVsetobjectiven(XRVmodel *model, int index, int priority,
                             double weight, double abstol, double reltol,
                             const char *name, double constant, int lnz,
                             int *lind, double *lval);
/* Piecewise-linear objective of variable `var` through `npoints` (x, y). */
XRV_API int XRVsetpwlobj(XRVmodel *model, int var, int npoints, double *x,
                         double *y);

/* ---- model building: removals (applied at the next update) ------------- */
XRV_API int XRVdelvars(XRVmodel *model, int numdel, int *ind);
XRV_API int XRVdelconstrs(XRVmodel *model, int numdel, int *ind);
XRV_API int XRVdelsos(XRVmodel *model, int numdel, int *ind);
XRV_API int XRVdelqconstrs(XRVmodel *model, int numdel, int *ind);
XRV_API int XRVdelgenconstrs(XRVmodel *model, int numdel, int *ind);

/* ---- model queries ----------------------------------------------------- */
/* *indexP receives the index, negative when no element has that name. */
XRV_API int XRVgetvarbyname(XRVmodel *model, const char *name, int *indexP);
XRV_API int XRVgetconstrbyname(XRVmodel *model, const char *name, int *indexP);
XRV_API int XRVgetcoeff(XRVmodel *model, int constr, int var, double *valP);
/* Rows start .. start+len-1: cbeg[i] is where row i begins in cind/cval and
 * *numnzP the total; with NULL arrays only *numnzP is written. */
XRV_API int XRVgetconstrs(XRVmodel *model, int *numnzP, int *cbeg, int *cind,
                          double *cval, int start, int len);
/* XRVgetconstrs with 64-bit count and begin offsets. */
XRV_API int XRVXgetconstrs(XRVmodel *model, size_t *numnzP, size_t *cbeg,
                           int *cind, double *cval, int start, int len);
/* Columns start .. start+len-1, as XRVXgetconstrs (cind gets row indices). */
XRV_API int XRVXgetvars(XRVmodel *model, size_t *numnzP, size_t *vbeg,
                        int *vind, double *vval, int start, int len);
/* Left-hand side of quadratic constraint `qconstr`; with NULL arrays only the
 * counts are written. */
XRV_API int XRVgetqconstr(XRVmodel *model, int qconstr, int *numlnzP,
                          int *lind, double *lval, int *numqnzP, int *qrow,
                          int *qcol, double *qval);
/* Quadratic terms of the (primary) objective. */
XRV_API int XRVgetq(XRVmodel *model, int *numqnzP, int *qrow, int *qcol,
                    double *qval);
/* SOS start .. start+len-1; with NULL arrays only *nummembersP is written. */
XRV_API int XRVgetsos(XRVmodel *model, int *nummembersP, int *sostype,
                      int *beg, int *ind, double *weight, int start, int len);
/* With NULL x/y only *npointsP is written. */
XRV_API int XRVgetpwlobj(XRVmodel *model, int var, int *npointsP, double *x,
                         double *y);

/* ---- general constraints: adding --------------------------------------- */
/* resvar = max(vars..., constant) / min(...). */
XRV_API int XRVaddgenconstrMax(XRVmodel *model, const char *name, int resvar,
                               int nvars, int *vars, double constant);
XRV_API int XRVaddgenconstrMin(XRVmodel *model, const char *name, int resvar,
                               int nvars, int *vars, double constant);
XRV_API int XRVaddgenconstrAbs(XRVmodel *model, const char *name, int resvar,
                               int argvar);
XRV_API int XRVaddgenconstrAnd(XRVmodel *model, const char *name, int resvar,
                               int nvars, int *vars);
XRV_API int XRVaddgenconstrOr(XRVmodel *model, const char *name, int resvar,
                              int nvars, int *vars);
/* resvar = norm of vars of order `which` (0, 1, 2 or XRV_INFINITY). */
XRV_API int XRVaddgenconstrNorm(XRVmodel *model, const char *name, int resvar,
                                int nvars, int *vars, double which);
/* (binvar == binval) implies sum val[k] x[ind[k]] (sense) rhs. */
XRV_API int XRVaddgenconstrIndicator(XRVmodel *model, const char *name,
                                     int binvar, int binval, int nvars,
                                     int *ind, double *val, char sense,
                                     double rhs);
XRV_API int XRVaddgenconstrPWL(XRVmodel *model, const char *name, int xvar,
                               int yvar, int npts, double *xpts, double *ypts);
/* y = p[0] x^(plen-1) + ... + p[plen-1]. */
XRV_API int XRVaddgenconstrPoly(XRVmodel *model, const char *name, int xvar,
                                int yvar, int plen, double *p,
                                const char *options);
XRV_API int XRVaddgenconstrExp(XRVmodel *model, const char *name, int xvar,
                               int yvar, const char *options);
/* The base `a` is the one double; placed after yvar, as in the Python call. */
XRV_API int XRVaddgenconstrExpA(XRVmodel *model, const char *name, int xvar,
                                int yvar, double a, const char *options);
XRV_API int XRVaddgenconstrLog(XRVmodel *model, const char *name, int xvar,
                               int yvar, const char *options);
XRV_API int XRVaddgenconstrLogA(XRVmodel *model, const char *name, int xvar,
                                int yvar, double a, const char *options);
XRV_API int XRVaddgenconstrLogistic(XRVmodel *model, const char *name, int xvar,
                                    int yvar, const char *options);
/* y = x^a. */
XRV_API int XRVaddgenconstrPow(XRVmodel *model, const char *name, int xvar,
                               int yvar, double a, const char *options);
XRV_API int XRVaddgenconstrSin(XRVmodel *model, const char *name, int xvar,
                               int yvar, const char *options);
XRV_API int XRVaddgenconstrCos(XRVmodel *model, const char *name, int xvar,
                               int yvar, const char *options);
XRV_API int XRVaddgenconstrTan(XRVmodel *model, const char *name, int xvar,
                               int yvar, const char *options);

/* ---- general constraints: reading back (NULL pointers are left alone) -- */
XRV_API int XRVgetgenconstrMax(XRVmodel *model, int genconstr, int *resvarP,
                               int *nvarsP, int *vars, double *constantP);
XRV_API int XRVgetgenconstrMin(XRVmodel *model, int genconstr, int *resvarP,
                               int *nvarsP, int *vars, double *constantP);
XRV_API int XRVgetgenconstrAbs(XRVmodel *model, int genconstr, int *resvarP,
                               int *argvarP);
XRV_API int XRVgetgenconstrAnd(XRVmodel *model, int genconstr, int *resvarP,
                               int *nvarsP, int *vars);
XRV_API int XRVgetgenconstrOr(XRVmodel *model, int genconstr, int *resvarP,
                              int *nvarsP, int *vars);
XRV_API int XRVgetgenconstrNorm(XRVmodel *model, int genconstr, int *resvarP,
                                int *nvarsP, int *vars, double *whichP);
XRV_API int XRVgetgenconstrIndicator(XRVmodel *model, int genconstr,
                                     int *binvarP, int *binvalP, int *nvarsP,
                                     int *ind, double *val, char *senseP,
                                     double *rhsP);
XRV_API int XRVgetgenconstrPWL(XRVmodel *model, int genconstr, int *xvarP,
                               int *yvarP, int *nptsP, double *xpts,
                               double *ypts);
XRV_API int XRVgetgenconstrPoly(XRVmodel *model, int genconstr, int *xvarP,
                                int *yvarP, int *plenP, double *p);
XRV_API int XRVgetgenconstrExp(XRVmodel *model, int genconstr, int *xvarP,
                               int *yvarP);
XRV_API int XRVgetgenconstrExpA(XRVmodel *model, int genconstr, int *xvarP,
                                int *yvarP, double *aP);
XRV_API int XRVgetgenconstrLog(XRVmodel *model, int genconstr, int *xvarP,
                               int *yvarP);
XRV_API int XRVgetgenconstrLogA(XRVmodel *model, int genconstr, int *xvarP,
                                int *yvarP, double *aP);
XRV_API int XRVgetgenconstrLogistic(XRVmodel *model, int genconstr, int *xvarP,
                                    int *yvarP);
XRV_API int XRVgetgenconstrPow(XRVmodel *model, int genconstr, int *xvarP,
                               int *yvarP, double *aP);
XRV_API int XRVgetgenconstrSin(XRVmodel *model, int genconstr, int *xvarP,
                               int *yvarP);
XRV_API int XRVgetgenconstrCos(XRVmodel *model, int genconstr, int *xvarP,
                               int *yvarP);
XRV_API int XRVgetgenconstrTan(XRVmodel *model, int genconstr, int *xvarP,
                               int *yvarP);

/* ---- solving ----------------------------------------------------------- */
/* Registers the solve callback (cb NULL removes it). */
XRV_API int XRVsetcallbackfunc(XRVmodel *model, XRVcallback cb, void *usrdata);
/* Prepares the model's next solve to be interruptible by the user (Ctrl-C);
 * what exactly it arms is the library's choice. */
XRV_API void XRVsetsignal(XRVmodel *model);
XRV_API int XRVoptimize(XRVmodel *model);
/* Computes an irreducible inconsistent subsystem into the IIS attributes. */
XRV_API int XRVcomputeIIS(XRVmodel *model);
/* Asks a running solve of the model to stop; callable from any thread. */
XRV_API void XRVterminate(XRVmodel *model);
/* For a thread inside solve callbacks that will never return from them (a
 * host that keeps its ended threads where they are until the process ends,
 * as an interpreter at exit does): the solves waiting for those callbacks get
 * no further calls and stop (their callbacks count as having asked to stop);
 * returns once the ones that run on the library's own threads have ended.
 * Solves whose engine runs on this thread itself stay where they are. */
XRV_API void XRVabandoncallbacks(void);
/* Submits the model as a batch request; the ID goes into `batchid`, a caller
 * buffer of XRV_MAX_STRLEN bytes. */
XRV_API int XRVoptimizebatch(XRVmodel *model, char *batchid);

/* ---- sub-solve environments (owned by the model; NULL when none) ------- */
XRV_API XRVenv *XRVgetconcurrentenv(XRVmodel *model, int num);
XRV_API XRVenv *XRVgetmultiobjenv(XRVmodel *model, int num);
XRV_API int XRVdiscardconcurrentenvs(XRVmodel *model);
XRV_API int XRVdiscardmultiobjenvs(XRVmodel *model);

/* ---- derived models (a new model in *resultP, NULL when none) ---------- */
XRV_API int XRVrelaxmodel(XRVmodel *model, XRVmodel **resultP);
XRV_API int XRVfixmodel(XRVmodel *model, XRVmodel **resultP);
XRV_API int XRVpresolvemodel(XRVmodel *model, XRVmodel **resultP);
XRV_API int XRVdualmodel(XRVmodel *model, XRVmodel **resultP);
/* A copy of the model with the objective removed. */
XRV_API int XRVfeasibility(XRVmodel *model, XRVmodel **resultP);
XRV_API int XRVlinearizemodel(XRVmodel *model, XRVmodel **resultP);
/* The scenario chosen by the parameter ScenarioNumber, as a model. */
XRV_API int XRVsinglescenariomodel(XRVmodel *model, XRVmodel **resultP);
/* Turns the model itself into the fixed model of its MIP solution. */
XRV_API int XRVconverttofixed(XRVmodel *model);
/* Feasibility relaxation in place: penalties per variable bound and per row
 * (NULL: not relaxed); relaxobjtype 0 linear, 1 quadratic, 2 cardinality;
 * with minrelax non-zero *feasobjP receives the minimal relaxation value. */
XRV_API int XRVfeasrelax(XRVmodel *model, int relaxobjtype, int minrelax,
                         double *lbpen, double *ubpen, double *rhspen,
                         double *feasobjP);
/* Left and right singular vectors of the constraint matrix, NumConstrs
 * doubles each. */
XRV_API int XRVsingularvectors(XRVmodel *model, double *left, double *right);

/* ---- inside a solve callback (cbdata as the callback received it) ------ */
/* Reads item `what` at `where` into *resultP (int, double, char * or an
 * array of NumVars doubles, by the item). */
XRV_API int XRVcbget(void *cbdata, int where, int what, void *resultP);
/* Type (1 int, 2 double, 3 string) and size (0 scalar, 1 array) of item `what`. */
XRV_API int XRVgetcbwhatinfo(void *cbdata, int what, int *typeP, int *sizeP);
/* Offers a heuristic solution (XRV_UNDEFINED entries unset); *objvalP
 * receives its objective value. */
XRV_API int XRVcbsolution(void *cbdata, double *solution, double *objvalP);
XRV_API int XRVcbcut(void *cbdata, int cutlen, int *cutind, double *cutval,
                     char cutsense, double cutrhs);
XRV_API int XRVcblazy(void *cbdata, int lazylen, int *lazyind, double *lazyval,
                      char lazysense, double lazyrhs);
/* Moves the solve on to its next phase. */
XRV_API int XRVcbproceed(void *cbdata);
/* Stops the pass of objective `objnum` of a multi-objective solve. */
XRV_API int XRVcbstoponemultiobj(XRVmodel *model, void *cbdata, int objnum);

/* ---- batch requests ---------------------------------------------------- */
XRV_API int XRVgetbatch(XRVenv *env, const char *batchid, XRVbatch **batchP);
/* The batch's own environment; owned by the batch, never freed by callers. */
XRV_API XRVenv *XRVgetbatchenv(XRVbatch *batch);
XRV_API int XRVfreebatch(XRVbatch *batch);
/* Low four bits: 1 int, 3 string; bit 16 set when the attribute is read-only. */
XRV_API int XRVgetbatchattrflags(XRVbatch *batch, const char *attrname, int *flagsP);
XRV_API int XRVgetbatchintattr(XRVbatch *batch, const char *attrname, int *valueP);
XRV_API int XRVgetbatchstrattr(XRVbatch *batch, const char *attrname, char **valueP);
XRV_API int XRVgetnumbatchattributes(XRVenv *env);   /* the count itself */
XRV_API int XRVgetbatchattrname(XRVenv *env, int i, char **nameP);
XRV_API int XRVabortbatch(XRVbatch *batch);
XRV_API int XRVretrybatch(XRVbatch *batch);
XRV_API int XRVdiscardbatch(XRVbatch *batch);
/* Refreshes the local copy of the batch's attributes. */
XRV_API int XRVupdatebatch(XRVbatch *batch);
/* JSON solution text allocated by the library; release it with XRVfree. */
XRV_API int XRVgetbatchjsonsolution(XRVbatch *batch, char **jsonP);
XRV_API int XRVwritebatchjsonsolution(XRVbatch *batch, const char *filename);

#ifdef __cplusplus
}
#endif

#endif /* ZUDUROVIV110_H */
