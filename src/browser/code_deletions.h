#pragma once
// The DELETE statements of the main window. Every value enters as a literal
// escaped for the connection, from the exact GBK bytes of the list's cell.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "browser/code_list_queries.h"

namespace cdk {

class DbConnection;

// Every row of the table.
std::string_view delete_all_statement();
// Every code of the title in that state, on every page. The title compares by
// the column's collation, as the lists' title filter does.
std::string delete_same_title_statement(const DbConnection& db, CodeState state, std::string_view title);

// Deletes the rows with these 编号 texts, CID in a list of literals (names
// bare), in as few statements as the server's packet takes. The rows of a
// statement the server refuses are deleted one by one, so only those it
// refuses by themselves stay; a lost session stops everything at once. Per
// 编号, in the given order: whether its row may leave the list (a CID that
// matches no row was deleted elsewhere and leaves too).
std::vector<bool> delete_by_cids(DbConnection& db, std::span<const std::string> cids);

}  // namespace cdk
