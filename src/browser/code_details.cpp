#include "browser/code_details.h"

#include <array>
#include <vector>

#include "connection/cdk_record.h"
#include "connection/db_connection.h"
#include "runtime/gbk_text.h"
#include "runtime/text_split.h"

namespace cdk {
namespace {

// The source texts in GBK, converted once.
struct Texts {
  // The leading full-width blank brings the two-character labels to the width of 序列号, so the
  // colons line up.
  std::string cid = gbk_from_utf8("　编号：");
  std::string title = gbk_from_utf8("　标题：");
  std::string code = gbk_from_utf8("序列号：");
  std::string item = gbk_from_utf8("　物品：");
  std::string open = gbk_from_utf8("【");
  std::string pieces = gbk_from_utf8("个");
  std::string streng = gbk_from_utf8("，强化");
  std::string forging = gbk_from_utf8("，锻造");
  std::array<std::string, 4> amplification = {gbk_from_utf8("，体力增幅"), gbk_from_utf8("，精神增幅"),
                                              gbk_from_utf8("，力量增幅"), gbk_from_utf8("，智力增幅")};
  std::string unsealed = gbk_from_utf8("，未封装");
  std::string sealed = gbk_from_utf8("，已封装");
  std::string close = gbk_from_utf8("】");
  std::string gold = gbk_from_utf8("　金币：");
  std::string dbi = gbk_from_utf8("　D币：");
  std::string ddian = gbk_from_utf8("　D点：");
  std::string state = gbk_from_utf8("　状态：");
};

// Converted on the first call and shared afterwards; the initialisation of a local static is
// thread-safe.
const Texts& texts() {
  static const Texts t;
  return t;
}

}  // namespace

std::string details_statement(const DbConnection& db, std::string_view cid) {
  return "select * from " + std::string(cdk_record::table_bare) + " where " + std::string(cdk_record::CID) + "=" +
         db.quote(cid);
}

std::optional<CodeDetails> read_code_details(DbConnection& db, std::string_view cid) {
  if (!db.db_execute(details_statement(db, cid))) return std::nullopt;
  std::unique_ptr<QueryResult> result = db.db_store_result();
  // A SELECT that succeeded always leaves a result; a vanished row leaves one without rows.
  if (!result) return std::nullopt;
  CodeDetails d;
  namespace c = cdk_record;
  db_read_field(result.get(), c::CID, d.cid);
  db_read_field(result.get(), c::CTitle, d.title);
  db_read_field(result.get(), c::CCdk, d.code);
  db_read_field(result.get(), c::CCode, d.item_codes);
  db_read_field(result.get(), c::CNumber, d.counts);
  db_read_field(result.get(), c::CStreng, d.streng);
  db_read_field(result.get(), c::CForging, d.forging);
  db_read_field(result.get(), c::CRedtype, d.redtype);
  db_read_field(result.get(), c::CRednum, d.rednum);
  db_read_field(result.get(), c::CLock, d.lock);
  db_read_field(result.get(), c::CGold, d.gold);
  db_read_field(result.get(), c::CDdian, d.ddian);
  db_read_field(result.get(), c::CDbi, d.dbi);
  db_free_result(result);
  return d;
}

// Entry i of each list describes item i. Item codes 10,20 with counts 1,5 give two item lines, the
// first with 1 piece and the second with 5. The state is not taken from the record but passed in
// by the caller as the text of a list cell.
std::optional<std::string> format_code_details(const CodeDetails& d, std::string_view state_cell) {
  const Texts& t = texts();
  const std::vector<std::string> codes = split_text(d.item_codes, ",");
  const std::array<std::vector<std::string>, 6> lists = {split_text(d.counts, ","),  split_text(d.streng, ","),
                                                          split_text(d.forging, ","), split_text(d.redtype, ","),
                                                          split_text(d.rednum, ","),  split_text(d.lock, ",")};
  // Unequal lengths return nullopt, because the loop below indexes all the lists by the position
  // in codes: three item codes with two counts would read past the end.
  for (const auto& list : lists)
    if (list.size() != codes.size()) return std::nullopt;
  // The names bind by position, so their order must follow the array above.
  const auto& [counts, streng, forging, redtype, rednum, lock] = lists;

  std::string m = t.cid + d.cid + "\r\n" + t.title + d.title + "\r\n" + t.code + d.code;
  for (size_t i = 0; i < codes.size(); ++i) {
    m += "\r\n";
    m += t.item + codes[i] + t.open + counts[i] + t.pieces;
    // A value of exactly "0" leaves the part out. The comparison is on text, so "00" or an empty
    // entry would still be printed.
    if (streng[i] != "0") m += t.streng + streng[i];
    if (forging[i] != "0") m += t.forging + forging[i];
    // Types other than 1 to 4 add neither a text nor the value.
    const std::string& type = redtype[i];
    // The digit is turned into an index from 0: type "3" gives index 2, 力量增幅, followed by the
    // value from rednum. The size check keeps texts such as "12" from passing as type 1.
    if (type.size() == 1 && type[0] >= '1' && type[0] <= '4')
      m += t.amplification[static_cast<size_t>(type[0] - '1')] + rednum[i];
    // Any lock text other than "0" reads as sealed.
    m += lock[i] == "0" ? t.unsealed : t.sealed;
    m += t.close;
  }
  m += "\r\n" + t.gold + d.gold;
  m += "\r\n" + t.dbi + d.dbi;
  m += "\r\n" + t.ddian + d.ddian;
  m += "\r\n" + t.state;
  m += state_cell;
  return m;
}

}  // namespace cdk
