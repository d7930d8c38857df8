#include "sql/parse_error.hpp"

namespace tarvex::sql {

std::string parse_error_message(const ParseError& error) {
  std::string message;
  if (error.kind == ParseErrorKind::TrailingInput) {
    message = "unexpected trailing input starting at `";
    message += error.description;
    message += "`; expected a single expression";
    return message;
  }
  message = "sql parser error: ";
  message += error.description;
  if (error.line != 0) {
    message += " at Line: ";
    message += std::to_string(error.line);
    message += ", Column: ";
    message += std::to_string(error.column);
  }
  return message;
}

}  // namespace tarvex::sql
