// The boundary between C++ and the interpreter: no C++ exception may unwind
// into CPython, so every entry runs its body through `guarded`.
#pragma once

#include <Python.h>

#include <exception>
#include <new>
#include <source_location>
#include <string_view>

#include "core/invariant.hpp"
#include "python/py_ref.hpp"
#include "python/thread_exit.hpp"

namespace tarvex::py {

// Reports the failure on standard error and raises the internal-failure
// exception (a direct BaseException subclass, so `except Exception` does not
// swallow a bug) carrying its text.
void raise_internal_failure(std::string_view text, const std::source_location& where);

// Runs `body` (which returns a Ref, null with an exception set on failure)
// and hands its outcome to the interpreter as a new reference or null. The
// one exception that leaves is the forced unwind of a thread being ended at
// interpreter exit, which must go on to the thread's start (so this is not
// noexcept).
template <class Body>
PyObject* guarded(Body&& body, std::source_location where = std::source_location::current()) {
  try {
    return body().release();
  } catch (abi::__forced_unwind&) {
    thread_ending = true;
    throw;
  } catch (const InternalFailure& failure) {
    raise_internal_failure(failure.text, failure.where);
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    raise_internal_failure(e.what(), where);
  } catch (...) {
    raise_internal_failure({}, where);
  }
  return nullptr;
}

}  // namespace tarvex::py
