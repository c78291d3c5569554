/*
 * Runs the grouped statement and walks its stored result from first row to last, collecting one
 * text per row.
 */
#include "connection/cdk_titles.h"

#include "connection/cdk_record.h"
#include "connection/db_connection.h"

namespace cdk {

std::optional<std::vector<std::string>> read_grouped_titles(DbConnection& db) {
  if (!db.db_execute(grouped_title_statement())) return std::nullopt;
  std::unique_ptr<QueryResult> result = db.db_store_result();
  // A table without rows still yields a result, so it gives an empty list, not nullopt.
  if (!result) return std::nullopt;
  std::vector<std::string> titles;
  const int n = db_row_count(result.get());
  titles.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::string title;
    db_read_field(result.get(), cdk_record::CTitle, title);
    titles.push_back(std::move(title));
    db_next_row(result.get());
  }
  return titles;
}

}  // namespace cdk
