// The parameter table: every parameter the library knows, with its type,
// range, default and flags.  Lookup is case-insensitive.
#pragma once
#include <cstddef>

namespace xrv {

enum ParamType : int { PARAM_INT = 1, PARAM_DBL = 2, PARAM_STR = 3 };

// How a parameter reaches the engine at solve time.
enum class ParamUse : unsigned char {
  Engine,    // mapped onto a HiGHS option or used by the solve driver
  Library,   // acted on by the library itself (logging, update mode, files)
  Stored,    // validated and stored; the engine has no counterpart
};

struct ParamDef {
  const char *name;     // canonical spelling
  int type;             // PARAM_INT, PARAM_DBL or PARAM_STR
  double minval;        // numeric parameters only
  double maxval;
  double defval;
  const char *defstr;   // string parameters only ("" otherwise)
  int flags;            // XRV_PARAMFLAG_SILENT | XRV_PARAMFLAG_OPAQUE
  ParamUse use;
};

extern const ParamDef kParamDefs[];
extern const int kNumParams;

// Index of the parameter called `name` (any letter case), or -1.
int param_find(const char *name);

// What parameter `k` does (params/param_descriptions.txt, compiled in), or
// nullptr when it has no description.
const char *param_description(int k);

// Indices of the parameters the library itself reads, resolved once.
struct ParamIds {
  int OutputFlag, LogToConsole, LogFile, UpdateMode, TimeLimit, MIPGap,
      MIPGapAbs, Threads, Method, Presolve, NodeLimit, SolutionLimit, Seed,
      FeasibilityTol, OptimalityTol, IntFeasTol, IterationLimit, Cutoff,
      BestObjStop, BestBdStop, MIPFocus, DisplayInterval, InfUnbdInfo,
      DualReductions, ObjNumber, SolutionNumber, ScenarioNumber, StartNumber,
      FeasRelaxBigM, IISMethod, LazyConstraints, NonConvex, JSONSolDetail,
      ResultFile, PoolSolutions, IgnoreNames, Heuristics, Cuts, WorkLimit,
      BarConvTol, BarIterLimit, MemLimit, SoftMemLimit, CSManager;
  // Further parameters the solve or the library acts on.
  int Crossover, ScaleFlag, SimplexPricing, Symmetry, RINS, LPWarmStart, PSDTol,
      PoolGap, PoolGapAbs, FuncMaxVal, FuncNonlinear, FuncPieceError,
      FuncPieceLength, FuncPieceRatio, FuncPieces, TuneOutput, TuneResults,
      TuneTimeLimit, TuneTrials, PreCrush, QCPDual, SubMIPNodes;
};
const ParamIds &param_ids();

}  // namespace xrv
