#pragma once
// Template part of code_list_queries.h.
#include "connection/cdk_record.h"
#include "connection/db_connection.h"

namespace cdk {

namespace code_list_detail {
CodeListRow read_row(const QueryResult* result, CodeState state);
}

template <typename OnRow>
std::optional<std::vector<CodeListRow>> read_code_page(DbConnection& db, CodeState state,
                                                       std::string_view title_filter, int page, int page_size,
                                                       OnRow on_row) {
  long long offset = (static_cast<long long>(page) - 1) * page_size;
  if (!db.db_execute(page_statement(db, state, title_filter, offset < 0 ? 0 : offset, page_size))) return std::nullopt;
  std::unique_ptr<QueryResult> result = db.db_store_result();
  // A SELECT that succeeded always leaves a result, also without rows.
  if (!result) return std::nullopt;
  std::vector<CodeListRow> rows;
  const int k = db_row_count(result.get());
  rows.reserve(static_cast<size_t>(k));
  on_row(0, k);
  for (int j = 1; j <= k; ++j) {
    on_row(j, k);
    rows.push_back(code_list_detail::read_row(result.get(), state));
    db_next_row(result.get());
  }
  return rows;
}

}  // namespace cdk
