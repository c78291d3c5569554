#pragma once
// The details of one code, read afresh from the table by its CID, and the
// message that tells them.
#include <optional>
#include <string>
#include <string_view>

namespace cdk {

class DbConnection;

// The thirteen values the details show, as GBK text.
struct CodeDetails {
  std::string cid, title, code;
  // The seven comma-separated item lists.
  std::string item_codes, counts, streng, forging, redtype, rednum, lock;
  std::string gold, ddian, dbi;
};

// Every column of the row whose CID equals the text; names written bare.
std::string details_statement(const DbConnection& db, std::string_view cid);

// The row's values, every one empty when no row matches; nothing when the
// statement or its result fails.
std::optional<CodeDetails> read_code_details(DbConnection& db, std::string_view cid);

// The message: the code's lines, one line per item, gold, D-coins, D-points and
// the list's 状态 cell, joined by CR LF. Nothing when the seven item lists do
// not all have the same number of entries.
std::optional<std::string> format_code_details(const CodeDetails& details, std::string_view state_cell);

}  // namespace cdk
