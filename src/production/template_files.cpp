#include "production/template_files.h"

#include <array>
#include <vector>

#include "connection/cdk_record.h"
#include "connection/cdk_titles.h"
#include "connection/db_connection.h"
#include "runtime/file_io.h"

namespace cdk {
namespace {

// The fields of a template line after the name, in line order.
constexpr std::array<std::string_view, 6> kLineColumns = {
    cdk_record::CCode, cdk_record::CNumber, cdk_record::CDbi, cdk_record::CDdian, cdk_record::CGold, cdk_record::CRenum,
};

}  // namespace

std::optional<std::string> read_template_file(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::optional<std::string> bytes = read_whole_file(path, kMaxTemplateFileBytes);
  if (!bytes) return std::nullopt;
  std::string_view taken = *bytes;
  if (auto zero = taken.find('\0'); zero != std::string_view::npos) taken = taken.substr(0, zero);
  std::string text;
  text.reserve(taken.size());
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const char c = taken[i];
    if (c == '\r' || c == '\n') {
      text += "\r\n";
      if (c == '\r' && i + 1 < taken.size() && taken[i + 1] == '\n') ++i;
    } else {
      text += c;
    }
  }
  return text;
}

std::string title_template_statement(const DbConnection& db, std::string_view title) {
  const std::string condition = " where `CTitle`=" + db.quote(title);
  std::string s = "select ";
  for (std::string_view c : kLineColumns) {
    s += '`';
    s += c;
    s += "`,";
  }
  // The count comes from the server, so a large title is never carried to
  // the client just to be counted; it matches the rows the same condition finds.
  s += "(select count(*) from ";
  s += cdk_record::table_quoted;
  s += condition;
  s += ") as `n` from ";
  s += cdk_record::table_quoted;
  s += condition;
  s += " limit 1";
  return s;
}

std::optional<std::string> read_generation_templates(DbConnection& db) {
  const std::optional<std::vector<std::string>> titles = read_grouped_titles(db);
  if (!titles) return std::nullopt;

  std::string text;
  for (const std::string& title : *titles) {
    if (!db.db_execute(title_template_statement(db, title))) return std::nullopt;
    std::unique_ptr<QueryResult> rows = db.db_store_result();
    if (!rows) return std::nullopt;
    if (db_row_count(rows.get()) < 1) continue;  // deleted since the titles were read
    if (!text.empty()) text += "\r\n";
    text += title;
    for (std::string_view c : kLineColumns) {
      std::string value;
      db_read_field(rows.get(), c, value);
      text += '/';
      text += value;
    }
    std::string count;
    db_read_field(rows.get(), "n", count);
    text += '/';
    text += count;
  }
  return text;
}

std::string template_export_file_name(std::string_view chosen) { return with_txt_suffix(chosen); }

}  // namespace cdk
