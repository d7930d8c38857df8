#include "python/binding.hpp"

#include <utility>

#include "core/text/decimal.hpp"
#include "core/text/text.hpp"

namespace tarvex::py {
namespace {

// The interpreter's name for its string type, as the conversion text shows it.
constexpr std::string_view kStringTypeName = "PyString";

void raise_type_error(const std::string& text) {
  PyErr_SetString(PyExc_TypeError, text.c_str());
}

std::string called(std::string_view function) {
  return concat({function, "()"});
}

void too_many_positional(const ParameterSpec& spec, std::size_t given) {
  std::string text = concat({called(spec.function), " takes "});
  if (spec.required == spec.names.size()) {
    append_decimal(text, spec.names.size());
  } else {
    append(text, {"from ", decimal(spec.required), " to ", decimal(spec.names.size())});
  }
  append(text, {" positional arguments but ", decimal(given), given == 1 ? " was" : " were", " given"});
  raise_type_error(text);
}

// 'a' / 'a' and 'b' / 'a', 'b', and 'c'
void missing_required(const ParameterSpec& spec, std::span<Ref> slots) {
  std::size_t missing = 0;
  for (std::size_t i = 0; i < spec.required; ++i) missing += slots[i] ? 0 : 1;
  std::string text = concat({called(spec.function), " missing ", decimal(missing), " required positional ",
                             missing == 1 ? "argument" : "arguments", ": "});
  std::size_t written = 0;
  for (std::size_t i = 0; i < spec.required; ++i) {
    if (slots[i]) continue;
    if (written > 0) {
      if (missing > 2) text += ',';
      text += written + 1 == missing ? " and " : " ";
    }
    text += '\'';
    text += spec.names[i];
    text += '\'';
    ++written;
  }
  raise_type_error(text);
}

std::optional<std::size_t> parameter_index(const ParameterSpec& spec, PyObject* key) {
  if (!PyUnicode_Check(key)) return std::nullopt;
  for (std::size_t i = 0; i < spec.names.size(); ++i) {
    // Parameter names are ASCII; the key's own code points are compared, so
    // a key holding a lone surrogate simply matches nothing.
    const std::string name(spec.names[i]);
    if (PyUnicode_CompareWithASCIIString(key, name.c_str()) == 0) return i;
  }
  return std::nullopt;
}

bool bind_keywords(const ParameterSpec& spec, PyObject* kwargs, std::span<Ref> slots) {
  Py_ssize_t pos = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  // Insertion order: the order in which the caller wrote the keywords.
  while (PyDict_Next(kwargs, &pos, &key, &value)) {
    const std::optional<std::size_t> index = parameter_index(spec, key);
    if (!index) {
      Ref shown(PyObject_Str(key));
      if (!shown) return false;
      const std::string f = called(spec.function);
      PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'", f.c_str(), shown.get());
      return false;
    }
    if (slots[*index]) {
      const std::string text =
          concat({called(spec.function), " got multiple values for argument '", spec.names[*index], "'"});
      raise_type_error(text);
      return false;
    }
    slots[*index] = Ref::borrow(value);
  }
  return true;
}

// The TypeError that names the parameter stands in for the bare conversion
// error and takes over its cause, which is none; setting a cause, even none,
// also keeps an exception being handled at the call out of the report, as
// `raise ... from None` would.
void raise_naming_parameter(std::string_view parameter, const std::string& conversion_text) {
  const std::string text = concat({"argument '", parameter, "': ", conversion_text});
  Ref message(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
  if (!message) return;
  Ref error(PyObject_CallFunctionObjArgs(PyExc_TypeError, message.get(), nullptr));
  if (!error) return;
  PyException_SetCause(error.get(), nullptr);
  PyErr_SetObject(PyExc_TypeError, error.get());
}

// The UTF-8 form of a str; nullopt with the codec's error pending (a lone
// surrogate) otherwise.
std::optional<std::string> encoded_utf8(PyObject* text) {
  Ref bytes(PyUnicode_AsUTF8String(text));
  if (!bytes) return std::nullopt;
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(bytes.get(), &data, &size) != 0) return std::nullopt;
  return std::string(data, static_cast<std::size_t>(size));
}

std::string type_qualname(PyObject* value) {
  constexpr const char* kUnknown = "<failed to extract type name>";
  Ref name(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(value)), "__qualname__"));
  std::optional<std::string> text;
  if (name && PyUnicode_Check(name.get())) text = encoded_utf8(name.get());
  if (!text) {
    PyErr_Clear();
    return kUnknown;
  }
  return std::move(*text);
}

}  // namespace

bool bind(const ParameterSpec& spec, PyObject* args, PyObject* kwargs, std::span<Ref> slots) {
  const Py_ssize_t given = PyTuple_Size(args);
  if (given < 0) return false;
  if (static_cast<std::size_t>(given) > spec.names.size()) {
    too_many_positional(spec, static_cast<std::size_t>(given));
    return false;
  }
  for (Py_ssize_t i = 0; i < given; ++i) slots[static_cast<std::size_t>(i)] = Ref::borrow(PyTuple_GetItem(args, i));
  if (kwargs != nullptr && !bind_keywords(spec, kwargs, slots)) return false;
  for (std::size_t i = 0; i < spec.required; ++i) {
    if (!slots[i]) {
      missing_required(spec, slots);
      return false;
    }
  }
  return true;
}

std::string conversion_error_text(PyObject* value) {
  std::string text(1, '\'');
  text += type_qualname(value);
  text += "' object cannot be converted to '";
  text += kStringTypeName;
  text += '\'';
  return text;
}

std::optional<std::string> utf8_text(PyObject* value) {
  if (!PyUnicode_Check(value)) {
    raise_type_error(conversion_error_text(value));
    return std::nullopt;
  }
  return encoded_utf8(value);
}

std::optional<std::string> text_argument(PyObject* value, std::string_view parameter) {
  if (!PyUnicode_Check(value)) {
    raise_naming_parameter(parameter, conversion_error_text(value));
    return std::nullopt;
  }
  return utf8_text(value);
}

}  // namespace tarvex::py
