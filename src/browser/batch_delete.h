#pragma once
// The delete-by-batch window's logic: one row per title with its counts, and
// the deletion of a title's codes. A batch is the set of codes sharing a title.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cdk {

class DbConnection;

struct BatchSummaryRow {
  std::string title;  // GBK, exactly as stored; a NULL title reads as empty
  long long unredeemed = 0;
  long long redeemed = 0;
  long long total = 0;
};

// One grouped statement: per distinct title (grouped as the title filter
// groups them), whether it is NULL or equals the empty text, its number of
// rows and its number of rows whose CReward is exactly the byte "0" (binary:
// "0 " does not count).
std::string_view batch_summary_statement();

// The titles in the server's order with their counts; nothing when the
// statement fails or gives no result. A row is unredeemed only when its
// CReward's bytes are exactly "0"; "0 ", the empty text and NULL count as
// redeemed. The NULL title and the title equal to the empty text show as one
// row, at the place of the first, titled as the stored empty title (empty
// when there is none), with the counts of both.
std::optional<std::vector<BatchSummaryRow>> read_batch_summaries(DbConnection& db);

enum class BatchDeleteKind { All, Unredeemed, Redeemed };

// 是否删除[title]的所有序列号？ and its two siblings, in GBK.
std::string batch_delete_question(BatchDeleteKind kind, std::string_view title);
// The DELETE of the codes of that kind that the title's row counts, the title
// quoted for the connection: an empty title stands for the NULL title too.
std::string batch_delete_statement(const DbConnection& db, BatchDeleteKind kind, std::string_view title);
// True when the server accepted the DELETE.
bool delete_batch(DbConnection& db, BatchDeleteKind kind, std::string_view title);

}  // namespace cdk
