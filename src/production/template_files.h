#pragma once
// Gift-pack template files. A file is read into the template editor with its
// line ends made CR LF; the CDK table is written back as a template: one line
// per distinct title, with the first row's items, counts, D-coins, D-points,
// gold and CDK type and the number of rows with that title, so that producing
// the file again makes as many codes under the same titles.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cdk {

class DbConnection;

// The largest template file taken: a larger one is refused, not read.
constexpr std::size_t kMaxTemplateFileBytes = 16u << 20;

// The file's bytes up to its first zero byte (all of them without one), with
// every lone LF or CR made CR LF, so the lines the editor shows are the lines
// production reads. Nothing when the path names no readable regular file or
// the file is larger than kMaxTemplateFileBytes.
std::optional<std::string> read_template_file(const std::string& path);

// The statement for one title: the first row's six fields and the number of
// rows with the title, counted by the server, as the column `n`.
std::string title_template_statement(const DbConnection& db, std::string_view title);

// The template text (GBK), lines joined by CR LF with none after the last, in
// the server's order of the titles; empty for an empty table. A title whose
// rows are gone by the time it is read gives no line. Nothing when a
// statement fails, so a lost read is never written as a template.
std::optional<std::string> read_generation_templates(DbConnection& db);

// The name a template export writes to: ".txt" appended unless the name
// already ends in exactly ".txt" (byte for byte, so ".TXT" does not count).
std::string template_export_file_name(std::string_view chosen);

}  // namespace cdk
