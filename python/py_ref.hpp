// An owning reference to a Python object: the reference is released when the
// holder goes out of scope, on every path out of a body.
#pragma once

#include <Python.h>

#include <utility>

#include "python/thread_exit.hpp"

namespace tarvex::py {

class Ref {
 public:
  Ref() = default;
  // Takes over a new reference (or null, meaning an exception is pending).
  explicit Ref(PyObject* owned) : p_(owned) {}
  static Ref borrow(PyObject* borrowed) {
    Py_XINCREF(borrowed);
    return Ref(borrowed);
  }

  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  // Neither is noexcept: the decrement may run Python code (a finaliser),
  // which may end the thread by unwinding it (thread_exit.hpp).
  Ref& operator=(Ref&& other) {
    if (this != &other) drop(std::exchange(p_, std::exchange(other.p_, nullptr)));
    return *this;
  }
  ~Ref() noexcept(false) { drop(p_); }

  PyObject* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Hands the reference to the caller (the interpreter, usually).
  PyObject* release() { return std::exchange(p_, nullptr); }

 private:
  // On a thread that is being ended at interpreter exit the reference is
  // deliberately leaked (thread_exit.hpp says why).
  static void drop(PyObject* owned) {
    if (owned != nullptr && !interpreter_out_of_reach()) Py_DECREF(owned);
  }

  PyObject* p_ = nullptr;
};

}  // namespace tarvex::py
