// The floor of a project load: walk the project, read every model file whole
// and run libyaml's event parser over it to the end, building nothing.
//
// It reads the way the module reads, by the cheapest route: the walk is one
// readdir pass per directory, trusting the entry type that readdir reports
// (a stat only where it reports none), and each file is open, fstat and
// read into one buffer reused for every file, then close. The read asks for
// one byte more than fstat reports, so a file that has not changed is read
// whole by one read: for a regular file, a read that returns less than asked
// has met the end. Nothing is zero-filled, copied or checked twice; the
// matched names are sorted as the module sorts them, since the load takes
// files in path order.
//
// libyaml runs as the module runs it: the same build, its allocations served
// by the module's pool (core/yaml/yaml_memory), one pool live around each whole
// load, so every file after the first finds the parser's buffers on the
// pool's free lists.
//
// usage: floor PROJECT_DIR REPEATS [wall|cpu]  -> prints the time of each
// load in seconds, one a line, by the wall clock (the default) or by the
// process's CPU time
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/yaml/yaml_memory.hpp"

namespace {

bool parse_events(const char* text, std::size_t size) {
  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) return false;
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text), size);
  bool ok = true;
  for (;;) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) {
      ok = false;
      break;
    }
    const bool done = event.type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&event);
    if (done) break;
  }
  yaml_parser_delete(&parser);
  return ok;
}

// One buffer for every file's text; it only ever grows.
class Buffer {
 public:
  // Room for `size` bytes, keeping the first `keep`; the rest is left
  // uninitialised for read() to fill.
  char* reserve(std::size_t size, std::size_t keep = 0) {
    if (size > capacity_) {
      const std::size_t capacity = std::max(size, capacity_ * 2);
      std::unique_ptr<char[]> grown(new char[capacity]);
      std::copy_n(data_.get(), keep, grown.get());
      data_ = std::move(grown);
      capacity_ = capacity;
    }
    return data_.get();
  }
  char* data() const { return data_.get(); }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

// Reads the file at `path` whole into `buffer`; its length, or -1.
long read_file(const char* path, Buffer& buffer) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return -1;
  }
  std::size_t length = 0;
  std::size_t want = static_cast<std::size_t>(status.st_size) + 1;
  char* data = buffer.reserve(want);
  for (;;) {
    const ssize_t got = ::read(fd, data + length, want - length);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return -1;
    }
    length += static_cast<std::size_t>(got);
    if (length < want) break;  // short read: the end of the file
    want = length * 2;         // the file grew since fstat
    data = buffer.reserve(want, length);
  }
  ::close(fd);
  return static_cast<long>(length);
}

bool has_yml_suffix(std::string_view name) {
  return name.size() > 4 && name.substr(name.size() - 4) == ".yml";
}

// Appends every `*.yml` file at any depth below `directory`.
bool walk(const std::string& directory, std::vector<std::string>& files) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return false;
  bool ok = true;
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path;
    path.reserve(directory.size() + 1 + name.size());
    path.append(directory).append(1, '/').append(name);
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat status;
      if (::stat(path.c_str(), &status) != 0) continue;
      type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      ok = walk(path, files) && ok;
    } else if (type == DT_REG && has_yml_suffix(name)) {
      files.push_back(std::move(path));
    }
  }
  ::closedir(dir);
  return ok;
}

bool load_once(const std::string& root, Buffer& buffer) {
  const tarvex::yaml::YamlMemoryScope yaml_memory;  // one pool for every file's parser
  const std::string manifest = root + "/semantic.yml";
  long length = read_file(manifest.c_str(), buffer);
  bool ok = length >= 0 && parse_events(buffer.data(), static_cast<std::size_t>(length));
  std::vector<std::string> files;
  ok = walk(root + "/models", files) && ok;
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    length = read_file(file.c_str(), buffer);
    ok = length >= 0 && parse_events(buffer.data(), static_cast<std::size_t>(length)) && ok;
  }
  return ok;
}

double now(clockid_t clock) {
  struct timespec t;
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view clock_name = argc == 4 ? argv[3] : "wall";
  if ((argc != 3 && argc != 4) || (clock_name != "wall" && clock_name != "cpu")) {
    std::fprintf(stderr, "usage: %s PROJECT_DIR REPEATS [wall|cpu]\n", argv[0]);
    return 2;
  }
  const clockid_t clock = clock_name == "cpu" ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC;
  const std::string root = argv[1];
  const int repeats = std::max(1, std::atoi(argv[2]));
  Buffer buffer;
  // Untimed loads for a quarter of a second first, so that the figure is that
  // of a process as warm as the interpreter whose calls it is compared with.
  const double warm_until = now(CLOCK_MONOTONIC) + 0.25;
  do {
    if (!load_once(root, buffer)) {
      std::fprintf(stderr, "parse failed\n");
      return 1;
    }
  } while (now(CLOCK_MONOTONIC) < warm_until);
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    const double start = now(clock);
    if (!load_once(root, buffer)) {
      std::fprintf(stderr, "parse failed\n");
      return 1;
    }
    times.push_back(now(clock) - start);
  }
  for (const double t : times) std::printf("%.9f\n", t);
  return 0;
}
