#include "core/load/file_read.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "tests/cpp/temp_tree.hpp"

namespace tarvex {
namespace {

using testing::TempTree;

std::string read_error(const std::string& path) {
  const auto text = read_text_file(path);
  if (text) return "(read " + std::to_string(text->size()) + " bytes)";
  return text.error().text();
}

TEST(ReadTextFile, ReadsWholeFile) {
  TempTree tree;
  tree.write("a.yml", "version: 1\n\xC3\xA9\n");
  tree.write("empty.yml", "");
  EXPECT_EQ(read_text_file(tree.path("a.yml")).value(), "version: 1\n\xC3\xA9\n");
  EXPECT_EQ(read_text_file(tree.path("empty.yml")).value(), "");
}

TEST(ReadTextFile, OneBufferServesFileAfterFile) {
  TempTree tree;
  tree.write("long.yml", std::string(10000, 'a'));
  tree.write("short.yml", "b: 1\n");
  tree.write("empty.yml", "");
  std::string buffer;
  ASSERT_TRUE(read_text_file(tree.path("long.yml"), buffer).has_value());
  EXPECT_EQ(buffer, std::string(10000, 'a'));
  ASSERT_TRUE(read_text_file(tree.path("short.yml"), buffer).has_value());
  EXPECT_EQ(buffer, "b: 1\n");
  ASSERT_TRUE(read_text_file(tree.path("empty.yml"), buffer).has_value());
  EXPECT_EQ(buffer, "");
  EXPECT_EQ(read_text_file(tree.path("missing.yml"), buffer).error().text(), "No such file or directory (os error 2)");
  ASSERT_TRUE(read_text_file(tree.path("short.yml"), buffer).has_value());
  EXPECT_EQ(buffer, "b: 1\n");
}

TEST(ReadTextFile, LargeFileInOnePiece) {
  TempTree tree;
  std::string big(50 * 1024 * 1024, 'x');
  for (std::size_t i = 0; i < big.size(); i += 81) big[i] = '\n';
  tree.write("big.yml", big);
  const auto started = std::chrono::steady_clock::now();
  const auto text = read_text_file(tree.path("big.yml"));
  const auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(*text == big);
  EXPECT_LT(elapsed, std::chrono::seconds(2));
}

// Virtual files report no size and hand out their text a page per read, so a
// short read of one is no end: the whole text must still arrive.
TEST(ReadTextFile, VirtualFileReadPastItsFirstPage) {
  struct stat status;
  if (::stat("/proc/self/smaps", &status) != 0) GTEST_SKIP() << "no /proc/self/smaps here";
  ASSERT_EQ(status.st_size, 0);
  const auto text = read_text_file("/proc/self/smaps");
  ASSERT_TRUE(text.has_value()) << text.error().text();
  EXPECT_GT(text->size(), 8192u);
  EXPECT_EQ(text->back(), '\n');
}

TEST(ReadTextFile, Failures) {
  TempTree tree;
  tree.mkdir("dir");
  tree.write("latin1.yml", "caf\xE9\n");
  tree.write("surrogate.yml", "\xED\xA0\x80");
  tree.write("overlong.yml", "\xC0\xAF");
  tree.link("loop.yml", "loop.yml");
  ASSERT_EQ(::mkfifo(tree.path("pipe.yml").c_str(), 0600), 0);

  EXPECT_EQ(read_error(tree.path("missing.yml")), "No such file or directory (os error 2)");
  EXPECT_EQ(read_error(tree.path("dir")), "Is a directory (os error 21)");
  EXPECT_EQ(read_error(tree.path("loop.yml")), "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(read_error(tree.path("missing/x.yml")), "No such file or directory (os error 2)");
  EXPECT_EQ(read_error(tree.path("latin1.yml") + "/x"), "Not a directory (os error 20)");
  for (const char* name : {"latin1.yml", "surrogate.yml", "overlong.yml"}) {
    EXPECT_EQ(read_error(tree.path(name)), "stream did not contain valid UTF-8") << name;
  }
  // Neither blocks waiting for a writer nor reads forever.
  EXPECT_EQ(read_error(tree.path("pipe.yml")), "not a regular file");
  EXPECT_EQ(read_error("/dev/zero"), "not a regular file");
}

TEST(ReadTextFile, SocketThatCannotBeOpenedIsNotARegularFile) {
  TempTree tree;
  const std::string path = tree.path("sock.yml");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(read_error(path), "not a regular file");
  ::close(listener);
}

TEST(ReadTextFile, UnreadableFile) {
  TempTree tree;
  tree.write("secret.yml", "x");
  ASSERT_EQ(::chmod(tree.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tree.path("secret.yml").c_str(), 0), 0);
  EXPECT_TRUE(testing::as_unprivileged_user(
      [&] { return read_error(tree.path("secret.yml")) == "Permission denied (os error 13)"; }));
}

TEST(IoErrorText, OsErrorsCarryTheirCode) {
  EXPECT_EQ(os_error(ENOENT).text(), "No such file or directory (os error 2)");
  EXPECT_EQ((IoError{0, "stream did not contain valid UTF-8"}).text(), "stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace tarvex
