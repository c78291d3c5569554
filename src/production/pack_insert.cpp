#include "production/pack_insert.h"

#include "connection/cdk_record.h"
#include "connection/db_connection.h"
#include "production/cdk_generators.h"

namespace cdk {

std::string build_pack_insert(const DbConnection& db, const PackValues& pack, const std::vector<std::string>& codes) {
  if (codes.empty()) return {};
  std::string head = "insert into ";
  head += cdk_record::table_quoted;
  head += " (";
  for (size_t i = 0; i < cdk_record::insert_columns.size(); ++i) {
    if (i) head += ',';
    head += '`';
    head += cdk_record::insert_columns[i];
    head += '`';
  }
  head += ") values ";
  // The shared values are escaped once; only the code differs from row to row.
  std::string before_code = "(";
  for (const std::string* value : {&pack.batch_id, &pack.cdk_type, &pack.title}) {
    before_code += db.quote(*value);
    before_code += ',';
  }
  std::string after_code;
  for (const std::string* value : {&pack.codes, &pack.counts, &pack.streng, &pack.forging, &pack.redtype, &pack.rednum,
                                   &pack.lock, &pack.gold, &pack.ddian, &pack.dbi}) {
    after_code += ',';
    after_code += db.quote(*value);
  }
  after_code += ')';
  std::string statement;
  statement.reserve(head.size() + codes.size() * (before_code.size() + after_code.size() + 40));
  statement += head;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i) statement += ',';
    statement += before_code;
    statement += db.quote(codes[i]);
    statement += after_code;
  }
  return statement;
}

bool insert_random_pack(DbConnection& db, const PackValues& pack, int count) {
  if (count <= 0) return false;
  std::vector<std::string> codes;
  codes.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) codes.push_back(make_random_cdk_code());
  return db.db_execute(build_pack_insert(db, pack, codes));
}

}  // namespace cdk
