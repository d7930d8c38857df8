#include "python/json_bridge.hpp"

#include <string>

#include "python/binding.hpp"

namespace tarvex::py {
namespace {

// One positional argument, no keywords, so the function's defaults apply.
Ref call_one(PyObject* function, PyObject* argument) {
  return Ref(PyObject_CallFunctionObjArgs(function, argument, nullptr));
}

}  // namespace

// The interpreter's import is used throughout, so a replaced
// `sys.modules["json"]` is honoured; its failures pass unchanged.

Ref json_value_to_python(const json::Value& value) {
  Ref module(PyImport_ImportModule("json"));
  if (!module) return {};
  std::string text;
  text.reserve(128);
  json::write(value, text);
  Ref loads(PyObject_GetAttrString(module.get(), "loads"));
  if (!loads) return {};
  Ref argument(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
  if (!argument) return {};
  return call_one(loads.get(), argument.get());
}

std::optional<json::Value> python_to_json_value(PyObject* query) {
  Ref module(PyImport_ImportModule("json"));
  if (!module) return std::nullopt;
  Ref dumps(PyObject_GetAttrString(module.get(), "dumps"));
  if (!dumps) return std::nullopt;
  Ref dumped = call_one(dumps.get(), query);
  if (!dumped) return std::nullopt;
  std::optional<std::string> text = utf8_text(dumped.get());
  if (!text) return std::nullopt;
  std::expected<json::Value, std::string> tree = json::parse(*text);
  if (!tree) {
    PyErr_SetString(PyExc_RuntimeError, tree.error().c_str());
    return std::nullopt;
  }
  return std::move(*tree);
}

}  // namespace tarvex::py
