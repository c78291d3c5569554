#include "connection/cdk_titles.h"

#include "connection/cdk_record.h"
#include "connection/db_connection.h"

namespace cdk {

std::optional<GroupedTitles> read_grouped_titles(DbConnection& db, std::string_view find) {
  const bool finding = !find.empty();
  const std::string statement = finding ? "select `CTitle`,`CTitle`=" + db.quote(find) + " as `found` from " +
                                              std::string(cdk_record::table_quoted) + " group by `CTitle`"
                                        : std::string(grouped_title_statement());
  if (!db.db_execute(statement)) return std::nullopt;
  std::unique_ptr<QueryResult> result = db.db_store_result();
  if (!result) return std::nullopt;
  GroupedTitles grouped;
  const int n = db_row_count(result.get());
  grouped.titles.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::string title;
    db_read_field(result.get(), cdk_record::CTitle, title);
    grouped.titles.push_back(std::move(title));
    int32_t found = 0;  // NULL on the NULL title's group
    if (finding && grouped.found < 0 && db_read_field(result.get(), "found", found) && found == 1) grouped.found = i;
    db_next_row(result.get());
  }
  return grouped;
}

}  // namespace cdk
