// Binding of positional and keyword arguments to the parameters of the
// module's functions, with the interpreter's usual TypeError texts.
#pragma once

#include <Python.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "python/py_ref.hpp"

namespace tarvex::py {

// Every parameter may be given by position or by keyword; the first
// `required` must be given; nothing else is accepted.
struct ParameterSpec {
  std::string_view function;
  std::span<const std::string_view> names;
  std::size_t required;
};

// Places the arguments into `slots` (one per parameter, null when not given).
// False means a TypeError is pending.
bool bind(const ParameterSpec& spec, PyObject* args, PyObject* kwargs, std::span<Ref> slots);

// "'{}' object cannot be converted to '{}'" for `value`'s type.
std::string conversion_error_text(PyObject* value);

// The UTF-8 form of a str (or str subclass) argument. Null means an
// exception is pending: a TypeError naming `parameter` for any other type,
// or the codec's UnicodeEncodeError for a lone surrogate.
std::optional<std::string> text_argument(PyObject* value, std::string_view parameter);

// The UTF-8 form of a str, with no parameter named in the TypeError.
std::optional<std::string> utf8_text(PyObject* value);

}  // namespace tarvex::py
