#include "support/core/test_db.h"

#include <mysql.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "connection/cdk_record.h"
#include "connection/db_connection.h"

namespace cdk::test {

namespace {

std::string table() { return std::string(cdk_record::table_quoted); }

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The search ignores case, so a tail with its own "ORDER BY" stays as it is, while "where
// CTitle='x'" gains the CID order.
std::string with_default_order(std::string_view tail) {
  std::string out(tail);
  if (lower(tail).find("order by") == std::string::npos) out += " order by `CID`";
  return out;
}

// Statement texts of failures stay readable when they hold a million rows.
std::string shortened(std::string_view sql) {
  constexpr size_t limit = 300;
  if (sql.size() <= limit) return std::string(sql);
  return std::string(sql.substr(0, limit)) + "...";
}

// 28 symbols of the code alphabet (A-Z, 1-9), distinct for distinct serials.
std::string code_for_serial(int64_t serial) {
  // The serial is written in base 35 from the right, with A as zero: serial 1 ends in "AB", serial
  // 35 in "BA".
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";
  std::string code(28, 'A');
  code[0] = 'T';
  auto n = static_cast<uint64_t>(serial);
  // Index 0 is never reached, so the leading T stays. The 27 remaining places hold more than 64
  // bits, so no two serials share a code.
  for (size_t i = code.size(); i-- > 1 && n > 0; n /= alphabet.size()) code[i] = alphabet[n % alphabet.size()];
  return code;
}

}  // namespace

std::optional<TestDbSettings> test_db_settings(std::string* missing) {
  auto get = [&](const char* name, std::string& target) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as missing.
    if (value && *value) {
      target = value;
      return true;
    }
    if (missing) *missing += std::string(missing->empty() ? "" : ", ") + name;
    return false;
  };
  TestDbSettings s;
  std::string port;
  bool ok = get("CDK_TEST_DB_HOST", s.host);
  // get stands left of && so that it runs even after an earlier failure, and the message names all
  // absent variables at once.
  ok = get("CDK_TEST_DB_PORT", port) && ok;
  ok = get("CDK_TEST_DB_USER", s.user) && ok;
  ok = get("CDK_TEST_DB_PASSWORD", s.password) && ok;
  ok = get("CDK_TEST_DB_SOCKET", s.socket) && ok;
  get("CDK_TEST_DB_DIR", s.dir);
  if (!ok) return std::nullopt;
  s.port = std::atoi(port.c_str());
  return s;
}

// ---- AdminDb ----

AdminDb::AdminDb(const TestDbSettings& settings) {
  handle_ = mysql_init(nullptr);
  if (!handle_) throw std::runtime_error("mysql_init failed");
  // Must come before the connect, which settles the character set; quote relies on it to escape
  // GBK text properly.
  mysql_options(handle_, MYSQL_SET_CHARSET_NAME, "gbk");
  // With "localhost" and a socket path the client uses the Unix socket, so neither a port nor a
  // password is passed.
  if (!mysql_real_connect(handle_, "localhost", "root", nullptr, nullptr, 0, settings.socket.c_str(), 0)) {
    // The message lives in the handle, so it is copied before the close. The handle is closed here
    // because the destructor does not run when a constructor throws.
    std::string error = mysql_error(handle_);
    mysql_close(handle_);
    handle_ = nullptr;
    throw std::runtime_error("cannot reach the test server as root over " + settings.socket + ": " + error +
                             " (is the sandbox running? run the tests through scripts/test.sh)");
  }
}

AdminDb::~AdminDb() {
  if (handle_) mysql_close(handle_);
}

void AdminDb::exec(std::string_view sql) {
  if (mysql_real_query(handle_, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
    throw std::runtime_error(std::string("statement failed: ") + mysql_error(handle_) + "\n  " + shortened(sql));
  }
  // A result set has to be fetched even when nobody wants it, or the next statement on this
  // connection fails as out of sync.
  if (MYSQL_RES* result = mysql_store_result(handle_)) mysql_free_result(result);
}

std::vector<DbRow> AdminDb::query(std::string_view sql) {
  if (mysql_real_query(handle_, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
    throw std::runtime_error(std::string("query failed: ") + mysql_error(handle_) + "\n  " + shortened(sql));
  }
  MYSQL_RES* result = mysql_store_result(handle_);
  // A statement without a result set, such as an update, also ends here; those belong in exec.
  if (!result) throw std::runtime_error("statement returned no rows: " + shortened(sql));
  std::vector<DbRow> rows;
  unsigned int count = mysql_num_fields(result);
  MYSQL_FIELD* fields = mysql_fetch_fields(result);
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    // The lengths belong to the row just fetched and keep values with embedded zero bytes whole.
    unsigned long* lengths = mysql_fetch_lengths(result);
    DbRow& out = rows.emplace_back();
    for (unsigned int i = 0; i < count; ++i) {
      std::optional<std::string> value;
      // The API marks SQL NULL with a null pointer, which stays distinct from an empty string.
      if (row[i]) value.emplace(row[i], lengths[i]);
      // The map keeps the first value when two result columns share a name, so such columns need
      // aliases.
      out.emplace(std::string(fields[i].name, fields[i].name_length), std::move(value));
    }
  }
  mysql_free_result(result);
  return rows;
}

std::vector<std::optional<std::string>> AdminDb::query_column(std::string_view sql) {
  if (mysql_real_query(handle_, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
    throw std::runtime_error(std::string("query failed: ") + mysql_error(handle_) + "\n  " + shortened(sql));
  }
  MYSQL_RES* result = mysql_store_result(handle_);
  if (!result) throw std::runtime_error("statement returned no rows: " + shortened(sql));
  std::vector<std::optional<std::string>> values;
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    unsigned long* lengths = mysql_fetch_lengths(result);
    values.emplace_back(row[0] ? std::optional<std::string>(std::string(row[0], lengths[0])) : std::nullopt);
  }
  mysql_free_result(result);
  return values;
}

std::string AdminDb::query_value(std::string_view sql) {
  auto values = query_column(sql);
  if (values.empty()) throw std::runtime_error("no row: " + shortened(sql));
  // NULL and an empty string look the same to the caller; query_column tells them apart.
  return values.front().value_or("");
}

void AdminDb::truncate() { exec("truncate table " + table()); }

std::string AdminDb::quote(std::string_view value) {
  // In the worst case each byte becomes two; the other two bytes are the opening quote and the
  // terminating zero the API writes. For a'b the buffer has 8 bytes, the escaped text takes 4, and
  // the result is the 6 bytes 'a\'b'.
  std::string out(value.size() * 2 + 2, '\0');
  out[0] = '\'';
  unsigned long length =
      mysql_real_escape_string(handle_, out.data() + 1, value.data(), static_cast<unsigned long>(value.size()));
  out.resize(1 + length);
  out += '\'';
  return out;
}

int64_t AdminDb::insert_row(const ColumnValues& values) {
  std::string names;
  std::string literals;
  for (const auto& [name, value] : values) {
    if (!names.empty()) {
      names += ',';
      literals += ',';
    }
    names += '`' + name + '`';
    literals += value ? quote(*value) : std::string("NULL");
  }
  exec("insert into " + table() + " (" + names + ") values (" + literals + ")");
  // The id belongs to the last statement on this connection, so it is read before anything else is
  // sent.
  return static_cast<int64_t>(mysql_insert_id(handle_));
}

int64_t AdminDb::insert_codes(int64_t n, const ColumnValues& values) {
  if (n <= 0) return 0;
  ColumnValues columns = {
      {"CIMEI", "12211730591"}, {"CRenum", "0"}, {"CTitle", "test"}, {"CCdk", std::nullopt},
      {"CCode", "12"},          {"CNumber", "1"}, {"CStreng", "0"},  {"CForging", "0"},
      {"CRedtype", "0"},        {"CRednum", "0"}, {"CLock", "0"},    {"CGold", "0"},
      {"CDdian", "0"},          {"CDbi", "0"},
  };
  bool code_given = false;
  for (const auto& [name, value] : values) {
    // Named apart: clang 14 cannot capture a structured binding.
    const std::string& wanted = name;
    auto same = std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c.first == wanted; });
    if (same != columns.end()) {
      same->second = value;
    } else {
      columns.emplace_back(name, value);
    }
    code_given = code_given || name == "CCdk";
  }
  // Each row is the fixed literals with a fresh code spliced in at its column.
  std::string names;
  std::string before_code;
  std::string after_code;
  bool past_code = false;
  for (const auto& [name, value] : columns) {
    if (!names.empty()) names += ',';
    names += '`' + name + '`';
    if (name == "CCdk" && !code_given) {
      past_code = true;
      continue;
    }
    std::string literal = value ? quote(*value) : std::string("NULL");
    if (past_code) {
      after_code += ',' + literal;
    } else {
      before_code += literal + ',';
    }
  }
  if (code_given) before_code.pop_back();  // no code follows the last comma
  const std::string head = "insert into " + table() + " (" + names + ") values ";
  constexpr size_t statement_limit = 8 << 20;  // well below the server's 16 MiB packet limit
  int64_t first_cid = 0;
  std::string sql;
  for (int64_t i = 0; i < n;) {
    sql = head;
    for (; i < n && sql.size() < statement_limit; ++i) {
      if (sql.size() > head.size()) sql += ',';
      sql += '(';
      sql += before_code;
      if (!code_given) sql += '\'' + code_for_serial(++code_serial_) + '\'';
      sql += after_code;
      sql += ')';
    }
    exec(sql);
    if (first_cid == 0) first_cid = static_cast<int64_t>(mysql_insert_id(handle_));
  }
  return first_cid;
}

int64_t AdminDb::insert_codes(int64_t n, std::string_view title, std::string_view reward) {
  return insert_codes(n, {{"CTitle", std::string(title)}, {"CReward", std::string(reward)}});
}

std::vector<DbRow> AdminDb::rows(std::string_view tail) {
  return query("select * from " + table() + " " + with_default_order(tail));
}

std::vector<std::optional<std::string>> AdminDb::column(std::string_view column, std::string_view tail) {
  return query_column("select `" + std::string(column) + "` from " + table() + " " + with_default_order(tail));
}

int64_t AdminDb::row_count(std::string_view tail) {
  // The count yields a single row, so the tail gets no default order here.
  return std::stoll(query_value("select count(*) from " + table() + " " + std::string(tail)));
}

void AdminDb::kill_connection(uint64_t connection_id) { exec("kill connection " + std::to_string(connection_id)); }

// ---- DbTest ----

void DbTest::SetUp() {
  std::string missing;
  auto settings = test_db_settings(&missing);
  if (!settings) {
    // FAIL returns from SetUp, and GoogleTest then skips the test body, so admin() is not reached
    // without a connection.
    FAIL() << "the test database is unknown (" << missing
           << " not set): run the tests through scripts/test.sh, which starts the throwaway server";
  }
  settings_ = *settings;
  try {
    admin_ = std::make_unique<AdminDb>(settings_);
    admin_->truncate();
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
}

void DbTest::TearDown() { admin_.reset(); }

// Uses the tool's account over host and port, unlike the admin connection, so the tested code runs
// with that account's rights.
bool DbTest::connect(DbConnection& connection) const {
  return connection.db_connect(settings_.host, settings_.user, settings_.password, settings_.port);
}

}  // namespace cdk::test
