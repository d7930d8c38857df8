#include "python/thread_exit.hpp"

namespace tarvex::py {

TARVEX_CATCHES_FORCED_UNWIND PyObject* into_interpreter(Borrowed<PyObject*> call) {
  try {
    return call();
  } catch (abi::__forced_unwind&) {
    thread_ending = true;
    throw;
  }
}

}  // namespace tarvex::py
