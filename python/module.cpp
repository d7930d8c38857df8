#include <Python.h>
namespace tarvex { int yaml_probe(); }
static PyModuleDef tarvex_module = {PyModuleDef_HEAD_INIT, "tarvex", "", -1, nullptr, nullptr, nullptr, nullptr, nullptr};
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_tarvex() { if (tarvex::yaml_probe()) return nullptr; return PyModule_Create(&tarvex_module); }
