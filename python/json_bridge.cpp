#include "python/json_bridge.hpp"

#include <cstddef>
#include <string>

#include "python/binding.hpp"
#include "python/py_str.hpp"
#include "python/thread_exit.hpp"

namespace tarvex::py {
namespace {

// One positional argument, no keywords, so the function's defaults apply.
Ref call_one(PyObject* function, PyObject* argument) {
  return Ref(into_interpreter([&] { return PyObject_CallFunctionObjArgs(function, argument, nullptr); }));
}

// The import runs Python code when the module is not loaded yet (or when
// `__import__` is replaced).
Ref import(const char* name) {
  return Ref(into_interpreter([&] { return PyImport_ImportModule(name); }));
}

// Results shorter than this make too few containers for the collector to
// matter.
constexpr std::size_t kPauseCollectorFrom = 64 * 1024;

// Keeps the cyclic garbage collector from running while json.loads builds a
// large result: the hundreds of thousands of dicts and lists of a bundle
// would otherwise set off repeated full collections, doubling the cost of the
// call, although none of them can be part of a cycle. The collector is
// switched back on when the holder goes, exactly when it was on before; a
// pending exception is kept aside meanwhile. When the pause cannot be taken
// the call simply runs without it.
class CollectorPause {
 public:
  CollectorPause() {
    gc_ = import("gc");
    if (gc_) {
      Ref enabled(PyObject_CallMethod(gc_.get(), "isenabled", nullptr));
      if (enabled && PyObject_IsTrue(enabled.get()) == 1) {
        paused_ = static_cast<bool>(Ref(PyObject_CallMethod(gc_.get(), "disable", nullptr)));
      }
    }
    PyErr_Clear();
  }
  ~CollectorPause() {
    if (!paused_ || interpreter_out_of_reach()) return;
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    const Ref enabled(PyObject_CallMethod(gc_.get(), "enable", nullptr));
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
  }
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;

 private:
  Ref gc_;
  bool paused_ = false;
};

}  // namespace

// The interpreter's import is used throughout, so a replaced
// `sys.modules["json"]` is honoured; its failures pass unchanged.

Ref json_value_to_python(const json::Value& value) {
  std::string text;
  text.reserve(128);
  json::write(value, text);
  return json_text_to_python(text);
}

Ref json_text_to_python(std::string_view text) {
  Ref module = import("json");
  if (!module) return {};
  Ref loads(PyObject_GetAttrString(module.get(), "loads"));
  if (!loads) return {};
  Ref argument = new_str(text);
  if (!argument) return {};
  if (text.size() < kPauseCollectorFrom) return call_one(loads.get(), argument.get());
  const CollectorPause pause;
  return call_one(loads.get(), argument.get());
}

std::optional<json::Value> python_to_json_value(PyObject* query) {
  Ref module = import("json");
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
