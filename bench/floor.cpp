// The floor of a project load: walk the project, read every file whole and
// run libyaml's event parser over it to the end, building nothing.
//
// usage: floor PROJECT_DIR REPEATS  -> prints one median time in seconds
#include <yaml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool parse_events(const std::string& text) {
  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) return false;
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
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

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  in.seekg(0, std::ios::end);
  text.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

bool load_once(const std::filesystem::path& root) {
  bool ok = parse_events(read_file(root / "semantic.yml"));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "models")) {
    if (entry.is_regular_file()) ok = parse_events(read_file(entry.path())) && ok;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PROJECT_DIR REPEATS\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const int repeats = std::max(1, std::atoi(argv[2]));
  // Untimed loads for a quarter of a second first, so that the figure is that
  // of a process as warm as the interpreter whose calls it is compared with.
  const auto warm_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  do {
    if (!load_once(root)) {
      std::fprintf(stderr, "parse failed\n");
      return 1;
    }
  } while (std::chrono::steady_clock::now() < warm_until);
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!load_once(root)) {
      std::fprintf(stderr, "parse failed\n");
      return 1;
    }
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  std::printf("%.9f\n", times[times.size() / 2]);
  return 0;
}
