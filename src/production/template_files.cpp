#include "production/template_files.h"

#include <array>
#include <optional>
#include <vector>

#include "connection/cdk_record.h"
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

std::string_view generation_templates_statement() {
  // The groups of the grouped title statement, each joined back to its first
  // row by the primary key: one scan of the table whatever the number of
  // titles. The groups drive the join, and the order is the grouping's own
  // (the groups are distinct under the collation, so nothing ties).
  return "select g.`CTitle`,g.`CTitle` is null as `null_title`,g.`CTitle`='' as `empty_title`,g.`n`,"
         "r.`CCode`,r.`CNumber`,r.`CDbi`,r.`CDdian`,r.`CGold`,r.`CRenum` "
         "from (select `CTitle`,count(*) as `n`,min(`CID`) as `first` from `taiwan_dozizu`.`new_cdk` "
         "group by `CTitle`) as g "
         "straight_join `taiwan_dozizu`.`new_cdk` as r on r.`CID`=g.`first` "
         "order by g.`CTitle`";
}

std::optional<std::string> read_generation_templates(DbConnection& db) {
  if (!db.db_execute(generation_templates_statement())) return std::nullopt;
  std::unique_ptr<QueryResult> result = db.db_store_result();
  if (!result) return std::nullopt;

  struct Group {
    std::string title;
    bool null_title = false;
    std::string fields;  // "/CCode/CNumber/CDbi/CDdian/CGold/CRenum/n"
  };
  std::vector<Group> groups;
  const int n = db_row_count(result.get());
  groups.reserve(static_cast<size_t>(n));
  std::optional<size_t> empty_title;
  for (int i = 0; i < n; ++i) {
    Group group;
    db_read_field(result.get(), cdk_record::CTitle, group.title);
    int32_t flag = 0;
    db_read_field(result.get(), "null_title", flag);
    group.null_title = flag != 0;
    flag = 0;
    db_read_field(result.get(), "empty_title", flag);
    if (flag != 0) empty_title = groups.size();
    for (std::string_view c : kLineColumns) {
      std::string value;
      db_read_field(result.get(), c, value);
      group.fields += '/';
      group.fields += value;
    }
    std::string count;
    db_read_field(result.get(), "n", count);
    group.fields += '/';
    group.fields += count;
    groups.push_back(std::move(group));
    db_next_row(result.get());
  }

  std::string text;
  bool first_line = true;
  for (const Group& group : groups) {
    // A NULL title is looked up as the empty text: the rows equal to it under
    // the collation give its line, and without them it has none.
    if (group.null_title && !empty_title) continue;
    if (!first_line) text += "\r\n";
    first_line = false;
    text += group.title;
    text += group.null_title ? groups[*empty_title].fields : group.fields;
  }
  return text;
}

std::string template_export_file_name(std::string_view chosen) { return with_txt_suffix(chosen); }

}  // namespace cdk
