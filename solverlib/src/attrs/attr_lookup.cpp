// Attribute lookup and the checks common to reads and writes: the name,
// the value type, the form (model attributes scalar, element attributes per
// element), settable or not, the element index, the selector parameters.
// The rules they apply are listed in attr_access.h.
#include "attrs/attr_access.h"

#include "params/param_table.h"

namespace xrv {
namespace attrs {

namespace {

// Words for the messages of resolve. A type other than char, int or double is worded as "string".
const char *type_word(int t) {
  switch (t) {
    case ATTR_CHAR: return "char";
    case ATTR_INT: return "int";
    case ATTR_DBL: return "double";
    default: return "string";
  }
}

const char *owner_word(int o) {
  switch (o) {
    case OWN_VAR: return "variable";
    case OWN_CONSTR: return "linear constraint";
    case OWN_SOS: return "SOS constraint";
    case OWN_QCONSTR: return "quadratic constraint";
    case OWN_GENCONSTR: return "general constraint";
    default: return "model";
  }
}

enum class Sel { None, Objective, Scenario, Start };

// Groups attributes by the parameter that picks their objective, scenario or start. An attribute
// not listed here gets Sel::None, so check_selector leaves its selector at 0 and makes no range
// check. A new attribute that indexes objn or scenarios by the selector therefore has to be added
// to these cases.
Sel selector_of(AttrId id) {
  switch (id) {
    case AttrId::ObjN: case AttrId::ObjNCon: case AttrId::ObjNPriority: case AttrId::ObjNWeight:
    case AttrId::ObjNRelTol: case AttrId::ObjNAbsTol: case AttrId::ObjNVal: case AttrId::ObjNName:
      return Sel::Objective;
    case AttrId::ScenNLB: case AttrId::ScenNUB: case AttrId::ScenNObj: case AttrId::ScenNRHS:
    case AttrId::ScenNName: case AttrId::ScenNX: case AttrId::ScenNObjBound:
    case AttrId::ScenNObjVal:
      return Sel::Scenario;
    case AttrId::Start:
      return Sel::Start;
    default:
      return Sel::None;
  }
}

// The value of a count attribute as it will be after the next update: the
// last queued write of it, or the current value.
int count_after_update(const XRVmodel *m, AttrId count_attr, int current) {
  // Walks the queue from newest to oldest, so the last write wins: with NumObj queued as 2 and
  // then as 5, the result is 5.
  for (auto it = m->pending.sets.rbegin(); it != m->pending.sets.rend(); ++it)
    if (it->id == count_attr) return (int)it->num;
  return current;
}

}  // namespace

// An owner without elements, such as the model, counts 0, so an index check against it rejects any
// index.
int visible_count(const XRVmodel *m, int owner) {
  switch (owner) {
    case OWN_VAR: return m->vis_vars;
    case OWN_CONSTR: return m->vis_constrs;
    case OWN_SOS: return m->vis_sos;
    case OWN_QCONSTR: return m->vis_qconstrs;
    case OWN_GENCONSTR: return m->vis_genconstrs;
    default: return 0;
  }
}

int store_count(const XRVmodel *m, int owner) {
  const ModelStore &s = m->store;
  switch (owner) {
    case OWN_VAR: return s.numvars();
    case OWN_CONSTR: return s.numconstrs();
    case OWN_SOS: return s.numsos();
    case OWN_QCONSTR: return s.numqconstrs();
    case OWN_GENCONSTR: return s.numgenconstrs();
    default: return 0;
  }
}

// A model without an environment reads as 0 for any parameter, which selects the first objective,
// scenario, start or solution.
int param_int(const XRVmodel *m, int idx) { return m->env ? m->env->geti(idx) : 0; }

int resolve(XRVmodel *m, const char *name, int type, Form form, bool set, const AttrDef **out) {
  // The model is checked before anything else uses it, and the name before the table entry is
  // taken. The later tests compare that entry with the call, and *out is written only when all of
  // them pass.
  if (int rc = check_model(m)) return rc;
  if (!name) return fail(m, XRV_ERROR_NULL_ARGUMENT, "No attribute name given");
  int idx = attr_find(name);
  if (idx < 0) return fail(m, XRV_ERROR_UNKNOWN_ATTRIBUTE, format("Unknown attribute '%s'", name));
  const AttrDef &d = kAttrDefs[idx];
  if (d.type != type)
    return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                format("Attribute '%s' holds %s values; it cannot be %s as %s", d.name,
                       type_word(d.type), set ? "set" : "read", type_word(type)));
  if (form == Form::Scalar && d.owner != OWN_MODEL)
    return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                format("Attribute '%s' is a %s attribute; it is %s per element", d.name,
                       owner_word(d.owner), set ? "set" : "read"));
  if (form == Form::Element && d.owner == OWN_MODEL)
    return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                format("Attribute '%s' is a model attribute; it takes no element index", d.name));
  // Tested last, so a write with the wrong type or form reports that mismatch even if the
  // attribute is also read-only.
  if (set && !d.settable)
    return fail(m, XRV_ERROR_INVALID_ARGUMENT, format("Unable to set attribute '%s' (read-only)", d.name));
  *out = &d;
  return 0;
}

int bad_index(XRVmodel *m, const AttrDef &d) {
  return fail(m, XRV_ERROR_INDEX_OUT_OF_RANGE, format("Index out of range for attribute '%s'", d.name));
}

int unavailable(XRVmodel *m, const AttrDef &d) {
  return fail(m, XRV_ERROR_DATA_NOT_AVAILABLE, format("Unable to retrieve attribute '%s'", d.name));
}

int check_list_args(XRVmodel *m, const AttrDef &d, int len, const int *ind, const void *values) {
  // A length of 0 is valid and then both arrays may be NULL; the callers' loops simply do not run.
  if (len < 0) return fail(m, XRV_ERROR_INVALID_ARGUMENT, format("Negative length for attribute '%s'", d.name));
  if (len > 0 && (!ind || !values))
    return fail(m, XRV_ERROR_NULL_ARGUMENT, format("No index or value array given for attribute '%s'", d.name));
  return 0;
}

int check_selector(XRVmodel *m, const AttrDef &d, bool pending, int *sel) {
  *sel = 0;
  const ParamIds &P = param_ids();
  const char *param = nullptr, *countname = nullptr;
  int value = 0, count = 0;
  switch (selector_of(d.id)) {
    case Sel::None:
      return 0;
    case Sel::Objective:
      param = "ObjNumber", countname = "NumObj";
      value = param_int(m, P.ObjNumber);
      count = (int)m->store.objn.size();
      // A write may address an objective that a queued NumObj will create. With 2 objectives
      // stored, NumObj 4 queued and ObjNumber 3, the value 3 is not below 2, so the queue is
      // searched, count becomes 4 and the check passes. A read passes pending as false and would
      // fail here.
      if (pending && value >= count) count = count_after_update(m, AttrId::NumObj, count);
      break;
    case Sel::Scenario:
      param = "ScenarioNumber", countname = "NumScenarios";
      value = param_int(m, P.ScenarioNumber);
      count = (int)m->store.scenarios.size();
      if (pending && value >= count) count = count_after_update(m, AttrId::NumScenarios, count);
      break;
    case Sel::Start:
      // One start is kept; StartNumber must select it.
      param = "StartNumber", countname = "NumStart";
      // With count fixed at 1, the range check below accepts StartNumber 0 and nothing else.
      value = param_int(m, P.StartNumber);
      count = 1;
      break;
  }
  // With no objectives or scenarios stored, count is 0 and even the selector value 0 fails. That
  // is what lets later code index objn[sel] and scenarios[sel] directly after a read check. On
  // failure *sel stays 0.
  if (value < 0 || value >= count)
    return fail(m, XRV_ERROR_INDEX_OUT_OF_RANGE,
                format("%s %d is out of range for attribute '%s' (%s is %d)", param, value, d.name,
                       countname, count));
  *sel = value;
  return 0;
}

}  // namespace attrs
}  // namespace xrv

using namespace xrv;
using namespace xrv::attrs;

extern "C" {

// Loads nothing: it checks the handle and the name. Success does not tell whether the attribute
// can be read now; XRVisattravailable answers that.
int XRVprefetchattr(XRVmodel *model, const char *attrname) {
  if (int rc = check_model(model)) return rc;
  if (!attrname) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No attribute name given");
  if (attr_find(attrname) < 0)
    return fail(model, XRV_ERROR_UNKNOWN_ATTRIBUTE, format("Unknown attribute '%s'", attrname));
  return 0;  // every attribute is read straight from the model store
}

}  // extern "C"
