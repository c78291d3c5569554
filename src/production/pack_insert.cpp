#include "production/pack_insert.h"

#include <cstdint>

#include "connection/cdk_record.h"
#include "connection/db_connection.h"
#include "production/cdk_generators.h"

namespace cdk {
namespace {

// The statement's text apart from the codes: the shared values are escaped
// once, and only the code differs from row to row.
struct PackParts {
  std::string head;         // insert into ... values
  std::string before_code;  // "(" and the quoted values before the code, each with its ","
  std::string after_code;   // the quoted values after the code, each after its ",", then ")"
};

PackParts pack_parts(const DbConnection& db, const PackValues& pack) {
  PackParts parts;
  parts.head = "insert into ";
  parts.head += cdk_record::table_quoted;
  parts.head += " (";
  for (size_t i = 0; i < cdk_record::insert_columns.size(); ++i) {
    if (i) parts.head += ',';
    parts.head += '`';
    parts.head += cdk_record::insert_columns[i];
    parts.head += '`';
  }
  parts.head += ") values ";
  parts.before_code = "(";
  for (const std::string* value : {&pack.batch_id, &pack.cdk_type, &pack.title}) {
    parts.before_code += db.quote(*value);
    parts.before_code += ',';
  }
  for (const std::string* value : {&pack.codes, &pack.counts, &pack.streng, &pack.forging, &pack.redtype, &pack.rednum,
                                   &pack.lock, &pack.gold, &pack.ddian, &pack.dbi}) {
    parts.after_code += ',';
    parts.after_code += db.quote(*value);
  }
  parts.after_code += ')';
  return parts;
}

// The statement's bytes for the rows, whose quoted codes take quoted_code_bytes together.
uint64_t statement_size(const PackParts& parts, uint64_t rows, uint64_t quoted_code_bytes) {
  const uint64_t shared = parts.before_code.size() + parts.after_code.size();
  return parts.head.size() + rows * shared + quoted_code_bytes + (rows - 1);  // one comma between rows
}

std::string assemble(const DbConnection& db, const PackParts& parts, const std::vector<std::string>& codes,
                     uint64_t size) {
  std::string statement;
  statement.reserve(size);
  statement += parts.head;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i) statement += ',';
    statement += parts.before_code;
    statement += db.quote(codes[i]);
    statement += parts.after_code;
  }
  return statement;
}

}  // namespace

std::string build_pack_insert(const DbConnection& db, const PackValues& pack, const std::vector<std::string>& codes) {
  if (codes.empty()) return {};
  const PackParts parts = pack_parts(db, pack);
  uint64_t quoted_codes = 0;
  for (const std::string& code : codes) quoted_codes += db.quote(code).size();
  return assemble(db, parts, codes, statement_size(parts, codes.size(), quoted_codes));
}

bool insert_random_pack(DbConnection& db, const PackValues& pack, int count) {
  if (count <= 0) return false;
  const PackParts parts = pack_parts(db, pack);
  // A code is symbols of the alphabet, which escaping leaves as they are.
  const auto rows = static_cast<uint64_t>(count);
  const uint64_t size = statement_size(parts, rows, rows * (kCdkCodeLength + 2));
  // Refused before anything is made: the server would end the session.
  if (!db.fits_in_packet(size)) return false;
  std::vector<std::string> codes;
  codes.reserve(rows);
  for (int i = 0; i < count; ++i) codes.push_back(make_random_cdk_code());
  return db.db_execute(assemble(db, parts, codes, size));
}

}  // namespace cdk
