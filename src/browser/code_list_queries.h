#pragma once
// The statements behind the main window's two code lists and the reading of
// their rows, as plain logic over the connection.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cdk {

class DbConnection;

enum class CodeState { Unredeemed, Redeemed };


// The number of matching codes, counted by the server, as the column `n`.
std::string count_statement(const DbConnection& db, CodeState state, std::string_view title_filter);
// The page: every column, newest CID first, page_size rows from offset.
std::string page_statement(const DbConnection& db, CodeState state, std::string_view title_filter, long long offset,
                           int page_size);

// Pages for that many rows: rows / page_size, raised to the next whole number when it has a fraction.
int page_count_for(long long rows, int page_size);

// The five cells of a list row: 编号, 标题, 序列号, 金币, 状态.
using CodeListRow = std::vector<std::string>;

// The matching codes counted on the server; nothing when the count cannot be read.
std::optional<long long> count_codes(DbConnection& db, CodeState state, std::string_view title_filter);

// The rows of one page; nothing when the statement or its result fails.
// on_row(0, k) is told the number of rows k before the first is read, then
// on_row(j, k) of row j (1-based) as it is read.
template <typename OnRow>
std::optional<std::vector<CodeListRow>> read_code_page(DbConnection& db, CodeState state,
                                                       std::string_view title_filter, int page, int page_size,
                                                       OnRow on_row);
std::optional<std::vector<CodeListRow>> read_code_page(DbConnection& db, CodeState state,
                                                       std::string_view title_filter, int page, int page_size);

}  // namespace cdk

#include "browser/code_list_queries_impl.h"
