#include "production/single_pack_production.h"

#include "connection/cdk_record.h"
#include "connection/db_connection.h"
#include "production/cdk_generators.h"
#include "runtime/exception_barrier.h"
#include "runtime/gbk_text.h"
#include "runtime/numbers.h"
#include "runtime/text_split.h"

namespace cdk {
namespace {

// The twelve columns this form writes: every production column but CDdian and CDbi.
constexpr std::size_t kWrittenColumns = 12;
// This pins only the twelfth column. The values in single_insert_parts must follow the order of
// the eleven before it by themselves.
static_assert(cdk_record::insert_columns[kWrittenColumns - 1] == cdk_record::CGold);

// The comma follows even an empty cell, so that entry n of every column still belongs to the same
// item.
void join_cell(std::string& column, const std::string& cell) {
  column += cell;
  column += ',';
}

// Removes the last byte without looking at it, so the text must end in the comma that a join left
// there. Empty text is skipped because pop_back on it is undefined.
void drop_last_comma(std::string& column) {
  if (!column.empty()) column.pop_back();
}

}  // namespace

// Converted to GBK on the first call and kept, so the reference stays valid; the text functions
// below work the same way.
const std::string& too_many_codes_warning() {
  static const std::string t = gbk_from_utf8("错误 不可输入10个以上的道具，亲测会卡死角色(不信你自己试试，曹 好像跟骗你似的)");
  return t;
}

const std::string& empty_code_warning() {
  static const std::string t = gbk_from_utf8("眼瞎？输入了一个空代码看不见？");
  return t;
}

const std::string& item_list_full_text() {
  static const std::string t = gbk_from_utf8("物品已大上限");
  return t;
}

const std::string& no_row_selected_text() {
  static const std::string t = gbk_from_utf8("请选择要删除的物品");
  return t;
}

const std::string& empty_item_list_text() {
  static const std::string t = gbk_from_utf8("至少添加一条物品");
  return t;
}

const std::string& production_failed_text() {
  static const std::string t = gbk_from_utf8("制作失败！");
  return t;
}

namespace {

const std::string& no_codes_text() {
  static const std::string t = gbk_from_utf8("请输入代码");
  return t;
}

const std::string& no_counts_text() {
  static const std::string t = gbk_from_utf8("请输入数量");
  return t;
}

const std::string& no_streng_text() {
  static const std::string t = gbk_from_utf8("请输入强化");
  return t;
}

const std::string& no_forging_text() {
  static const std::string t = gbk_from_utf8("请输入锻造");
  return t;
}

const std::string& no_rednum_text() {
  static const std::string t = gbk_from_utf8("请输入红字数值");
  return t;
}

const std::string& single_too_many_text() {
  static const std::string t = gbk_from_utf8("错误 麻痹都给你说了不准超过10个道具，眼瞎是不是？？？还要生成？？？生成个打大几吧...");
  return t;
}

const std::string& single_empty_code_text() {
  static const std::string t = gbk_from_utf8("眼瞎？？？？？？？？？输入了一个空代码看不见？？？？？？？？？还要生成？？？生成个打大几吧...");
  return t;
}

const std::string& note_before() {
  static const std::string t = gbk_from_utf8("已经输入了：");
  return t;
}

const std::string& note_after() {
  static const std::string t = gbk_from_utf8("个代码，建议不能超过10个，亲测角色卡死");
  return t;
}

const std::string& produced_before() {
  static const std::string t = gbk_from_utf8("成功生成");
  return t;
}

const std::string& produced_after() {
  static const std::string t = gbk_from_utf8("条CdKey");
  return t;
}
}  // namespace

// Leaves a comma at the end for the caller to drop: three elements and "1" give "1,1,1,", the six
// bytes reserved.
std::string repeat_joined(const std::vector<std::string>& elements, std::string_view text) {
  std::string out;
  out.reserve(elements.size() * (text.size() + 1));
  for (std::size_t i = 0; i < elements.size(); ++i) {
    out += text;
    out += ',';
  }
  return out;
}

// Cells go in as they stand, so a cell may itself be a list: rows "3037,1232" and "36" give
// "3037,1232,36". An empty last cell keeps its place: "1" and "" become "1,,", then "1,".
ItemRow join_item_rows(const std::vector<ItemRow>& rows) {
  ItemRow joined;
  for (const ItemRow& row : rows) {
    join_cell(joined.codes, row.codes);
    join_cell(joined.counts, row.counts);
    join_cell(joined.streng, row.streng);
    join_cell(joined.forging, row.forging);
    join_cell(joined.redtype, row.redtype);
    join_cell(joined.rednum, row.rednum);
    join_cell(joined.lock, row.lock);
  }
  for (std::string* column : {&joined.codes, &joined.counts, &joined.streng, &joined.forging, &joined.redtype,
                              &joined.rednum, &joined.lock})
    drop_last_comma(*column);
  return joined;
}

// "3037,1232,36" gives a count of 3, "1,1,1" and "0,0,0". With eleven codes, ones and zeros stay
// empty and must not be written to the fields. Empty codes are looked for even then, so both flags
// can be set together.
ItemCodesFill fill_for_item_codes(std::string_view codes) {
  const std::vector<std::string> fields = split_text(codes, ",");
  ItemCodesFill fill;
  fill.code_count = fields.size();
  fill.too_many = fields.size() > kItemCodeLimit;
  for (const std::string& f : fields) fill.has_empty_code = fill.has_empty_code || f.empty();
  if (!fill.too_many) {
    fill.ones = repeat_joined(fields, "1");
    drop_last_comma(fill.ones);
    fill.zeros = repeat_joined(fields, "0");
    drop_last_comma(fill.zeros);
  }
  return fill;
}

std::string code_count_note(std::size_t code_count) {
  std::string text = note_before();
  text += std::to_string(code_count);
  text += note_after();
  return text;
}

std::string produced_text(int successes) {
  std::string text = produced_before();
  text += std::to_string(successes);
  text += produced_after();
  return text;
}

std::optional<std::string> add_item_row_refusal(std::size_t rows, const ItemRow& fields) {
  // The row is not in the list yet, hence >=: with nine rows a tenth is accepted, with ten it is
  // refused.
  if (rows >= kItemRowLimit) return item_list_full_text();
  if (fields.codes.empty()) return no_codes_text();
  if (fields.counts.empty()) return no_counts_text();
  if (fields.streng.empty()) return no_streng_text();
  if (fields.forging.empty()) return no_forging_text();
  if (fields.rednum.empty()) return no_rednum_text();
  return std::nullopt;
}

std::optional<std::string> single_generation_refusal(std::string_view codes) {
  const std::vector<std::string> fields = split_text(codes, ",");
  // Here the codes are already counted, hence >: ten pass and eleven are refused. This check comes
  // first, so a list that is both too long and has an empty code gets this message.
  if (fields.size() > kItemCodeLimit) return single_too_many_text();
  for (const std::string& f : fields)
    if (f.empty()) return single_empty_code_text();
  return std::nullopt;
}

namespace {

// The statement up to the code's value, and after it; only the code differs from row to row.
struct SingleInsertParts {
  // Ends with the comma after the title, so a quoted code can follow directly.
  std::string before_code;
  // Starts with the comma after the code and closes the row.
  std::string after_code;
};

// Builds the text around the code, which is the fourth value. Three values stand before it and
// eight after it, making the twelve that match the named columns.
SingleInsertParts single_insert_parts(const DbConnection& db, const SinglePackValues& values,
                                      std::string_view batch_id) {
  SingleInsertParts parts;
  std::string& head = parts.before_code;
  head = "insert into ";
  head += cdk_record::table_bare;
  head += " (";
  for (std::size_t i = 0; i < kWrittenColumns; ++i) {
    if (i) head += ',';
    head += cdk_record::insert_columns[i];
  }
  head += ") values (";
  head += db.quote(batch_id);
  head += ',';
  head += db.quote(values.cdk_type);
  head += ',';
  head += db.quote(values.title);
  head += ',';
  // The order must be that of insert_columns after the code's column, ending with the gold.
  for (const std::string* value : {&values.items.codes, &values.items.counts, &values.items.streng,
                                   &values.items.forging, &values.items.redtype, &values.items.rednum,
                                   &values.items.lock, &values.gold}) {
    parts.after_code += ',';
    parts.after_code += db.quote(*value);
  }
  parts.after_code += ')';
  return parts;
}

}  // namespace

std::string build_single_code_insert(const DbConnection& db, const SinglePackValues& values,
                                     std::string_view batch_id, std::string_view code) {
  const SingleInsertParts parts = single_insert_parts(db, values, batch_id);
  return parts.before_code + db.quote(code) + parts.after_code;
}

int insert_hash_codes(DbConnection& db, const SinglePackValues& values, std::string_view batch_id,
                      std::string_view salt, int32_t count) {
  if (count <= 0) return 0;
  const SingleInsertParts parts = single_insert_parts(db, values, batch_id);
  std::string statement;
  int successes = 0;
  // 64 bits, so a count of INT32_MAX still ends.
  for (int64_t i = 1; i <= count; ++i) {
    statement = parts.before_code;
    statement += db.quote(make_hash_cdk_code(batch_id, static_cast<int>(i), salt));
    statement += parts.after_code;
    if (db.db_execute(statement)) {
      ++successes;
    } else if (db.last_failure_lost_session()) {
      break;  // every later statement would fail as well
    }
  }
  return successes;
}

// Everything that may throw, reading the count included, runs inside the barrier, as an exception
// leaving a noexcept function would end the program. The BatchId is stored before the salt is
// drawn, so a later failure still returns it.
SinglePackOutcome produce_single_pack(DbConnection& db, const SinglePackValues& values, std::string_view count_text,
                                      BatchIdForm form) noexcept {
  SinglePackOutcome outcome;
  outcome.failed = !ran_without_throwing([&] {
    // Must precede the draws below, which would otherwise run on an unseeded generator.
    seed_thread_random();
    outcome.batch_id = form == BatchIdForm::DateParts ? make_date_batch_id() : make_timestamp_batch_id();
    const std::string salt = draw_hash_salt();
    outcome.successes = insert_hash_codes(db, values, outcome.batch_id, salt, count_from_text(count_text));
  });
  return outcome;
}

// Only a thrown error counts as failure. A count of 0, or a server that refuses every row, still
// gives "成功生成0条CdKey".
std::string single_pack_outcome_text(const SinglePackOutcome& outcome) {
  return outcome.failed ? production_failed_text() : produced_text(outcome.successes);
}

}  // namespace cdk
