// ParamConstClass: the read-only namespace of parameter names.
#include "core.h"
#include "module/holders.h"

namespace tvx {

namespace {
// Each string serves twice in init_paramconst, as attribute name and as attribute value, so an
// entry must be spelled exactly as callers are to write it. Unlike the attribute names, these are
// not asked of the library: a name missing here is missing from the class. A duplicate would only
// set the same attribute again. No end marker is needed, since the loop takes the length from the
// array type.
const char *const kParamNames[] = {
    "BarIterLimit", "Cutoff", "IterationLimit", "MemLimit", "NodeLimit", "SoftMemLimit",
    "SolutionLimit", "TimeLimit", "WorkLimit", "BestObjStop", "BestBdStop", "BarConvTol",
    "BarQCPConvTol", "FeasibilityTol", "IntFeasTol", "MarkowitzTol", "MIPGap", "MIPGapAbs",
    "OptimalityTol", "PSDTol", "InfUnbdInfo", "LPWarmStart", "NetworkAlg", "NormAdjust",
    "ObjScale", "PerturbValue", "Quad", "ScaleFlag", "Sifting", "SiftMethod", "SimplexPricing",
    "SolutionTarget", "BarCorrectors", "BarHomogeneous", "BarOrder", "Crossover",
    "CrossoverBasis", "QCPDual", "BranchDir", "DegenMoves", "ConcurrentJobs", "ConcurrentMIP",
    "Disconnected", "DistributedMIPJobs", "Heuristics", "ImproveStartGap", "ImproveStartNodes",
    "ImproveStartTime", "MinRelNodes", "MIPFocus", "MIQCPMethod", "NLPHeur", "NodefileDir",
    "NodefileStart", "NodeMethod", "NonConvex", "NoRelHeurTime", "NoRelHeurWork", "OBBT",
    "PartitionPlace", "PumpPasses", "RINS", "SolFiles", "SolutionNumber", "SubMIPNodes",
    "Symmetry", "VarBranch", "ZeroObjNodes", "TuneCriterion", "TuneJobs", "TuneDynamicJobs",
    "TuneMetric", "TuneOutput", "TuneResults", "TuneTimeLimit", "TuneTrials", "TuneCleanup",
    "TuneTargetMIPGap", "TuneTargetTime", "PoolSearchMode", "PoolSolutions", "PoolGap",
    "PoolGapAbs", "BQPCuts", "Cuts", "CliqueCuts", "CoverCuts", "FlowCoverCuts", "FlowPathCuts",
    "GUBCoverCuts", "ImpliedCuts", "InfProofCuts", "MIPSepCuts", "MIRCuts", "ModKCuts",
    "NetworkCuts", "ProjImpliedCuts", "PSDCuts", "LiftProjectCuts", "MixingCuts",
    "RelaxLiftCuts", "RLTCuts", "StrongCGCuts", "SubMIPCuts", "ZeroHalfCuts", "CutAggPasses",
    "CutPasses", "GomoryPasses", "WorkerPassword", "WorkerPool", "Zentor", "ServerPassword",
    "ServerTimeout", "ZRRouter", "ZRGroup", "ZRPriority", "ZRQueueTimeout", "ZRTLSInsecure",
    "ZRAppName", "ZRClientLog", "ZRIdleTimeout", "CloudAccessID", "CloudSecretKey", "CloudPool",
    "CloudHost", "JobID", "ZRAPIAccessID", "ZRAPISecret", "ZRAuthToken", "ZRBatchMode",
    "ZRManager", "UserName", "AggFill", "Aggregate", "DisplayInterval", "DualReductions",
    "FeasRelaxBigM", "FuncMaxVal", "FuncNonlinear", "FuncPieceError", "FuncPieceLength",
    "FuncPieceRatio", "FuncPieces", "IISMethod", "IntegralityFocus", "JSONSolDetail",
    "LazyConstraints", "LogFile", "LogToConsole", "Method", "ConcurrentMethod", "NumericFocus",
    "MultiObjMethod", "MultiObjPre", "IgnoreNames", "ObjNumber", "OutputFlag", "PreCrush",
    "PreDepRow", "PreDual", "PrePasses", "PreQLinearize", "Presolve", "PreSOS1BigM",
    "PreSOS1Encoding", "PreSOS2BigM", "PreSOS2Encoding", "PreSparsify", "PreMIQCPForm",
    "Record", "ResultFile", "ScenarioNumber", "Seed", "StartNodeLimit", "StartNumber",
    "Threads", "UpdateMode",
};

}  // namespace

// Defined in paramdoc.cpp and declared by hand here, so the two must be kept in step. The pointer
// leads into a function-local static string, which outlives the call.
const char *param_overview_doc();

void init_paramconst(nb::module_ &m) {
  // The refusal text concerns assignments on instances; the loop below writes to the class itself,
  // which is why it gets through.
  nb::object cls = make_holder_class("ParamConstClass", param_overview_doc(),
                                     "Modifying Tavrix parameter constant not allowed");
  // For example, "MIPGap" gives ParamConstClass.MIPGap == "MIPGap". A failing setattr throws and
  // ends the import step here.
  for (const char *n : kParamNames) nb::setattr(cls, n, nb::str(n));
  // Bound last, so that a class with only part of its names is never handed on.
  bind("ParamConstClass", cls);
  (void)m;
}

}  // namespace tvx
