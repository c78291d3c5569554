#pragma once
// The raw client: libmariadb alone, on a connection of its own, as a program
// without the tool would talk to the server. Every failure fails the run.
#include <memory>
#include <string>
#include <string_view>

struct st_mysql;
struct st_mysql_res;

namespace cdk::bench {

struct Sandbox;

struct FreeResult {
  void operator()(st_mysql_res* result) const;
};
using RawResult = std::unique_ptr<st_mysql_res, FreeResult>;

class RawClient {
 public:
  // Connects over TCP to host:port with the sandbox's account, speaking GBK.
  RawClient(const Sandbox& account, const std::string& host, int port);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // Sends the statement and reads its whole result, if any, into memory.
  RawResult query(std::string_view statement);
  // As query, dropping the result.
  void run(std::string_view statement) { query(statement); }
  // A single-quoted literal escaped for the connection.
  std::string quote(std::string_view value);

 private:
  st_mysql* handle_ = nullptr;
};

// The index of the named column in the result; fails the run without one.
unsigned column_of(st_mysql_res* result, std::string_view name);

}  // namespace cdk::bench
