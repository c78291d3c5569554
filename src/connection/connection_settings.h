#pragma once
#include <string>

namespace cdk {

// The connection panel's four fields exactly as typed (GBK), the port as text.
struct ConnectionSettings {
  std::string host;
  std::string user;
  std::string password;
  std::string port;
  bool operator==(const ConnectionSettings&) const = default;
};

}  // namespace cdk
