#pragma once
// The columns of a code list row (CodeListRow), counted from 0.
namespace cdk::code_list_column {

inline constexpr int cid = 0;    // 编号
inline constexpr int title = 1;  // 标题
inline constexpr int code = 2;   // 序列号
inline constexpr int gold = 3;   // 金币
inline constexpr int state = 4;  // 状态: "未兑换", or the redeeming UID followed by "兑换"

}  // namespace cdk::code_list_column
