// QuadExpr storage and operations: construction, adding terms, the chain and
// its folding, products, normalisation, and the C++ interface of quadexpr.h.
#include "expr/quadexpr_impl.h"

#include <cstring>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace tvx {
namespace qx {

// ---- storage ----------------------------------------------------------------------------
QuadExprObj::QuadExprObj(QuadExprObj &&o) noexcept
    : lin(o.lin), coeffs(std::move(o.coeffs)), vars1(std::move(o.vars1)), vars2(std::move(o.vars2)),
      cont(o.cont), sq(o.sq), sq_key(o.sq_key) {
  o.lin = nullptr;
  o.cont = nullptr;
  o.sq = false;
  o.sq_key = 0;
  o.coeffs.clear();
  o.vars1.clear();
  o.vars2.clear();
}

QuadExprObj &QuadExprObj::operator=(QuadExprObj &&o) noexcept {
  if (this != &o) {
    QuadExprObj old(std::move(*this));
    lin = o.lin;
    coeffs = std::move(o.coeffs);
    vars1 = std::move(o.vars1);
    vars2 = std::move(o.vars2);
    cont = o.cont;
    sq = o.sq;
    sq_key = o.sq_key;
    o.lin = nullptr;
    o.cont = nullptr;
    o.sq = false;
    o.sq_key = 0;
    o.coeffs.clear();
    o.vars1.clear();
    o.vars2.clear();
  }
  return *this;
}

void QuadExprObj::drop_quad() noexcept {
  // Detach first: releasing a Var can run Python code.
  std::vector<PyObject *> a, b;
  a.swap(vars1);
  b.swap(vars2);
  std::vector<double>().swap(coeffs);
  PyObject *c = cont;
  cont = nullptr;
  for (PyObject *v : a) Py_DECREF(v);
  for (PyObject *v : b) Py_DECREF(v);
  release_chain(c);
}

void QuadExprObj::reset() noexcept {
  PyObject *l = lin;
  lin = nullptr;
  drop_quad();
  Py_XDECREF(l);
}

void QuadExprObj::reserve_more(size_t n) {
  size_t need = size() + n;
  if (need <= coeffs.capacity() && need <= vars1.capacity() && need <= vars2.capacity()) return;
  size_t cap = std::max(need, 2 * coeffs.capacity());
  coeffs.reserve(cap);
  vars1.reserve(cap);
  vars2.reserve(cap);
}

void QuadExprObj::push(double c, PyObject *v1, PyObject *v2) {
  reserve_more(1);  // after this, the three push_backs cannot fail
  coeffs.push_back(c);
  vars1.push_back(v1);
  vars2.push_back(v2);
  Py_INCREF(v1);
  Py_INCREF(v2);
}

void release_chain(PyObject *link) noexcept { lx::release_links<QuadExprObj>(link); }

namespace {
PyTypeObject *g_type = nullptr;

// A new reference to an empty LinExpr.
PyObject *new_lin() { return lx::wrap(LinExprObj()).release().ptr(); }
}  // namespace

void set_quadexpr_type(PyTypeObject *t) { g_type = t; }
PyTypeObject *quadexpr_type() { return g_type; }

QuadExprObj &data(PyObject *o) {
  if (!nb::inst_ready(o)) {
    // Allocated without the constructor (QuadExpr.__new__): an empty expression.
    PyObject *l = new_lin();
    QuadExprObj *d = new (nb::inst_ptr<QuadExprObj>(o)) QuadExprObj();
    d->lin = l;
    nb::inst_mark_ready(o);
  }
  QuadExprObj &d = *nb::inst_ptr<QuadExprObj>(o);
  if (!d.lin) d.lin = new_lin();  // cleared by the garbage collector and used again
  return d;
}

QuadExprObj &checked(nb::handle o) {
  if (!is_qx(o)) {
    PyErr_Format(PyExc_TypeError, "expected a QuadExpr, got '%s'", Py_TYPE(o.ptr())->tp_name);
    raise_pending();
  }
  return data(o);
}

nb::object wrap(QuadExprObj &&d) {
  nb::object o = nb::inst_alloc(nb::handle(reinterpret_cast<PyObject *>(g_type)));
  new (nb::inst_ptr<QuadExprObj>(o)) QuadExprObj(std::move(d));
  nb::inst_mark_ready(o);
  return o;
}

QuadExprObj empty() {
  QuadExprObj r;
  r.lin = new_lin();
  return r;
}

QuadExprObj copy_of(const QuadExprObj &src) {
  QuadExprObj r;
  r.lin = lx::wrap(lx::copy_of(src.linear())).release().ptr();
  r.coeffs = src.coeffs;
  r.vars1 = src.vars1;
  r.vars2 = src.vars2;
  for (PyObject *v : r.vars1) Py_INCREF(v);
  for (PyObject *v : r.vars2) Py_INCREF(v);
  r.cont = src.cont;
  Py_XINCREF(r.cont);
  r.sq = src.sq;  // the same terms
  r.sq_key = src.sq_key;
  return r;
}

namespace {

inline uint64_t term_hash(double c, PyObject *v1, PyObject *v2) {
  uint64_t h;
  std::memcpy(&h, &c, sizeof h);
  auto mix = [](uint64_t a, uint64_t b) {
    a ^= b * 0x9E3779B97F4A7C15ull;
    a *= 0xBF58476D1CE4E5B9ull;
    return a ^ (a >> 31);
  };
  h = mix(mix(mix(0x243F6A8885A308D3ull, h), (uint64_t)(uintptr_t)v1), (uint64_t)(uintptr_t)v2);
  return h * 0x94D049BB133111EBull ^ (h >> 29);
}

// Sum of the hashes of `q`'s own terms scaled by m.
uint64_t head_key(const QuadExprObj &q, double m = 1.0) {
  uint64_t k = 0;
  for (size_t i = 0; i < q.size(); ++i) k += term_hash(m * q.coeffs[i], q.vars1[i], q.vars2[i]);
  return k;
}

// Whether the expression (chain included) has no quadratic term.
bool no_quad_terms(const QuadExprObj &q) {
  for (const QuadExprObj *p = &q; p; p = p->cont ? &data(p->cont) : nullptr)
    if (p->size() > 0) return false;
  return true;
}

}  // namespace

uint64_t square_key(const QuadExprObj &q) {
  uint64_t k = 0;
  for (const QuadExprObj *p = &q; p; p = p->cont ? &data(p->cont) : nullptr) k += head_key(*p);
  return k;
}

bool square_claim_holds(const QuadExprObj &q) {
  if (no_quad_terms(q)) return true;
  return q.sq && square_key(q) == q.sq_key;
}

namespace {

// dst += src for linear parts (the in-place addition of LinExpr): src's
// terms, deepest link first, are appended and its constant added.
void append_linear(LinExprObj &dst, const LinExprObj &src) {
  if (src.cont) {
    LinExprObj flat = lx::copy_of(src);
    lx::flatten(flat);
    append_linear(dst, flat);
    return;
  }
  dst.reserve_more(src.size());
  dst.constant += src.constant;
  dst.coeffs.insert(dst.coeffs.end(), src.coeffs.begin(), src.coeffs.end());
  for (PyObject *v : src.vars) {
    Py_INCREF(v);
    dst.vars.push_back(v);
  }
}

}  // namespace

void flatten(QuadExprObj &q) {
  if (q.cont) {
    std::vector<QuadExprObj *> links;  // shallowest first
    size_t total = q.size();
    for (PyObject *c = q.cont; c;) {
      QuadExprObj &l = data(c);
      links.push_back(&l);
      total += l.size();
      c = l.cont;
    }
    std::vector<double> nc;
    std::vector<PyObject *> n1, n2;
    nc.reserve(total);
    n1.reserve(total);
    n2.reserve(total);
    LinExprObj nl;
    // Oldest link first, the head's own terms last.
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
      const QuadExprObj &l = **it;
      nc.insert(nc.end(), l.coeffs.begin(), l.coeffs.end());
      for (PyObject *v : l.vars1) {
        Py_INCREF(v);
        n1.push_back(v);
      }
      for (PyObject *v : l.vars2) {
        Py_INCREF(v);
        n2.push_back(v);
      }
      append_linear(nl, l.linear());
    }
    append_linear(nl, q.linear());
    nc.insert(nc.end(), q.coeffs.begin(), q.coeffs.end());
    n1.insert(n1.end(), q.vars1.begin(), q.vars1.end());  // the head's references move over
    n2.insert(n2.end(), q.vars2.begin(), q.vars2.end());
    q.vars1.clear();
    q.vars2.clear();
    q.coeffs.swap(nc);
    q.vars1.swap(n1);
    q.vars2.swap(n2);
    PyObject *old = q.cont;
    q.cont = nullptr;
    // The held LinExpr stays the same object; its contents are replaced.
    q.linear() = std::move(nl);
    release_chain(old);
  }
  lx::flatten(q.linear());
}

// ---- construction ---------------------------------------------------------------------------
QuadExprObj construct(nb::handle expr) {
  if (is_qx(expr)) return copy_of(data(expr));
  LinExprObj l = lx::construct(expr, nb::none());
  QuadExprObj r;
  r.lin = lx::wrap(std::move(l)).release().ptr();
  return r;
}

// ---- adding ---------------------------------------------------------------------------------
namespace {

bool plain_number(PyObject *o) { return PyFloat_CheckExact(o) || PyLong_CheckExact(o) || PyBool_Check(o); }

// self += mult * src for the quadratic terms; src is not chained and may be
// self.  The coefficients are computed before anything is written.
void add_quad_scaled(QuadExprObj &self, const QuadExprObj &src, nb::handle mult) {
  size_t n = src.size();
  if (plain_number(mult.ptr())) {
    double m = to_float(mult);
    self.reserve_more(n);  // no reallocation below, so src may be self
    for (size_t i = 0; i < n; ++i) self.coeffs.push_back(m * src.coeffs[i]);
    for (size_t i = 0; i < n; ++i) {
      Py_INCREF(src.vars1[i]);
      self.vars1.push_back(src.vars1[i]);
    }
    for (size_t i = 0; i < n; ++i) {
      Py_INCREF(src.vars2[i]);
      self.vars2.push_back(src.vars2[i]);
    }
    return;
  }
  // Python arithmetic with the multiplier as given; it can run any code, so
  // work on a copy of the terms.
  QuadExprObj snap;
  snap.coeffs = src.coeffs;
  snap.vars1 = src.vars1;
  snap.vars2 = src.vars2;
  for (PyObject *v : snap.vars1) Py_INCREF(v);
  for (PyObject *v : snap.vars2) Py_INCREF(v);
  for (double &c : snap.coeffs) {
    nb::object p = nb::steal(PyNumber_Multiply(mult.ptr(), nb::float_(c).ptr()));
    if (!p.is_valid()) raise_pending();
    c = to_float(p);
  }
  self.reserve_more(snap.size());
  self.coeffs.insert(self.coeffs.end(), snap.coeffs.begin(), snap.coeffs.end());
  self.vars1.insert(self.vars1.end(), snap.vars1.begin(), snap.vars1.end());  // references move over
  self.vars2.insert(self.vars2.end(), snap.vars2.begin(), snap.vars2.end());
  snap.vars1.clear();
  snap.vars2.clear();
}

}  // namespace

namespace {

// add() for quadratic operands, without the claim.
void add_quad(QuadExprObj &self, nb::handle expr, nb::handle mult);

}  // namespace

void add(QuadExprObj &self, nb::handle expr, nb::handle mult) {
  PyObject *e = expr.ptr();
  if (e == Py_None) return;
  // The type tests first: the number test of an expression costs a failed
  // conversion.
  bool quad = is_qx(e);
  if (!quad && (lx::is_lx(e) || lx::is_var_obj(e) || isscalar(expr))) {
    lx::add(self.linear(), expr, mult);
    return;
  }
  if (!quad) raise_invalid("Invalid argument to QuadExpr addition");
  // A sum of squares stays one when a sum of squares is added with a
  // nonnegative weight: its claim is checked here and the checksum moves by
  // the terms added.  Anything else drops the claim.
  bool keep = false;
  uint64_t key = 0;
  {
    const QuadExprObj &src = data(e);
    const bool self_sq = self.sq || no_quad_terms(self);
    if (self_sq && plain_number(mult.ptr())) {
      const double m = to_float(mult);
      if (m >= 0.0 && std::isfinite(m) && square_claim_holds(src)) {
        keep = true;
        key = self.sq ? self.sq_key : 0;
        for (const QuadExprObj *p = &src; p; p = p->cont ? &data(p->cont) : nullptr) key += head_key(*p, m);
      }
    }
  }
  self.sq = false;
  add_quad(self, expr, mult);
  self.sq = keep;
  self.sq_key = keep ? key : 0;
}

namespace {

void add_quad(QuadExprObj &self, nb::handle expr, nb::handle mult) {
  PyObject *e = expr.ptr();
  QuadExprObj &src = data(e);
  if (src.cont) {
    // Read through a flattened copy: the argument keeps its chain.
    QuadExprObj flat = copy_of(src);
    flatten(flat);
    // The linear part first: an error there leaves the quadratic terms as
    // they were.
    lx::add(self.linear(), nb::handle(flat.lin), mult);
    add_quad_scaled(self, flat, mult);
    return;
  }
  // Keep the source's linear part alive while it is read (src may be self).
  nb::object srclin = nb::borrow(src.lin);
  lx::add(self.linear(), srclin, mult);
  add_quad_scaled(self, data(e), mult);
}

}  // namespace

void add_terms(QuadExprObj &self, nb::handle coeffs, nb::handle vars, nb::handle vars2) {
  if (vars2.is_none()) {
    lx::add_terms(self.linear(), coeffs, vars);
    return;
  }
  if (lx::is_var_obj(vars.ptr()) && lx::is_var_obj(vars2.ptr())) {
    double c = to_float(coeffs);
    if (!finite(c)) raise_invalid("Coefficient is Nan or Inf");
    self.push(c, vars.ptr(), vars2.ptr());
    return;
  }
  Py_ssize_t nc = PyObject_Length(coeffs.ptr());
  if (nc < 0) raise_pending();
  Py_ssize_t n1 = PyObject_Length(vars.ptr());
  if (n1 < 0) raise_pending();
  Py_ssize_t n2 = PyObject_Length(vars2.ptr());
  if (n2 < 0) raise_pending();
  if (nc != n1 || nc != n2) raise_invalid("Array lengths don't match");
  if (nc == 0) return;
  // Private lists: nothing outside can change them while the coefficients
  // are converted.
  nb::object l1 = nb::steal(PySequence_List(vars.ptr()));
  if (!l1.is_valid()) raise_pending();
  nb::object l2 = nb::steal(PySequence_List(vars2.ptr()));
  if (!l2.is_valid()) raise_pending();
  nb::object lc = nb::steal(PySequence_List(coeffs.ptr()));
  if (!lc.is_valid()) raise_pending();
  Py_ssize_t n = PyList_GET_SIZE(lc.ptr());
  // Sequences whose iteration disagrees with their length would leave the
  // term lists unequal.
  if (PyList_GET_SIZE(l1.ptr()) != n || PyList_GET_SIZE(l2.ptr()) != n) raise_invalid("Array lengths don't match");
  for (Py_ssize_t i = 0; i < n; ++i)
    if (!lx::is_var_obj(PyList_GET_ITEM(l1.ptr(), i))) raise_invalid("Second argument should be a list of Var");
  for (Py_ssize_t i = 0; i < n; ++i)
    if (!lx::is_var_obj(PyList_GET_ITEM(l2.ptr(), i))) raise_invalid("Third argument should be a list of Var");
  std::vector<double> cv((size_t)n);
  for (Py_ssize_t i = 0; i < n; ++i) cv[(size_t)i] = to_float(nb::handle(PyList_GET_ITEM(lc.ptr(), i)));
  for (double c : cv)
    if (!finite(c)) raise_invalid("Coefficient is Nan or Inf");
  self.reserve_more((size_t)n);
  for (Py_ssize_t i = 0; i < n; ++i)
    self.push(cv[(size_t)i], PyList_GET_ITEM(l1.ptr(), i), PyList_GET_ITEM(l2.ptr(), i));
}

// ---- products -------------------------------------------------------------------------------
void mul(QuadExprObj &self, nb::handle expr) {
  flatten(self);
  double f;
  if (!lx::never_number(expr.ptr()) && try_float(expr, &f)) {
    if (std::isnan(f)) raise_invalid("Constant is Nan");
    // The linear part refuses an infinite multiplier before changing anything.
    lx::mul(self.linear(), expr);
    for (double &c : self.coeffs) c = f * c;
    return;
  }
  if (self.size() > 0) raise_invalid("Invalid argument to QuadExpr multiplication");
  PyObject *e = expr.ptr();
  if (lx::is_var_obj(e)) {
    LinExprObj &L = self.linear();
    size_t n = L.size();
    std::vector<PyObject *> second(n, e);
    std::vector<double> a(L.coeffs);
    // Term i is a_i * x_i * expr: the linear part's variables move over.
    self.coeffs.swap(a);
    self.vars1.swap(L.vars);
    self.vars2.swap(second);
    for (size_t i = 0; i < n; ++i) Py_INCREF(e);
    L.coeffs.clear();
    L.vars.clear();
    double a0 = L.constant;
    L.constant = 0.0;
    if (a0 != 0.0) L.push(a0, e);
    return;
  }
  if (lx::is_lx(e)) {
    LinExprObj flat;
    const LinExprObj *M = &lx::data(e);
    if (M->cont) {
      flat = lx::copy_of(*M);
      lx::flatten(flat);
      M = &flat;
    }
    LinExprObj &L = self.linear();  // may be M itself: everything is read first
    const size_t n = L.size(), m = M->size();
    const double a0 = L.constant, b0 = M->constant;
    std::vector<double> qc;
    std::vector<PyObject *> q1, q2;
    qc.reserve(n * m);
    q1.reserve(n * m);
    q2.reserve(n * m);
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < m; ++j) {
        qc.push_back(L.coeffs[i] * M->coeffs[j]);
        q1.push_back(L.vars[i]);
        q2.push_back(M->vars[j]);
      }
    LinExprObj nl;
    nl.reserve_more((b0 != 0.0 ? n : 0) + (a0 != 0.0 ? m : 0));
    if (b0 != 0.0)
      for (size_t i = 0; i < n; ++i) nl.push(b0 * L.coeffs[i], L.vars[i]);
    if (a0 != 0.0)
      for (size_t j = 0; j < m; ++j) nl.push(a0 * M->coeffs[j], M->vars[j]);
    nl.constant = a0 * b0;
    for (PyObject *v : q1) Py_INCREF(v);
    for (PyObject *v : q2) Py_INCREF(v);
    self.coeffs.swap(qc);
    self.vars1.swap(q1);
    self.vars2.swap(q2);
    // q1, q2 now hold the old (empty) vectors.
    L = std::move(nl);
    return;
  }
  raise_invalid("Invalid argument to QuadExpr multiplication");
}

nb::object product(nb::handle lhs, nb::handle rhs) {
  QuadExprObj q;
  q.lin = lx::wrap(lx::copy_of(lx::data(lhs))).release().ptr();
  mul(q, rhs);
  // A linear expression times itself is a square.
  if (lhs.is(rhs)) {
    q.sq = true;
    q.sq_key = square_key(q);
  }
  return wrap(std::move(q));
}

// ---- normalisation --------------------------------------------------------------------------
namespace {

// Open-addressing map from a 64-bit pair key to the position of its first
// term; one linear pass over the terms, no allocation per term.
class PairIndex {
 public:
  explicit PairIndex(size_t n) {
    size_t cap = 16;
    int bits = 4;
    while (cap < 2 * n) {
      cap <<= 1;
      ++bits;
    }
    keys_.assign(cap, kEmpty);
    pos_.resize(cap);
    mask_ = cap - 1;
    shift_ = 64 - bits;
  }
  // The position recorded for `key`, recording `p` when there is none.
  size_t find_or_insert(uint64_t key, size_t p) {
    size_t h = (size_t)((key * 0x9E3779B97F4A7C15ull) >> shift_);
    while (true) {
      if (keys_[h] == kEmpty) {
        keys_[h] = key;
        pos_[h] = p;
        return p;
      }
      if (keys_[h] == key) return pos_[h];
      h = (h + 1) & mask_;
    }
  }

 private:
  static constexpr uint64_t kEmpty = ~0ull;
  std::vector<uint64_t> keys_;
  std::vector<size_t> pos_;
  size_t mask_;
  int shift_;
};

}  // namespace

void normalize(QuadExprObj &self) {
  flatten(self);
  lx::normalize(self.linear());
  const size_t n = self.size();
  if (n == 0) return;
  std::vector<double> &c = self.coeffs;
  std::vector<PyObject *> &v1 = self.vars1, &v2 = self.vars2;
  // Variables with an index are matched by it.  Variables without one (codes
  // below zero: awaiting the update, removed) are matched by identity only,
  // each distinct object numbered in order of appearance.
  std::unordered_map<PyObject *, uint32_t> seq;
  struct Ident {
    int code;
    uint32_t seq;
    uint64_t part() const { return code >= 0 ? (uint64_t)code : 0x80000000ull + seq; }
    bool after(const Ident &o) const { return code != o.code ? code > o.code : seq > o.seq; }
  };
  auto ident = [&](PyObject *v) {
    Ident r{lx::var_code(v), 0};
    if (r.code < 0) r.seq = seq.try_emplace(v, (uint32_t)seq.size()).first->second;
    return r;
  };
  PairIndex index(n);
  for (size_t k = 0; k < n; ++k) {
    Ident a = ident(v1[k]), b = ident(v2[k]);
    if (a.after(b)) {
      std::swap(v1[k], v2[k]);
      std::swap(a, b);
    }
    size_t j = index.find_or_insert((a.part() << 32) | b.part(), k);
    if (j != k) {
      c[j] += c[k];
      c[k] = 0.0;
    }
  }
  size_t kept = 0;
  std::vector<PyObject *> dropped;
  for (size_t k = 0; k < n; ++k) {
    if (c[k] != 0.0) {  // NaN stays
      c[kept] = c[k];
      v1[kept] = v1[k];
      v2[kept] = v2[k];
      ++kept;
    } else {
      dropped.push_back(v1[k]);
      dropped.push_back(v2[k]);
    }
  }
  c.resize(kept);
  v1.resize(kept);
  v2.resize(kept);
  for (PyObject *x : dropped) Py_DECREF(x);
}

}  // namespace qx

// ---- C++ interface --------------------------------------------------------------------------
bool is_quadexpr(nb::handle o) { return qx::is_qx(o); }

QuadTerms quadexpr_terms(nb::handle expr) {
  qx::QuadExprObj &q = qx::checked(expr);
  qx::flatten(q);
  return QuadTerms{q.coeffs.data(), q.vars1.data(), q.vars2.data(), q.size()};
}

nb::object quadexpr_linexpr(nb::handle expr) {
  qx::QuadExprObj &q = qx::checked(expr);
  qx::flatten(q);
  return nb::borrow(q.lin);
}

bool quadexpr_is_sum_of_squares(nb::handle expr) { return qx::square_claim_holds(qx::checked(expr)); }
nb::object quadexpr_copy(nb::handle expr) { return qx::wrap(qx::copy_of(qx::checked(expr))); }
void quadexpr_normalize(nb::handle expr) { qx::normalize(qx::checked(expr)); }

}  // namespace tvx
