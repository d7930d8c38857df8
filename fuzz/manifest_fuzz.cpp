// The manifest reader, and the compilation of the model patterns it names.
//
// Properties: a text gives a Manifest or one YamlError whose text is one line
// (unless a quoted key or name carries a line break); the same text reads the
// same twice; every pattern compiles or fails with its one-line pattern error.
#include <cstdint>
#include <string>

#include "core/load/glob.hpp"
#include "core/records/model_json.hpp"
#include "core/records/model_yaml.hpp"
#include "fuzz/fuzz_check.hpp"
#include "fuzz/yaml_scalars.hpp"

using namespace tarvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = fuzz::as_text(data, size);
  auto manifest = read_manifest(text);
  auto again = read_manifest(text);
  fuzz::check(manifest.has_value() == again.has_value(), "reading the same text twice differs");
  if (!manifest) {
    fuzz::check(again.error().message == manifest.error().message, "reading the same text twice differs");
    fuzz::check_error_text(manifest.error().message, fuzz::yaml_scalar_has_line_break(text));
    return 0;
  }
  fuzz::check(manifest->models == again->models, "reading the same text twice differs");
  fuzz::check(manifest->connections.size() == again->connections.size(), "reading the same text twice differs");
  (void)json::to_string(to_json(manifest->project));
  for (const auto& [name, connection] : manifest->connections) (void)json::to_string(to_json(connection));
  for (const auto& pattern : manifest->models) {
    auto compiled = GlobPattern::compile("root/" + pattern);
    if (!compiled) fuzz::check_error_text(compiled.error().text(), false);
  }
  return 0;
}
