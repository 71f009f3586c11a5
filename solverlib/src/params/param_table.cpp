// The parameter table.  Rows follow the order in which the library lists its
// parameters (XRVgetparamname); the module shows them in that order.
//
// Choices worth knowing:
//  - Infinity is 1e100 everywhere; a double limit at 1e100 means "no limit".
//  - UpdateMode defaults to 1: a new variable or linear constraint gets its
//    index when it is added, so it can be used in the next constraint without
//    an explicit update, which is what most modelling code expects.
//  - OPAQUE marks every parameter that holds a credential.  Such values are
//    never written to a parameter file, a log line or an error text.
//  - SILENT marks changes that are not echoed to the log and not listed as
//    parameter changes: the selectors ObjNumber, SolutionNumber,
//    ScenarioNumber and StartNumber (code flips them while reading
//    per-objective, per-solution or per-scenario data; they do not change a
//    solve) and LogFile (every environment sets it when it is created, and the
//    echo would go into the file being opened).  Opaque parameters are not
//    silent: a change is listed, as "(user-defined)" without its value.
//  - ENGINE rows name the HiGHS option the solve maps them to.  STORED rows
//    are validated and kept (so that parameter files and scripts written for
//    them still load) but have no effect on a solve.
#include "params/param_table.h"

#include "core/internal.h"
#include "library_texts.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xrv {

namespace {

constexpr double INF = XRV_INFINITY;
constexpr double MAXINT = XRV_MAXINT;
constexpr int SILENT = XRV_PARAMFLAG_SILENT;
constexpr int OPAQUE = XRV_PARAMFLAG_OPAQUE;
constexpr ParamUse ENGINE = ParamUse::Engine;
constexpr ParamUse LIBRARY = ParamUse::Library;
constexpr ParamUse STORED = ParamUse::Stored;

constexpr ParamDef i(const char *name, double lo, double hi, double def, int flags, ParamUse use) {
  return ParamDef{name, PARAM_INT, lo, hi, def, "", flags, use};
}
constexpr ParamDef d(const char *name, double lo, double hi, double def, int flags, ParamUse use) {
  return ParamDef{name, PARAM_DBL, lo, hi, def, "", flags, use};
}
constexpr ParamDef str(const char *name, const char *def, int flags, ParamUse use) {
  return ParamDef{name, PARAM_STR, 0.0, 0.0, 0.0, def, flags, use};
}

}  // namespace

// name, minimum, maximum, default, flags, use
const ParamDef kParamDefs[] = {
    // Termination
    i("BarIterLimit", 0, MAXINT, 1000, 0, ENGINE),       // ipm_iteration_limit
    d("Cutoff", -INF, INF, INF, 0, ENGINE),              // applied to the results by the solve driver; +-1e100: none
    d("IterationLimit", 0, INF, INF, 0, ENGINE),         // simplex_iteration_limit, capped at INT_MAX
    d("MemLimit", 0, INF, INF, 0, STORED),
    d("NodeLimit", 0, INF, INF, 0, ENGINE),              // mip_max_nodes, capped at INT_MAX
    d("SoftMemLimit", 0, INF, INF, 0, STORED),
    i("SolutionLimit", 1, MAXINT, MAXINT, 0, ENGINE),    // mip_max_improving_sols
    d("TimeLimit", 0, INF, INF, 0, ENGINE),              // time_limit
    d("WorkLimit", 0, INF, INF, 0, STORED),
    d("BestObjStop", -INF, INF, -INF, 0, ENGINE),        // objective_target (MIP), in the user's sense; +-1e100: none
    d("BestBdStop", -INF, INF, INF, 0, ENGINE),          // no option: the driver stops via the MIP callback

    // Tolerances
    d("BarConvTol", 0, 1, 1e-8, 0, ENGINE),              // ipm_optimality_tolerance, at least 1e-12
    d("BarQCPConvTol", 0, 1, 1e-6, 0, STORED),
    d("FeasibilityTol", 1e-9, 0.01, 1e-6, 0, ENGINE),    // primal_feasibility_tolerance
    d("IntFeasTol", 1e-9, 0.1, 1e-5, 0, ENGINE),         // mip_feasibility_tolerance
    d("MarkowitzTol", 0.0001, 0.999, 0.0078125, 0, STORED),
    d("MIPGap", 0, INF, 0.0001, 0, ENGINE),              // mip_rel_gap
    d("MIPGapAbs", 0, INF, 1e-10, 0, ENGINE),            // mip_abs_gap
    d("OptimalityTol", 1e-9, 0.01, 1e-6, 0, ENGINE),     // dual_feasibility_tolerance
    d("PSDTol", 0, INF, 1e-6, 0, LIBRARY),

    // Simplex
    i("InfUnbdInfo", 0, 1, 0, 0, LIBRARY),
    i("LPWarmStart", 0, 2, 1, 0, ENGINE),                // use_warm_start (0 -> false)
    i("NetworkAlg", -1, 1, -1, 0, STORED),
    i("NormAdjust", -1, 3, -1, 0, STORED),
    d("ObjScale", -1, INF, 0, 0, STORED),
    d("PerturbValue", 0, INF, 0.0002, 0, STORED),
    i("Quad", -1, 1, -1, 0, STORED),
    i("ScaleFlag", -1, 3, -1, 0, ENGINE),                // simplex_scale_strategy: 0 -> 0, 1..3 -> 2..4
    i("Sifting", -1, 2, -1, 0, STORED),
    i("SiftMethod", -1, 2, -1, 0, STORED),
    i("SimplexPricing", -1, 3, -1, 0, ENGINE),           // simplex_{dual,primal}_edge_weight_strategy: 1,3->2, 2->1
    i("SolutionTarget", -1, 1, -1, 0, STORED),

    // Barrier
    i("BarCorrectors", -1, MAXINT, -1, 0, STORED),
    i("BarHomogeneous", -1, 1, -1, 0, STORED),
    i("BarOrder", -1, 1, -1, 0, STORED),
    i("Crossover", -1, 4, -1, 0, ENGINE),                // run_crossover: -1 choose, 0 off, else on
    i("CrossoverBasis", 0, 1, 0, 0, STORED),
    i("QCPDual", 0, 1, 0, 0, STORED),

    // MIP
    i("BranchDir", -1, 1, 0, 0, STORED),
    i("DegenMoves", -1, MAXINT, -1, 0, STORED),
    i("ConcurrentJobs", 0, MAXINT, 0, 0, STORED),
    i("ConcurrentMIP", 1, MAXINT, 1, 0, STORED),
    i("Disconnected", -1, 2, -1, 0, STORED),
    i("DistributedMIPJobs", 0, MAXINT, 0, 0, STORED),
    d("Heuristics", 0, 1, 0.05, 0, ENGINE),              // mip_heuristic_effort
    d("ImproveStartGap", 0, INF, 0, 0, STORED),
    d("ImproveStartNodes", 0, INF, INF, 0, STORED),
    d("ImproveStartTime", 0, INF, INF, 0, STORED),
    i("MinRelNodes", -1, MAXINT, -1, 0, STORED),
    i("MIPFocus", 0, 3, 0, 0, STORED),
    i("MIQCPMethod", -1, 1, -1, 0, STORED),
    i("NLPHeur", 0, 1, 1, 0, STORED),
    str("NodefileDir", "", 0, STORED),
    d("NodefileStart", 0, INF, INF, 0, STORED),
    i("NodeMethod", -1, 2, -1, 0, STORED),
    i("NonConvex", -1, 2, -1, 0, LIBRARY),
    d("NoRelHeurTime", 0, INF, 0, 0, STORED),
    d("NoRelHeurWork", 0, INF, 0, 0, STORED),
    i("OBBT", -1, 3, -1, 0, STORED),
    i("PartitionPlace", 0, 31, 15, 0, STORED),
    i("PumpPasses", -1, MAXINT, -1, 0, STORED),
    i("RINS", -1, MAXINT, -1, 0, ENGINE),                // mip_heuristic_run_rins (0 -> false)
    str("SolFiles", "", 0, STORED),
    i("SolutionNumber", 0, MAXINT, 0, SILENT, LIBRARY),
    i("SubMIPNodes", -1, MAXINT, 500, 0, LIBRARY),  // nodes to complete a solution from a callback
    i("Symmetry", -1, 2, -1, 0, ENGINE),                 // mip_detect_symmetry (0 -> false)
    i("VarBranch", -1, 3, -1, 0, STORED),
    i("ZeroObjNodes", -1, MAXINT, -1, 0, STORED),

    // Tuning
    i("TuneCriterion", -1, 3, -1, 0, STORED),
    i("TuneJobs", 0, MAXINT, 0, 0, STORED),
    i("TuneDynamicJobs", 0, MAXINT, 0, 0, STORED),
    i("TuneMetric", -1, 1, -1, 0, STORED),
    i("TuneOutput", 0, 3, 2, 0, LIBRARY),
    i("TuneResults", -1, MAXINT, -1, 0, LIBRARY),
    d("TuneTimeLimit", -1, INF, -1, 0, LIBRARY),
    i("TuneTrials", 1, MAXINT, 3, 0, LIBRARY),
    d("TuneCleanup", 0, 1, 0, 0, STORED),
    d("TuneTargetMIPGap", 0, INF, 0, 0, STORED),
    d("TuneTargetTime", 0, INF, 0.005, 0, STORED),

    // Multiple solutions
    i("PoolSearchMode", 0, 2, 0, 0, STORED),
    i("PoolSolutions", 1, MAXINT, 10, 0, LIBRARY),
    d("PoolGap", 0, INF, INF, 0, LIBRARY),
    d("PoolGapAbs", 0, INF, INF, 0, LIBRARY),

    // MIP cuts
    i("BQPCuts", -1, 2, -1, 0, STORED),
    i("Cuts", -1, 3, -1, 0, STORED),
    i("CliqueCuts", -1, 2, -1, 0, STORED),
    i("CoverCuts", -1, 2, -1, 0, STORED),
    i("FlowCoverCuts", -1, 2, -1, 0, STORED),
    i("FlowPathCuts", -1, 2, -1, 0, STORED),
    i("GUBCoverCuts", -1, 2, -1, 0, STORED),
    i("ImpliedCuts", -1, 2, -1, 0, STORED),
    i("InfProofCuts", -1, 2, -1, 0, STORED),
    i("MIPSepCuts", -1, 2, -1, 0, STORED),
    i("MIRCuts", -1, 2, -1, 0, STORED),
    i("ModKCuts", -1, 2, -1, 0, STORED),
    i("NetworkCuts", -1, 2, -1, 0, STORED),
    i("ProjImpliedCuts", -1, 2, -1, 0, STORED),
    i("PSDCuts", -1, 2, -1, 0, STORED),
    i("LiftProjectCuts", -1, 2, -1, 0, STORED),
    i("MixingCuts", -1, 2, -1, 0, STORED),
    i("RelaxLiftCuts", -1, 2, -1, 0, STORED),
    i("RLTCuts", -1, 2, -1, 0, STORED),
    i("StrongCGCuts", -1, 2, -1, 0, STORED),
    i("SubMIPCuts", -1, 2, -1, 0, STORED),
    i("ZeroHalfCuts", -1, 2, -1, 0, STORED),
    i("CutAggPasses", -1, MAXINT, -1, 0, STORED),
    i("CutPasses", -1, MAXINT, -1, 0, STORED),
    i("GomoryPasses", -1, MAXINT, -1, 0, STORED),

    // Remote and cloud optimization
    str("WorkerPassword", "", OPAQUE, STORED),
    str("WorkerPool", "", 0, STORED),
    str("Zentor", "", 0, STORED),
    str("ServerPassword", "", OPAQUE, STORED),
    i("ServerTimeout", 1, MAXINT, 60, 0, STORED),
    str("ZRRouter", "", 0, STORED),
    str("ZRGroup", "", 0, STORED),
    i("ZRPriority", -100, 100, 0, 0, STORED),
    d("ZRQueueTimeout", -1, INF, -1, 0, STORED),
    i("ZRTLSInsecure", 0, 1, 0, 0, STORED),
    str("ZRAppName", "", 0, STORED),
    i("ZRClientLog", 0, 3, 0, 0, STORED),
    d("ZRIdleTimeout", 0, INF, 0, 0, STORED),
    str("CloudAccessID", "", 0, STORED),
    str("CloudSecretKey", "", OPAQUE, STORED),
    str("CloudPool", "", 0, STORED),
    str("CloudHost", "", 0, STORED),
    str("JobID", "", 0, STORED),
    str("ZRAPIAccessID", "", 0, STORED),
    str("ZRAPISecret", "", OPAQUE, STORED),
    str("ZRAuthToken", "", OPAQUE, STORED),
    i("ZRBatchMode", 0, 1, 0, 0, STORED),
    // A Redis URL may carry a password: the value is never written out.
    str("ZRManager", "", OPAQUE, STORED),
    str("UserName", "", 0, STORED),

    // Other
    i("AggFill", -1, MAXINT, -1, 0, STORED),
    i("Aggregate", 0, 2, 1, 0, STORED),
    i("DisplayInterval", 1, MAXINT, 5, 0, LIBRARY),
    i("DualReductions", 0, 1, 1, 0, LIBRARY),
    d("FeasRelaxBigM", 0, INF, 1e6, 0, LIBRARY),
    d("FuncMaxVal", 0, INF, 1e6, 0, LIBRARY),
    i("FuncNonlinear", -1, 1, -1, 0, LIBRARY),
    d("FuncPieceError", 1e-5, 1e6, 0.001, 0, LIBRARY),
    d("FuncPieceLength", 1e-5, 1e6, 0.01, 0, LIBRARY),
    d("FuncPieceRatio", -1, 1, -1, 0, LIBRARY),
    i("FuncPieces", -2, 10000000, 0, 0, LIBRARY),
    i("IISMethod", -1, 3, -1, 0, LIBRARY),
    i("IntegralityFocus", 0, 1, 0, 0, STORED),
    i("JSONSolDetail", 0, 1, 0, 0, LIBRARY),
    i("LazyConstraints", 0, 1, 0, 0, LIBRARY),
    str("LogFile", "", SILENT, LIBRARY),
    i("LogToConsole", 0, 1, 1, 0, LIBRARY),
    i("Method", -1, 5, -1, 0, ENGINE),                   // solver, simplex_strategy: 0 primal, 1 dual, 2 ipm, else choose
    i("ConcurrentMethod", -1, 3, -1, 0, STORED),
    i("NumericFocus", 0, 3, 0, 0, STORED),
    i("MultiObjMethod", -1, 2, -1, 0, STORED),
    i("MultiObjPre", -1, 2, -1, 0, STORED),
    i("IgnoreNames", 0, 1, 0, 0, LIBRARY),
    i("ObjNumber", 0, MAXINT, 0, SILENT, LIBRARY),
    i("OutputFlag", 0, 1, 1, 0, LIBRARY),
    i("PreCrush", 0, 1, 0, 0, STORED),
    i("PreDepRow", -1, 1, -1, 0, STORED),
    i("PreDual", -1, 2, -1, 0, STORED),
    i("PrePasses", -1, MAXINT, -1, 0, STORED),
    i("PreQLinearize", -1, 2, -1, 0, STORED),
    i("Presolve", -1, 2, -1, 0, ENGINE),                 // presolve: -1 choose, 0 off, 1..2 on
    d("PreSOS1BigM", -1, 1e10, -1, 0, STORED),
    i("PreSOS1Encoding", -1, 3, -1, 0, STORED),
    d("PreSOS2BigM", -1, 1e10, -1, 0, STORED),
    i("PreSOS2Encoding", -1, 3, -1, 0, STORED),
    i("PreSparsify", -1, 2, -1, 0, STORED),
    i("PreMIQCPForm", -1, 2, -1, 0, STORED),
    i("Record", 0, 1, 0, 0, STORED),
    str("ResultFile", "", 0, LIBRARY),
    i("ScenarioNumber", 0, MAXINT, 0, SILENT, LIBRARY),
    i("Seed", 0, MAXINT, 0, 0, ENGINE),                  // random_seed
    i("StartNodeLimit", -3, MAXINT, -1, 0, STORED),
    i("StartNumber", 0, MAXINT, 0, SILENT, LIBRARY),
    i("Threads", 0, 1024, 0, 0, ENGINE),                 // threads (HiGHS fixes it once per process)
    i("UpdateMode", 0, 1, 1, 0, LIBRARY),
};

constexpr size_t kRows = std::size(kParamDefs);
static_assert(kRows == 177, "one row per parameter name");
const int kNumParams = (int)kRows;

namespace {

// ASCII letter case folding; names are plain ASCII, other bytes compare as is.
inline unsigned char fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + 32) : c;
}

int compare_nocase(const char *a, const char *b) {
  for (;; ++a, ++b) {
    unsigned char x = fold((unsigned char)*a), y = fold((unsigned char)*b);
    if (x != y || x == 0) return (int)x - (int)y;
  }
}

// Row indices sorted by folded name, built once (thread-safe local static).
const std::array<int, kRows> &sorted_rows() {
  static const std::array<int, kRows> rows = [] {
    std::array<int, kRows> r{};
    for (int k = 0; k < kNumParams; ++k) r[k] = k;
    std::sort(r.begin(), r.end(), [](int a, int b) {
      return compare_nocase(kParamDefs[a].name, kParamDefs[b].name) < 0;
    });
    return r;
  }();
  return rows;
}

}  // namespace

int param_find(const char *name) {
  if (!name) return -1;
  const auto &rows = sorted_rows();
  auto it = std::lower_bound(rows.begin(), rows.end(), name, [](int row, const char *key) {
    return compare_nocase(kParamDefs[row].name, key) < 0;
  });
  if (it == rows.end() || compare_nocase(kParamDefs[*it].name, name) != 0) return -1;
  return *it;
}

const char *param_description(int k) {
  // Resolved once from the text file's sections, one a parameter; a section
  // whose name is not a parameter's exact spelling is left out (the tests of
  // the parameter table name it).
  static const std::vector<std::optional<std::string>> texts = [] {
    std::vector<std::optional<std::string>> t((size_t)kNumParams);
    for (const TextSection &s : param_description_texts()) {
      std::string name(s.name);
      int row = param_find(name.c_str());
      if (row < 0 || name != kParamDefs[row].name) continue;
      std::string_view text = s.text;
      while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
      t[(size_t)row] = std::string(text);
    }
    return t;
  }();
  if (k < 0 || k >= kNumParams || !texts[(size_t)k]) return nullptr;
  return texts[(size_t)k]->c_str();
}

const ParamIds &param_ids() {
  static const ParamIds ids = [] {
    auto at = [](const char *name) {
      int k = param_find(name);
      if (k < 0) std::abort();  // a name below is missing from the table
      return k;
    };
    ParamIds p{};
    p.OutputFlag = at("OutputFlag");
    p.LogToConsole = at("LogToConsole");
    p.LogFile = at("LogFile");
    p.UpdateMode = at("UpdateMode");
    p.TimeLimit = at("TimeLimit");
    p.MIPGap = at("MIPGap");
    p.MIPGapAbs = at("MIPGapAbs");
    p.Threads = at("Threads");
    p.Method = at("Method");
    p.Presolve = at("Presolve");
    p.NodeLimit = at("NodeLimit");
    p.SolutionLimit = at("SolutionLimit");
    p.Seed = at("Seed");
    p.FeasibilityTol = at("FeasibilityTol");
    p.OptimalityTol = at("OptimalityTol");
    p.IntFeasTol = at("IntFeasTol");
    p.IterationLimit = at("IterationLimit");
    p.Cutoff = at("Cutoff");
    p.BestObjStop = at("BestObjStop");
    p.BestBdStop = at("BestBdStop");
    p.MIPFocus = at("MIPFocus");
    p.DisplayInterval = at("DisplayInterval");
    p.InfUnbdInfo = at("InfUnbdInfo");
    p.DualReductions = at("DualReductions");
    p.ObjNumber = at("ObjNumber");
    p.SolutionNumber = at("SolutionNumber");
    p.ScenarioNumber = at("ScenarioNumber");
    p.StartNumber = at("StartNumber");
    p.FeasRelaxBigM = at("FeasRelaxBigM");
    p.IISMethod = at("IISMethod");
    p.LazyConstraints = at("LazyConstraints");
    p.NonConvex = at("NonConvex");
    p.JSONSolDetail = at("JSONSolDetail");
    p.ResultFile = at("ResultFile");
    p.PoolSolutions = at("PoolSolutions");
    p.IgnoreNames = at("IgnoreNames");
    p.Heuristics = at("Heuristics");
    p.Cuts = at("Cuts");
    p.WorkLimit = at("WorkLimit");
    p.BarConvTol = at("BarConvTol");
    p.BarIterLimit = at("BarIterLimit");
    p.MemLimit = at("MemLimit");
    p.SoftMemLimit = at("SoftMemLimit");
    p.Crossover = at("Crossover");
    p.ScaleFlag = at("ScaleFlag");
    p.SimplexPricing = at("SimplexPricing");
    p.Symmetry = at("Symmetry");
    p.RINS = at("RINS");
    p.LPWarmStart = at("LPWarmStart");
    p.PSDTol = at("PSDTol");
    p.PoolGap = at("PoolGap");
    p.PoolGapAbs = at("PoolGapAbs");
    p.FuncMaxVal = at("FuncMaxVal");
    p.FuncNonlinear = at("FuncNonlinear");
    p.FuncPieceError = at("FuncPieceError");
    p.FuncPieceLength = at("FuncPieceLength");
    p.FuncPieceRatio = at("FuncPieceRatio");
    p.FuncPieces = at("FuncPieces");
    p.TuneOutput = at("TuneOutput");
    p.TuneResults = at("TuneResults");
    p.TuneTimeLimit = at("TuneTimeLimit");
    p.TuneTrials = at("TuneTrials");
    p.PreCrush = at("PreCrush");
    p.QCPDual = at("QCPDual");
    p.SubMIPNodes = at("SubMIPNodes");
    // The manager of remote optimization is called ZRManager.
    p.CSManager = at("ZRManager");
    return p;
  }();
  return ids;
}

void ParamValues::reset() {
  num.assign((size_t)kNumParams, 0.0);
  str.assign((size_t)kNumParams, std::string());
  for (int k = 0; k < kNumParams; ++k) {
    if (kParamDefs[k].type == PARAM_STR)
      str[k] = kParamDefs[k].defstr;
    else
      num[k] = kParamDefs[k].defval;
  }
}

}  // namespace xrv
