// The error of reading one YAML text into a record: what went wrong, where,
// as one line.
#pragma once

#include <cstdint>
#include <string>

namespace tarvex {

enum class YamlErrorKind : std::uint8_t {
  Message,           // a record rule broken at a node ("missing field `name`", ...)
  Syntax,            // the YAML parser's own error
  NestingLimit,      // mappings and sequences nested more than 128 deep
  AliasLimit,        // aliases replayed more than a hundredfold the document
  UnknownAnchor,     // an alias to an anchor not defined before it
  SeveralDocuments,  // a second document after the first
};

// Why a text did not read into a record: the message with its node path and
// position, one line.
struct YamlError {
  std::string message;
  YamlErrorKind kind = YamlErrorKind::Message;
};

}  // namespace tarvex
