#pragma once
// The distinct titles of the CDK table, as the title filter lists them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cdk {

class DbConnection;

// One row per distinct CTitle (a NULL and an empty title each give one), in
// the server's order. It selects only the grouped column, so servers that
// refuse ungrouped columns (MySQL 5.7+ by default) accept it.
inline constexpr std::string_view grouped_title_statement() {
  return "select `CTitle` from `taiwan_dozizu`.`new_cdk` group by `CTitle`";
}

struct GroupedTitles {
  std::vector<std::string> titles;  // one per group, a NULL title as empty
  int found = -1;                   // the group of the title looked for; -1 for none
};

// Every title by the grouped title statement; nothing when the statement or
// its result fails. With a title to find, the statement gains the column
// `CTitle`=<title> (a value of the grouped column, which those servers
// accept too) and `found` is the group equal to it under the column's
// collation, so a filter 'A' finds the group shown as 'a'. Still one statement.
std::optional<GroupedTitles> read_grouped_titles(DbConnection& db, std::string_view find = {});

}  // namespace cdk
