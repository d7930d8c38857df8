// At interpreter exit, a daemon thread that asks for the interpreter lock back
// is ended by pthread_exit, which unwinds its stack with a forced-unwind
// exception. That unwind has to pass through every frame of the module
// untouched: rethrown wherever it is caught, never reported as a failure, and
// with no Python object or collector touched on the way, since the thread no
// longer holds the lock and never will again.
#pragma once

#include <Python.h>
#include <cxxabi.h>

namespace tarvex::py {

// Set on this thread once its forced unwind has been seen.
inline thread_local bool thread_ending = false;

// True when this thread can no longer hold the interpreter lock: its forced
// unwind was seen, or the interpreter is finalising, the only time a thread
// is ended that way (that also covers the frames that unwind before any
// catch sees the exception). Python references are then left alone: a leak
// at exit is harmless, a decrement without the lock is not.
inline bool interpreter_out_of_reach() { return thread_ending || !Py_IsInitialized(); }

// Runs a call into the interpreter that may run Python code, and so may let
// the lock go and end this thread when it asks for it back.
template <class Call>
decltype(auto) into_interpreter(Call&& call) {
  try {
    return call();
  } catch (abi::__forced_unwind&) {
    thread_ending = true;
    throw;
  }
}

}  // namespace tarvex::py
