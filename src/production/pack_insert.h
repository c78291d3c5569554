#pragma once
// The one multi-row INSERT by which a production puts a pack's codes into the
// CDK table: every row shares the pack's values and has a code of its own.
#include <string>
#include <vector>

namespace cdk {

class DbConnection;

// The values the rows of one pack share (GBK texts, stored as they stand).
struct PackValues {
  std::string batch_id;  // CIMEI
  std::string cdk_type;  // CRenum
  std::string title;     // CTitle
  std::string codes;     // CCode
  std::string counts;    // CNumber
  std::string streng;    // CStreng
  std::string forging;   // CForging
  std::string redtype;   // CRedtype
  std::string rednum;    // CRednum
  std::string lock;      // CLock
  std::string gold;      // CGold
  std::string ddian;     // CDdian
  std::string dbi;       // CDbi
};

// INSERT into `taiwan_dozizu`.`new_cdk` naming the fourteen columns, then one
// row per code in order, every value a quoted literal escaped by the
// connection. Empty when there are no codes.
std::string build_pack_insert(const DbConnection& db, const PackValues& pack, const std::vector<std::string>& codes);

// Makes count random codes and inserts them in one statement; true when the
// server accepted it. A count of 0 or less, and a statement that would not fit
// in the server's packet, fail before any code is made or anything is sent.
// Throws GeneratorFailure when the codes cannot be made.
bool insert_random_pack(DbConnection& db, const PackValues& pack, int count);

}  // namespace cdk
