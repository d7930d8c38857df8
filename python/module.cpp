// The module's face: the exported entry point, the module record and the
// function table.
#include <Python.h>

#include "python/functions.hpp"
#include "python/internal_error.hpp"
#include "python/py_ref.hpp"

namespace tarvex::py {
namespace {

template <class F>
PyCFunction as_cfunction(F* f) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

constexpr int kArgs = METH_VARARGS | METH_KEYWORDS;

// Each doc holds its text signature first ("name(...)\n--\n\n"), which the
// interpreter shows as __text_signature__ and strips from __doc__.
PyMethodDef methods[] = {
    {"validate", as_cfunction(&validate), kArgs,
     "validate(path)\n--\n\n"
     "Validate a project. Returns a list of {file, message} dicts; empty = valid."},
    {"lint", as_cfunction(&lint), kArgs,
     "lint(path)\n--\n\n"
     "Lint a project. Returns a list of {file, message} warning dicts."},
    {"compile_bundle", as_cfunction(&compile_bundle), kArgs,
     "compile_bundle(path)\n--\n\n"
     "Compile a project into a context bundle, returned as a dict."},
    {"generate_sql", as_cfunction(&generate_sql), kArgs,
     "generate_sql(path, query, dialect=\"duckdb\")\n--\n\n"
     "Generate SQL for a semantic query.\n"
     "\n"
     "`query` is a dict: {\"metrics\": [...], \"dimensions\": [...], \"filters\":\n"
     "[...], \"grain\": \"day\", \"limit\": 100}. Raises ValueError whose message is\n"
     "a JSON object with a `code` field agents can branch on."},
    {"model_json_schema", as_cfunction(&model_json_schema), METH_NOARGS,
     "model_json_schema()\n--\n\n"
     "JSON Schema for model files, as a dict."},
    {"context_markdown", as_cfunction(&context_markdown), kArgs,
     "context_markdown(path)\n--\n\n"
     "Render the project as agent-ready markdown."},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "tarvex",  // m_name
    "",        // m_doc
    0,         // m_size: no per-module state
    nullptr,   // m_methods: added one by one in init_module
    nullptr,   // m_slots
    nullptr,   // m_traverse
    nullptr,   // m_clear
    nullptr,   // m_free
};

// Filled by the one successful initialisation and kept for the rest of the
// process. The interpreter lock, held during every import, serialises access.
PyObject* initialised_module = nullptr;

Ref all_list(PyObject* module) {
  Ref all(PyObject_GetAttrString(module, "__all__"));
  if (all || !PyErr_ExceptionMatches(PyExc_AttributeError)) return all;
  PyErr_Clear();
  all = Ref(PyList_New(0));
  if (!all || PyObject_SetAttrString(module, "__all__", all.get()) != 0) return {};
  return all;
}

// Registers every function as a module attribute and an entry of __all__, in
// table order; the first failure is left pending.
bool init_module(PyObject* module) {
  Ref module_name(PyModule_GetNameObject(module));
  if (!module_name) return false;
  Ref all = all_list(module);
  if (!all) return false;
  for (PyMethodDef& method : methods) {
    Ref function(PyCMethod_New(&method, module, module_name.get(), nullptr));
    if (!function) return false;
    Ref name(PyObject_GetAttrString(function.get(), "__name__"));
    if (!name) return false;
    if (!PyUnicode_Check(name.get())) {
      PyErr_SetString(PyExc_TypeError, "function __name__ is not a str");
      return false;
    }
    if (PyList_Append(all.get(), name.get()) != 0) {
      PyErr_Clear();
      internal_failure("could not append __name__ to __all__");
    }
    if (PyObject_SetAttr(module, name.get(), function.get()) != 0) return false;
  }
  return true;
}

Ref create_module() {
  if (initialised_module != nullptr) {
    PyErr_SetString(PyExc_ImportError, "tarvex can be initialised only once per interpreter process");
    return {};
  }
  Ref module(PyModule_Create(&module_def));
  if (!module || !init_module(module.get())) return {};
  initialised_module = Ref::borrow(module.get()).release();
  return module;
}

}  // namespace
}  // namespace tarvex::py

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_tarvex() {
  return tarvex::py::guarded([] { return tarvex::py::create_module(); });
}
