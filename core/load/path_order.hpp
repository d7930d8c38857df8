// Paths compared and split component by component, the way model files are
// ordered and made relative to the project root.
#pragma once

#include <optional>
#include <string_view>

#include "core/text/lifetime.hpp"

namespace tarvex {

// Orders two paths by their components: a root before "." before ".." before
// a named component, named components as byte strings, and a path whose
// components are a proper prefix of another's first. Repeated separators and
// "." components inside a path do not count, so "a//./b" equals "a/b" and
// "a/b" sorts before "a-b/c".
int compare_paths(std::string_view a, std::string_view b);

inline bool path_less(std::string_view a, std::string_view b) {
  return compare_paths(a, b) < 0;
}

// `path` less the leading components that make up `prefix`, or nullopt when
// it does not begin with them. A leading "." is a component like any other
// ("./p/x" less "./p" is "x", but "./p/x" does not begin with "p"); an empty
// prefix leaves the path unchanged ("./m/x.yml" stays so). After a stripped
// component, the rest keeps its own spelling less any leading separators and
// "." components ("p/./m/x.yml" less "p" is "m/x.yml").
std::optional<std::string_view> strip_path_prefix(std::string_view path, std::string_view prefix);

// The path less its last component and the separators and "." components
// before that: "p/semantic.yml" gives "p", "semantic.yml" the empty path and
// "/semantic.yml" the root "/".
std::string_view parent_path(std::string_view path TARVEX_LIFETIME_BOUND);

}  // namespace tarvex
