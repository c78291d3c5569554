/*
 * Checks how a pack of codes is built into one INSERT and sent, without a window. One test sends a
 * built statement and compares the stored columns. The other works out the largest statement that
 * a server with a lowered packet limit accepts, then adds one byte per row and expects a refusal
 * before sending. Both use their own tool connection and read the outcome through the admin
 * connection.
 */
#include "production/pack_insert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/db_connection.h"
#include "production/cdk_generators.h"
#include "runtime/gbk_text.h"
#include "support/core/server_state.h"
#include "support/core/test_db.h"

namespace cdk {
namespace {

using test::DbTest;

class PackInsertTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A failed assertion in the base SetUp returns from that function only, so this check keeps
    // the connection attempt from running without its preconditions.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(connect(db));
  }
  int64_t statements_inserted() {
    return std::stoll(admin().query_value(
        "select variable_value from information_schema.global_status where variable_name='COM_INSERT'"));
  }

  DbConnection db;
};

// The title ends in a quote and a backslash, so it also shows that the value comes back unchanged
// after escaping.
TEST_F(PackInsertTest, EveryValueLandsInItsOwnColumn) {
  // Thirteen values that differ from one another, so no two columns can trade places unseen.
  const PackValues pack{"b-imei", "t-renum", gbk_from_utf8("标题'\\"), "c-code", "n-number", "s-streng", "f-forging",
                        "r-redtype", "v-rednum", "l-lock", "g-gold", "d-ddian", "i-dbi"};
  const std::vector<std::string> codes = {"CODEAAAAAAAAAAAAAAAAAAAAAAA1", "CODEBBBBBBBBBBBBBBBBBBBBBBB2"};
  ASSERT_TRUE(db.db_execute(build_pack_insert(db, pack, codes)));
  const auto rows = admin().rows();
  ASSERT_EQ(rows.size(), 2u);
  for (size_t i = 0; i < rows.size(); ++i) {
    const test::DbRow& r = rows[i];
    SCOPED_TRACE(i);
    const std::vector<std::pair<const char*, std::string>> expected = {
        {"CIMEI", pack.batch_id}, {"CRenum", pack.cdk_type}, {"CTitle", pack.title},     {"CCdk", codes[i]},
        {"CCode", pack.codes},    {"CNumber", pack.counts},  {"CStreng", pack.streng},   {"CForging", pack.forging},
        {"CRedtype", pack.redtype}, {"CRednum", pack.rednum}, {"CLock", pack.lock},      {"CGold", pack.gold},
        {"CDdian", pack.ddian},   {"CDbi", pack.dbi},        {"CReward", "0"},
    };
    for (const auto& [column, value] : expected) EXPECT_EQ(r.at(column).value_or("NULL"), value) << column;
  }
}

TEST_F(PackInsertTest, APackOverTheServersPacketIsRefusedUnsentAndTheConnectionStays) {
  constexpr uint64_t kLimit = 65536;
  test::PacketLimit limit(admin(), kLimit);
  DbConnection small;
  // Connected after the limit is lowered, because a session takes its packet size from the
  // server's global value when it starts.
  ASSERT_TRUE(connect(small));
  ASSERT_EQ(small.max_allowed_packet(), kLimit);
  // The padding is shared out over the rows, so several row counts also cover divisions that leave
  // a remainder.
  for (int rows : {1, 2, 7}) {
    SCOPED_TRACE(rows);
    admin().truncate();
    // Item codes padded so the statement is the largest the server takes.
    PackValues pack{"1", "0", "T", "", "1", "0", "0", "0", "0", "0", "0", "0", "0"};
    // Placeholder codes of the real length give the same statement size as the random codes drawn
    // later.
    const std::vector<std::string> codes(static_cast<size_t>(rows), std::string(kCdkCodeLength, 'A'));
    const uint64_t bare = build_pack_insert(small, pack, codes).size();
    // Each row repeats the item codes, so one more character costs as many bytes as there are
    // rows. The target is 65536 - 2 = 65534 bytes. With 7 rows the rounding down leaves at most 6
    // bytes unused.
    pack.codes.assign((kLimit - 2 - bare) / static_cast<uint64_t>(rows), '7');
    const uint64_t largest = build_pack_insert(small, pack, codes).size();
    ASSERT_LE(largest, kLimit - 2);
    // One more character per row no longer fits, so the next size up is the first one refused.
    ASSERT_GT(largest + static_cast<uint64_t>(rows), kLimit - 2);

    int64_t statements = statements_inserted();
    EXPECT_TRUE(insert_random_pack(small, pack, rows));
    EXPECT_EQ(statements_inserted(), statements + 1);
    EXPECT_EQ(admin().row_count("where length(`CCode`)=" + std::to_string(pack.codes.size())), rows);

    // Adds one byte per row, which takes the statement over 65534 bytes.
    pack.codes += '7';
    statements = statements_inserted();
    EXPECT_FALSE(insert_random_pack(small, pack, rows));
    EXPECT_EQ(statements_inserted(), statements) << "nothing was sent";
    // The rows of the accepted pack remain and the refused one added none.
    EXPECT_EQ(admin().row_count(), rows);
  }
  // Still the same session: it takes the next pack.
  PackValues ordinary{"1", "0", "T", "12", "1", "0", "0", "0", "0", "0", "0", "0", "0"};
  EXPECT_TRUE(insert_random_pack(small, ordinary, 3));
  EXPECT_EQ(admin().row_count("where `CCode`='12'"), 3);
}

}  // namespace
}  // namespace cdk
