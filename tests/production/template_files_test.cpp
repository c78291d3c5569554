#include "production/template_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace cdk {
namespace {

// The match is case-sensitive and includes the dot, so "templates.TXT" and "txt" both get the
// ending.
TEST(TemplateExportFileName, TxtIsAppendedUnlessTheNameEndsInExactlyTxt) {
  struct Case {
    std::string chosen, written;
  } cases[] = {
      {"templates", "templates.txt"},
      {"templates.txt", "templates.txt"},
      {"templates.TXT", "templates.TXT.txt"},
      {"/tmp/a.txt.bak", "/tmp/a.txt.bak.txt"},
      {"txt", "txt.txt"},
      {".txt", ".txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(template_export_file_name(c.chosen), c.written) << c.chosen;
}

class ReadTemplateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("cdk-template-files-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const char* name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  // A file of that size that takes no room: the first byte, then zeros.
  std::string sparse(const char* name, off_t size) {
    const std::string p = write(name, "A");
    EXPECT_EQ(::truncate(p.c_str(), size), 0);
    return p;
  }

  std::filesystem::path dir_;
};

TEST_F(ReadTemplateFile, TakesTheBytesUpToTheFirstZeroWithEveryLineEndMadeCrLf) {
  const std::string gbk_line = "\xCE\xDE\xC9\xAB/3037/1/10/50/100/0/10";  // 无色/...
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {gbk_line + "\r\nB/1/1/0/0/0/0/1\r\n", gbk_line + "\r\nB/1/1/0/0/0/0/1\r\n"},
      {std::string("A/1/1/0/0/0/0/1\0B/1/1/0/0/0/0/1", 31), "A/1/1/0/0/0/0/1"},
      {std::string("\0abc", 4), ""},
      {"", ""},
      {"A\nB", "A\r\nB"},
      {"A\rB\r", "A\r\nB\r\n"},
      {"A\r\r\nB\n\rC\n\nD", "A\r\n\r\nB\r\n\r\nC\r\n\r\nD"},
      {std::string("A\nB\0C\nD", 7), "A\r\nB"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> text = read_template_file(write("t.txt", c.bytes));
    ASSERT_TRUE(text.has_value()) << c.bytes;
    EXPECT_EQ(*text, c.text) << c.bytes;
  }
  EXPECT_EQ(read_template_file(sparse("limit.txt", kMaxTemplateFileBytes)), "A") << "exactly the limit";
}

TEST_F(ReadTemplateFile, NothingFromWhatIsNoReadableFileOrTooLarge) {
  const std::string plain = write("plain.txt", "A/1/1/0/0/0/0/1");
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = sparse("large.txt", static_cast<off_t>(kMaxTemplateFileBytes) + 1);
  for (const std::string& path : {std::string(), (dir_ / "missing.txt").string(), dir_.string(), fifo, large,
                                  std::string("/dev/zero"), plain + "\r\n" + plain + "\r\n"})
    EXPECT_EQ(read_template_file(path), std::nullopt) << path;
  if (::geteuid() != 0) {  // root reads a file whatever its mode
    ASSERT_EQ(::chmod(plain.c_str(), 0), 0);
    EXPECT_EQ(read_template_file(plain), std::nullopt) << "unreadable";
  }
}

}  // namespace
}  // namespace cdk
