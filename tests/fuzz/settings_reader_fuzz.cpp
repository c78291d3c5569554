// The settings file as the main window reads it at start-up: the bytes of
// sys.ini deciphered with the build's key and cut into the four connection
// fields. Whatever the file holds, reading it gives four fields or none, the
// fields are the deciphered text's, and what is read survives being written
// and read again. The input is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "connection/settings_file.h"
#include "fuzz_check.h"
#include "runtime/text_split.h"

namespace {

std::string up_to_zero(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find('\0'))); }

// A file of this process, written without the tool's own writer so that the read is tested alone.
const std::string& file_path() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/cdk-fuzz-settings-" + std::to_string(::getpid()) + ".ini";
  }();
  return path;
}

void put_file(std::string_view bytes) {
  std::FILE* f = std::fopen(file_path().c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  if (!bytes.empty()) FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  FUZZ_CHECK(std::fclose(f) == 0);
}

struct RemoveFileAtExit {
  ~RemoveFileAtExit() { std::remove(file_path().c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RemoveFileAtExit remove_at_exit;
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const std::string_view key = cdk::settings_key_text();
  const std::string tag = cdk::settings_tag(key);
  FUZZ_CHECK(tag.size() == 9);

  put_file(file);
  const std::optional<cdk::ConnectionSettings> read = cdk::read_settings_file(file_path());

  // The file counts up to its first zero byte and must end in the tag.
  const std::string content = up_to_zero(file);
  const bool tagged = content.size() >= tag.size() && content.compare(content.size() - tag.size(), tag.size(), tag) == 0;
  const std::string plain = cdk::decipher_settings_text(content, key);
  if (!tagged) FUZZ_CHECK(plain.empty());
  FUZZ_CHECK(plain.find('\0') == std::string::npos);
  if (!read) {
    FUZZ_CHECK(cdk::split_text(plain, "|").size() != 4);
    return 0;
  }
  FUZZ_CHECK(tagged);
  // The four fields are the plain text's, less at most one "|" at its end.
  const std::string joined = cdk::join_settings_text(*read);
  FUZZ_CHECK(joined == plain || joined + "|" == plain);

  // Written again, the fields come back as they were read; an empty port
  // cannot: the text then ends in "|", which ends the third field.
  const std::string rewritten = cdk::encipher_settings_text(joined, key);
  FUZZ_CHECK(rewritten.size() == 2 * joined.size() + tag.size());
  FUZZ_CHECK(cdk::decipher_settings_text(rewritten, key) == joined);
  put_file(rewritten);
  const std::optional<cdk::ConnectionSettings> again = cdk::read_settings_file(file_path());
  if (read->port.empty())
    FUZZ_CHECK(!again);
  else
    FUZZ_CHECK(again == read);

  // A file of another key is foreign.
  if (cdk::settings_tag("zzzzzzzz") != tag) FUZZ_CHECK(cdk::decipher_settings_text(rewritten, "zzzzzzzz").empty());
  return 0;
}
