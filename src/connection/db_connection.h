#pragma once
// The program's one MySQL connection and the results it hands out. Every text
// is GBK bytes. The window thread and the workers share the connection: one
// lock serialises all use of the client handle, and a statement's result is
// read into memory before the lock is released, so no other thread's statement
// comes between a statement and its result.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct st_mysql;
struct st_mysql_res;

namespace cdk {

// The whole result of one statement, read into memory, with a cursor that
// starts on the first row. Owned by the operation that stored it.
class QueryResult {
 public:
  // Takes ownership of a stored (not a streamed) result.
  explicit QueryResult(st_mysql_res* result);
  ~QueryResult();
  QueryResult(QueryResult&& other) noexcept;
  QueryResult& operator=(QueryResult&& other) noexcept;
  QueryResult(const QueryResult&) = delete;
  QueryResult& operator=(const QueryResult&) = delete;

  uint64_t row_count() const { return row_count_; }
  std::span<const std::string_view> column_names() const { return names_; }
  // The first column whose name equals `name` byte for byte, or -1.
  // Row loops read the same columns in the same order on every row, so the
  // lookup first tries the column that followed the previous one last time.
  int column_index(std::string_view name) const;

  // The row under the cursor, or the last row once the cursor is past it.
  // Requires row_count() > 0 and a valid column index; nullopt is SQL NULL.
  std::optional<std::string_view> value(size_t column) const;

  // True when a row stood under the cursor (which then moves on).
  bool next_row();

 private:
  void release();

  st_mysql_res* result_ = nullptr;
  std::vector<std::string_view> names_;  // point into the result's field data
  // next_after_[i + 1]: the column found after column i last time (-1 for none);
  // next_after_[0] follows no lookup yet. Only ever a first column of its name.
  mutable std::vector<int> next_after_;
  mutable int last_found_ = -1;
  uint64_t row_count_ = 0;
  uint64_t cursor_ = 0;  // row_count_ once past the end
  char** row_ = nullptr;  // the row read last; stays on the last row past the end
  mutable const unsigned long* lengths_ = nullptr;  // of row_, fetched on first use
};

class DbConnection {
 public:
  DbConnection();
  // Closes the handle. The program's own instance is never destroyed, so its
  // connection lasts until the process ends.
  ~DbConnection();
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;

  // Connects without a default database, socket name or client flags; empty
  // texts are passed as none so the client library's defaults apply, port 0
  // is its default port. The connection speaks GBK; a server that does not
  // take GBK fails the connect, and so does one that has not answered within
  // kConnectTimeoutSeconds or does not tell its packet limit. Once connected,
  // the handle is never replaced: a further call returns false and leaves the
  // connection as it is.
  bool db_connect(const std::string& host, const std::string& user, const std::string& password, int port);
  bool is_connected() const;

  static constexpr unsigned kConnectTimeoutSeconds = 10;

  // The server's max_allowed_packet, read once when connecting; 0 without a connection.
  uint64_t max_allowed_packet() const { return max_allowed_packet_.load(); }
  // Whether a statement of that many bytes may be sent. The server ends a
  // session that sends a larger packet, and ours is never reopened.
  bool fits_in_packet(uint64_t statement_bytes) const;

  // Sends the statement; true when the server accepted it and its whole result,
  // if it has one, was read. A result with rows becomes the calling thread's
  // pending result, replacing an unclaimed one; a failing statement leaves
  // none, also when the session was lost while its rows arrived. A statement
  // that does not fit in the server's packet is not sent and fails.
  bool db_execute(std::string_view statement);
  // The calling thread's pending result, handed over once; nullptr when the
  // last statement returned no rows or failed.
  std::unique_ptr<QueryResult> db_store_result();
  // Whether the calling thread's last statement failed because the session is
  // gone (no connection, the server gone, the session lost or killed): every
  // later statement fails too, so a loop over rows should stop there.
  bool last_failure_lost_session() const;

  // A single-quoted SQL literal of the value, escaped in the connection's
  // character set (GBK), so the trail byte of a double-byte character never
  // counts as a quote or backslash. Every value spliced into a statement goes
  // through here. Before a connect, it escapes as the client library does for GBK.
  std::string quote(std::string_view value) const;

  // The client library's character set of the connection; empty without one.
  std::string character_set() const;

 private:
  mutable std::mutex mutex_;
  std::atomic<st_mysql*> handle_{nullptr};  // used only under mutex_; read alone by is_connected
  std::atomic<uint64_t> max_allowed_packet_{0};  // set once, before handle_
  // Keyed by a number each thread draws once, never reused, so a new thread
  // can never be handed a result of a finished one.
  std::unordered_map<uint64_t, std::unique_ptr<QueryResult>> pending_;
  std::unordered_map<uint64_t, bool> lost_session_;  // same keys: the last statement's failure
};

// The program's one connection, created empty on first use and never closed.
DbConnection& program_connection();

// Rows of the result as a 32-bit number; 0 for none.
int db_row_count(const QueryResult* result);
// Reads a column of the row under the cursor (the last row past the end)
// without moving the cursor. The name must match exactly, case included; the
// first column of that name counts. Text: the value up to its first zero byte,
// NULL as empty. Integer: the leading decimal number after blanks and an
// optional sign, wrapping in 32 bits, 0 when there is none or for NULL. False,
// and the target untouched, for an unknown column, no rows or no result.
bool db_read_field(const QueryResult* result, std::string_view column, std::string& target);
// The same by the column's index (QueryResult::column_index), for a loop that
// looks its columns up once per result; false for an index below 0 as well.
bool db_read_field(const QueryResult* result, int column, std::string& target);
bool db_read_field(const QueryResult* result, std::string_view column, int32_t& target);
// Moves the cursor on; true when a row stood under it.
bool db_next_row(QueryResult* result);
void db_free_result(std::unique_ptr<QueryResult>& result);

}  // namespace cdk
