// The double-byte-aware split. Input: one byte choosing the separator (the
// separators the tool splits at, or one taken from the input), then the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "runtime/gbk_text.h"
#include "runtime/text_split.h"

namespace {

// Offsets at which a character starts: a lead byte with a byte after it is one character with it.
std::vector<bool> character_starts(std::string_view text) {
  std::vector<bool> starts(text.size(), false);
  for (size_t i = 0; i < text.size();) {
    starts[i] = true;
    i += cdk::is_gbk_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
  }
  return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string separator;
  switch (data[0] % 8) {
    case 0: separator = ","; break;
    case 1: separator = "|"; break;
    case 2: separator = "/"; break;
    case 3: separator = "\r\n"; break;
    case 4: separator = ""; break;
    default: {
      // A separator of one to three bytes from the input, the text after it.
      const size_t n = std::min<size_t>(data[0] % 8 - 4, rest.size());
      separator = std::string(rest.substr(0, n));
      rest.remove_prefix(n);
      break;
    }
  }
  const std::string_view text = rest;
  const std::vector<std::string> pieces = cdk::split_text(text, separator);

  if (text.empty()) {
    FUZZ_CHECK(pieces.empty());
    return 0;
  }
  if (separator.empty()) {
    FUZZ_CHECK(pieces.size() == 1 && pieces[0] == text);
    return 0;
  }
  // The pieces joined at the separator give the text back, less one separator at its very end.
  std::string joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) joined += separator;
    joined += pieces[i];
  }
  FUZZ_CHECK(joined == text || joined + separator == text);
  FUZZ_CHECK(!pieces.empty());
  FUZZ_CHECK(joined != text || !pieces.back().empty());

  // Read from the start and again after every separator, no piece holds the
  // separator where one of its characters starts (the separator may run past
  // the piece's end), and only the last piece may end in a lead byte with
  // nothing after it.
  size_t at = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    const std::vector<bool> starts = character_starts(piece);
    for (size_t k = 0; k < piece.size(); ++k) {
      if (!starts[k]) continue;
      FUZZ_CHECK(text.compare(at + k, separator.size(), separator) != 0);
      if (k + 1 == piece.size() && cdk::is_gbk_lead_byte(static_cast<unsigned char>(piece[k])))
        FUZZ_CHECK(at + k + 1 == text.size());
    }
    at += piece.size();
    if (at < text.size()) {
      FUZZ_CHECK(text.compare(at, separator.size(), separator) == 0);
      at += separator.size();
    }
  }
  FUZZ_CHECK(at == text.size());
  return 0;
}
