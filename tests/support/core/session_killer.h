#pragma once
// Kills the tool's session while the server is sending it the rows of one
// statement, so the client library loses the session in the middle of
// reading a result. A thread of its own polls the process list on an admin
// connection of its own until that statement waits on writing its rows to
// the client ("Writing to net": the result has begun and the client has not
// taken it all), then kills the session.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/core/test_db.h"

namespace cdk::test {

class KillWhileRowsAreSent {
 public:
  // Watches for a statement of the tool's account whose text starts with
  // statement_start; gives up after give_up.
  KillWhileRowsAreSent(const TestDbSettings& settings, std::string statement_start,
                       std::chrono::milliseconds give_up = std::chrono::seconds(120));
  ~KillWhileRowsAreSent();
  KillWhileRowsAreSent(const KillWhileRowsAreSent&) = delete;
  KillWhileRowsAreSent& operator=(const KillWhileRowsAreSent&) = delete;

  // Waits for the watch to end; true when the kill was sent while the rows
  // were being sent. A window test whose statement runs in a worker waits on
  // ended() in the event loop first: the worker may need the window thread.
  bool killed_while_sending();
  bool ended() const { return ended_; }
  // Why the watch ended without a kill, for the test's message.
  std::string what_happened() const { return what_; }

 private:
  void watch(const TestDbSettings& settings, std::string statement_start, std::chrono::milliseconds give_up);

  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  bool killed_ = false;
  std::string what_;
  std::thread thread_;
};

}  // namespace cdk::test
