/*
 * Checks the production that sends one INSERT per code, where codes are digests of batch id,
 * running number and salt. With a fixed salt the tests can work out the codes in advance, compare
 * them with the stored rows, or make the server refuse a chosen one. The return value under test
 * is the number of statements that succeeded.
 */
#include "production/single_pack_production.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/db_connection.h"
#include "production/cdk_generators.h"
#include "runtime/gbk_text.h"
#include "support/core/test_db.h"

namespace cdk {
namespace {

using test::DbRow;

class SinglePackDbTest : public test::DbTest {
 protected:
  void TearDown() override {
    // Dropped before the base teardown and only if a test asked for it, since a trigger left
    // behind would affect later inserts into the table.
    if (trigger_made_) admin().exec("drop trigger if exists `taiwan_dozizu`.`refuse_one_code`");
    test::DbTest::TearDown();
  }
  void refuse_code(const std::string& code) {
    // Set before the statement runs, so teardown also cleans up if exec fails part of the way. The
    // drop tolerates a missing trigger.
    trigger_made_ = true;
    admin().exec("create trigger `taiwan_dozizu`.`refuse_one_code` before insert on `taiwan_dozizu`.`new_cdk` "
                 "for each row begin if NEW.CCdk = " +
                 admin().quote(code) + " then signal sqlstate '45000' set message_text = 'refused'; end if; end");
  }

  bool trigger_made_ = false;
};

SinglePackValues distinct_values() {
  SinglePackValues v;
  v.cdk_type = "1";
  // Ends in a real backslash, which would swallow the closing quote of the SQL literal if it were
  // not escaped. The backslash-like second byte of 運 must survive too.
  v.title = gbk_from_utf8("礼包'運\\");
  v.gold = "200000000";
  v.items = {"3037,36,37", "1,2,3", "4,5,6", "7,8,9", "1,2,3", "10,11,12", "0,1,0"};
  return v;
}

TEST_F(SinglePackDbTest, EachCodeItsOwnRowWithTheSharedValuesAndTheSaltedHash) {
  DbConnection db;
  ASSERT_TRUE(connect(db));
  // A salt of backslash bytes only. It goes into the digest as raw bytes and must not be changed
  // by any escaping on the way.
  const std::string salt(kHashSaltLength, '\x5C');
  const SinglePackValues v = distinct_values();
  EXPECT_EQ(insert_hash_codes(db, v, "12312359590", salt, 3), 3);

  const std::vector<DbRow> rows = admin().rows();
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const DbRow& r = rows[i];
    EXPECT_EQ(r.at("CIMEI"), "12312359590");
    EXPECT_EQ(r.at("CRenum"), "1");
    EXPECT_EQ(r.at("CTitle"), v.title);
    // Running numbers start at 1, so row 0 holds the code of number 1.
    EXPECT_EQ(r.at("CCdk"), make_hash_cdk_code("12312359590", static_cast<int>(i) + 1, salt));
    EXPECT_EQ(r.at("CCode"), "3037,36,37");
    EXPECT_EQ(r.at("CNumber"), "1,2,3");
    EXPECT_EQ(r.at("CStreng"), "4,5,6");
    EXPECT_EQ(r.at("CForging"), "7,8,9");
    EXPECT_EQ(r.at("CRedtype"), "1,2,3");
    EXPECT_EQ(r.at("CRednum"), "10,11,12");
    EXPECT_EQ(r.at("CLock"), "0,1,0");
    EXPECT_EQ(r.at("CGold"), "200000000");
    // Left to the table's defaults.
    EXPECT_EQ(r.at("CDdian"), "0");
    EXPECT_EQ(r.at("CDbi"), "0");
    EXPECT_EQ(r.at("CReward"), "0");
  }
  EXPECT_NE(rows[0].at("CCdk"), make_hash_cdk_code("12312359590", 1)) << "the salt is in the digest";

  // A count of zero or less inserts nothing and returns 0, not a negative number.
  EXPECT_EQ(insert_hash_codes(db, v, "1", salt, 0), 0);
  EXPECT_EQ(insert_hash_codes(db, v, "1", salt, -3), 0);
  EXPECT_EQ(admin().row_count(), 3);
}

TEST_F(SinglePackDbTest, ARefusedStatementIsNoSuccessAndTheOthersStillGoIn) {
  DbConnection db;
  ASSERT_TRUE(connect(db));
  const std::string salt = draw_hash_salt();
  // The code of number 2 is computed with the salt that the insert will use, so the trigger hits
  // exactly the middle of three statements.
  refuse_code(make_hash_cdk_code("541235", 2, salt));
  EXPECT_EQ(insert_hash_codes(db, distinct_values(), "541235", salt, 3), 2);
  // Number 3 keeps its own code after the refusal: numbers are not moved up to fill the gap.
  EXPECT_EQ(admin().column("CCdk"), (std::vector<std::optional<std::string>>{make_hash_cdk_code("541235", 1, salt),
                                                                             make_hash_cdk_code("541235", 3, salt)}));
}

}  // namespace
}  // namespace cdk
