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

}  // namespace

std::string_view batch_summary_statement() {
  return "select `CTitle`,`CTitle` is null as `title_null`,coalesce(`CTitle`,'')='' as `title_empty`,"
         "count(*) as `total`,count(if(binary `CReward`='0',1,null)) as `unredeemed` "
         "from `taiwan_dozizu`.`new_cdk` group by `CTitle`";
}

std::optional<std::vector<BatchSummaryRow>> read_batch_summaries(DbConnection& db) {
  if (!db.db_execute(batch_summary_statement())) return std::nullopt;
  std::unique_ptr<QueryResult> result = db.db_store_result();
  if (!result) return std::nullopt;
  std::vector<BatchSummaryRow> rows;
  const int n = db_row_count(result.get());
  rows.reserve(static_cast<size_t>(n));
  // The NULL and the empty title are one batch: both show as the empty title.
  std::optional<size_t> empty_row;
  for (int i = 0; i < n; ++i, db_next_row(result.get())) {
    BatchSummaryRow row;
    db_read_field(result.get(), cdk_record::CTitle, row.title);
    row.total = number_of(result.get(), "total");
    row.unredeemed = number_of(result.get(), "unredeemed");
    row.redeemed = row.total - row.unredeemed;
    if (number_of(result.get(), "title_empty") == 0) {
      rows.push_back(std::move(row));
      continue;
    }
    if (!empty_row) {
      empty_row = rows.size();
      rows.push_back(std::move(row));
      continue;
    }
    BatchSummaryRow& both = rows[*empty_row];
    if (number_of(result.get(), "title_null") == 0) both.title = std::move(row.title);
    both.total += row.total;
    both.unredeemed += row.unredeemed;
    both.redeemed += row.redeemed;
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
  // The same rules as the counts: the title by the collation with NULL as the
  // empty text, the state by the exact bytes of CReward.
  std::string s =
      "delete from " + std::string(cdk_record::table_quoted) + " where coalesce(`CTitle`,'')=" + db.quote(title);
  if (kind == BatchDeleteKind::Unredeemed) s += " and binary `CReward`='0'";
  if (kind == BatchDeleteKind::Redeemed) s += " and (`CReward` is null or binary `CReward`<>'0')";
  return s;
}

bool delete_batch(DbConnection& db, BatchDeleteKind kind, std::string_view title) {
  return db.db_execute(batch_delete_statement(db, kind, title));
}

}  // namespace cdk
