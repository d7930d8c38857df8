// Texts that the library made, handed to Python as str.
#pragma once

#include <Python.h>

#include <string_view>

#include "core/text/invariant.hpp"
#include "python/py_ref.hpp"

namespace tarvex::py {

// The library only ever holds UTF-8 (file contents are read as UTF-8 and
// paths are shown with U+FFFD for bad bytes), so a refusal by the decoder is
// a bug, not an input error.
inline Ref new_str(std::string_view utf8) {
  Ref text(PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), nullptr));
  if (!text && PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) {
    PyErr_Clear();
    internal_failure("result text is valid UTF-8");
  }
  return text;
}

// Sets `type(message)` as the pending exception; always returns null. Messages
// may quote paths from the file system, whose bad bytes show as U+FFFD.
inline Ref raise(PyObject* type, std::string_view message) {
  Ref text(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
  if (text) PyErr_SetObject(type, text.get());
  return {};
}

}  // namespace tarvex::py
