/*
 * Checks the connection settings file: four fields joined by bars, XORed byte by byte, written as
 * hex digits and closed by a tag cut from the key's digest. The first tests work on strings alone,
 * the later ones on a real file that the fixture places in a temporary folder. The helpers build
 * file contents without calling the cipher under test, so a mistake shared by its two directions
 * still shows.
 */
#include "connection/settings_file.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "runtime/file_io.h"
#include "runtime/gbk_text.h"
#include "runtime/md5.h"
#include "support/core/openssl_faults.h"

namespace cdk {
namespace {

std::string tag() { return settings_tag(settings_key_text()); }

// XOR with one byte undoes itself, so the reader gets the plain text back by applying the same
// byte again.
std::string scrambled_hex(std::string_view plain) {
  std::string x(plain);
  for (char& c : x) c = static_cast<char>(static_cast<uint8_t>(c) ^ settings_xor_byte());
  return bytes_to_hex_text(x);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class SettingsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("cdk-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "sys.ini").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write_raw(std::string_view bytes) { ASSERT_TRUE(write_whole_file(path_, bytes)); }

  std::filesystem::path dir_;
  std::string path_;
};

TEST(SettingsTag, IsNineUpperCaseDigitsOfTheKeysDigest) {
  std::string digest = md5_hex_upper(settings_key_text());
  EXPECT_EQ(tag(), digest.substr(2, 9));
  EXPECT_EQ(byte_to_hex_pair(0x0A), "0A");
  EXPECT_EQ(bytes_to_hex_text(std::string("\x00\xFF\x7C", 3)), "00FF7C");
}

TEST(SettingsCipher, FileIsScrambledHexThenTag) {
  std::string plain = "127.0.0.1|game||3306";
  std::string file = encipher_settings_text(plain, settings_key_text());
  // The 20 plain bytes become 40 hex digits, and the nine of the tag make 49 characters.
  EXPECT_EQ(file, scrambled_hex(plain) + tag());
  EXPECT_EQ(decipher_settings_text(file, settings_key_text()), plain);
  // Another key gives another tag, so its files are foreign.
  EXPECT_EQ(decipher_settings_text(file, "abcdefgh"), "");
}

TEST(SettingsCipher, HexRulesOfReading) {
  EXPECT_EQ(hex_text_to_int64("ff"), 255);
  EXPECT_EQ(hex_text_to_int64("Ab"), 171);
  EXPECT_EQ(hex_text_to_int64("7"), 7);
  // Sixteen digits fill 64 bits, so the leading 1 of these seventeen drops out.
  EXPECT_EQ(hex_text_to_int64("123456789ABCDEF01"), 0x23456789ABCDEF01);  // last 16 digits
  EXPECT_EQ(hex_text_to_bytes("4142a"), std::string("AB\x0A"));  // odd last digit stands alone
  // No character is refused: "G" is worth 16, so "1G" is 1*16+16.
  EXPECT_EQ(static_cast<uint8_t>(hex_text_to_bytes("1G")[0]), 32);
}

struct ReadCase {
  const char* what;
  std::string file;
  std::optional<ConnectionSettings> expected;
};

TEST_F(SettingsFileTest, ReadingRules) {
  const std::string gbk_pipe_trail = gbk_from_utf8("\xE7\x9A\x98");  // 皘 is 0xB0 0x7C in GBK
  ASSERT_EQ(gbk_pipe_trail, std::string("\xB0\x7C"));
  const std::string plain4 = "127.0.0.1|game||3306";
  // The tag must match exactly and the plain text must split into four fields, or nothing is read.
  // In the last case the XOR byte's own hex pair deciphers to zero, which cuts off the "|x" that
  // would have made a fifth field.
  const std::vector<ReadCase> cases = {
      {"empty password between two adjacent bars", scrambled_hex(plain4) + tag(),
       ConnectionSettings{"127.0.0.1", "game", "", "3306"}},
      {"trailing bar gives three fields", scrambled_hex("h|u|p|") + tag(), std::nullopt},
      {"bar in the password gives five fields", scrambled_hex("h|u|p|q|3306") + tag(), std::nullopt},
      {"lower-case hex digits are read", lower(scrambled_hex("h|u|p|1")) + tag(), ConnectionSettings{"h", "u", "p", "1"}},
      {"lower-case tag is ignored", scrambled_hex("h|u|p|1") + lower(tag()), std::nullopt},
      {"shorter than nine characters", "ABCDEF", std::nullopt},
      {"empty file", "", std::nullopt},
      {"no tag", scrambled_hex("h|u|p|1"), std::nullopt},
      {"GBK password whose trail byte is a bar", scrambled_hex("h|u|" + gbk_pipe_trail + "x|1") + tag(),
       ConnectionSettings{"h", "u", gbk_pipe_trail + "x", "1"}},
      {"the file is read up to a zero byte", scrambled_hex("h|u|p|1") + std::string("\0", 1) + tag(), std::nullopt},
      {"the plain text ends at a zero byte",
       scrambled_hex("h|u|p|1") + byte_to_hex_pair(settings_xor_byte()) + scrambled_hex("|x") + tag(),
       ConnectionSettings{"h", "u", "p", "1"}},
  };
  for (const auto& c : cases) {
    write_raw(c.file);
    EXPECT_EQ(read_settings_file(path_), c.expected) << c.what;
  }
}

TEST_F(SettingsFileTest, OddDigitCountMakesTheLastDigitOneByte) {
  // Six bytes give twelve digits and the "F" is the thirteenth, read alone as 0x0F. With the byte
  // 0x5A the port becomes 0x55, the letter "U": the reader does not ask for a number.
  write_raw(scrambled_hex("h|u|p|") + "F" + tag());
  std::string port(1, static_cast<char>(0x0F ^ settings_xor_byte()));
  EXPECT_EQ(read_settings_file(path_), (ConnectionSettings{"h", "u", "p", port}));
}

TEST_F(SettingsFileTest, BadFilesLeaveNothing) {
  // Hex reading refuses no character, so behind a right tag only the field count can reject
  // garbage. Six characters make three bytes, and four fields need at least four: three bars and
  // something after the last.
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"garbage", "this is not a settings file at all |||"},
      {"binary", std::string("\x00\xFF\xFE\x01\x80\x7C|||", 10)},
      {"right tag, hex garbage", "ZZ!!~~" + tag()},
      {"right tag only", tag()},
  };
  for (const auto& [what, content] : bad) {
    write_raw(content);
    EXPECT_EQ(read_settings_file(path_), std::nullopt) << what;
  }
  std::string huge(8 << 20, 'A');
  write_raw(huge + tag());
  EXPECT_EQ(read_settings_file(path_), std::nullopt) << "huge";
  // The path exists here, so finding something there is not enough for a successful read.
  std::filesystem::create_directories(path_ + ".d");
  EXPECT_EQ(read_settings_file(path_ + ".d"), std::nullopt) << "a folder";
  EXPECT_EQ(read_settings_file(path_ + ".missing"), std::nullopt) << "missing";
}

TEST_F(SettingsFileTest, WrittenFileRoundTripsAndIsOwnerOnly) {
  ConnectionSettings s{"db.example", "cdk", std::string("p\xB0\x7C|'\\"), "3306"};
  // A password with a bar does not survive as four fields: that is the format.
  EXPECT_TRUE(write_settings_file(path_, s));
  // The bar after the GBK character makes a fifth field; the 0x7C right behind 0xB0 is that
  // character's second half and does not cut.
  EXPECT_EQ(read_settings_file(path_), std::nullopt);
  s.password = std::string("p\xB0\x7C'\\");
  ASSERT_TRUE(write_settings_file(path_, s));
  EXPECT_EQ(read_settings_file(path_), s);
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Rewriting an existing, more open file tightens it too.
  ::chmod(path_.c_str(), 0644);
  ASSERT_TRUE(write_settings_file(path_, s));
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Comparing the raw bytes also shows that nothing of the earlier, longer content is left behind
  // the new text.
  EXPECT_EQ(read_whole_file(path_), encipher_settings_text(join_settings_text(s), settings_key_text()));
}

TEST_F(SettingsFileTest, TheDefaultKeyWritesTheseExactBytes) {
  // Every operator's sys.ini was written with the default key and byte: a
  // change of either makes those files foreign, so this file is pinned.
  ASSERT_EQ(settings_key_text(), "qelmocdk") << "built with another key: this file cannot match";
  ASSERT_EQ(settings_xor_byte(), 0x5A) << "built with another byte: this file cannot match";
  // The password is four bytes in GBK, so the fields and bars are 24 bytes: 48 hex digits and nine
  // of the tag, 57 characters.
  const std::string file = "6B686D746A746A746B263D3B373F26998698B12669696A6CBEEB3D154";
  const ConnectionSettings settings{"127.0.0.1", "game", gbk_from_utf8("密码"), "3306"};
  ASSERT_TRUE(write_settings_file(path_, settings));
  EXPECT_EQ(read_whole_file(path_), file);
  // Put in place by hand, so the reading half is held to the pinned text and not to the writer's
  // output.
  write_raw(file);
  EXPECT_EQ(read_settings_file(path_), settings);
}

TEST_F(SettingsFileTest, AFailedDigestFailsTheWriteAndTheRead) {
  const ConnectionSettings old{"h", "u", "p", "1"};
  // Must be written while digests still work, since the tag needs one. The inner block then ends
  // the failure before the last read, which needs a digest as well.
  ASSERT_TRUE(write_settings_file(path_, old));
  {
    test::DigestsUnavailable restricted;
    EXPECT_EQ(settings_tag(settings_key_text()), "");
    EXPECT_EQ(encipher_settings_text("h|u|p|2", settings_key_text()), "");
    EXPECT_FALSE(write_settings_file(path_, {"h", "u", "p", "2"}));
    // Without a tag to compare, no file is taken for ours, not even a good one.
    EXPECT_EQ(read_settings_file(path_), std::nullopt);
  }
  EXPECT_EQ(read_settings_file(path_), old) << "the failed write left the file as it was";
}

}  // namespace
}  // namespace cdk
