// The compact JSON text of a context bundle, written straight from its
// records: the text that printing `Bundle::to_json()` gives, byte for byte,
// without building the value tree first. A bundle holds every model of the
// project, so the tree would be the largest structure of a call.
#pragma once

#include <string>

#include "core/outputs/bundle.hpp"

namespace tarvex {

// Appends the bundle's JSON text to `out`.
void write_bundle_json(const Bundle& bundle, std::string& out);

}  // namespace tarvex
