#pragma once
// sys.ini: the connection panel's fields joined by "|", every byte XORed with
// a fixed byte and written as upper-case hex digits, then a nine-character tag
// that marks the file as ours. The content is scrambled, not protected, so the
// file is kept readable by its owner alone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "connection/connection_settings.h"

namespace cdk {

// The build's scrambling byte and key text (build settings).
uint8_t settings_xor_byte();
std::string_view settings_key_text();

// The file content for a plain settings text; empty when the tag cannot be computed.
std::string encipher_settings_text(std::string_view plain, std::string_view key_text);
// The plain text of a file's content, or an empty text when the tag does not
// match or cannot be computed.
std::string decipher_settings_text(std::string_view file_text, std::string_view key_text);

// Nine characters: the 3rd to the 11th digit of MD5(key_text), upper case; empty when MD5 fails.
std::string settings_tag(std::string_view key_text);

std::string bytes_to_hex_text(std::string_view bytes);
std::string byte_to_hex_pair(uint8_t byte);
std::string hex_text_to_bytes(std::string_view text);
int64_t hex_text_to_int64(std::string_view text);
std::string md5_hex_of_bytes(std::string_view bytes);
std::string compute_crypto_hash_hex(std::string_view bytes);

// host|user|password|port
std::string join_settings_text(const ConnectionSettings& settings);

// The folder of the executable, then "/sys.ini".
std::string settings_file_path();

// The four fields of the file, or nothing when it is missing, foreign or does not hold exactly four.
std::optional<ConnectionSettings> read_settings_file(const std::string& path);
// Writes the file (owner-only access); the outcome is returned but callers need
// not look at it. Fails, leaving the file as it was, when the tag cannot be computed.
bool write_settings_file(const std::string& path, const ConnectionSettings& settings);

}  // namespace cdk
