#include "browser/code_list_queries.h"

#include <cmath>

namespace cdk {
namespace {

// A code counts as unredeemed while CReward is '0', and any other value makes it redeemed. An
// empty title filter adds no condition and so means every title; a title goes through quote
// because it is data inside the statement.
std::string condition(const DbConnection& db, CodeState state, std::string_view title_filter) {
  std::string c = state == CodeState::Unredeemed ? " where `CReward`='0'" : " where `CReward`!='0'";
  if (!title_filter.empty()) {
    c += " and `CTitle`=";
    c += db.quote(title_filter);
  }
  return c;
}

}  // namespace


std::string count_statement(const DbConnection& db, CodeState state, std::string_view title_filter) {
  return "select count(*) as `n` from " + std::string(cdk_record::table_quoted) + condition(db, state, title_filter);
}

std::string page_statement(const DbConnection& db, CodeState state, std::string_view title_filter, long long offset,
                           int page_size) {
  return "select * from " + std::string(cdk_record::table_quoted) + condition(db, state, title_filter) +
         " order by `CID` desc limit " + std::to_string(offset) + "," + std::to_string(page_size);
}

int page_count_for(long long rows, int page_size) {
  if (page_size <= 0) return 0;
  double q = static_cast<double>(rows) / page_size;
  // A quotient a hair below a whole number counts as that number.
  double n = std::floor(q + 1e-12);
  // With 100 rows a page, 250 rows give q = 2.5 and n = 2, so 3 pages; 200 rows give exactly 2,
  // and no rows give 0.
  return static_cast<int>(std::fabs(n - q) <= 1e-7 ? n : n + 1);
}

std::optional<long long> count_codes(DbConnection& db, CodeState state, std::string_view title_filter) {
  if (!db.db_execute(count_statement(db, state, title_filter))) return std::nullopt;
  std::unique_ptr<QueryResult> result = db.db_store_result();
  std::string n;
  // count(*) always gives one row: none is a failed read.
  if (!db_read_field(result.get(), "n", n)) return std::nullopt;
  return std::strtoll(n.c_str(), nullptr, 10);
}

std::optional<std::vector<CodeListRow>> read_code_page(DbConnection& db, CodeState state,
                                                       std::string_view title_filter, int page, int page_size) {
  return read_code_page(db, state, title_filter, page, page_size, [](int, int) {});
}

namespace code_list_detail {

// The cells must keep the order of the code_list_column constants. CReward is read only for
// redeemed codes, where it opens the state cell: 1001 becomes "1001兑换", the form that
// codes_redeemed_by compares with.
CodeListRow read_row(const QueryResult* result, CodeState state) {
  CodeListRow row(5);
  std::string reward;
  if (state == CodeState::Redeemed) db_read_field(result, cdk_record::CReward, reward);
  db_read_field(result, cdk_record::CID, row[0]);
  db_read_field(result, cdk_record::CTitle, row[1]);
  db_read_field(result, cdk_record::CCdk, row[2]);
  db_read_field(result, cdk_record::CGold, row[3]);
  // Written as GBK bytes, because the cells hold GBK text.
  row[4] = state == CodeState::Unredeemed ? std::string("\xCE\xB4\xB6\xD2\xBB\xBB")  // 未兑换
                                          : reward + "\xB6\xD2\xBB\xBB";             // 兑换
  return row;
}

}  // namespace code_list_detail
}  // namespace cdk
