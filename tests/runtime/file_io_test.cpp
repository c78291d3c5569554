#include "runtime/file_io.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/core/file_size_limit.h"

// Every umask() call of this process is counted: a writer that sets the umask
// to read it leaves a moment in which another thread's files are created
// without it, or in which that thread reads 0 and keeps it.
namespace {
std::atomic<int> umask_calls{0};
}  // namespace

extern "C" mode_t umask(mode_t mask) noexcept {
  ++umask_calls;
  using Umask = mode_t (*)(mode_t);
  static const Umask real = reinterpret_cast<Umask>(::dlsym(RTLD_NEXT, "umask"));
  return real(mask);
}

namespace cdk {
namespace {

namespace fs = std::filesystem;

// The process's umask, read without setting it.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  ADD_FAILURE() << "no Umask line";
  return 0;
}

class WriteWholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cdk-file-io-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string content(const std::string& p) { return read_whole_file(p).value_or("<missing>"); }
  static mode_t mode_of(const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
};

TEST_F(WriteWholeFile, AWriteThatFailsPartWayLeavesTheEarlierFileAndNoTemporary) {
  ASSERT_TRUE(write_whole_file(path("codes.txt"), "earlier codes\r\n"));
  {
    test::FileSizeLimit limit(1024);
    EXPECT_FALSE(write_whole_file(path("codes.txt"), std::string(4096, 'x')));
    EXPECT_FALSE(write_whole_file(path("sys.ini"), std::string(4096, 'x'), FileAccess::OwnerOnly));
    EXPECT_TRUE(write_whole_file(path("small.txt"), std::string(1000, 'y'))) << "under the limit";
  }
  EXPECT_EQ(content(path("codes.txt")), "earlier codes\r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"codes.txt", "small.txt"}));
  // Nor when the folder cannot be written at all.
  EXPECT_FALSE(write_whole_file(path("missing/codes.txt"), "x"));
}

TEST_F(WriteWholeFile, AReplacedFileKeepsItsModeAndANewOneGetsAPlainCreates) {
  const mode_t before = ::umask(027);
  const int calls = umask_calls;
  struct Case {
    const char* name;
    int existing;  // -1: no file yet
    FileAccess access;
    mode_t expected;
  } cases[] = {
      {"new.txt", -1, FileAccess::Default, 0640},      {"secret.txt", 0600, FileAccess::Default, 0600},
      {"open.txt", 0666, FileAccess::Default, 0666},   {"readonly.txt", 0400, FileAccess::Default, 0400},
      {"new.ini", -1, FileAccess::OwnerOnly, 0600},    {"open.ini", 0644, FileAccess::OwnerOnly, 0600},
  };
  for (const Case& c : cases) {
    if (c.existing >= 0) {
      ASSERT_TRUE(write_whole_file(path(c.name), "old"));
      ASSERT_EQ(::chmod(path(c.name).c_str(), static_cast<mode_t>(c.existing)), 0);
    }
    ASSERT_TRUE(write_whole_file(path(c.name), "new bytes", c.access)) << c.name;
    EXPECT_EQ(content(path(c.name)), "new bytes") << c.name;
    EXPECT_EQ(mode_of(path(c.name)), c.expected) << c.name;
  }
  EXPECT_EQ(umask_calls, calls) << "the umask is not set to be read";
  EXPECT_EQ(current_umask(), 027u);
  ::umask(before);
}

TEST_F(WriteWholeFile, ALinkIsWrittenThroughAndStaysALink) {
  ASSERT_TRUE(write_whole_file(path("codes.txt"), "old"));
  ASSERT_EQ(::chmod(path("codes.txt").c_str(), 0600), 0);
  fs::create_directories(dir_ / "sub");
  fs::create_symlink("codes.txt", dir_ / "relative");
  fs::create_symlink(dir_ / "relative", dir_ / "sub" / "chained");  // a link to a link
  fs::create_symlink("later.txt", dir_ / "dangling");
  fs::create_symlink("loop2", dir_ / "loop1");
  fs::create_symlink("loop1", dir_ / "loop2");

  for (const char* link : {"relative", "sub/chained"}) {
    const std::string bytes = std::string("through ") + link;
    ASSERT_TRUE(write_whole_file(path(link), bytes)) << link;
    EXPECT_TRUE(fs::is_symlink(dir_ / "relative")) << link;
    EXPECT_TRUE(fs::is_symlink(dir_ / "sub" / "chained")) << link;
    EXPECT_EQ(content(path("codes.txt")), bytes) << link;
    EXPECT_EQ(mode_of(path("codes.txt")), 0600u) << link;
  }
  ASSERT_TRUE(write_whole_file(path("dangling"), "named"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
  EXPECT_EQ(content(path("later.txt")), "named");
  EXPECT_FALSE(write_whole_file(path("loop1"), "x"));
  EXPECT_EQ(names(),
            (std::vector<std::string>{"codes.txt", "dangling", "later.txt", "loop1", "loop2", "relative", "sub"}));
}

TEST_F(WriteWholeFile, NamesUpToTheLongestAFolderTakes) {
  for (std::size_t length : {248u, 249u, 252u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".txt";
    EXPECT_TRUE(write_whole_file(path(name), "codes")) << length;
    EXPECT_EQ(content(path(name)), "codes") << length;
    fs::remove(dir_ / name);
  }
  EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace cdk
