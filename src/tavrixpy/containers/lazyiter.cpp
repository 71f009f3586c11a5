// The generator objects of the containers: an iterator that runs nothing
// (no warning, no selection) until the first value is requested, finishes
// for good at its end or at its first error, and refuses re-entry.
#include "containers/impl.h"

namespace tvx::cont {

namespace {

struct LazyIter {
  PyObject_HEAD
  LazyBody *body;  // nullptr once finished
  bool running;
};

PyTypeObject *lazy_type = nullptr;

void finish(LazyIter *it) {
  LazyBody *b = it->body;
  it->body = nullptr;
  delete b;
}

PyObject *lazy_next(PyObject *self) {
  auto *it = reinterpret_cast<LazyIter *>(self);
  if (!it->body) return nullptr;
  if (it->running) {
    PyErr_SetString(PyExc_ValueError, "generator already executing");
    return nullptr;
  }
  it->running = true;
  PyObject *r = nullptr;
  try {
    r = it->body->next();
  } catch (nb::python_error &e) {
    e.restore();
  } catch (const std::exception &e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  it->running = false;
  if (!r) finish(it);
  return r;
}

int lazy_traverse(PyObject *self, visitproc visit, void *arg) {
  auto *it = reinterpret_cast<LazyIter *>(self);
  Py_VISIT(Py_TYPE(self));
  if (it->body && !it->running) return it->body->traverse(visit, arg);
  return 0;
}

int lazy_clear(PyObject *self) {
  auto *it = reinterpret_cast<LazyIter *>(self);
  if (!it->running) finish(it);
  return 0;
}

void lazy_dealloc(PyObject *self) {
  PyTypeObject *tp = Py_TYPE(self);
  PyObject_GC_UnTrack(self);
  finish(reinterpret_cast<LazyIter *>(self));
  tp->tp_free(self);
  Py_DECREF(tp);
}

}  // namespace

void init_lazy_type() {
  static PyType_Slot slots[] = {
      {Py_tp_iter, reinterpret_cast<void *>(PyObject_SelfIter)},
      {Py_tp_iternext, reinterpret_cast<void *>(lazy_next)},
      {Py_tp_traverse, reinterpret_cast<void *>(lazy_traverse)},
      {Py_tp_clear, reinterpret_cast<void *>(lazy_clear)},
      {Py_tp_dealloc, reinterpret_cast<void *>(lazy_dealloc)},
      {0, nullptr},
  };
  static PyType_Spec spec = {"tavrixpy.generator", sizeof(LazyIter), 0,
                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC, slots};
  PyObject *t = PyType_FromSpec(&spec);
  if (!t) raise_pending();
  lazy_type = reinterpret_cast<PyTypeObject *>(t);  // kept for the life of the process
}

nb::object make_lazy(std::unique_ptr<LazyBody> body) {
  auto *it = PyObject_GC_New(LazyIter, lazy_type);
  if (!it) raise_pending();
  it->body = body.release();
  it->running = false;
  PyObject_GC_Track(reinterpret_cast<PyObject *>(it));
  return nb::steal(reinterpret_cast<PyObject *>(it));
}

}  // namespace tvx::cont
