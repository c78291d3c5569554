#pragma once
// Conversion between GBK (code page 936) and Unicode. Every text of the tool is
// held as GBK bytes in a std::string; only the window layer needs Unicode.
#include <string>
#include <string_view>

namespace cdk {

// GBK lead bytes: the byte after one belongs to the same character.
inline bool is_gbk_lead_byte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Decodes GBK as UTF-8. A byte sequence that is not GBK becomes U+FFFD, so
// every input gives some text; callers that must send a text back keep its bytes.
std::string utf8_from_gbk(std::string_view gbk);

// Encodes UTF-8 as GBK. Characters GBK cannot represent, and invalid UTF-8,
// are dropped; *dropped tells whether anything was.
std::string gbk_from_utf8(std::string_view utf8, bool* dropped = nullptr);

}  // namespace cdk
