// Env: solver environments and their parameters.
#include "env/env.h"
#include "model/model.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace tvx {

namespace {

// Implements the Python class Env: creating, starting and freeing a library environment, and
// reading and setting its parameters. The environment sits in a capsule in the attribute _cenv,
// which is None before creation and after disposal; live_env turns that state into an error.
// Parameter calls go through the record tuple made by paraminfo, and changes made with setParam or
// resetParams on the default environment are passed on to the existing models. Capsules of tuning
// environments are remembered per owner, so that they can be marked released together with it.
const char *kEnvDoc =
    "Tavrix environment object.  Methods on this object are:\n"
    "    readParams(filename): Read parameter settings from a file\n"
    "    resetParams(): Reset all parameters to their default values\n"
    "    setParam(paramname, newval): Set a parameter to a new value\n"
    "    writeParams(filename): Write non-default parameter settings to a file\n"
    "\n"
    "  Use help(Env.setParam) for more information on setting parameters, and\n"
    "  help(XRV.param) for a list of the available parameters.\n  ";

// PyObject_IsTrue returns -1 when the object's truth test raises, and that error is passed on
// instead of being read as true.
bool truthy(nb::handle o) {
  int r = PyObject_IsTrue(o.ptr());
  if (r < 0) raise_pending();
  return r == 1;
}

nb::object tavrix_cls() { return global("tavrix"); }

// The library environment of an Env for a parameter or tuning call.  An Env
// without one (disposed, or never created) raises instead of handing the
// library a null environment.
XRVenv *live_env(nb::handle self) {
  // Fetched anew for each call, since dispose() sets _cenv back to None.
  nb::object cenv = self.attr("_cenv");
  if (cenv.is_none()) raise_tavrix(-1, "Invalid Environment");
  return env_ptr(cenv);
}

// The capsules handed out by getTuneEnv, per owning environment, so that
// they can be marked released when the tuning environments are discarded or
// freed with their owner.
std::unordered_map<XRVenv *, std::vector<nb::object>> &tune_capsules() {
  // The map is allocated once and never destroyed, so its Python references are not dropped at
  // process exit, when the interpreter may already be gone.
  static auto *m = new std::unordered_map<XRVenv *, std::vector<nb::object>>();
  return *m;
}

void release_tune_capsules(XRVenv *owner) {
  auto &m = tune_capsules();
  auto it = m.find(owner);
  if (it == m.end()) return;
  // Env objects that still hold one of these capsules are not changed; they find out through the
  // mark when they next use it.
  for (nb::object &c : it->second) mark_released(c, "Tuning environment has already been discarded");
  // The entry must go with the environment. A later environment could be given the same address
  // and would otherwise inherit these old capsules.
  m.erase(it);
}

bool is_default_env(nb::handle self) {
  nb::object d = tavrix_cls().attr("_getdefaultenv")(na("create") = false);
  // Compares identity, so another Env with equal settings does not count as the default one.
  return d.ptr() == self.ptr();
}

void env_message(nb::handle self, nb::handle msg);

// ---- ParamInfo ---------------------------------------------------------------------
nb::object paraminfo(nb::handle self, nb::handle name) {
  // Builds the record used throughout this class: name, Python type, current value, minimum,
  // maximum, default, flags, at positions 0 to 6. An unknown parameter gives None, which callers
  // must test before indexing.
  XRVenv *env = live_env(self);
  nb::bytes bname = to_bytes(name);
  // Points into bname, which therefore has to live until the last library call below.
  const char *cname = bname.c_str();
  int flags = 0;
  XRVgetparamflags(env, cname, &flags);
  int type = XRVgetparamtype(env, cname);
  // Converted as unsigned, so a set top bit does not turn the Python number negative.
  nb::object flagobj = nb::int_((unsigned int)flags);
  if (type == 1) {
    int cur = 0, mn = 0, mx = 0, def = 0;
    XRVgetintparaminfo(env, cname, &cur, &mn, &mx, &def);
    return nb::make_tuple(name, nb::borrow(reinterpret_cast<PyObject *>(&PyLong_Type)), cur, mn, mx,
                          def, flagobj);
  }
  if (type == 2) {
    double cur = 0, mn = 0, mx = 0, def = 0;
    XRVgetdblparaminfo(env, cname, &cur, &mn, &mx, &def);
    double inf = xrv_double("INFINITY");
    return nb::make_tuple(name, nb::borrow(reinterpret_cast<PyObject *>(&PyFloat_Type)),
                          map_inf(cur, inf), map_inf(mn, inf), map_inf(mx, inf), map_inf(def, inf),
                          flagobj);
  }
  if (type == 3) {
    std::vector<char> defbuf(512, '\0'), curbuf(512, '\0');
    XRVgetstrparaminfo(env, cname, nullptr, defbuf.data());
    int len = 0;
    XRVgetlongstrparam(env, cname, curbuf.data(), 512, &len);
    nb::object cur;
    // A 512-byte buffer holds 511 characters and the terminator. A value of 600 characters sets
    // len to 600 and is read again into 601 bytes.
    if (len > 511) {
      std::vector<char> big((size_t)len + 1, '\0');
      XRVgetlongstrparam(env, cname, big.data(), len + 1, &len);
      cur = from_bytes(nb::bytes(big.data()));
    } else {
      cur = from_bytes(nb::bytes(curbuf.data()));
    }
    // Texts have no range, so the minimum and maximum are empty strings; they keep the default at
    // position 5 and the flags at position 6.
    return nb::make_tuple(name, nb::borrow(reinterpret_cast<PyObject *>(&PyUnicode_Type)), cur, "", "",
                          from_bytes(nb::bytes(defbuf.data())), flagobj);
  }
  return nb::none();
}

// Replaces the text "default", in any mix of cases, by the default from the record. This happens
// before type checks, so it works for numeric parameters too; it also means a text parameter
// cannot be set to that word itself.
nb::object default_if_text(nb::handle record, nb::object newval) {
  if (PyUnicode_Check(newval.ptr())) {
    nb::object up = newval.attr("upper")();
    if (nb::str("DEFAULT").equal(up)) return record[5];
  }
  return newval;
}

// Sets one parameter in this environment only; passing the value on to models is done by
// env_setparam. Returns false when the record's type is none of int, float and str, and raises
// when the library refuses the value.
bool setone(nb::handle self, nb::handle record, nb::object newval) {
  newval = default_if_text(record, newval);
  nb::bytes bname = to_bytes(record[0]);
  nb::object type = record[1];
  XRVenv *env = live_env(self);
  int rc;
  if (type.ptr() == reinterpret_cast<PyObject *>(&PyLong_Type) ||
      type.equal(nb::borrow(reinterpret_cast<PyObject *>(&PyLong_Type)))) {
    // Texts are refused explicitly because PyNumber_Long would parse them: "5" would otherwise be
    // accepted as 5.
    if (PyUnicode_Check(newval.ptr()) || PyBytes_Check(newval.ptr()) || newval.is_none())
      raise_py(PyExc_TypeError, "an integer is required");
    nb::object iv;
    if (PyLong_Check(newval.ptr())) {
      iv = newval;
    } else {
      // Other numbers are cut towards zero, so 2.7 becomes 2. A failed conversion, infinity
      // included, is reported with the same message as a text.
      PyObject *r = PyNumber_Long(newval.ptr());
      if (!r) {
        PyErr_Clear();
        raise_py(PyExc_TypeError, "an integer is required");
      }
      iv = nb::steal(r);
    }
    int overflow = 0;
    long v = PyLong_AsLongAndOverflow(iv.ptr(), &overflow);
    // Where long has 64 bits, values such as 3000000000 do not set the overflow flag, so the int
    // limits are tested as well before the cast.
    if (overflow || v > 2147483647L || v < -2147483648L)
      raise_py(PyExc_OverflowError, "value too large to convert to int");
    rc = XRVsetintparam(env, bname.c_str(), (int)v);
  } else if (type.equal(nb::borrow(reinterpret_cast<PyObject *>(&PyFloat_Type)))) {
    if (PyUnicode_Check(newval.ptr())) {
      // Python's own message for a text where a number is needed.
      raise_py(PyExc_TypeError, "must be real number, not str");
    }
    double v = PyFloat_AsDouble(newval.ptr());
    // -1.0 is a legal value as well as the error marker, so the pending exception decides.
    if (v == -1.0 && PyErr_Occurred()) raise_pending();
    rc = XRVsetdblparam(env, bname.c_str(), v);
  } else if (type.equal(nb::borrow(reinterpret_cast<PyObject *>(&PyUnicode_Type)))) {
    nb::bytes bval = to_bytes(newval);
    rc = XRVsetstrparam(env, bname.c_str(), bval.c_str());
  } else {
    return false;
  }
  if (rc) raise_tavrix(rc, self);
  return true;
}

nb::object env_getparam(nb::handle self, nb::handle name) {
  // Takes the name as it is; wildcards are resolved only in env_setparam.
  nb::object rec = paraminfo(self, name);
  if (rec.is_none())
    raise_tavrix(0, nb::str("Unknown parameter '{}'").attr("format")(name));
  return rec[2];
}

void env_setparam(nb::handle self, nb::handle paramname, nb::object newval) {
  if (self.attr("_cenv").is_none()) raise_tavrix(-1, "Invalid Environment");
  nb::list names = env_paramlist(self, paramname);
  if (nb::len(names) >= 2)
    raise_tavrix(0, nb::str("Multiple matching parameters: ") + nb::str(names));
  // With no match the given name is kept, so that the lookup below can name it in the error. This
  // also lets a name that is not a str through, for which env_paramlist returns an empty list.
  nb::object name = nb::len(names) == 1 ? nb::object(names[0]) : nb::borrow(paramname);
  nb::object rec = paraminfo(self, name);
  if (rec.is_none()) raise_tavrix(0, nb::str("Unknown parameter '{}'").attr("format")(name));
  // Resolved here, before the value is passed on, so that the models receive the default of this
  // environment's record and not the word.
  newval = default_if_text(rec, newval);
  // C++ code has to spell out the private name, since Python applies this renaming only to source
  // code inside a class.
  bool ok = nb::cast<bool>(self.attr("_Env__setone")(rec, newval));
  if (ok && is_default_env(self)) {
    nb::object models = tavrix_cls().attr("_getmodels")();
    // Reached only after this environment has accepted the value. If one model raises, the loop
    // ends there, and the environment and the models before it keep the new value.
    for (nb::handle pair : models) {
      nb::object model = nb::borrow(pair)[1];
      model.attr("_env").attr("_Env__setone")(rec, newval);
    }
  }
}

void env_resetparams(nb::handle self) {
  if (self.attr("_cenv").is_none()) raise_tavrix(-1, "Invalid Environment");
  // Sent before the reset, so the message is still governed by the current settings, such as the
  // log file.
  env_message(self, nb::str("Reset all parameters"));
  int rc = XRVresetparams(live_env(self));
  if (rc) raise_tavrix(rc, self);
  bool isdef = is_default_env(self);
  bool interactive = isdef && truthy(tavrix_cls().attr("_tavrix__interactive"));
  if (interactive) self.attr("setParam")("LogFile", "tavrix.log");
  if (isdef) {
    nb::object models = tavrix_cls().attr("_getmodels")();
    for (nb::handle pair : models) {
      nb::object model = nb::borrow(pair)[1];
      nb::object menv = model.attr("_env");
      nb::object cenv = menv.attr("_cenv");
      // A model without a usable environment is skipped, so one closed model does not stop the
      // reset of the others.
      if (cenv.is_none() || is_released(cenv)) continue;
      XRVresetparams(ptr_as<XRVenv>(cenv));
      // The reset would drop the log file just set on the model too: in
      // interactive mode the models keep logging where the default
      // environment does.
      if (interactive) XRVsetstrparam(ptr_as<XRVenv>(cenv), "LogFile", "tavrix.log");
    }
    env_message(self, nb::str("Reset all parameters to their default values"));
  }
}

void env_readparams(nb::handle self, nb::handle filename) {
  nb::bytes b = to_bytes(filename);
  // Acts on this environment alone: unlike setParam and resetParams, it does not pass anything on
  // to the models, even for the default environment.
  int rc = XRVreadparams(live_env(self), b.c_str());
  if (rc) raise_tavrix(rc, self);
}

void env_writeparams(nb::handle self, nb::handle filename) {
  nb::bytes b = to_bytes(filename);
  int rc = XRVwriteparams(live_env(self), b.c_str());
  if (rc) raise_tavrix(rc, self);
  // Reported only after the write has succeeded.
  env_message(self, nb::str("Wrote non-default parameter settings to file ") + nb::str(filename));
}

// ---- life cycle ------------------------------------------------------------------------
nb::object env_new(nb::handle cls, nb::args, nb::kwargs) {
  nb::object self = object_new(cls);
  // Set here and not only in __init__, because __del__ ends in env_dispose, which reads _cenv even
  // when __init__ never ran.
  self.attr("_cenv") = nb::none();
  return self;
}

// Either wraps a capsule it is given or creates an environment of its own. In the second case the
// order is fixed: create, set the log file and callback, apply params, and start last unless empty
// is true.
void env_init(nb::handle self, nb::object logfilename, nb::object empty, nb::object params,
              nb::object cenv, nb::object isDefault) {
  self.attr("_default") = false;
  self.attr("_cenv") = nb::none();
  self.attr("_user") = true;
  self.attr("_empty") = false;
  if (!cenv.is_none()) {
    self.attr("_cenv") = cenv;
    // Marks the environment as belonging to someone else, so env_dispose leaves it alone.
    // env_gettuneenv relies on this, since tuning environments are freed through their owner.
    self.attr("_user") = false;
    return;
  }
  self.attr("_empty") = true;
  int major = nb::cast<int>(xrv_attr("VERSION_MAJOR"));
  int minor = nb::cast<int>(xrv_attr("VERSION_MINOR"));
  int tech = nb::cast<int>(xrv_attr("VERSION_TECHNICAL"));
  XRVenv *env = nullptr;
  int rc = XRVemptyenvadvinternal(&env, 0, major, minor, tech, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr);
  // Stored before the return code is tested, so that raise_tavrix gets a self that already holds
  // the capsule and a later dispose can find it.
  self.attr("_cenv") = wrap_ptr(env);
  if (rc) raise_tavrix(rc, self);
  nb::bytes logname = to_bytes(logfilename);
  rc = XRVsetstrparam(env, "LogFile", logname.c_str());
  if (rc) raise_tavrix(rc, self);
  rc = XRVsetlogcallbackfuncenv(env, &logcallbackstub, nullptr);
  if (rc) raise_tavrix(rc, self);
  if (!params.is_none()) {
    nb::object items = PyDict_Check(params.ptr()) ? params.attr("items")() : params.attr("items")();
    for (nb::handle kv : items) {
      nb::object pair = nb::borrow(kv);
      // Goes through setParam, so keys may use wildcards and a bad name or value ends the
      // construction with an error.
      self.attr("setParam")(pair[0], pair[1]);
    }
  }
  if (!truthy(empty)) {
    self.attr("_empty") = false;
    rc = XRVstartenv(env);
    if (rc) raise_tavrix(rc, self);
    // Set only after a successful start; an Env created as empty is never marked here, whatever
    // isDefault says.
    if (truthy(isDefault)) self.attr("_default") = true;
  }
}

nb::object env_start(nb::handle self) {
  // Cleared before the attempt and restored on failure, so a failed start leaves the object as an
  // unstarted environment that can be configured and started again.
  self.attr("_empty") = false;
  nb::object cenv = self.attr("_cenv");
  int rc = XRVstartenv(cenv.is_none() ? nullptr : env_ptr(cenv));
  if (rc) {
    self.attr("_empty") = true;
    raise_tavrix(rc, self);
  }
  // Returns the object itself, so the call can be chained to the construction.
  return nb::borrow(self);
}

void env_dispose(nb::handle self) {
  nb::object cenv = self.attr("_cenv");
  // Makes repeated calls harmless: after the first one _cenv is None. It also protects wrapped
  // environments, which this object does not own.
  if (cenv.is_none() || !truthy(self.attr("_user"))) return;
  bool isdef = truthy(self.attr("_default"));
  if (isdef) {
    bool exiting = truthy(tavrix_cls().attr("_exiting"));
    if (!exiting) {
      nb::bytes msg = to_bytes(nb::str("Freeing default Tavrix environment\n"));
      // Needs the live environment, so it comes before the freeing; during interpreter exit no
      // message is sent.
      XRVmsg(env_ptr(cenv), msg.c_str());
    } else {
      nb::object models = tavrix_cls().attr("_getmodels")();
      // At exit the models may still be open. They are closed here because a model has to go
      // before the environment it was created in.
      for (nb::handle pair : models) nb::borrow(pair)[1].attr("close")();
    }
  }
  XRVenv *e = env_ptr(cenv);
  // The pointer is used afterwards only as a key to find the tuning capsules, not as an
  // environment.
  XRVfreeenv(e);
  release_tune_capsules(e);
  // Other objects may hold the same capsule, so it is marked as well; clearing _cenv on this
  // object alone would not reach them.
  mark_released(cenv, "Environment has already been freed");
  self.attr("_cenv") = nb::none();
}

nb::str env_repr(nb::handle self) {
  if (self.attr("_cenv").is_none()) return nb::str("<tavrixpy.Env, invalid or closed state>");
  return nb::str(nb::str("<tavrixpy.Env, ") + env_changelist(self) + nb::str(">"));
}

void env_message(nb::handle self, nb::handle msg) {
  // A started environment writes through the library, which adds no newline, so one is appended.
  // Before the start the text is printed by Python instead, provided the parameter outputflag is
  // not 0.
  if (!truthy(self.attr("_empty"))) {
    nb::bytes b = to_bytes(nb::str(msg) + nb::str("\n"));
    nb::object cenv = self.attr("_cenv");
    XRVmsg(cenv.is_none() ? nullptr : env_ptr(cenv), b.c_str());
    return;
  }
  nb::object rec = paraminfo(self, nb::str("outputflag"));
  if (!rec.is_none() && !nb::int_(0).equal(rec[2])) nb::print(msg);
}

nb::dict env_commstats(nb::handle self) {
  double v[6] = {0, 0, 0, 0, 0, 0};
  XRVgetcommstats(live_env(self), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  nb::dict d;
  // The keys must stay in the order in which the library fills v, because the loop pairs them by
  // position.
  const char *keys[] = {"recvtime", "recvbytes", "recvmsgs", "sendtime", "sendbytes", "sendmsgs"};
  for (int i = 0; i < 6; ++i) d[keys[i]] = v[i];
  return d;
}

void env_tunemodels(nb::handle self, nb::handle models) {
  // Snapshot first, so a sequence that changes while we read it cannot make
  // us write past the array.
  nb::list snapshot = nb::borrow<nb::list>(PySequence_List(models.ptr()));
  if (!snapshot.is_valid()) raise_pending();
  Py_ssize_t n = PyObject_Length(models.ptr());
  if (n < 0) raise_pending();
  std::vector<XRVmodel *> ptrs;
  ptrs.reserve(nb::len(snapshot));
  // The pointers follow the order of the snapshot, and a model without a usable capsule stops the
  // call before the library is entered.
  for (nb::handle m : snapshot) ptrs.push_back(ptr_as<XRVmodel>(m.attr("_cmodel")));
  int rc = XRVtunemodels(live_env(self), (int)ptrs.size(), ptrs.data());
  // Each model was claimed for the run: one disposed of meanwhile goes now.
  if (rc != XRV_ERROR_OPTIMIZATION_IN_PROGRESS)
    for (XRVmodel *mp : ptrs) end_claimed_call(mp, 0, self);
  // Raised only after the loop above, so that the claims are ended for a failed run too.
  if (rc) raise_tavrix(rc, self);
}

nb::object env_gettuneenv(nb::handle self, nb::object num) {
  if (num < nb::int_(0)) raise_tavrix(-1, "Environment number must be non-negative");
  // Converts like Python's int(), so 1.5 selects environment 1. Negative numbers were refused
  // above, before any cutting.
  nb::object inum = nb::steal(PyNumber_Long(num.ptr()));
  if (!inum.is_valid()) raise_pending();
  int overflow = 0;
  long lv = PyLong_AsLongAndOverflow(inum.ptr(), &overflow);
  if (lv == -1 && PyErr_Occurred()) raise_pending();
  if (overflow || lv > 2147483647L || lv < -2147483648L)
    raise_py(PyExc_OverflowError, "Python int too large to convert to C int");
  int n = (int)lv;
  XRVenv *owner = live_env(self);
  XRVenv *t = XRVgettuneenv(owner, n);
  // No environment for this number is not an error; the caller gets None.
  if (!t) return nb::none();
  nb::object capsule = wrap_ptr(t);
  // Recorded before the Env is built, so the capsule is marked in time even if the constructor
  // raises. Asking twice for the same number adds two capsules, and both are marked later.
  tune_capsules()[owner].push_back(capsule);
  return state().Env(na("cenv") = capsule);
}

void env_discardtuneenvs(nb::handle self) {
  XRVenv *owner = live_env(self);
  XRVdiscardtuneenvs(owner);
  // Follows the discard at once, so that Env objects still held by the user raise an error instead
  // of passing the library a pointer to a discarded environment.
  release_tune_capsules(owner);
}

}  // namespace

XRVenv *env_ptr(nb::handle cenv) { return static_cast<XRVenv *>(ptr_of(cenv)); }

// Returns the parameter names that match name. An exact name is tried first and returned as the
// caller wrote it; otherwise name is taken as a wildcard pattern. A value that is not a str gives
// an empty list.
nb::list env_paramlist(nb::handle self, nb::handle name) {
  nb::list out;
  if (!PyUnicode_Check(name.ptr())) return out;
  XRVenv *env = live_env(self);
  nb::bytes b = to_bytes(name);
  if (XRVgetparamtype(env, b.c_str()) >= 0) {
    out.append(name);
    return out;
  }
  // Both sides are converted to upper case, so "log*" becomes "LOG*" and matches "LogFile", which
  // is returned in the library's spelling.
  nb::object pattern = nb::borrow(name).attr("upper")();
  nb::object fnmatch = nb::module_::import_("fnmatch").attr("fnmatch");
  int n = XRVgetnumparams(env);
  for (int i = 0; i < n; ++i) {
    char *pname = nullptr;
    XRVgetparamname(env, i, &pname);
    nb::object s = from_bytes(nb::bytes(pname ? pname : ""));
    if (nb::cast<bool>(fnmatch(s.attr("upper")(), pattern))) out.append(s);
  }
  return out;
}

// Lists the parameters whose current value differs from the default, as "name=value" pairs for
// __repr__. It queries each parameter in turn, so its cost grows with their number.
nb::str env_changelist(nb::handle self) {
  XRVenv *env = live_env(self);
  int n = XRVgetnumparams(env);
  std::string text;
  for (int i = 0; i < n; ++i) {
    char *pname = nullptr;
    XRVgetparamname(env, i, &pname);
    nb::object name = from_bytes(nb::bytes(pname ? pname : ""));
    nb::object rec = self.attr("_getParamInfo")(name);
    if (rec.is_none()) continue;
    nb::object r = rec;
    unsigned flags = (unsigned)PyLong_AsUnsignedLongMask(nb::object(r[6]).ptr());
    nb::object cur = r[2], def = r[5];
    // Compared as Python objects, so one test serves ints, floats and texts; -1 means that the
    // comparison raised.
    int ne = PyObject_RichCompareBool(cur.ptr(), def.ptr(), Py_NE);
    if (ne < 0) raise_pending();
    // Bit 16 keeps a parameter out of the list even when it was changed. Bit 32, tested below,
    // lists the name but shows "(user-defined)" in place of the value.
    if (!ne || (flags & 16)) continue;
    text += pystr(name) + "=" + ((flags & 32) ? std::string("(user-defined)") : pystr(cur)) + ", ";
  }
  if (text.empty()) return nb::str("No parameter changes");
  // Each entry ends in ", ", so the text has at least two characters here and the last separator
  // can be cut: "A=1, B=2, " becomes "A=1, B=2".
  text.resize(text.size() - 2);
  return nb::str(("Parameter changes: " + text).c_str());
}

void init_env(nb::module_ &m) {
  nb::object cls = make_class("Env", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), kEnvDoc);
  static_method(cls, "__new__", &env_new, na("cls"), na("args"), na("kwargs"));
  method(cls, "__init__", &env_init, na("logfilename") = "", na("empty") = false,
         na("params") = nb::none(), na("cenv") = nb::none(), na("isDefault") = false);
  // Goes through close and then dispose, so subclass overrides of either also take part when the
  // object is collected.
  method(cls, "__del__", [](nb::handle self) { self.attr("close")(); });
  method(cls, "__repr__", &env_repr);
  method(cls, "__enter__", [](nb::handle self) { return nb::borrow(self); });
  method(cls, "__exit__", [](nb::handle self, nb::handle, nb::handle, nb::handle) {
    self.attr("close")();
    // False tells Python not to swallow an exception raised inside the with block.
    return false;
  }, na("exc_type"), na("exc_value"), na("traceback"));
  method(cls, "_paramlist", &env_paramlist, na("paramname"));
  method(cls, "_message", &env_message, na("msg"));
  method(cls, "_getParamInfo", &paraminfo, na("paramname"));
  method(cls, "_getCommStats", &env_commstats);
  // A class-private member: named "__setone", stored under its private form.
  nb::setattr(cls, "_Env__setone",
              nb::cpp_function(&setone, nb::scope(cls), nb::name("__setone"), nb::is_method(),
                               na("paraminfo"), na("newval")));
  method(cls, "getParam", &env_getparam, na("paramname"));
  method(cls, "setParam", &env_setparam, na("paramname"), na("newval"));
  method(cls, "resetParams", &env_resetparams);
  method(cls, "readParams", &env_readparams, na("filename"));
  method(cls, "writeParams", &env_writeparams, na("filename"));
  method(cls, "start", &env_start);
  method(cls, "dispose", &env_dispose,
         "ROUTINE:\n  dispose()\n\nPURPOSE:\n  Free all resources associated with this Env object.\n\n"
         "ARGUMENTS:\n  None\n\nRETURN VALUE:\n  None\n\nEXAMPLE:\n  env.dispose()\n\n"
         "NOTES:\n  Dispose of all models created in this environment first.  This Env\n"
         "  object must not be used after this call.\n");
  method(cls, "close", [](nb::handle self) { self.attr("dispose")(); },
         "ROUTINE:\n  close()\n\nPURPOSE:\n  Synonymous to Env.dispose().\n");
  method(cls, "tuneModels", &env_tunemodels, na("models"));
  method(cls, "getTuneEnv", &env_gettuneenv, na("num"),
         "ROUTINE:\n  getTuneEnv(num)\n\nPURPOSE:\n  Retrieve a tune environment. ....\n\n"
         "ARGUMENTS:\n  num: Index of the tune environment.\n\n"
         "RETURN VALUE:\n  An Env object, or None.\n\n"
         "EXAMPLE:\n  env.getTuneEnv(0).setParam('Method', 0)\n"
         "  env.getTuneEnv(1).setParam('Method', 1)\n  env.tuneModels(models)\n");
  method(cls, "discardTuneEnvs", &env_discardtuneenvs,
         "ROUTINE:\n  discardTuneEnvs()\n\nPURPOSE:\n  Discard the tune environments created through getTuneEnv() and\n"
         "  restore the optimizer to its default behaviour.\n");
  // env_gettuneenv builds its result from this entry, so it has to be set before that method can
  // be called.
  state().Env = cls;
  bind("Env", cls);
  (void)m;
}

}  // namespace tvx
