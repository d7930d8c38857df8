// At interpreter exit, a daemon thread that asks for the interpreter lock back
// is ended by pthread_exit, which unwinds its stack with a forced-unwind
// exception. That unwind has to pass through every frame of the module
// untouched: rethrown wherever it is caught, never reported as a failure, and
// with no Python object or collector touched on the way, since the thread no
// longer holds the lock and never will again.
#pragma once

#include <Python.h>
#include <cxxabi.h>

#include <type_traits>

namespace tarvex::py {

// The forced unwind is no C++ exception, so a handler that catches it binds
// its reference to no object, which UndefinedBehaviorSanitizer's null check
// reports. The functions holding such a handler go without that one check.
// The compiler drops the attribute from templates, so those functions are
// ordinary ones, which take what they run as a `Borrowed` callable.
#define TARVEX_CATCHES_FORCED_UNWIND __attribute__((no_sanitize("null")))

// Set on this thread once its forced unwind has been seen.
inline thread_local bool thread_ending = false;

// True when this thread can no longer hold the interpreter lock: its forced
// unwind was seen, or the interpreter is finalising, the only time a thread
// is ended that way (that also covers the frames that unwind before any
// handler sees the exception). Python references are then left alone: a
// leak at exit is harmless, a decrement without the lock is not.
inline bool interpreter_out_of_reach() {
  return thread_ending || !Py_IsInitialized();
}

// A callable that lives on the caller's stack for the length of one call,
// called through one indirect call.
template <class Result>
class Borrowed {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, Borrowed> && std::is_invocable_r_v<Result, F&>)
      Borrowed(F&& f)  // NOLINT: converts from any lambda, as a function parameter
      : object_(static_cast<void*>(&f)),
        call_([](void* object) -> Result { return (*static_cast<std::remove_reference_t<F>*>(object))(); }) {}

  Result operator()() const { return call_(object_); }

 private:
  void* object_;
  Result (*call_)(void*);
};

// Runs a call into the interpreter that may run Python code, and so may let
// the lock go and end this thread when it asks for it back; the result is a
// new reference, or null with an exception pending.
PyObject* into_interpreter(Borrowed<PyObject*> call);

}  // namespace tarvex::py
