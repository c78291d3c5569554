#pragma once
#include <string>
#include <string_view>

namespace cdk {

// The 32 hexadecimal digits of the MD5 digest (RFC 1321) of the bytes, in
// upper case; an empty text when the digest cannot be computed.
std::string md5_hex_upper(std::string_view bytes);

}  // namespace cdk
