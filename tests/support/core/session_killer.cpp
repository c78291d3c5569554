#include "support/core/session_killer.h"

#include <exception>

namespace cdk::test {

KillWhileRowsAreSent::KillWhileRowsAreSent(const TestDbSettings& settings, std::string statement_start,
                                           std::chrono::milliseconds give_up)
    : thread_([this, settings, statement_start = std::move(statement_start), give_up]() mutable {
        watch(settings, std::move(statement_start), give_up);
        ended_ = true;
      }) {}

KillWhileRowsAreSent::~KillWhileRowsAreSent() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool KillWhileRowsAreSent::killed_while_sending() {
  if (thread_.joinable()) thread_.join();
  return killed_;
}

void KillWhileRowsAreSent::watch(const TestDbSettings& settings, std::string statement_start,
                                 std::chrono::milliseconds give_up) {
  try {
    AdminDb admin(settings);
    const std::string query = "select `ID`,`STATE` from information_schema.processlist where `USER`=" +
                              admin.quote(settings.user) + " and left(`INFO`," +
                              std::to_string(statement_start.size()) + ")=" + admin.quote(statement_start);
    bool seen = false;
    const auto end = std::chrono::steady_clock::now() + give_up;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      const std::vector<DbRow> rows = admin.query(query);
      if (!rows.empty()) {
        seen = true;
        if (rows[0].at("STATE").value_or("") == "Writing to net") {
          admin.kill_connection(std::stoull(rows[0].at("ID").value_or("0")));
          killed_ = true;
          return;
        }
      } else if (seen) {
        what_ = "the statement ended before its rows waited on the client";
        return;
      }
    }
    what_ = seen ? "the rows never waited on the client" : "the statement was never seen";
  } catch (const std::exception& e) {
    what_ = e.what();
  }
}

}  // namespace cdk::test
