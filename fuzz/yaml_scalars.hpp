// Whether any scalar of a YAML text holds a line break once the YAML rules
// for quotes, escapes and blocks have been applied. Reading messages quote
// keys and enumeration names as they are, so only such a text may give a
// message that spans lines.
#pragma once

#include <yaml.h>

#include <string_view>

namespace tarvex::fuzz {

inline bool yaml_scalar_has_line_break(std::string_view text) {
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
