#include "python/internal_error.hpp"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "core/text/decimal.hpp"
#include "core/text/text.hpp"

namespace tarvex::py {
namespace {

constexpr const char* kFallbackText = "internal failure without a description";

// Created on first use and kept for the rest of the process; deliberately not
// a module attribute, since no caller is meant to catch it by name.
PyObject* internal_error_type() {
  static PyObject* type = nullptr;
  if (type == nullptr) {
    type = PyErr_NewExceptionWithDoc(
        "tarvex.InternalError",
        "A broken internal invariant of tarvex: a bug in the library, never a fault of the input.", PyExc_BaseException,
        nullptr);
  }
  return type;
}

void report(std::string_view text, const std::source_location& where) {
  std::string line = concat({"tarvex: internal failure on thread ", decimal(PyThread_get_thread_ident()), " at ",
                             where.file_name(), ":", decimal(where.line()), " (", where.function_name(), "): ", text});
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

TARVEX_CATCHES_FORCED_UNWIND void raise_internal_failure(std::string_view text, const std::source_location& where) {
  try {
    if (text.empty()) text = kFallbackText;
    report(text, where);
    PyObject* type = internal_error_type();
    if (type == nullptr) return;  // its creation left its own exception pending
    Ref message(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
    if (!message) return;
    PyErr_SetObject(type, message.get());
  } catch (abi::__forced_unwind&) {
    thread_ending = true;
    throw;
  } catch (...) {
    PyErr_NoMemory();
  }
}

TARVEX_CATCHES_FORCED_UNWIND PyObject* guarded(Borrowed<Ref> body, std::source_location where) {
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
