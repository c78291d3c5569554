#pragma once
// The batch window's single-pack form without the window: the item rows and
// their joining, the checks of its buttons, and the production of one pack
// with one INSERT per code, its codes in the hash form.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cdk {

class DbConnection;

// One row of the item list, or the seven list fields as typed: comma-separated
// lists with one entry per item, in the list's column order. GBK texts.
struct ItemRow {
  std::string codes;    // 代码: CCode
  std::string counts;   // 数量: CNumber
  std::string streng;   // 强化: CStreng
  std::string forging;  // 锻造: CForging
  std::string redtype;  // 红字类型: CRedtype
  std::string rednum;   // 红字数值: CRednum
  std::string lock;     // 封装: CLock
};

// The most rows the item list holds, and the most item codes a pack should have.
inline constexpr std::size_t kItemRowLimit = 10;
inline constexpr std::size_t kItemCodeLimit = 10;

// The text followed by "," once per element; the elements are not looked at.
std::string repeat_joined(const std::vector<std::string>& elements, std::string_view text);

// Each column of the rows, first row first, every cell followed by "," and the
// last "," removed. No rows give empty columns.
ItemRow join_item_rows(const std::vector<ItemRow>& rows);

// What a change of the item codes field does to the six lists after it.
struct ItemCodesFill {
  std::size_t code_count = 0;  // fields of the codes text at ","
  bool too_many = false;       // more than kItemCodeLimit: the six lists stay as they are
  bool has_empty_code = false;
  std::string ones;   // the counts: one "1" per code joined by ","
  std::string zeros;  // the five other lists: one "0" per code joined by ","
};
ItemCodesFill fill_for_item_codes(std::string_view codes);

// GBK texts the form shows.
std::string code_count_note(std::size_t code_count);  // the note under the codes field
const std::string& too_many_codes_warning();           // typing more than ten codes
const std::string& empty_code_warning();               // typing an empty code
const std::string& item_list_full_text();
const std::string& no_row_selected_text();
const std::string& empty_item_list_text();
std::string produced_text(int successes);  // "成功生成" successes "条CdKey"
// The action stopped because a code could not be made (generator, digest, memory).
const std::string& production_failed_text();

// The message refusing "加入物品", or nothing when the row may be added: a
// full list, else the first empty field of codes, counts, enhancement,
// forging and amplification values. Types and sealed flags may be empty.
std::optional<std::string> add_item_row_refusal(std::size_t rows, const ItemRow& fields);

// The message refusing "单量生成", or nothing: more than ten codes, else an empty code.
std::optional<std::string> single_generation_refusal(std::string_view codes);

// The values every row of one action shares (GBK texts, stored as they stand).
struct SinglePackValues {
  std::string cdk_type;  // CRenum: the selected type's value in decimal
  std::string title;     // CTitle
  std::string gold;      // CGold
  ItemRow items;         // CCode .. CLock
};

// The INSERT of one code: taiwan_dozizu.new_cdk and the twelve columns it
// writes, bare, then one row of quoted values escaped by the connection.
// CDdian and CDbi are left to the table's defaults.
std::string build_single_code_insert(const DbConnection& db, const SinglePackValues& values,
                                     std::string_view batch_id, std::string_view code);

// Inserts count codes, code i being make_hash_cdk_code(batch_id, i, salt), each
// with a statement of its own; returns how many the server accepted. Nothing
// for a count of 0 or less. A statement refused for its content does not stop
// the run; the session lost does, at its first failing statement. Throws
// GeneratorFailure when a digest fails.
int insert_hash_codes(DbConnection& db, const SinglePackValues& values, std::string_view batch_id,
                      std::string_view salt, int32_t count);

enum class BatchIdForm { DateParts, TimeStamp };

struct SinglePackOutcome {
  bool failed = false;  // a code could not be made; the action stopped there
  int successes = 0;    // rows inserted
  std::string batch_id;
};

// One action: seeds the calling thread's generator, makes the BatchId in the
// given form, draws the action's salt, then inserts the number of codes that
// count_text gives. Whatever is thrown on the way ends the action as failed.
SinglePackOutcome produce_single_pack(DbConnection& db, const SinglePackValues& values, std::string_view count_text,
                                      BatchIdForm form) noexcept;

// The closing message of an action.
std::string single_pack_outcome_text(const SinglePackOutcome& outcome);

}  // namespace cdk
