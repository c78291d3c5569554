/*
 * Picks one account's rows out of list rows already in memory by comparing status cells, and cuts
 * the account and the window title from the same GBK text.
 */
#include "browser/redeemer_list.h"

#include "browser/code_list_columns.h"
#include "runtime/gbk_text.h"

namespace cdk {
namespace {

constexpr std::string_view kRedeemedSuffix = "\xB6\xD2\xBB\xBB";  // 兑换
constexpr size_t kStatusColumn = code_list_column::state;

}  // namespace

std::string redeemer_uid(std::string_view status_cell) {
  // Only one trailing suffix is cut, so "123兑换" gives "123" and a cell without it passes
  // unchanged.
  if (status_cell.ends_with(kRedeemedSuffix)) status_cell.remove_suffix(kRedeemedSuffix.size());
  return std::string(status_cell);
}

std::string redeemer_window_title(std::string_view uid) {
  static const std::string suffix = gbk_from_utf8(" 的兑换列表 （单击项目复制序列号）");
  return std::string(uid) + suffix;
}

std::vector<RedeemerGridRow> rows_of_redeemer(const std::vector<CodeListRow>& list, std::string_view status) {
  std::vector<RedeemerGridRow> rows;
  for (const CodeListRow& row : list) {
    // The size test comes first, so a row too short for a status is skipped, not read past its
    // end.
    if (row.size() <= kStatusColumn || row[kStatusColumn] != status) continue;
    rows.push_back(RedeemerGridRow(row.begin(), row.begin() + kStatusColumn));
  }
  return rows;
}

}  // namespace cdk
