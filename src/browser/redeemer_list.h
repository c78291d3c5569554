#pragma once
// The codes one account redeemed, taken from the rows the redeemed list holds
// (one loaded page under the title filter); no statement runs.
#include <string>
#include <string_view>
#include <vector>

#include "browser/code_list_queries.h"

namespace cdk {

// The four cells of a grid row: 编号, 标题, 序列号, 金币.
using RedeemerGridRow = std::vector<std::string>;

// The account of a redeemed row: its 状态 cell without the trailing "兑换". GBK.
std::string redeemer_uid(std::string_view status_cell);

// "<uid> 的兑换列表 （单击项目复制序列号）" in GBK.
std::string redeemer_window_title(std::string_view uid);

// The rows whose 状态 equals status byte for byte, in list order, as grid rows.
std::vector<RedeemerGridRow> rows_of_redeemer(const std::vector<CodeListRow>& list, std::string_view status);

}  // namespace cdk
