/*
 * Composes the DELETE statements for one code, for the whole table and for one title in one state.
 * It builds text and runs nothing; the connection is needed for quoting the values.
 */
#include "browser/code_deletions.h"

#include "connection/cdk_record.h"
#include "connection/db_connection.h"

namespace cdk {

std::string delete_by_cid_statement(const DbConnection& db, std::string_view cid) {
  return "delete from " + std::string(cdk_record::table_bare) + " where " + std::string(cdk_record::CID) + "=" +
         db.quote(cid);
}

std::string_view delete_all_statement() { return "delete from taiwan_dozizu.new_cdk"; }

std::string delete_same_title_statement(const DbConnection& db, CodeState state, std::string_view title) {
  // Any state other than Unredeemed takes the redeemed condition.
  return "delete from " + std::string(cdk_record::table_quoted) + " where `CTitle`=" + db.quote(title) +
         (state == CodeState::Unredeemed ? " and `CReward`='0'" : " and `CReward`!='0'");
}

}  // namespace cdk
