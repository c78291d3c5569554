#include "browser/code_deletions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/db_connection.h"
#include "support/core/server_state.h"
#include "support/core/test_db.h"

namespace cdk {
namespace {

class DeleteByCidsTest : public test::DbTest {
 protected:
  void TearDown() override {
    admin().exec("drop trigger if exists `taiwan_dozizu`.`refuse_delete`");
    DbTest::TearDown();
  }
  void refuse_deletes_of(const std::string& title) {
    admin().exec("create trigger `taiwan_dozizu`.`refuse_delete` before delete on `taiwan_dozizu`.`new_cdk` "
                 "for each row begin if old.`CTitle`=" +
                 admin().quote(title) + " then signal sqlstate '45000' set message_text='refused'; end if; end");
  }
  static std::vector<std::string> numbered(int from, int to) {
    std::vector<std::string> cids;
    for (int i = from; i <= to; ++i) cids.push_back(std::to_string(i));
    return cids;
  }
  // The 编号 literals of a DELETE by CID, in statement order.
  static std::vector<std::string> cids_of(const std::string& statement) {
    std::vector<std::string> cids;
    for (size_t quote = statement.find('\''); quote != std::string::npos;) {
      const size_t end = statement.find('\'', quote + 1);
      cids.push_back(statement.substr(quote + 1, end - quote - 1));
      quote = statement.find('\'', end + 1);
    }
    return cids;
  }
};

TEST_F(DeleteByCidsTest, SplitUnderThePacketAndRetriedRowByRowOnlyWhereTheServerRefused) {
  constexpr uint64_t kLimit = 1024;
  test::PacketLimit limit(admin(), kLimit);
  DbConnection db;
  ASSERT_TRUE(connect(db));
  admin().insert_codes(100, "go", "0");
  admin().insert_codes(10, "keep", "0");  // CIDs 101 to 110
  admin().insert_codes(890, "go", "5");
  refuse_deletes_of("keep");
  const std::vector<std::string> cids = numbered(1, 1000);

  test::StatementLog log(admin(), settings().user);
  const std::vector<bool> deleted = delete_by_cids(db, cids);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(deleted[static_cast<size_t>(i)], i < 100 || i >= 110) << i + 1;
  EXPECT_EQ(admin().row_count(), 10);
  EXPECT_EQ(admin().row_count("where `CTitle`='keep'"), 10);

  std::vector<std::string> listed, retried, expected_retried;
  int lists = 0;
  for (const std::string& s : log.statements()) {
    SCOPED_TRACE(s);
    EXPECT_LT(s.size() + 1, kLimit);
    const std::vector<std::string> in_it = cids_of(s);
    if (s.starts_with("delete from taiwan_dozizu.new_cdk where CID in (")) {
      ++lists;
      listed.insert(listed.end(), in_it.begin(), in_it.end());
      // The statements holding a refused row are retried one row at a time.
      bool refused = false;
      for (const std::string& c : in_it) refused = refused || (std::stoi(c) > 100 && std::stoi(c) <= 110);
      if (refused) expected_retried.insert(expected_retried.end(), in_it.begin(), in_it.end());
    } else {
      ASSERT_TRUE(s.starts_with("delete from taiwan_dozizu.new_cdk where CID='"));
      ASSERT_EQ(in_it.size(), 1u);
      retried.push_back(in_it[0]);
    }
  }
  EXPECT_GT(lists, 1);
  EXPECT_EQ(listed, cids) << "every row is sent once, in order";
  EXPECT_EQ(retried, expected_retried);
}

TEST_F(DeleteByCidsTest, ARowTooLargeForThePacketStaysAndALostSessionStopsEverything) {
  constexpr uint64_t kLimit = 1024;
  test::PacketLimit limit(admin(), kLimit);
  DbConnection db;
  ASSERT_TRUE(connect(db));
  admin().insert_codes(6, "T", "0");
  // A 编号 whose statement cannot be sent is refused by itself; its neighbours go.
  EXPECT_EQ(delete_by_cids(db, std::vector<std::string>{"1", std::string(kLimit, '9'), "2", "2", "x' or '1'='1"}),
            (std::vector<bool>{true, false, true, true, true}));
  EXPECT_EQ(admin().row_count(), 4);

  admin().kill_connection(std::stoull(admin().query_value(
      "select id from information_schema.processlist where user='" + settings().user + "' order by id desc limit 1")));
  EXPECT_EQ(delete_by_cids(db, numbered(3, 6)), std::vector<bool>(4, false));
  EXPECT_TRUE(db.last_failure_lost_session());
  EXPECT_EQ(admin().row_count(), 4);
}

}  // namespace
}  // namespace cdk
