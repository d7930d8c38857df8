#include "sql/parse_error.hpp"

#include "core/text/decimal.hpp"
#include "core/text/text.hpp"

namespace tarvex::sql {

std::string parse_error_message(const ParseError& error) {
  if (error.kind == ParseErrorKind::TrailingInput) {
    return concat({"unexpected trailing input starting at `", error.description, "`; expected a single expression"});
  }
  std::string message = concat({"sql parser error: ", error.description});
  if (error.line != 0) append(message, {" at Line: ", decimal(error.line), ", Column: ", decimal(error.column)});
  return message;
}

}  // namespace tarvex::sql
