#pragma once
// The DELETE statements of the main window. Every value enters as a literal
// escaped for the connection, from the exact GBK bytes of the list's cell.
#include <string>
#include <string_view>

#include "browser/code_list_queries.h"

namespace cdk {

class DbConnection;

// The row whose CID equals the 编号 text; names written bare.
std::string delete_by_cid_statement(const DbConnection& db, std::string_view cid);
// Every row of the table.
std::string_view delete_all_statement();
// Every code of the title in that state, on every page. The title compares by
// the column's collation, as the lists' title filter does.
std::string delete_same_title_statement(const DbConnection& db, CodeState state, std::string_view title);

}  // namespace cdk
