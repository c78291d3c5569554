/*
 * Counts the codes per title and builds and runs the deletion of one title's codes.
 * read_batch_summaries turns the grouped statement into rows for the window, while delete_batch
 * sends what batch_delete_statement composes. Titles stay in GBK bytes throughout, so a title read
 * from a summary can go back unchanged into the question and the DELETE.
 */
#include "browser/batch_delete.h"

#include <cstdlib>

#include "connection/cdk_record.h"
#include "connection/db_connection.h"
#include "runtime/gbk_text.h"

namespace cdk {
namespace {

// Reads a count through its text form; strtoll gives 0 for text that does not start with a number.
long long number_of(const QueryResult* result, std::string_view column) {
  std::string text;
  db_read_field(result, column, text);
  return std::strtoll(text.c_str(), nullptr, 10);
}

// Under the table's pad-space collation a title of blanks equals the empty text.
bool equals_empty_title(std::string_view title) { return title.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

std::string_view batch_summary_statement() {
  // A NULL title reads as empty text, so title_null is what tells the two apart. count() skips
  // NULL, so the if() counts just the rows whose CReward matches.
  return "select `CTitle`,`CTitle` is null as `title_null`,count(*) as `total`,"
         "count(if(binary `CReward`='0',1,null)) as `unredeemed` from `taiwan_dozizu`.`new_cdk` group by `CTitle`";
}

std::vector<BatchSummaryRow> read_batch_summaries(DbConnection& db) {
  std::vector<BatchSummaryRow> rows;
  if (!db.db_execute(batch_summary_statement())) return rows;
  std::unique_ptr<QueryResult> result = db.db_store_result();
  const int n = db_row_count(result.get());
  rows.reserve(static_cast<size_t>(n));
  std::vector<bool> null_title;
  const BatchSummaryRow* empty_title = nullptr;
  for (int i = 0; i < n; ++i) {
    BatchSummaryRow row;
    db_read_field(result.get(), cdk_record::CTitle, row.title);
    null_title.push_back(number_of(result.get(), "title_null") != 0);
    row.total = number_of(result.get(), "total");
    row.unredeemed = number_of(result.get(), "unredeemed");
    row.redeemed = row.total - row.unredeemed;
    rows.push_back(std::move(row));
    db_next_row(result.get());
  }
  // Runs after rows has stopped growing, because a push_back that reallocates would leave
  // empty_title dangling.
  for (size_t i = 0; i < rows.size(); ++i)
    if (!null_title[i] && equals_empty_title(rows[i].title)) empty_title = &rows[i];
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!null_title[i]) continue;
    const std::string title = std::move(rows[i].title);
    // Takes over the counts of the empty title, since `CTitle`='' never matches NULL. With 3 rows
    // of NULL title and 5 of empty title, both lines show a total of 5; without an empty title the
    // NULL line shows 0.
    rows[i] = empty_title ? *empty_title : BatchSummaryRow{};
    rows[i].title = title;
  }
  return rows;
}

std::string batch_delete_question(BatchDeleteKind kind, std::string_view title) {
  // The fixed parts are converted once to GBK so that they can be joined to the title's bytes.
  static const std::string start = gbk_from_utf8("是否删除[");
  static const std::string all = gbk_from_utf8("]的所有序列号？");
  static const std::string unredeemed = gbk_from_utf8("]未兑换的序列号？");
  static const std::string redeemed = gbk_from_utf8("]已兑换的序列号？");
  const std::string& end = kind == BatchDeleteKind::All ? all : kind == BatchDeleteKind::Unredeemed ? unredeemed : redeemed;
  return start + std::string(title) + end;
}

std::string batch_delete_statement(const DbConnection& db, BatchDeleteKind kind, std::string_view title) {
  std::string s = "delete from " + std::string(cdk_record::table_quoted) + " where `CTitle`=" + db.quote(title);
  // All matches neither condition and so deletes by title alone.
  if (kind == BatchDeleteKind::Unredeemed) s += " and `CReward`='0'";
  if (kind == BatchDeleteKind::Redeemed) s += " and `CReward`!='0'";
  return s;
}

bool delete_batch(DbConnection& db, BatchDeleteKind kind, std::string_view title) {
  return db.db_execute(batch_delete_statement(db, kind, title));
}

}  // namespace cdk
