/*
 * Searches rows handed in as plain vectors by scanning them from the top, without touching a
 * window or the database. The search for a code stops at the first match, while the search for an
 * account goes through every row and collects its matches.
 */
#include "browser/code_search.h"

#include "browser/code_list_columns.h"
#include "runtime/gbk_text.h"

namespace cdk {
namespace {

// A row too short for the column yields a static empty string, so the returned reference stays
// valid after the call.
const std::string& cell_of(const CodeListRow& row, int column) {
  static const std::string none;
  return static_cast<size_t>(column) < row.size() ? row[static_cast<size_t>(column)] : none;
}

const std::string& redeemed_suffix() {
  static const std::string s = gbk_from_utf8("兑换");
  return s;
}

}  // namespace

std::optional<std::string> find_code_state(const std::vector<CodeListRow>& unredeemed,
                                           const std::vector<CodeListRow>& redeemed, std::string_view code) {
  for (const auto* rows : {&unredeemed, &redeemed})
    for (const CodeListRow& row : *rows)
      if (cell_of(row, code_list_column::code) == code) return cell_of(row, code_list_column::state);
  return std::nullopt;
}

std::string codes_redeemed_by(const std::vector<CodeListRow>& redeemed, std::string_view uid) {
  // The state cell is the UID followed by this suffix, so 1001 matches "1001兑换" but not "11001兑换".
  const std::string key = std::string(uid) + redeemed_suffix();
  std::string out;
  for (const CodeListRow& row : redeemed) {
    if (cell_of(row, code_list_column::state) != key) continue;
    out += cell_of(row, code_list_column::title);
    out += ':';
    out += cell_of(row, code_list_column::code);
    out += "\r\n";
  }
  return out;
}

}  // namespace cdk
