#include "connection/db_connection.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/gbk_text.h"
#include "runtime/numbers.h"

namespace cdk {

// ---- QueryResult ----

QueryResult::QueryResult(MYSQL_RES* result) : result_(result) {
  if (!result_) return;
  unsigned int count = mysql_num_fields(result_);
  MYSQL_FIELD* fields = mysql_fetch_fields(result_);
  names_.reserve(count);
  for (unsigned int i = 0; i < count; ++i) names_.emplace_back(fields[i].name, fields[i].name_length);
  next_after_.assign(count + 1, -1);
  row_count_ = mysql_num_rows(result_);
  if (row_count_ > 0) row_ = mysql_fetch_row(result_);
}

QueryResult::~QueryResult() { release(); }

QueryResult::QueryResult(QueryResult&& other) noexcept
    : result_(std::exchange(other.result_, nullptr)),
      names_(std::move(other.names_)),
      next_after_(std::move(other.next_after_)),
      last_found_(std::exchange(other.last_found_, -1)),
      row_count_(std::exchange(other.row_count_, 0)),
      cursor_(std::exchange(other.cursor_, 0)),
      row_(std::exchange(other.row_, nullptr)),
      lengths_(std::exchange(other.lengths_, nullptr)) {
  other.names_.clear();
  other.next_after_.clear();
}

QueryResult& QueryResult::operator=(QueryResult&& other) noexcept {
  if (this != &other) {
    release();
    result_ = std::exchange(other.result_, nullptr);
    names_ = std::move(other.names_);
    other.names_.clear();
    next_after_ = std::move(other.next_after_);
    other.next_after_.clear();
    last_found_ = std::exchange(other.last_found_, -1);
    row_count_ = std::exchange(other.row_count_, 0);
    cursor_ = std::exchange(other.cursor_, 0);
    row_ = std::exchange(other.row_, nullptr);
    lengths_ = std::exchange(other.lengths_, nullptr);
  }
  return *this;
}

void QueryResult::release() {
  if (result_) mysql_free_result(result_);
  result_ = nullptr;
  names_.clear();
  next_after_.clear();
  last_found_ = -1;
  row_count_ = 0;
  cursor_ = 0;
  row_ = nullptr;
  lengths_ = nullptr;
}

int QueryResult::column_index(std::string_view name) const {
  if (names_.empty()) return -1;
  int& predicted = next_after_[static_cast<size_t>(last_found_ + 1)];
  if (predicted >= 0) {
    auto p = static_cast<size_t>(predicted);
    if (names_[p] == name) {
      last_found_ = predicted;
      return predicted;
    }
  }
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) {
      predicted = static_cast<int>(i);
      last_found_ = predicted;
      return predicted;
    }
  }
  return -1;
}

std::optional<std::string_view> QueryResult::value(size_t column) const {
  const char* data = row_[column];
  if (!data) return std::nullopt;
  // The client library's lengths belong to the row fetched last, which is
  // always row_: the cursor never fetches beyond the last row.
  if (!lengths_) lengths_ = mysql_fetch_lengths(result_);
  return std::string_view(data, lengths_[column]);
}

bool QueryResult::next_row() {
  if (cursor_ >= row_count_) return false;
  ++cursor_;
  if (cursor_ < row_count_) {
    row_ = mysql_fetch_row(result_);
    lengths_ = nullptr;
  }
  return true;
}

// ---- free functions over results ----

int db_row_count(const QueryResult* result) {
  if (!result) return 0;
  return static_cast<int>(static_cast<uint32_t>(result->row_count()));
}

namespace {

// The column's value in the row under the cursor; false when there is no
// result, no row or no such column.
bool field_value(const QueryResult* result, int index, std::optional<std::string_view>& value) {
  if (!result || result->row_count() == 0 || index < 0 || static_cast<size_t>(index) >= result->column_names().size())
    return false;
  value = result->value(static_cast<size_t>(index));
  return true;
}

bool field_value(const QueryResult* result, std::string_view column, std::optional<std::string_view>& value) {
  return result && field_value(result, result->column_index(column), value);
}

}  // namespace

bool db_read_field(const QueryResult* result, int column, std::string& target) {
  std::optional<std::string_view> value;
  if (!field_value(result, column, value)) return false;
  if (!value) {
    target.clear();
    return true;
  }
  const void* zero = std::memchr(value->data(), '\0', value->size());
  size_t size = zero ? static_cast<size_t>(static_cast<const char*>(zero) - value->data()) : value->size();
  target.assign(value->data(), size);
  return true;
}

bool db_read_field(const QueryResult* result, std::string_view column, std::string& target) {
  return result && db_read_field(result, result->column_index(column), target);
}

bool db_read_field(const QueryResult* result, std::string_view column, int32_t& target) {
  std::optional<std::string_view> value;
  if (!field_value(result, column, value)) return false;
  target = value ? leading_int32_wrapping(*value) : 0;
  return true;
}

bool db_next_row(QueryResult* result) { return result && result->next_row(); }

void db_free_result(std::unique_ptr<QueryResult>& result) { result.reset(); }

// ---- DbConnection ----

namespace {

std::atomic<uint64_t> next_thread_key{1};

uint64_t this_thread_key() {
  thread_local const uint64_t key = next_thread_key.fetch_add(1, std::memory_order_relaxed);
  return key;
}

const char* text_or_none(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

bool speaks_gbk(MYSQL* handle) {
  const char* name = mysql_character_set_name(handle);
  return name && std::strcmp(name, "gbk") == 0;
}

// The server's max_allowed_packet, or 0 when it cannot be read.
uint64_t read_max_allowed_packet(MYSQL* handle) {
  static constexpr std::string_view query = "select @@max_allowed_packet";
  if (mysql_real_query(handle, query.data(), static_cast<unsigned long>(query.size())) != 0) return 0;
  MYSQL_RES* result = mysql_store_result(handle);
  if (!result) return 0;
  uint64_t value = 0;
  MYSQL_ROW row = mysql_fetch_row(result);
  if (row && row[0]) value = std::strtoull(row[0], nullptr, 10);
  mysql_free_result(result);
  return value;
}

// Errors after which the session is gone for good: no later statement can succeed.
bool is_session_loss(unsigned int error) {
  switch (error) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case ER_SERVER_SHUTDOWN:
    case ER_CONNECTION_KILLED:
      return true;
    default:
      return false;
  }
}

bool is_gbk_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }

// mysql_real_escape_string's rules for a GBK connection: whole double-byte
// characters pass; a lead byte without a valid trail byte is itself escaped,
// so it cannot pair with the backslash of a following escape into a character.
void escape_as_gbk_client(std::string_view value, std::string& out) {
  for (size_t i = 0; i < value.size(); ++i) {
    auto b = static_cast<unsigned char>(value[i]);
    if (is_gbk_lead_byte(b)) {
      if (i + 1 < value.size() && is_gbk_trail(static_cast<unsigned char>(value[i + 1]))) {
        out += value[i];
        out += value[i + 1];
        ++i;
      } else {
        out += '\\';
        out += value[i];
      }
      continue;
    }
    switch (b) {
      case '\0': out += "\\0"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\032': out += "\\Z"; break;
      default: out += value[i]; break;
    }
  }
}

}  // namespace

DbConnection::DbConnection() = default;

DbConnection::~DbConnection() {
  pending_.clear();
  if (MYSQL* handle = handle_.exchange(nullptr)) mysql_close(handle);
}

bool DbConnection::db_connect(const std::string& host, const std::string& user, const std::string& password,
                              int port) {
  if (is_connected()) return false;
  MYSQL* handle = mysql_init(nullptr);
  if (!handle) return false;
  // Told before connecting, the client library escapes in GBK from the start;
  // a "set names" statement alone would not tell it.
  mysql_options(handle, MYSQL_SET_CHARSET_NAME, "gbk");
  // A lost connection stays lost: every later statement fails.
  my_bool reconnect = 0;
  mysql_options(handle, MYSQL_OPT_RECONNECT, &reconnect);
  // A peer that accepts and never greets would hold the window thread for
  // good. No read timeout: the client library drops the connection on one.
  const unsigned int timeout = kConnectTimeoutSeconds;
  mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  bool ok = mysql_real_connect(handle, text_or_none(host), text_or_none(user), text_or_none(password), nullptr,
                               static_cast<unsigned int>(port), nullptr, 0) != nullptr;
  if (ok && !speaks_gbk(handle)) ok = mysql_set_character_set(handle, "gbk") == 0 && speaks_gbk(handle);
  const uint64_t packet_limit = ok ? read_max_allowed_packet(handle) : 0;
  ok = ok && packet_limit > 0;
  if (ok) {
    std::lock_guard lock(mutex_);
    if (handle_.load() == nullptr) {
      max_allowed_packet_ = packet_limit;
      handle_ = handle;
      return true;
    }
  }
  mysql_close(handle);
  return false;
}

bool DbConnection::is_connected() const { return handle_.load() != nullptr; }

bool DbConnection::fits_in_packet(uint64_t statement_bytes) const {
  // The packet holds the command byte and the statement, and the server
  // refuses one that reaches the limit (measured on MariaDB 10.11).
  return statement_bytes + 1 < max_allowed_packet_.load();
}

bool DbConnection::db_execute(std::string_view statement) {
  // Declared before the lock, so an earlier result, or the part of a result
  // that a failure cut short, is released after unlocking.
  std::unique_ptr<QueryResult> replaced;
  std::unique_ptr<QueryResult> cut_short;
  std::lock_guard lock(mutex_);
  auto pending = pending_.find(this_thread_key());
  if (pending != pending_.end()) {
    replaced = std::move(pending->second);
    pending_.erase(pending);
  }
  bool& lost = lost_session_[this_thread_key()];
  lost = false;
  MYSQL* handle = handle_.load();
  if (!handle) {
    lost = true;
    return false;
  }
  if (!fits_in_packet(statement.size())) return false;
  if (mysql_real_query(handle, statement.data(), static_cast<unsigned long>(statement.size())) != 0) {
    lost = is_session_loss(mysql_errno(handle));
    return false;
  }
  MYSQL_RES* stored = mysql_store_result(handle);
  // A session lost while the rows arrive also leaves no result and a field
  // count of 0, as a statement without rows does: only the error tells them apart.
  bool ok = stored != nullptr || (mysql_field_count(handle) == 0 && mysql_errno(handle) == 0);
  // Further results (a procedure call) would leave the connection out of step.
  while (ok && mysql_more_results(handle)) {
    if (mysql_next_result(handle) != 0) {
      ok = false;
      break;
    }
    MYSQL_RES* extra = mysql_store_result(handle);
    if (extra) {
      mysql_free_result(extra);
    } else if (mysql_errno(handle) != 0) {
      ok = false;
    }
  }
  if (!ok) {
    lost = is_session_loss(mysql_errno(handle));
    if (stored) cut_short = std::make_unique<QueryResult>(stored);
    return false;
  }
  if (stored) pending_.emplace(this_thread_key(), std::make_unique<QueryResult>(stored));
  return true;
}

bool DbConnection::last_failure_lost_session() const {
  std::lock_guard lock(mutex_);
  auto found = lost_session_.find(this_thread_key());
  return found != lost_session_.end() && found->second;
}

std::unique_ptr<QueryResult> DbConnection::db_store_result() {
  std::lock_guard lock(mutex_);
  auto pending = pending_.find(this_thread_key());
  if (pending == pending_.end()) return nullptr;
  std::unique_ptr<QueryResult> result = std::move(pending->second);
  pending_.erase(pending);
  return result;
}

std::string DbConnection::quote(std::string_view value) const {
  std::string out;
  out.reserve(value.size() * 2 + 2);
  out += '\'';
  {
    std::lock_guard lock(mutex_);
    if (MYSQL* handle = handle_.load()) {
      out.resize(1 + value.size() * 2 + 1);
      unsigned long length = mysql_real_escape_string(handle, out.data() + 1, value.data(),
                                                      static_cast<unsigned long>(value.size()));
      out.resize(1 + length);
    } else {
      escape_as_gbk_client(value, out);
    }
  }
  out += '\'';
  return out;
}

std::string DbConnection::character_set() const {
  std::lock_guard lock(mutex_);
  MYSQL* handle = handle_.load();
  if (!handle) return {};
  const char* name = mysql_character_set_name(handle);
  return name ? name : "";
}

DbConnection& program_connection() {
  // Never destroyed: workers may still use it while the process exits.
  static DbConnection* const connection = new DbConnection();
  return *connection;
}

}  // namespace cdk
