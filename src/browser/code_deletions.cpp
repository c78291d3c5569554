#include "browser/code_deletions.h"

#include <algorithm>

#include "connection/cdk_record.h"
#include "connection/db_connection.h"

namespace cdk {
namespace {

std::string delete_where_cid() {
  return "delete from " + std::string(cdk_record::table_bare) + " where " + std::string(cdk_record::CID);
}

// The statement for the already quoted 编号 texts; one of them gives the plain
// comparison, so a lone row is deleted by the very statement it is retried with.
std::string delete_quoted_cids(std::span<const std::string> quoted) {
  std::string s = delete_where_cid();
  if (quoted.size() == 1) return s + "=" + quoted.front();
  s += " in (";
  for (size_t i = 0; i < quoted.size(); ++i) {
    if (i > 0) s += ',';
    s += quoted[i];
  }
  s += ')';
  return s;
}

}  // namespace

std::string_view delete_all_statement() { return "delete from taiwan_dozizu.new_cdk"; }

std::string delete_same_title_statement(const DbConnection& db, CodeState state, std::string_view title) {
  // Any state other than Unredeemed takes the redeemed condition.
  return "delete from " + std::string(cdk_record::table_quoted) + " where `CTitle`=" + db.quote(title) +
         (state == CodeState::Unredeemed ? " and `CReward`='0'" : " and `CReward`!='0'");
}

std::vector<bool> delete_by_cids(DbConnection& db, std::span<const std::string> cids) {
  std::vector<bool> deleted(cids.size(), false);
  std::vector<std::string> quoted;
  quoted.reserve(cids.size());
  for (const std::string& cid : cids) quoted.push_back(db.quote(cid));
  const size_t head = delete_where_cid().size() + std::string_view(" in ()").size();

  size_t first = 0;
  while (first < quoted.size()) {
    // As many rows as the packet takes, at least one.
    size_t end = first + 1;
    uint64_t bytes = head + quoted[first].size();
    while (end < quoted.size() && db.fits_in_packet(bytes + 1 + quoted[end].size())) bytes += 1 + quoted[end++].size();
    const std::span<const std::string> chunk(quoted.data() + first, end - first);
    if (db.db_execute(delete_quoted_cids(chunk))) {
      std::fill(deleted.begin() + static_cast<std::ptrdiff_t>(first), deleted.begin() + static_cast<std::ptrdiff_t>(end),
                true);
    } else if (db.last_failure_lost_session()) {
      return deleted;
    } else if (chunk.size() > 1) {
      // The server refused a row of the statement (a trigger, a lock wait):
      // only the rows it refuses by themselves stay.
      for (size_t k = first; k < end; ++k) {
        if (db.db_execute(delete_quoted_cids({&quoted[k], 1}))) {
          deleted[k] = true;
        } else if (db.last_failure_lost_session()) {
          return deleted;
        }
      }
    }
    first = end;
  }
  return deleted;
}

}  // namespace cdk
