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

// One statement for every title's line: per group of the grouped title
// statement, in its order, the title, whether it is NULL, whether it equals
// the empty text, its number of rows as `n`, and the six fields of its row
// with the smallest CID (the row a scan of the table meets first).
std::string_view generation_templates_statement();

// The template text (GBK), lines joined by CR LF with none after the last, in
// the server's order of the titles; empty for an empty table. A NULL title
// reads as the empty text, so its line is the line of the rows whose title
// equals the empty text, and it has none when there are no such rows. Nothing
// when the statement fails or gives no result, so a lost read is never
// written as a template.
std::optional<std::string> read_generation_templates(DbConnection& db);

// The name a template export writes to: ".txt" appended unless the name
// already ends in exactly ".txt" (byte for byte, so ".TXT" does not count).
std::string template_export_file_name(std::string_view chosen);

}  // namespace cdk
