// Building message texts from fixed fragments and names without a formatter.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tarvex {

// The parts appended end to end, growing `out` at most once.
inline void append(std::string& out, std::initializer_list<std::string_view> parts) {
  std::size_t size = out.size();
  for (std::string_view p : parts) size += p.size();
  out.reserve(size);
  for (std::string_view p : parts) out.append(p);
}

// The parts joined end to end, in one allocation.
inline std::string concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  append(out, parts);
  return out;
}

}  // namespace tarvex
