// The boundary between C++ and the interpreter: no C++ exception may unwind
// into CPython, so every entry runs its body through `guarded`. The forced
// unwind of a thread ended at interpreter exit is the exception: it has to
// reach the thread's start (thread_exit.hpp).
#pragma once

#include <Python.h>

#include <source_location>
#include <string_view>

#include "core/text/invariant.hpp"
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
PyObject* guarded(Borrowed<Ref> body, std::source_location where = std::source_location::current());

}  // namespace tarvex::py
