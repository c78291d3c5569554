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
  const std::string before_code =
      "(" + db.quote(pack.batch_id) + "," + db.quote(pack.cdk_type) + "," + db.quote(pack.title) + ",";
  const std::string after_code = "," + db.quote(pack.codes) + "," + db.quote(pack.counts) + "," +
                                 db.quote(pack.streng) + "," + db.quote(pack.forging) + "," + db.quote(pack.redtype) +
                                 "," + db.quote(pack.rednum) + "," + db.quote(pack.lock) + "," + db.quote(pack.gold) +
                                 "," + db.quote(pack.ddian) + "," + db.quote(pack.dbi) + ")";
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
