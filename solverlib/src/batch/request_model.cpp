// The model a batch request carries.
//
// Interim record of the model's data, until the library's own model file
// format can be written to and read from memory: columns, linear rows (with
// ranges), the quadratic objective, quadratic constraints, SOS, names, tags
// and MIP starts.  Models with parts this record does not hold yet are
// refused at submit rather than sent incomplete.  Decoding rebuilds the model
// through the building calls, so every index and value read from a queue is
// checked exactly as a user's would be.
#include "batch/request_codec.h"
#include "batch/wire.h"
#include "store/model_store.h"

namespace xrv {

namespace {

constexpr uint32_t kModelMagic = 0x314d5854;  // "TXM1"

std::vector<std::string> sized(const std::vector<std::string> &v, size_t n) {
  std::vector<std::string> out(v.begin(), v.begin() + (ptrdiff_t)std::min(v.size(), n));
  out.resize(n);
  return out;
}

int damaged(std::string *err) {
  *err = "The request's model is damaged";
  return XRV_ERROR_FILE_READ;
}

std::vector<char *> cstrs(std::vector<std::string> &v) {
  std::vector<char *> p(v.size());
  for (size_t i = 0; i < v.size(); ++i) p[i] = v[i].data();
  return p;
}

bool any_nonempty(const std::vector<std::string> &v) {
  for (const auto &s : v)
    if (!s.empty()) return true;
  return false;
}

// Sets the non-empty entries of a string attribute in one call.
int set_strings(XRVmodel *m, const char *attr, std::vector<std::string> &v) {
  std::vector<int> ind;
  std::vector<char *> val;
  for (size_t i = 0; i < v.size(); ++i)
    if (!v[i].empty()) {
      ind.push_back((int)i);
      val.push_back(v[i].data());
    }
  if (ind.empty()) return 0;
  return XRVsetstrattrlist(m, attr, (int)ind.size(), ind.data(), val.data());
}

}  // namespace

bool model_has_tags(XRVmodel *model) {
  const ModelStore &s = model->store;
  return any_nonempty(s.vtag) || any_nonempty(s.ctag) || any_nonempty(s.qctag);
}

int encode_request_model(XRVmodel *model, std::string *blob, std::string *err) {
  const ModelStore &s = model->store;
  const char *what = !s.genconstrs.empty() ? "general constraints"
                     : !s.objn.empty()     ? "multiple objectives"
                     : !s.scenarios.empty() ? "multiple scenarios"
                     : !s.pwlobj.empty()    ? "piecewise-linear objectives"
                                            : nullptr;
  if (what) {
    *err = format("Batch optimization of models with %s is not supported yet", what);
    return XRV_ERROR_NOT_SUPPORTED;
  }
  const size_t n = (size_t)s.numvars(), m = (size_t)s.numconstrs(), nq = (size_t)s.numqconstrs();
  WireWriter w;
  w.put<uint32_t>(kModelMagic);
  w.put_str(s.modelname);
  w.put<int32_t>(s.modelsense);
  w.put<double>(s.objcon);
  w.put_vec(s.lb);
  w.put_vec(s.ub);
  w.put_vec(s.obj);
  w.put_vec(s.vtype);
  w.put_strs(s.varnames.names);
  w.put_strs(sized(s.vtag, n));
  w.put_vec(s.start.size() == n ? s.start : std::vector<double>());
  w.put_vec(s.rbeg);
  w.put_vec(s.rind);
  w.put_vec(s.rval);
  w.put_vec(s.sense);
  w.put_vec(s.rhs);
  w.put_strs(s.constrnames.names);
  w.put_strs(sized(s.ctag, m));
  std::vector<int> rrow;
  std::vector<double> rlo;
  for (const auto &[row, lo] : s.range_lo) {
    rrow.push_back(row);
    rlo.push_back(lo);
  }
  w.put_vec(rrow);
  w.put_vec(rlo);
  w.put_vec(s.qobj.row);
  w.put_vec(s.qobj.col);
  w.put_vec(s.qobj.val);
  w.put<uint64_t>(nq);
  for (const QConstrData &q : s.qconstrs) {
    w.put_vec(q.lind);
    w.put_vec(q.lval);
    w.put_vec(q.q.row);
    w.put_vec(q.q.col);
    w.put_vec(q.q.val);
    w.put<char>(q.sense);
    w.put<double>(q.rhs);
  }
  w.put_strs(s.qcnames.names);
  w.put_strs(sized(s.qctag, nq));
  w.put<uint64_t>(s.sos.size());
  for (const SOSData &o : s.sos) {
    w.put<int32_t>(o.type);
    w.put_vec(o.ind);
    w.put_vec(o.weight);
  }
  return compress_blob(w.data(), blob, err);
}

int decode_request_model(XRVenv *env, const std::string &blob, XRVmodel **out, std::string *err) {
  *out = nullptr;
  std::string raw;
  if (int rc = uncompress_blob(blob, &raw, err)) return rc;
  WireReader r(raw);
  uint32_t magic = 0;
  std::string name;
  int32_t sense = 1;
  double objcon = 0;
  std::vector<double> lb, ub, obj, start, rval, rhs, rlo, qval;
  std::vector<char> vtype, rsense;
  std::vector<std::string> vnames, vtags, cnames, ctags, qcnames, qctags;
  std::vector<int64_t> rbeg;
  std::vector<int> rind, rrow, qrow, qcol;
  if (!r.get(&magic) || magic != kModelMagic || !r.get_str(&name) || !r.get(&sense) || !r.get(&objcon) ||
      !r.get_vec(&lb) || !r.get_vec(&ub) || !r.get_vec(&obj) || !r.get_vec(&vtype) || !r.get_strs(&vnames) ||
      !r.get_strs(&vtags) || !r.get_vec(&start) || !r.get_vec(&rbeg) || !r.get_vec(&rind) || !r.get_vec(&rval) ||
      !r.get_vec(&rsense) || !r.get_vec(&rhs) || !r.get_strs(&cnames) || !r.get_strs(&ctags) ||
      !r.get_vec(&rrow) || !r.get_vec(&rlo) || !r.get_vec(&qrow) || !r.get_vec(&qcol) || !r.get_vec(&qval))
    return damaged(err);
  const size_t n = lb.size(), m = rsense.size();
  if (ub.size() != n || obj.size() != n || vtype.size() != n || vnames.size() != n || vtags.size() != n ||
      (!start.empty() && start.size() != n) || n > (size_t)XRV_MAXINT || m > (size_t)XRV_MAXINT ||
      rbeg.size() != m + 1 || rhs.size() != m || cnames.size() != m || ctags.size() != m || rbeg[0] != 0 ||
      rind.size() != rval.size() || (uint64_t)rbeg[m] != rind.size() || rrow.size() != rlo.size() ||
      qrow.size() != qval.size() || qcol.size() != qval.size())
    return damaged(err);
  for (size_t i = 0; i < m; ++i)
    if (rbeg[i + 1] < rbeg[i]) return damaged(err);
  std::vector<double> range_lo_of(m, 0.0);
  std::vector<char> is_range(m, 0);
  for (size_t k = 0; k < rrow.size(); ++k) {
    if (rrow[k] < 0 || (size_t)rrow[k] >= m) return damaged(err);
    is_range[(size_t)rrow[k]] = 1;
    range_lo_of[(size_t)rrow[k]] = rlo[k];
  }

  XRVmodel *model = nullptr;
  if (name.find('\0') != std::string::npos) return damaged(err);
  int rc = XRVnewmodel(env, &model, name.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (rc) {
    *err = XRVgeterrormsg(env);
    return rc;
  }
  auto failed = [&](int code) {
    *err = std::string("The request's model is invalid: ") + XRVgetmerrormsg(model);
    XRVfreemodel(model);
    return code;
  };
  // Ranges come back as the rows they were: with their lower side kept
  // beside the row, not as a slack column.
  XRVenv *menv = XRVgetenv(model);
  XRVsetintparam(menv, "UpdateMode", 0);
  auto names = cstrs(vnames);
  if ((rc = XRVaddvars(model, (int)n, 0, nullptr, nullptr, nullptr, obj.data(), lb.data(), ub.data(),
                       vtype.data(), names.data())))
    return failed(rc);
  for (size_t i = 0; i < m; ++i) {
    const int64_t b = rbeg[i], e = rbeg[i + 1];
    if (e - b > XRV_MAXINT) return damaged(err);
    int *ind = rind.data() + b;
    double *val = rval.data() + b;
    const char *cname = cnames[i].c_str();
    rc = is_range[i] ? XRVaddrangeconstr(model, (int)(e - b), ind, val, range_lo_of[i], rhs[i], cname)
                     : XRVaddconstr(model, (int)(e - b), ind, val, rsense[i], rhs[i], cname);
    if (rc) return failed(rc);
  }
  {
    std::vector<int> all(n);
    for (size_t j = 0; j < n; ++j) all[j] = (int)j;
    if ((rc = XRVsetobjective(model, sense, (int)n, all.data(), obj.data(), (int)qval.size(), qrow.data(),
                              qcol.data(), qval.data(), objcon)))
      return failed(rc);
  }
  uint64_t nq = 0;
  if (!r.get(&nq) || nq > raw.size()) {
    XRVfreemodel(model);
    return damaged(err);
  }
  std::vector<int> lind, qr, qc;
  std::vector<double> lval, qv;
  for (uint64_t k = 0; k < nq; ++k) {
    char qs;
    double qrhs;
    if (!r.get_vec(&lind) || !r.get_vec(&lval) || !r.get_vec(&qr) || !r.get_vec(&qc) || !r.get_vec(&qv) ||
        !r.get(&qs) || !r.get(&qrhs) || lind.size() != lval.size() || qr.size() != qv.size() ||
        qc.size() != qv.size()) {
      XRVfreemodel(model);
      return damaged(err);
    }
    if ((rc = XRVaddqconstr(model, (int)lind.size(), lind.data(), lval.data(), (int)qv.size(), qr.data(),
                            qc.data(), qv.data(), qs, qrhs, nullptr)))
      return failed(rc);
  }
  uint64_t nsos = 0;
  if (!r.get_strs(&qcnames) || !r.get_strs(&qctags) || qcnames.size() != nq || qctags.size() != nq ||
      !r.get(&nsos) || nsos > raw.size()) {
    XRVfreemodel(model);
    return damaged(err);
  }
  for (uint64_t k = 0; k < nsos; ++k) {
    int32_t type;
    std::vector<int> ind;
    std::vector<double> wt;
    if (!r.get(&type) || !r.get_vec(&ind) || !r.get_vec(&wt) || ind.size() != wt.size()) {
      XRVfreemodel(model);
      return damaged(err);
    }
    int beg = 0;
    if ((rc = XRVaddsos(model, 1, (int)ind.size(), &type, &beg, ind.data(), wt.data()))) return failed(rc);
  }
  if (!r.at_end()) {
    XRVfreemodel(model);
    return damaged(err);
  }
  if ((rc = XRVupdatemodel(model))) return failed(rc);
  if ((rc = set_strings(model, "VTag", vtags)) || (rc = set_strings(model, "CTag", ctags)) ||
      (rc = set_strings(model, "QCName", qcnames)) || (rc = set_strings(model, "QCTag", qctags)))
    return failed(rc);
  if (!start.empty()) {
    std::vector<int> ind;
    std::vector<double> val;
    for (size_t j = 0; j < n; ++j)
      if (start[j] != XRV_UNDEFINED) {
        ind.push_back((int)j);
        val.push_back(start[j]);
      }
    if (!ind.empty() && (rc = XRVsetdblattrlist(model, "Start", (int)ind.size(), ind.data(), val.data())))
      return failed(rc);
  }
  if ((rc = XRVupdatemodel(model))) return failed(rc);
  *out = model;
  return 0;
}

}  // namespace xrv
