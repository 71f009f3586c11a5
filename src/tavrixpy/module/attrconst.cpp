// AttrConstClass: the read-only namespace of attribute names.
#include "core.h"
#include "module/holders.h"

namespace tvx {

namespace {
const char *const kAttrNames[] = {
    "NumConstrs", "NumVars", "NumSOS", "NumQConstrs", "NumGenConstrs", "NumNZs", "DNumNZs",
    "NumQNZs", "NumQCNZs", "NumIntVars", "NumBinVars", "NumPWLObjVars", "ModelName",
    "ModelSense", "ObjCon", "IsMIP", "IsQP", "IsQCP", "IsMultiObj", "IISMinimal", "Kappa",
    "KappaExact", "MaxCoeff", "MinCoeff", "MaxBound", "MinBound", "MaxObjCoeff", "MinObjCoeff",
    "MaxRHS", "MinRHS", "MaxQCRHS", "MinQCRHS", "MaxQCCoeff", "MinQCCoeff", "MaxQCLCoeff",
    "MinQCLCoeff", "MaxQObjCoeff", "MinQObjCoeff", "ObjVal", "ObjBound", "ObjBoundC",
    "PoolObjBound", "PoolObjVal", "MIPGap", "Runtime", "Work", "Status", "SolCount",
    "IterCount", "NodeCount", "BarIterCount", "FarkasProof", "NumStart", "TuneResultCount",
    "Fingerprint", "ConcurrentWinMethod", "LB", "UB", "Obj", "VType", "VarName", "X", "RC",
    "Xn", "BarX", "Start", "VarHintVal", "VarHintPri", "BranchPriority", "Partition", "VBasis",
    "PWLObjCvx", "PoolIgnore", "IISLB", "IISUB", "IISLBForce", "IISUBForce", "SAObjLow",
    "SAObjUp", "SALBLow", "SALBUp", "SAUBLow", "SAUBUp", "UnbdRay", "PStart", "PreFixVal",
    "VarPreStat", "VTag", "Sense", "RHS", "ConstrName", "Pi", "Slack", "CBasis", "IISConstr",
    "IISConstrForce", "SARHSLow", "SARHSUp", "FarkasDual", "DStart", "Lazy", "CTag", "IISSOS",
    "IISSOSForce", "QCSense", "QCRHS", "QCName", "IISQConstr", "IISQConstrForce", "QCPi",
    "QCSlack", "QCTag", "GenConstrType", "GenConstrName", "IISGenConstr", "IISGenConstrForce",
    "FuncPieceError", "FuncPieceLength", "FuncPieceRatio", "FuncPieces", "FuncNonlinear",
    "MaxVio", "BoundVio", "BoundSVio", "BoundVioIndex", "BoundSVioIndex", "BoundVioSum",
    "BoundSVioSum", "ConstrVio", "ConstrSVio", "ConstrVioIndex", "ConstrSVioIndex",
    "ConstrVioSum", "ConstrSVioSum", "ConstrResidual", "ConstrSResidual", "ConstrResidualIndex",
    "ConstrSResidualIndex", "ConstrResidualSum", "ConstrSResidualSum", "DualVio", "DualSVio",
    "DualVioIndex", "DualSVioIndex", "DualVioSum", "DualSVioSum", "DualResidual",
    "DualSResidual", "DualResidualIndex", "DualSResidualIndex", "DualResidualSum",
    "DualSResidualSum", "ComplVio", "ComplVioIndex", "ComplVioSum", "IntVio", "IntVioIndex",
    "IntVioSum", "ObjN", "ObjNCon", "ObjNPriority", "ObjNWeight", "ObjNRelTol", "ObjNAbsTol",
    "ObjNVal", "ObjNName", "NumObj", "ScenNLB", "ScenNUB", "ScenNObj", "ScenNRHS", "ScenNName",
    "ScenNX", "ScenNObjBound", "ScenNObjVal", "NumScenarios", "BatchErrorCode",
    "BatchErrorMessage", "BatchID", "BatchStatus",
};

const char *kAttrDoc =
    "\n"
    "  Tavrix attributes are used to query and modify model properties.  They are\n"
    "  used like any other object attribute (e.g., print(model.numConstrs)).\n"
    "  Some attributes can be modified (e.g., model.ModelName = \"new\"), others\n"
    "  can only be queried.  Attribute changes take effect lazily, after the next\n"
    "  Model.update() or Model.optimize().\n"
    "\n"
    "  Capitalization is ignored in Tavrix attribute names, so\n"
    "  model.numConstrs and model.NumConstrs are equivalent.\n"
    "  ";
}  // namespace

void init_attrconst(nb::module_ &m) {
  nb::object cls = make_holder_class("AttrConstClass", kAttrDoc,
                                     "Modifying Tavrix attribute constant not allowed");
  for (const char *n : kAttrNames) nb::setattr(cls, n, nb::str(n));
  bind("AttrConstClass", cls);
  (void)m;
}

}  // namespace tvx
