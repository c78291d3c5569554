/*
 * Walks a GBK text from left to right and reports the position of each piece to a callback.
 * Splitting and counting share that walk, so their results agree.
 */
#include "runtime/text_split.h"

#include "runtime/gbk_text.h"

namespace cdk {

namespace {

// Calls piece(start, length) for every piece, in order.
template <typename OnPiece>
void for_each_piece(std::string_view text, std::string_view separator, OnPiece piece) {
  if (text.empty()) return;
  if (separator.empty()) {
    piece(0, text.size());
    return;
  }
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    // Tested before the lead-byte skip, so a double-byte separator can match where a character
    // starts.
    if (text.compare(i, separator.size(), separator) == 0) {
      piece(start, i - start);
      i += separator.size();
      start = i;
    } else if (is_gbk_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      i += 2;
    } else {
      ++i;
    }
  }
  // "a,,b," gives "a", "" and "b"; nothing is left after the last comma, so no fourth piece.
  if (start < text.size()) piece(start, text.size() - start);
}

}  // namespace

std::vector<std::string> split_text(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  for_each_piece(text, separator, [&](size_t start, size_t length) { pieces.emplace_back(text.substr(start, length)); });
  return pieces;
}

size_t split_piece_count(std::string_view text, std::string_view separator) {
  size_t n = 0;
  for_each_piece(text, separator, [&n](size_t, size_t) { ++n; });
  return n;
}

}  // namespace cdk
