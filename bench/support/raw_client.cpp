#include "support/raw_client.h"

#include <mysql.h>

#include "support/bench_support.h"

namespace cdk::bench {

void FreeResult::operator()(st_mysql_res* result) const { mysql_free_result(result); }

RawClient::RawClient(const Sandbox& account, const std::string& host, int port) {
  handle_ = mysql_init(nullptr);
  require(handle_ != nullptr, "mysql_init failed");
  mysql_optionsv(handle_, MYSQL_SET_CHARSET_NAME, "gbk");
  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(handle_, MYSQL_OPT_PROTOCOL, &protocol);
  if (!mysql_real_connect(handle_, host.c_str(), account.user.c_str(), account.password.c_str(), nullptr,
                          static_cast<unsigned>(port), nullptr, 0))
    fail("the raw client cannot connect to " + host + ":" + std::to_string(port) + ": " + mysql_error(handle_));
}

RawClient::~RawClient() { mysql_close(handle_); }

RawResult RawClient::query(std::string_view statement) {
  if (mysql_real_query(handle_, statement.data(), static_cast<unsigned long>(statement.size())) != 0)
    fail("the server refused the raw client's " + std::string(statement.substr(0, 200)) + ": " + mysql_error(handle_));
  RawResult result(mysql_store_result(handle_));
  if (!result && mysql_field_count(handle_) != 0)
    fail("the raw client lost the result of " + std::string(statement.substr(0, 200)) + ": " + mysql_error(handle_));
  return result;
}

std::string RawClient::quote(std::string_view value) {
  std::string out(value.size() * 2 + 2, '\0');
  out[0] = '\'';
  const unsigned long n =
      mysql_real_escape_string(handle_, out.data() + 1, value.data(), static_cast<unsigned long>(value.size()));
  out.resize(1 + n);
  out += '\'';
  return out;
}

unsigned column_of(st_mysql_res* result, std::string_view name) {
  const unsigned n = mysql_num_fields(result);
  const MYSQL_FIELD* fields = mysql_fetch_fields(result);
  for (unsigned i = 0; i < n; ++i)
    if (name == std::string_view(fields[i].name, fields[i].name_length)) return i;
  fail("the raw client's result has no column " + std::string(name));
}

}  // namespace cdk::bench
