// Whether any scalar of a YAML text holds a line break once the YAML rules
// for quotes, escapes and blocks have been applied. Reading messages quote
// keys and enumeration names as they are, so only such a text may give a
// message that spans lines.
#pragma once

#include <yaml.h>

#include <cstdint>
#include <string_view>

namespace tarvex::fuzz {

// The longest prefix that libyaml decodes without an error: valid UTF-8 of
// printable characters (tab, line breaks and NEL allowed). libyaml decodes
// ahead of the scalars it reports, so a bad character further on can hide a
// scalar that a reader fed in smaller pieces still sees.
inline std::string_view decodable_prefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) break;
    std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    bool ok = true;
    for (std::size_t k = 1; k < n; ++k) {
      auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    bool printable = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0x7E) || cp == 0x85 ||
                     (cp >= 0xA0 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
                     (cp >= 0x10000 && cp <= 0x10FFFF);
    if (!ok || !printable) break;
    i += n;
  }
  return text.substr(0, i);
}

inline bool yaml_scalar_has_line_break(std::string_view text) {
  text = decodable_prefix(text);
  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) return true;
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  bool found = false;
  for (;;) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) break;
    bool done = event.type == YAML_STREAM_END_EVENT;
    if (event.type == YAML_SCALAR_EVENT) {
      std::string_view value(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
      if (value.find_first_of("\n\r") != std::string_view::npos) found = true;
    }
    yaml_event_delete(&event);
    if (done || found) break;
  }
  yaml_parser_delete(&parser);
  return found;
}

}  // namespace tarvex::fuzz
