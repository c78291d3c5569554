#pragma once
// Database tests run against the throwaway server of scripts/db-sandbox.sh,
// found through the CDK_TEST_DB_* variables of its env file. The fixture
// reaches the server on a connection of its own (root over the socket, GBK)
// to prepare rows and to check what the code under test did.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct st_mysql;

namespace cdk {
class DbConnection;
}

namespace cdk::test {

struct TestDbSettings {
  std::string host;
  int port = 0;
  std::string user;      // the tool's account: all rights on taiwan_dozizu
  std::string password;
  std::string socket;    // root's socket
  std::string dir;
};

// The sandbox's settings, or nothing with *missing naming what is absent.
std::optional<TestDbSettings> test_db_settings(std::string* missing = nullptr);

// Column name -> value (GBK bytes); nullopt is SQL NULL.
using DbRow = std::map<std::string, std::optional<std::string>, std::less<>>;
// Column values of one row in insert order; columns left out take the table's defaults.
using ColumnValues = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Raw connection as root. Every method throws std::runtime_error (with the
// server's message and the statement) when the server refuses a statement.
class AdminDb {
 public:
  explicit AdminDb(const TestDbSettings& settings);
  ~AdminDb();
  AdminDb(const AdminDb&) = delete;
  AdminDb& operator=(const AdminDb&) = delete;

  void exec(std::string_view sql);
  // Every row of a statement's result, values as GBK bytes.
  std::vector<DbRow> query(std::string_view sql);
  // The first column of every row; NULL as nullopt.
  std::vector<std::optional<std::string>> query_column(std::string_view sql);
  // The first column of the first row as text ("" for NULL); throws when there is no row.
  std::string query_value(std::string_view sql);

  // Empties new_cdk and restarts its row numbers at 1.
  void truncate();
  // A single-quoted literal escaped for this GBK connection.
  std::string quote(std::string_view value);

  // Inserts one row; returns its CID.
  int64_t insert_row(const ColumnValues& values);
  // Inserts n rows in multi-row INSERTs, each with the given values and, unless
  // given, a distinct 28-character code in CCdk and plausible defaults for the
  // other written columns. Returns the first CID; the rows' CIDs are consecutive.
  int64_t insert_codes(int64_t n, const ColumnValues& values);
  int64_t insert_codes(int64_t n, std::string_view title, std::string_view reward = "0");

  // Rows of new_cdk, all columns, with an optional tail such as "where CTitle='x'";
  // ordered by CID ascending unless the tail says otherwise.
  std::vector<DbRow> rows(std::string_view tail = "");
  // One column of new_cdk for every row, ordered by CID ascending unless the tail orders.
  std::vector<std::optional<std::string>> column(std::string_view column, std::string_view tail = "");
  int64_t row_count(std::string_view tail = "");

  // Ends a session on the server (a lost connection for its client).
  void kill_connection(uint64_t connection_id);

 private:
  st_mysql* handle_ = nullptr;
  int64_t code_serial_ = 0;
};

// Base of the database tests: fails the test when the sandbox is unknown,
// opens the admin connection and empties the table.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  AdminDb& admin() { return *admin_; }
  const TestDbSettings& settings() const { return settings_; }
  // Connects a DbConnection to the sandbox as the tool's account.
  bool connect(DbConnection& connection) const;

 private:
  TestDbSettings settings_;
  std::unique_ptr<AdminDb> admin_;
};

}  // namespace cdk::test
