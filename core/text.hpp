// Building message texts from fixed fragments and names without a formatter.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tarvex {

// The parts joined end to end, in one allocation.
inline std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view p : parts) size += p.size();
  std::string out;
  out.reserve(size);
  for (std::string_view p : parts) out.append(p);
  return out;
}

}  // namespace tarvex
