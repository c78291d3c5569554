#pragma once
// Server-wide settings a test changes while an instance lives.
#include <cstdint>
#include <string>
#include <vector>

#include "support/core/test_db.h"

namespace cdk::test {

// The general log: what the code under test sent, statement by statement.
class StatementLog {
 public:
  // Starts an empty log; only statements of the given account are read back.
  StatementLog(AdminDb& admin, std::string user);
  ~StatementLog();
  StatementLog(const StatementLog&) = delete;
  StatementLog& operator=(const StatementLog&) = delete;

  // The statements the account sent since the start, in arrival order.
  std::vector<std::string> statements();
  // Those among them that begin with the text (case-insensitively).
  std::vector<std::string> statements_starting(const std::string& head);

 private:
  AdminDb& admin_;
  std::string user_;
};

// max_allowed_packet for the sessions opened meanwhile; the old value comes back after.
class PacketLimit {
 public:
  PacketLimit(AdminDb& admin, uint64_t bytes);
  ~PacketLimit();
  PacketLimit(const PacketLimit&) = delete;
  PacketLimit& operator=(const PacketLimit&) = delete;

 private:
  AdminDb& admin_;
  std::string previous_;
};

}  // namespace cdk::test
