// Reading files whole as UTF-8 text, and writing paths and I/O failures the
// way load errors show them.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tarvex {

// Why a file could not be read.
struct IoError {
  int code = 0;             // the errno value; 0 when the failure is not the OS's own
  std::string description;  // the OS's description, or this library's own text

  // "{description} (os error {code})" for an OS error, else the description.
  std::string text() const;
};

// The failure that `errno_value` stands for.
[[nodiscard]] IoError os_error(int errno_value);

// The whole file at `path` as text, which must be valid UTF-8. Only regular
// files are read: a directory fails as the OS would fail reading it, and a
// FIFO, socket or device is refused before a byte of it is read; it is opened
// non-blocking, so a stray pipe or terminal matched by a pattern can never
// block the caller.
[[nodiscard]] std::expected<std::string, IoError> read_text_file(const std::string& path);

// The same into `text`, whose storage is reused: a load reads every model
// file into one buffer. On failure `text` holds nothing of use.
[[nodiscard]] std::expected<void, IoError> read_text_file(const std::string& path, std::string& text);

// A path as text: its bytes with every sequence that is not valid UTF-8
// replaced by U+FFFD.
std::string display_path(std::string_view path);

}  // namespace tarvex
