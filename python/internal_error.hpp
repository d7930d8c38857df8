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

namespace tarvex::py {

// Reports the failure on standard error and raises the internal-failure
// exception (a direct BaseException subclass, so `except Exception` does not
// swallow a bug) carrying its text.
void raise_internal_failure(std::string_view text, const std::source_location& where);

// Runs `body` (which returns a Ref, null with an exception set on failure)
// and hands its outcome to the interpreter as a new reference or null.
template <class Body>
PyObject* guarded(Body&& body, std::source_location where = std::source_location::current()) noexcept {
  try {
    return body().release();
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
