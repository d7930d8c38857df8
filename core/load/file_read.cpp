#include "core/load/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "core/text/decimal.hpp"
#include "core/text/text.hpp"
#include "core/text/utf8.hpp"

namespace tarvex {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Grows `text` to `size` bytes without zeroing what read() will overwrite.
void grow_uninitialised(std::string& text, std::size_t size) {
#if defined(__cpp_lib_string_resize_and_overwrite)
  text.resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
#else
  text.resize(size);
#endif
}

// Directories fail as reading one fails on this platform; every other kind
// that is not a regular file is refused outright, since reading a FIFO or a
// device may block or never end.
[[nodiscard]] std::expected<void, IoError> require_regular(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return {};
  if (S_ISDIR(status.st_mode)) return std::unexpected(os_error(EISDIR));
  return std::unexpected(IoError{0, "not a regular file"});
}

// Why `path` could not be opened, told as a look at the path would tell it:
// what is not a regular file is refused as such (a socket, say, cannot be
// opened at all), and a path that cannot be examined fails as examining it
// fails. Only a failed open pays for the look.
[[nodiscard]] IoError open_failure(const std::string& path, int open_errno) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return os_error(errno);
  if (auto kind = require_regular(status); !kind) return kind.error();
  return os_error(open_errno);
}

}  // namespace

std::string IoError::text() const {
  if (code == 0) return description;
  return concat({description, " (os error ", decimal(code), ")"});
}

IoError os_error(int errno_value) {
  char buffer[256];
  // The GNU strerror_r may return a static string instead of filling `buffer`.
  const char* description = ::strerror_r(errno_value, buffer, sizeof buffer);
  return IoError{errno_value, description};
}

std::expected<void, IoError> read_text_file(const std::string& path, std::string& text) {
  text.clear();
  // Non-blocking, so that opening a FIFO or a terminal cannot stall; fstat
  // then refuses whatever is not a regular file before anything is read.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return std::unexpected(open_failure(path, errno));
  struct stat status;
  if (::fstat(file.get(), &status) != 0) return std::unexpected(os_error(errno));
  if (auto kind = require_regular(status); !kind) return std::unexpected(kind.error());

  // Room for the file's size plus a byte, so that the read which meets the
  // end of the file needs no growth. A file that grows while it is read (or
  // reports no size, as some virtual files do) grows the buffer geometrically.
  //
  // A read that comes back short once the reported size is in has met the
  // end, which saves the usual closing read of nothing. Only a file that
  // reports a size may end so: virtual files report none and may hand out
  // their text a page per read.
  const std::size_t size = static_cast<std::size_t>(status.st_size);
  std::size_t capacity = size + 1;
  grow_uninitialised(text, capacity);
  std::size_t length = 0;
  for (;;) {
    if (length == capacity) {
      capacity = capacity < 4096 ? 8192 : capacity * 2;
      grow_uninitialised(text, capacity);
    }
    const std::size_t asked = capacity - length;
    const ssize_t got = ::read(file.get(), text.data() + length, asked);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
    if (size > 0 && length >= size && static_cast<std::size_t>(got) < asked) break;
  }
  text.resize(length);

  if (!is_valid_utf8(text)) return std::unexpected(IoError{0, "stream did not contain valid UTF-8"});
  return {};
}

std::expected<std::string, IoError> read_text_file(const std::string& path) {
  std::string text;
  if (auto read = read_text_file(path, text); !read) return std::unexpected(std::move(read.error()));
  return text;
}

std::string display_path(std::string_view path) {
  return to_utf8_lossy(path);
}

}  // namespace tarvex
