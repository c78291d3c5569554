#include <gtest/gtest.h>

#include "browser/batch_delete.h"
#include "connection/db_connection.h"
#include "runtime/gbk_text.h"
#include "support/core/test_db.h"

namespace cdk {
namespace {

using test::DbTest;

struct Shown {
  std::string title;
  long long unredeemed, redeemed, total;
  bool operator==(const Shown&) const = default;
};
// GoogleTest prints values through this operator; without it a failed comparison would list raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << s.title << " " << s.unredeemed << " " << s.redeemed << " " << s.total;
}

class BatchSummaryTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(connect(db));
  }
  std::vector<Shown> summaries() {
    std::vector<Shown> shown;
    auto rows = read_batch_summaries(db);
    EXPECT_TRUE(rows.has_value());
    if (!rows) return shown;
    for (const auto& r : *rows) shown.push_back({r.title, r.unredeemed, r.redeemed, r.total});
    return shown;
  }
  DbConnection db;
};

TEST_F(BatchSummaryTest, CountsPerTitleInTheOrderOfTheTitleFilter) {
  admin().insert_codes(3, "A", "0");
  admin().insert_codes(1, "B", "0");
  admin().insert_codes(2, "A", "888");
  EXPECT_EQ(summaries(), (std::vector<Shown>{{"A", 3, 2, 5}, {"B", 1, 0, 1}}));
  // The titles stand as the grouped title statement gives them.
  std::vector<std::string> titles;
  for (const auto& t : admin().query_column("select `CTitle` from `taiwan_dozizu`.`new_cdk` group by `CTitle`"))
    titles.push_back(t.value_or(""));
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "B"}));
}

// '0 ' equals '0' when trailing spaces are ignored, and '00' equals 0 as a number, so neither
// comparison may do the counting. Of the six rows one is unredeemed; the other five, NULL
// included, count as redeemed.
TEST_F(BatchSummaryTest, OnlyTheExactByteZeroIsUnredeemed) {
  admin().insert_codes(1, "T", "0");
  admin().insert_codes(1, "T", "");
  admin().insert_codes(1, "T", "0 ");
  admin().insert_codes(1, "T", " 0");
  admin().insert_codes(1, "T", "00");
  admin().insert_row({{"CTitle", "T"}, {"CReward", std::nullopt}});
  EXPECT_EQ(summaries(), (std::vector<Shown>{{"T", 1, 5, 6}}));
}

TEST_F(BatchSummaryTest, NullAndEmptyTitleAreOneBatch) {
  admin().insert_row({{"CTitle", std::nullopt}});
  admin().insert_row({{"CTitle", std::nullopt}, {"CReward", "5"}});
  admin().insert_codes(1, "B", "0");
  EXPECT_EQ(summaries(), (std::vector<Shown>{{"", 1, 1, 2}, {"B", 1, 0, 1}})) << "the NULL title alone";
  admin().insert_codes(1, " ", "0");
  admin().insert_codes(1, "", "7");
  EXPECT_EQ(summaries(), (std::vector<Shown>{{" ", 2, 2, 4}, {"B", 1, 0, 1}}))
      << "one row, titled as the stored empty title, with the counts of both";
  admin().exec("delete from `taiwan_dozizu`.`new_cdk` where `CTitle` is null");
  EXPECT_EQ(summaries(), (std::vector<Shown>{{" ", 1, 1, 2}, {"B", 1, 0, 1}}));
}

// Titles holding both states, and CReward texts that the collation would take for "0".
class BatchCountsAndDeletesTest : public BatchSummaryTest {
 protected:
  void fill() {
    for (const char* title : {"T", "t "})  // one batch under the collation
      for (const std::optional<std::string>& reward : kRewards) admin().insert_row({{"CTitle", title}, {"CReward", reward}});
    // The empty batch is shown as its first stored title, "", whichever state is deleted.
    admin().insert_row({{"CTitle", std::nullopt}, {"CReward", "0"}});
    admin().insert_row({{"CTitle", ""}, {"CReward", "0"}});
    admin().insert_row({{"CTitle", ""}, {"CReward", "0 "}});
    admin().insert_row({{"CTitle", std::nullopt}, {"CReward", std::nullopt}});
    admin().insert_row({{"CTitle", " "}, {"CReward", "0"}});
    admin().insert_row({{"CTitle", std::nullopt}, {"CReward", ""}});
    admin().insert_codes(2, "U", "0");
    admin().insert_codes(1, "U", "0 ");
  }
  int64_t unredeemed_rows() { return admin().row_count("where binary `CReward`='0'"); }
  int64_t redeemed_rows() { return admin().row_count("where `CReward` is null or binary `CReward`<>'0'"); }

  const std::vector<std::optional<std::string>> kRewards = {"0", "0 ", "", std::nullopt, "88", "0"};
};

TEST_F(BatchCountsAndDeletesTest, EachDeleteRemovesWhatItsRowCounts) {
  fill();
  const std::vector<Shown> before = {{"", 3, 3, 6}, {"T", 4, 8, 12}, {"U", 2, 1, 3}};
  ASSERT_EQ(summaries(), before);
  for (BatchDeleteKind kind : {BatchDeleteKind::All, BatchDeleteKind::Unredeemed, BatchDeleteKind::Redeemed}) {
    for (size_t row = 0; row < before.size(); ++row) {
      admin().truncate();
      fill();
      const int64_t unredeemed = unredeemed_rows(), redeemed = redeemed_rows();
      const Shown& b = before[row];
      SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + ", title [" + b.title + "]");
      ASSERT_TRUE(delete_batch(db, kind, b.title));
      std::vector<Shown> expected = before;
      if (kind == BatchDeleteKind::All) {
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(row));
      } else if (kind == BatchDeleteKind::Unredeemed) {
        expected[row] = {b.title, 0, b.redeemed, b.redeemed};
      } else {
        expected[row] = {b.title, b.unredeemed, 0, b.unredeemed};
      }
      EXPECT_EQ(summaries(), expected);
      // What left the table is what the row counted, state by state.
      EXPECT_EQ(unredeemed - unredeemed_rows(), kind == BatchDeleteKind::Redeemed ? 0 : b.unredeemed);
      EXPECT_EQ(redeemed - redeemed_rows(), kind == BatchDeleteKind::Unredeemed ? 0 : b.redeemed);
    }
  }
}

TEST_F(BatchSummaryTest, DeleteStatementsTakeTheTitleExactly) {
  const std::vector<std::string> titles = {"a]b", "it's", gbk_from_utf8("運"), "a\\"};
  auto count = [this](const std::string& t, const char* state) {
    return admin().row_count("where binary `CTitle`=" + admin().quote(t) + " and " + state);
  };
  for (const auto& t : titles) {
    admin().insert_codes(2, t, "0");
    admin().insert_codes(1, t, "9");
  }
  admin().insert_codes(1, "a", "0");
  admin().insert_codes(1, "a", "9");
  for (const auto& t : titles) {
    EXPECT_TRUE(delete_batch(db, BatchDeleteKind::Redeemed, t)) << t;
    EXPECT_EQ(count(t, "`CReward`='9'"), 0) << t;
    EXPECT_EQ(count(t, "`CReward`='0'"), 2) << t;
    admin().insert_codes(1, t, "9");
    EXPECT_TRUE(delete_batch(db, BatchDeleteKind::Unredeemed, t)) << t;
    EXPECT_EQ(count(t, "`CReward`='0'"), 0) << t;
    EXPECT_EQ(count(t, "`CReward`='9'"), 1) << t;
    EXPECT_TRUE(delete_batch(db, BatchDeleteKind::All, t)) << t;
    EXPECT_EQ(count(t, "true"), 0) << t;
  }
  EXPECT_EQ(admin().row_count(), 2) << "the title a is a different batch";
}

TEST_F(BatchSummaryTest, FailedReadGivesNothingRatherThanNoRows) {
  admin().insert_codes(2, "A", "0");
  DbConnection never_connected;
  EXPECT_FALSE(read_batch_summaries(never_connected).has_value());
  EXPECT_FALSE(delete_batch(never_connected, BatchDeleteKind::All, "A"));
  admin().kill_connection(std::stoull(admin().query_value(
      "select id from information_schema.processlist where user='" + settings().user + "' order by id desc limit 1")));
  EXPECT_FALSE(read_batch_summaries(db).has_value());
}

}  // namespace
}  // namespace cdk
