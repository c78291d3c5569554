#pragma once
// The searches of the main window: they look only at the rows loaded in the
// two code lists (one page of each under the title filter), never at the table.
// Every comparison is of whole cells, byte for byte.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/code_list_queries.h"

namespace cdk {

// The 状态 cell of the first row whose 序列号 cell is the code: the unredeemed
// rows first, then the redeemed ones; nothing when neither holds it.
std::optional<std::string> find_code_state(const std::vector<CodeListRow>& unredeemed,
                                           const std::vector<CodeListRow>& redeemed, std::string_view code);

// One line "标题:序列号" followed by CR LF for every redeemed row of the
// account, top to bottom; empty when it has none.
std::string codes_redeemed_by(const std::vector<CodeListRow>& redeemed, std::string_view uid);

}  // namespace cdk
