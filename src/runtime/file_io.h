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
// renamed over it: true when all were written; on false the file is as it was
// and no temporary is left. A symbolic link is written through: the link stays
// and the file it names is replaced. A replaced file keeps its permission bits,
// a new one gets those of a plain create (0666 less the umask); OwnerOnly makes
// the file readable and writable by its owner alone either way.
bool write_whole_file(const std::string& path, std::string_view bytes, FileAccess access = FileAccess::Default);

// Makes a write past the process's file-size limit fail (EFBIG) instead of
// ending the process, so that it takes the writer's failure road.
void ignore_file_size_signal();

// The name with ".txt" appended unless its last four bytes are exactly ".txt"
// (letter case counts, so "x.TXT" gains one too).
std::string with_txt_suffix(std::string_view name);

// The folder holding the running executable, without a trailing separator.
std::string program_folder();

}  // namespace cdk
