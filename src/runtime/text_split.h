#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace cdk {

// Splits a GBK text at every separator. Every separator ends a piece, so an
// empty piece between two separators counts; the text after the last
// separator is a piece only when it is not empty; an empty text gives no
// pieces. The trail byte of a double-byte character is never taken for (part
// of) a separator. An empty separator gives the whole text as one piece.
std::vector<std::string> split_text(std::string_view text, std::string_view separator);

// The number of pieces split_text gives, without making them.
size_t split_piece_count(std::string_view text, std::string_view separator);

}  // namespace cdk
