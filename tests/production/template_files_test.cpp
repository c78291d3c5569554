/*
 * Checks the two helpers that deal with template files on disk: one completes the file name chosen
 * for an export, the other reads a file's bytes and answers with an empty text when there is
 * nothing to read.
 */
#include "production/template_files.h"

#include <gtest/gtest.h>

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

TEST(ReadTemplateFile, TakesTheBytesUpToTheFirstZeroAndNothingFromWhatIsNoFile) {
  // The process id keeps runs at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("cdk-template-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are on file
    // before the path is returned.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  const std::string gbk_line = "\xCE\xDE\xC9\xAB/3037/1/10/50/100/0/10";  // 无色/...
  const std::string plain = write("plain.txt", gbk_line + "\r\nB/1/1/0/0/0/0/1\r\n");
  // The length is given because the constructor would otherwise stop at the zero: 15 bytes, the
  // zero, 15 more make 31.
  const std::string zero = write("zero.txt", std::string("A/1/1/0/0/0/0/1\0B/1/1/0/0/0/0/1", 31));
  const std::string zero_first = write("zero_first.txt", std::string("\0abc", 4));
  const std::string empty = write("empty.txt", "");

  EXPECT_EQ(read_template_file(plain), gbk_line + "\r\nB/1/1/0/0/0/0/1\r\n");
  EXPECT_EQ(read_template_file(zero), "A/1/1/0/0/0/0/1");
  EXPECT_EQ(read_template_file(zero_first), "");
  EXPECT_EQ(read_template_file(empty), "");
  EXPECT_EQ(read_template_file(""), "");
  EXPECT_EQ(read_template_file((dir / "missing.txt").string()), "");
  EXPECT_EQ(read_template_file(dir.string()), "") << "a folder";
  EXPECT_EQ(read_template_file(plain + "\r\n" + zero + "\r\n"), "") << "the text of a drop of two files";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cdk
