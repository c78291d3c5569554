/*
 * Turns the connection settings into one line of scrambled text and back, and moves that text to
 * and from disk. Writing joins the four fields, XORs each byte, spells the result as hex digits
 * and appends the tag; reading checks the tag first and then undoes the other steps in reverse.
 * The key text feeds only the tag, while the scrambling uses the build's single byte. Failure
 * travels as an empty string from the tag upwards, until the two file functions turn it into false
 * or an empty optional.
 */
#include "connection/settings_file.h"

#include "runtime/file_io.h"
#include "runtime/md5.h"
#include "runtime/text_split.h"

#ifndef CDK_SETTINGS_XOR_BYTE
#error "CDK_SETTINGS_XOR_BYTE must be set by the build"
#endif
#ifndef CDK_SETTINGS_KEY_TEXT
#error "CDK_SETTINGS_KEY_TEXT must be set by the build"
#endif

namespace cdk {
namespace {

constexpr size_t kTagLength = 9;
// Ours are a few dozen bytes; anything far larger is not a settings file and is not read whole.
constexpr size_t kMaxSettingsFileBytes = 1 << 20;

std::string to_lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}
std::string to_upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Text without a zero byte comes back whole. Reading applies this twice: to the raw file content
// and to the deciphered bytes.
std::string up_to_zero(std::string_view bytes) {
  auto zero = bytes.find('\0');
  return std::string(zero == std::string_view::npos ? bytes : bytes.substr(0, zero));
}

}  // namespace

uint8_t settings_xor_byte() { return static_cast<uint8_t>(CDK_SETTINGS_XOR_BYTE); }
std::string_view settings_key_text() { return CDK_SETTINGS_KEY_TEXT; }

std::string byte_to_hex_pair(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // The high half comes first: 0x2F gives "2F".
  return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::string bytes_to_hex_text(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char b : bytes) hex += byte_to_hex_pair(static_cast<uint8_t>(b));
  return hex;
}

int64_t hex_text_to_int64(std::string_view text) {
  // Sixteen digits fill 64 bits; earlier ones would be shifted out of the value anyway.
  if (text.size() > 16) text = text.substr(text.size() - 16);
  uint64_t value = 0;  // unsigned: odd characters give negative digit values, which wrap
  for (char ch : text) {
    int code = static_cast<unsigned char>(ch);
    // Both letter cases work: 'a' is 97 - 87 = 10 and 'A' is 65 - 55 = 10. Nothing is rejected:
    // '/' (47) gives -1.
    int digit = code >= 97 ? code - 87 : code >= 65 ? code - 55 : code - 48;
    value = value * 16u + static_cast<uint64_t>(static_cast<int64_t>(digit));
  }
  return static_cast<int64_t>(value);
}

std::string hex_text_to_bytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 2 + 1);
  // With an odd length the last character makes a byte alone: "ABC" gives 0xAB and 0x0C.
  for (size_t i = 0; i < text.size(); i += 2) {
    bytes += static_cast<char>(static_cast<uint8_t>(hex_text_to_int64(text.substr(i, 2)) & 0xFF));
  }
  return bytes;
}

std::string compute_crypto_hash_hex(std::string_view bytes) { return md5_hex_upper(bytes); }

std::string md5_hex_of_bytes(std::string_view bytes) { return to_lower_ascii(compute_crypto_hash_hex(bytes)); }

std::string settings_tag(std::string_view key_text) {
  std::string digest = md5_hex_of_bytes(key_text);
  // A failed digest is too short to cut from; the empty result is what both callers test for.
  if (digest.size() < 2 + kTagLength) return {};
  return to_upper_ascii(digest.substr(2, kTagLength));
}

std::string encipher_settings_text(std::string_view plain, std::string_view key_text) {
  // A file without its tag would be foreign to every later reading.
  const std::string tag = settings_tag(key_text);
  if (tag.empty()) return {};
  std::string scrambled(plain);
  for (char& b : scrambled) b = static_cast<char>(static_cast<uint8_t>(b) ^ settings_xor_byte());
  return bytes_to_hex_text(scrambled) + tag;
}

std::string decipher_settings_text(std::string_view file_text, std::string_view key_text) {
  // A text of nine characters or fewer is compared whole, so a bare tag is accepted and deciphers
  // to an empty text.
  std::string_view tail = file_text.size() > kTagLength ? file_text.substr(file_text.size() - kTagLength) : file_text;
  // Without a digest no file can be told to be ours.
  const std::string tag = settings_tag(key_text);
  if (tag.empty() || tail != tag) return {};
  size_t hex_length = file_text.size() >= kTagLength ? file_text.size() - kTagLength : 0;
  std::string bytes = hex_text_to_bytes(file_text.substr(0, hex_length));
  for (char& b : bytes) b = static_cast<char>(static_cast<uint8_t>(b) ^ settings_xor_byte());
  return up_to_zero(bytes);
}

std::string join_settings_text(const ConnectionSettings& s) {
  return s.host + "|" + s.user + "|" + s.password + "|" + s.port;
}

std::string settings_file_path() { return program_folder() + "/sys.ini"; }

std::optional<ConnectionSettings> read_settings_file(const std::string& path) {
  // An unreadable file becomes an empty text, which can't equal a tag, so it takes the same path
  // as a foreign file.
  std::string content = read_whole_file(path, kMaxSettingsFileBytes).value_or(std::string());
  // The cut at the first zero byte comes before the tag check, so the tag has to end right there
  // or at the end of the content.
  std::string plain = decipher_settings_text(up_to_zero(content), settings_key_text());
  std::vector<std::string> fields = split_text(plain, "|");
  if (fields.size() != 4) return std::nullopt;
  // Filled by position: the order must stay the one join_settings_text writes.
  return ConnectionSettings{fields[0], fields[1], fields[2], fields[3]};
}

bool write_settings_file(const std::string& path, const ConnectionSettings& settings) {
  const std::string content = encipher_settings_text(join_settings_text(settings), settings_key_text());
  if (content.empty()) return false;
  return write_whole_file(path, content, FileAccess::OwnerOnly);
}

}  // namespace cdk
