#pragma once
// Whole-file reading and writing and the program's folder. Paths are in the
// platform's own encoding.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cdk {

// The whole content of a file; nothing when it is missing, unreadable, not a
// regular file or larger than max_bytes.
std::optional<std::string> read_whole_file(const std::string& path,
                                           std::size_t max_bytes = static_cast<std::size_t>(-1));

enum class FileAccess { Default, OwnerOnly };

// Replaces the file with the bytes, through a temporary file in the same folder
// renamed over it: true when all were written; on false the file is as it was.
// OwnerOnly makes the file readable and writable by its owner alone.
bool write_whole_file(const std::string& path, std::string_view bytes, FileAccess access = FileAccess::Default);

// The name with ".txt" appended unless its last four bytes are exactly ".txt"
// (letter case counts, so "x.TXT" gains one too).
std::string with_txt_suffix(std::string_view name);

// The folder holding the running executable, without a trailing separator.
std::string program_folder();

}  // namespace cdk
