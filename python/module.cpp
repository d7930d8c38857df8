#include <Python.h>
static PyModuleDef tarvex_module = {PyModuleDef_HEAD_INIT, "tarvex", "", -1, nullptr, nullptr, nullptr, nullptr, nullptr};
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_tarvex() { return PyModule_Create(&tarvex_module); }
