// Attribute writes: XRVset*attr*, queued on the model, and their
// application by the next update (apply_pending_set).
//
// Rules a maintainer must know (with those of attr_access.h):
//  - Writes are queued and applied by the next update, so they may name an
//    element added since (up to the store size); a selector attribute is
//    checked against the counts the queued writes will give.
//  - Every value is checked when it is written: the update cannot fail, so
//    a value it would have to refuse never reaches the queue.
//  - List forms check every index and every value before they queue anything.
//  - Optional per-element data grows only when written (put); a missing
//    entry reads as the default.
#include "attrs/attr_access.h"

#include "store/genconstr.h"
#include "store/model_checks.h"
#include "store/value_rule.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace xrv {
namespace attrs {

namespace {

bool bounded_like(AttrId id) {
  switch (id) {
    case AttrId::LB: case AttrId::UB: case AttrId::RHS: case AttrId::QCRHS:
    case AttrId::ScenNLB: case AttrId::ScenNUB: case AttrId::ScenNRHS:
      return true;
    default:
      return false;
  }
}

// Bounds and right-hand sides from 1e20 on are infinite (value_rule.h);
// XRV_UNDEFINED stays as it is (a scenario value that changes nothing).
double normalise(AttrId id, double v) {
  if (!bounded_like(id) || v == kUndef) return v;
  return bound_value(v);
}

int invalid_value(XRVmodel *m, const AttrDef &d, double v, const char *expected) {
  return fail(m, XRV_ERROR_INVALID_ARGUMENT,
              format("Invalid value %s for attribute '%s' (%s)", value_text(v).c_str(), d.name, expected));
}

int check_num_value(XRVmodel *m, const AttrDef &d, double v) {
  if (std::isnan(v))
    return fail(m, XRV_ERROR_INVALID_ARGUMENT, format("Invalid value NaN for attribute '%s'", d.name));
  switch (d.id) {
    case AttrId::LB: case AttrId::ScenNLB:
      if (v != kUndef && lower_out_of_reach(v))
        return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                    format("Invalid value %s for attribute '%s' (a lower bound of %g or more is +infinity, "
                           "which no value reaches)",
                           value_text(v).c_str(), d.name, kNoBound));
      return 0;
    case AttrId::UB: case AttrId::ScenNUB:
      if (upper_out_of_reach(v))
        return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                    format("Invalid value %s for attribute '%s' (an upper bound of %g or less is -infinity, "
                           "which no value stays below)",
                           value_text(v).c_str(), d.name, -kNoBound));
      return 0;
    case AttrId::Obj: case AttrId::ObjN: case AttrId::ScenNObj:
      // Objective coefficients are numbers: infinite ones (the library's
      // infinity and beyond) are refused, as in XRVaddvar (model_checks.h).
      if (v != kUndef && infinite_objective_value(v))
        return invalid_value(m, d, v, finite_needed("an objective coefficient").c_str());
      return 0;
    case AttrId::ObjCon: case AttrId::ObjNCon:
      // The same for an objective's constant.
      if (infinite_objective_value(v)) return invalid_value(m, d, v, finite_needed("an objective constant").c_str());
      return 0;
    case AttrId::VType:
      if (v != XRV_CONTINUOUS && v != XRV_BINARY && v != XRV_INTEGER && v != XRV_SEMICONT &&
          v != XRV_SEMIINT) {
        char ch = (char)v;
        if (ch >= 32 && ch < 127)
          return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                      format("Invalid value '%c' for attribute 'VType' (expected one of C, B, I, S, N)", ch));
        return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                    format("Invalid value %d for attribute 'VType' (expected one of C, B, I, S, N)", (int)v));
      }
      return 0;
    case AttrId::Sense: case AttrId::QCSense:
      if (v != XRV_LESS_EQUAL && v != XRV_GREATER_EQUAL && v != XRV_EQUAL) {
        char ch = (char)v;
        if (ch >= 32 && ch < 127)
          return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                      format("Invalid value '%c' for attribute '%s' (expected one of <, >, =)", ch, d.name));
        return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                    format("Invalid value %d for attribute '%s' (expected one of <, >, =)", (int)v, d.name));
      }
      return 0;
    case AttrId::ModelSense:
      return v == XRV_MINIMIZE || v == XRV_MAXIMIZE ? 0 : invalid_value(m, d, v, "expected 1 or -1");
    case AttrId::NumStart:
      return v == 0 || v == 1 ? 0 : invalid_value(m, d, v, "one start is kept: expected 0 or 1");
    case AttrId::NumObj: case AttrId::NumScenarios:
      return v >= 0 ? 0 : invalid_value(m, d, v, "expected 0 or more");
    case AttrId::ObjNRelTol: case AttrId::ObjNAbsTol:
      return v >= 0 ? 0 : invalid_value(m, d, v, "expected 0 or more");
    case AttrId::VBasis:
      return v <= 0 && v >= -3 ? 0 : invalid_value(m, d, v, "expected 0, -1, -2 or -3");
    case AttrId::CBasis:
      return v == 0 || v == -1 ? 0 : invalid_value(m, d, v, "expected 0 or -1");
    case AttrId::PoolIgnore:
      return v == 0 || v == 1 ? 0 : invalid_value(m, d, v, "expected 0 or 1");
    case AttrId::IISLBForce: case AttrId::IISUBForce: case AttrId::IISConstrForce:
    case AttrId::IISSOSForce: case AttrId::IISQConstrForce: case AttrId::IISGenConstrForce:
    case AttrId::FuncNonlinear:
      return v >= -1 && v <= 1 ? 0 : invalid_value(m, d, v, "expected -1, 0 or 1");
    case AttrId::Lazy:
      return v >= 0 && v <= 3 ? 0 : invalid_value(m, d, v, "expected 0 to 3");
    case AttrId::Partition:
      return v >= -1 ? 0 : invalid_value(m, d, v, "expected -1 or more");
    case AttrId::FuncPieceRatio:
      return (v >= 0 && v <= 1) || v == -1 ? 0 : invalid_value(m, d, v, "expected -1 or 0 to 1");
    case AttrId::FuncPieces:
      return v >= -2 && v <= 10000000 ? 0 : invalid_value(m, d, v, "expected -2 to 10000000");
    case AttrId::FuncPieceError: case AttrId::FuncPieceLength:
      return v >= 1e-5 && v <= 1e6 ? 0 : invalid_value(m, d, v, "expected 1e-05 to 1e+06");
    default:
      return 0;
  }
}

int check_str_value(XRVmodel *m, const AttrDef &d, const char *v) {
  if (!v) return fail(m, XRV_ERROR_NULL_ARGUMENT, format("No value given for attribute '%s'", d.name));
  const bool tag = d.id == AttrId::VTag || d.id == AttrId::CTag || d.id == AttrId::QCTag;
  const size_t limit = tag ? XRV_MAX_TAGLEN : XRV_MAX_NAMELEN;
  const size_t len = std::strlen(v);
  if (len > limit)
    return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                format("Value for attribute '%s' too long (at most %zu characters)", d.name, limit));
  if (!valid_utf8(v, len))
    return fail(m, XRV_ERROR_INVALID_ARGUMENT,
                format("Value for attribute '%s' is not valid UTF-8 text", d.name));
  return 0;
}

// Checks everything but the value for a write; *sel receives the selector.
// A model held by a call (a solve, a write, a copy) takes no writes: the
// call applies the queue as it starts, and reads the store it leaves.
int prepare_write(XRVmodel *m, const AttrDef &d, int *sel) {
  if (int rc = check_not_solving(m)) return rc;
  return check_selector(m, d, true, sel);
}

// Room for `more` queued writes.  The queue grows geometrically: reserving
// just enough on every call would copy the whole queue each time, and many
// list writes before an update would cost quadratic time.
void reserve_queue(XRVmodel *m, size_t more) {
  auto &q = m->pending.sets;
  if (q.capacity() - q.size() < more) q.reserve(std::max(q.size() + more, 2 * q.capacity()));
}

void queue(XRVmodel *m, const AttrDef &d, int elem, double num, const char *str, int sel) {
  PendingSet p{d.id, elem, normalise(d.id, num), str ? std::string(str) : std::string(), sel};
  m->pending.sets.push_back(std::move(p));
}

int bad_write_index(XRVmodel *m, const AttrDef &d, int i) {
  return i < 0 || i >= store_count(m, d.owner) ? bad_index(m, d) : 0;
}

// ---- the C entry points, generic over the value type -----------------------------------

// A value's check and its queued entry, by value type: numbers (char, int
// and double attributes alike) and strings.
int check_value(XRVmodel *m, const AttrDef &d, double v) { return check_num_value(m, d, v); }
int check_value(XRVmodel *m, const AttrDef &d, const char *v) { return check_str_value(m, d, v); }
void queue_value(XRVmodel *m, const AttrDef &d, int elem, double v, int sel) {
  queue(m, d, elem, v, nullptr, sel);
}
void queue_value(XRVmodel *m, const AttrDef &d, int elem, const char *v, int sel) {
  queue(m, d, elem, 0.0, v, sel);
}

// V: double or const char *.
template <class V>
int set_scalar(XRVmodel *m, const char *name, int type, V value) {
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, type, Form::Scalar, true, &d)) return rc;
    int sel = 0;
    if (int rc = prepare_write(m, *d, &sel)) return rc;
    if (int rc = check_value(m, *d, value)) return rc;
    queue_value(m, *d, -1, value, sel);
    return 0;
  });
}

template <class V>
int set_element(XRVmodel *m, const char *name, int type, int element, V value) {
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, type, Form::Element, true, &d)) return rc;
    if (int rc = bad_write_index(m, *d, element)) return rc;
    int sel = 0;
    if (int rc = prepare_write(m, *d, &sel)) return rc;
    if (int rc = check_value(m, *d, value)) return rc;
    queue_value(m, *d, element, value, sel);
    return 0;
  });
}

// V: char, int, double (each value taken as a double) or char *.
template <class V>
int set_list(XRVmodel *m, const char *name, int type, int len, const int *ind, const V *values) {
  using Value = std::conditional_t<std::is_pointer_v<V>, const char *, double>;
  return guarded(m, [&]() -> int {
    const AttrDef *d = nullptr;
    if (int rc = resolve(m, name, type, Form::Element, true, &d)) return rc;
    if (int rc = check_list_args(m, *d, len, ind, values)) return rc;
    for (int k = 0; k < len; ++k)
      if (int rc = bad_write_index(m, *d, ind[k])) return rc;
    int sel = 0;
    if (int rc = prepare_write(m, *d, &sel)) return rc;
    for (int k = 0; k < len; ++k)
      if (int rc = check_value(m, *d, (Value)values[k])) return rc;
    reserve_queue(m, (size_t)len);
    for (int k = 0; k < len; ++k) queue_value(m, *d, ind[k], (Value)values[k], sel);
    return 0;
  });
}

void apply_set(XRVmodel *model, const PendingSet &p) {
  ModelStore &s = model->store;
  const AttrDef &d = kAttrDefs[static_cast<int>(p.id)];
  const int i = p.elem;
  const int n = store_count(model, d.owner);
  if (d.owner != OWN_MODEL && (i < 0 || i >= n)) return;
  const double v = p.num;
  const int iv = (int)v;
  switch (p.id) {
    // model
    case AttrId::ModelName: s.modelname = p.str; break;
    case AttrId::ModelSense: s.modelsense = iv; break;
    case AttrId::ObjCon: s.objcon = v; break;
    case AttrId::NumStart:
      if (iv == 0) s.start.clear();
      else if (s.start.empty()) s.start.assign((size_t)s.numvars(), kUndef);
      break;
    case AttrId::NumObj: {
      ObjectiveN fresh;
      fresh.coef.assign((size_t)s.numvars(), 0.0);
      s.objn.resize((size_t)iv, fresh);
      break;
    }
    case AttrId::NumScenarios: s.scenarios.resize((size_t)iv); break;
    case AttrId::ObjNCon: case AttrId::ObjNPriority: case AttrId::ObjNWeight:
    case AttrId::ObjNRelTol: case AttrId::ObjNAbsTol: case AttrId::ObjNName: case AttrId::ObjN: {
      // The number of objectives may have dropped since the write.
      if ((size_t)p.sel >= s.objn.size()) break;
      ObjectiveN &o = s.objn[p.sel];
      switch (p.id) {
        case AttrId::ObjNCon: (p.sel == 0 ? s.objcon : o.constant) = v; break;
        case AttrId::ObjNPriority: o.priority = iv; break;
        case AttrId::ObjNWeight: o.weight = v; break;
        case AttrId::ObjNRelTol: o.reltol = v; break;
        case AttrId::ObjNAbsTol: o.abstol = v; break;
        case AttrId::ObjNName: o.name = p.str; break;
        default:  // ObjN; objective 0 is the primary objective
          if (p.sel == 0) s.obj[i] = v;
          else put(o.coef, s.numvars(), i, 0.0, v);
          break;
      }
      break;
    }
    case AttrId::ScenNName: case AttrId::ScenNLB: case AttrId::ScenNUB: case AttrId::ScenNObj:
    case AttrId::ScenNRHS: {
      if ((size_t)p.sel >= s.scenarios.size()) break;
      ScenarioData &sc = s.scenarios[p.sel];
      if (p.id == AttrId::ScenNName) {
        sc.name = p.str;
        break;
      }
      auto &map = p.id == AttrId::ScenNLB   ? sc.lb
                  : p.id == AttrId::ScenNUB ? sc.ub
                  : p.id == AttrId::ScenNObj ? sc.obj
                                             : sc.rhs;
      if (v == kUndef) map.erase(i);
      else map[i] = v;
      break;
    }
    // variables
    case AttrId::LB: s.lb[i] = v; break;
    case AttrId::UB: s.ub[i] = v; break;
    case AttrId::Obj: s.obj[i] = v; break;
    case AttrId::VType: s.vtype[i] = (char)iv; break;
    case AttrId::VarName: s.varnames.set((size_t)i, p.str); break;
    case AttrId::Start:
      if (s.start.empty()) s.start.assign((size_t)n, kUndef);
      put(s.start, n, i, kUndef, v);
      break;
    case AttrId::VarHintVal: put(s.varhintval, n, i, kUndef, v); break;
    case AttrId::VarHintPri: put(s.varhintpri, n, i, 0, iv); break;
    case AttrId::BranchPriority: put(s.branchpriority, n, i, 0, iv); break;
    case AttrId::Partition: put(s.partition, n, i, 0, iv); break;
    case AttrId::VBasis: put(s.vbasis, n, i, XRV_NONBASIC_LOWER, iv); break;
    case AttrId::PoolIgnore: put(s.poolignore, n, i, 0, iv); break;
    case AttrId::IISLBForce: put(s.iislbforce, n, i, -1, iv); break;
    case AttrId::IISUBForce: put(s.iisubforce, n, i, -1, iv); break;
    case AttrId::PStart: put(s.pstart, n, i, kUndef, v); break;
    case AttrId::VTag: put(s.vtag, n, i, std::string(), p.str); break;
    // linear constraints
    case AttrId::Sense: s.sense[i] = (char)iv; break;
    case AttrId::RHS: s.rhs[i] = v; break;
    case AttrId::ConstrName: s.constrnames.set((size_t)i, p.str); break;
    case AttrId::CBasis: put(s.cbasis, n, i, XRV_BASIC, iv); break;
    case AttrId::IISConstrForce: put(s.iisconstrforce, n, i, -1, iv); break;
    case AttrId::DStart: put(s.dstart, n, i, kUndef, v); break;
    case AttrId::Lazy: put(s.lazy, n, i, 0, iv); break;
    case AttrId::CTag: put(s.ctag, n, i, std::string(), p.str); break;
    // SOS
    case AttrId::IISSOSForce: put(s.iissosforce, n, i, -1, iv); break;
    // quadratic constraints
    case AttrId::QCSense: s.qconstrs[i].sense = (char)iv; break;
    case AttrId::QCRHS: s.qconstrs[i].rhs = v; break;
    case AttrId::QCName: s.qcnames.set((size_t)i, p.str); break;
    case AttrId::IISQConstrForce: put(s.iisqconstrforce, n, i, -1, iv); break;
    case AttrId::QCTag: put(s.qctag, n, i, std::string(), p.str); break;
    // general constraints
    case AttrId::GenConstrName: s.genconstrnames.set((size_t)i, p.str); break;
    case AttrId::IISGenConstrForce: put(s.iisgenconstrforce, n, i, -1, iv); break;
    case AttrId::FuncPieceError: s.genconstrs[i].funcpieceerror = v; s.genconstrs[i].funcset |= FS_PIECEERROR; break;
    case AttrId::FuncPieceLength: s.genconstrs[i].funcpiecelength = v; s.genconstrs[i].funcset |= FS_PIECELENGTH; break;
    case AttrId::FuncPieceRatio: s.genconstrs[i].funcpieceratio = v; s.genconstrs[i].funcset |= FS_PIECERATIO; break;
    case AttrId::FuncPieces: s.genconstrs[i].funcpieces = v; s.genconstrs[i].funcset |= FS_PIECES; break;
    case AttrId::FuncNonlinear: s.genconstrs[i].funcnonlinear = v; s.genconstrs[i].funcset |= FS_NONLINEAR; break;
    default: break;  // read-only attributes are never queued
  }
}

}  // namespace

}  // namespace attrs

void apply_pending_set(XRVmodel *model, const PendingSet &p) {
  // The update cannot report a failure; an allocation that fails leaves the
  // model as it was for this one write.
  try {
    attrs::apply_set(model, p);
  } catch (const std::bad_alloc &) {
  }
}

}  // namespace xrv

using namespace xrv;
using namespace xrv::attrs;

extern "C" {

int XRVsetintattr(XRVmodel *model, const char *attrname, int value) {
  return set_scalar(model, attrname, ATTR_INT, (double)value);
}
int XRVsetdblattr(XRVmodel *model, const char *attrname, double value) {
  return set_scalar(model, attrname, ATTR_DBL, value);
}
int XRVsetstrattr(XRVmodel *model, const char *attrname, const char *value) {
  return set_scalar(model, attrname, ATTR_STR, value);
}

int XRVsetcharattrelement(XRVmodel *model, const char *attrname, int element, char value) {
  return set_element(model, attrname, ATTR_CHAR, element, (double)value);
}
int XRVsetintattrelement(XRVmodel *model, const char *attrname, int element, int value) {
  return set_element(model, attrname, ATTR_INT, element, (double)value);
}
int XRVsetdblattrelement(XRVmodel *model, const char *attrname, int element, double value) {
  return set_element(model, attrname, ATTR_DBL, element, value);
}
int XRVsetstrattrelement(XRVmodel *model, const char *attrname, int element, const char *value) {
  return set_element(model, attrname, ATTR_STR, element, value);
}

int XRVsetcharattrlist(XRVmodel *model, const char *attrname, int len, int *ind, char *values) {
  return set_list(model, attrname, ATTR_CHAR, len, ind, values);
}
int XRVsetintattrlist(XRVmodel *model, const char *attrname, int len, int *ind, int *values) {
  return set_list(model, attrname, ATTR_INT, len, ind, values);
}
int XRVsetdblattrlist(XRVmodel *model, const char *attrname, int len, int *ind, double *values) {
  return set_list(model, attrname, ATTR_DBL, len, ind, values);
}
int XRVsetstrattrlist(XRVmodel *model, const char *attrname, int len, int *ind, char **values) {
  return set_list(model, attrname, ATTR_STR, len, ind, values);
}

}  // extern "C"
