// The entry functions of the six module functions, as the interpreter calls
// them. Each binds its arguments, runs its body and lets no C++ exception
// escape but the forced unwind of a thread ended at interpreter exit.
#pragma once

#include <Python.h>

namespace tarvex::py {

PyObject* validate(PyObject* module, PyObject* args, PyObject* kwargs);
PyObject* lint(PyObject* module, PyObject* args, PyObject* kwargs);
PyObject* compile_bundle(PyObject* module, PyObject* args, PyObject* kwargs);
PyObject* generate_sql(PyObject* module, PyObject* args, PyObject* kwargs);
PyObject* model_json_schema(PyObject* module, PyObject* unused);
PyObject* context_markdown(PyObject* module, PyObject* args, PyObject* kwargs);

}  // namespace tarvex::py
