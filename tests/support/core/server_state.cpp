/*
 * Two guards change global server settings through a borrowed AdminDb, which must outlive them.
 * StatementLog sends the general log to a table, where the queries of one account can be read back
 * with SQL, and switches logging off at the end. PacketLimit swaps max_allowed_packet and writes
 * the saved value back. Both destructors swallow errors, since an exception leaving a destructor
 * would end the process.
 */
#include "support/core/server_state.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace cdk::test {

StatementLog::StatementLog(AdminDb& admin, std::string user) : admin_(admin), user_(std::move(user)) {
  admin_.exec("set global log_output='TABLE'");
  admin_.exec("set global general_log=0");
  admin_.exec("truncate table mysql.general_log");
  // Logging starts last, after the old rows are gone.
  admin_.exec("set global general_log=1");
}

StatementLog::~StatementLog() {
  try {
    admin_.exec("set global general_log=0");
    admin_.exec("truncate table mysql.general_log");
  } catch (...) {
    // A lost admin connection must not end the test run here.
  }
}

std::vector<std::string> StatementLog::statements() {
  // user_host reads "user[user] @ host [address]"; the log table keeps rows in arrival order.
  const std::string sql = "select argument from mysql.general_log where command_type='Query' and user_host like " +
                          admin_.quote(user_ + "[%");
  std::vector<std::string> out;
  for (auto& v : admin_.query_column(sql)) out.push_back(v.value_or(""));
  return out;
}

std::vector<std::string> StatementLog::statements_starting(const std::string& head) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  std::vector<std::string> out;
  // substr stops at the end of a short statement, which then simply compares unequal; an empty
  // head matches every statement.
  for (auto& s : statements())
    if (lower(s.substr(0, head.size())) == lower(head)) out.push_back(s);
  return out;
}

PacketLimit::PacketLimit(AdminDb& admin, uint64_t bytes)
    : admin_(admin), previous_(admin.query_value("select @@global.max_allowed_packet")) {
  admin_.exec("set global max_allowed_packet=" + std::to_string(bytes));
}

PacketLimit::~PacketLimit() {
  try {
    admin_.exec("set global max_allowed_packet=" + previous_);
  } catch (...) {
  }
}

}  // namespace cdk::test
