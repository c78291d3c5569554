#pragma once
// The distinct titles of the CDK table, as the title filter and the template
// export list them.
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

// Every title by the grouped title statement (a NULL one as empty); nothing
// when the statement fails.
std::optional<std::vector<std::string>> read_grouped_titles(DbConnection& db);

}  // namespace cdk
