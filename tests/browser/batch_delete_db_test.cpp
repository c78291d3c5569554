/*
 * Checks against a real database how codes are counted per title and deleted by title. Rows go in
 * and are counted through admin(), while the functions under test work over db, a connection of
 * the fixture's own. Each summary is copied into a Shown, so one comparison covers titles, counts
 * and order together.
 */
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
    // A fatal failure in the base SetUp returns only from that function, so it must be asked for
    // here before connecting.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(connect(db));
  }
  std::vector<Shown> summaries() {
    std::vector<Shown> shown;
    for (const auto& r : read_batch_summaries(db)) shown.push_back({r.title, r.unredeemed, r.redeemed, r.total});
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

TEST_F(BatchSummaryTest, NullTitleShowsTheCountsOfTheEmptyTitle) {
  // Deleting the NULL title's row deletes the rows whose title equals the empty text, so those are its counts.
  admin().insert_row({{"CTitle", std::nullopt}});
  admin().insert_row({{"CTitle", std::nullopt}, {"CReward", "5"}});
  auto alone = summaries();
  // Both NULL rows form one group. It shows zeros because no row has a title equal to the empty
  // text.
  EXPECT_EQ(alone, (std::vector<Shown>{{"", 0, 0, 0}}));
  admin().insert_codes(1, "", "0");
  admin().insert_codes(1, " ", "7");
  // A title of one space equals the empty title here, so the two new rows form one group: one
  // unredeemed, one redeemed. The NULL group repeats those counts.
  EXPECT_EQ(summaries(), (std::vector<Shown>{{"", 1, 1, 2}, {"", 1, 1, 2}}));
}

TEST_F(BatchSummaryTest, DeleteStatementsTakeTheTitleExactly) {
  const std::vector<std::string> titles = {"a]b", "it's", gbk_from_utf8("運"), "a\\"};
  for (const auto& t : titles) {
    admin().insert_codes(2, t, "0");
    admin().insert_codes(1, t, "9");
  }
  // This title begins two of the others, so a title cut short in a statement would delete it.
  admin().insert_codes(1, "a", "0");
  for (const auto& t : titles) {
    EXPECT_TRUE(delete_batch(db, BatchDeleteKind::Unredeemed, t)) << t;
    // Three rows went in per title: the first delete takes two, the next the last one.
    EXPECT_EQ(admin().row_count("where `CTitle`=" + admin().quote(t)), 1) << t;
    EXPECT_TRUE(delete_batch(db, BatchDeleteKind::Redeemed, t)) << t;
    EXPECT_EQ(admin().row_count("where `CTitle`=" + admin().quote(t)), 0) << t;
  }
  EXPECT_EQ(admin().row_count(), 1) << "the title a is a different batch";
  admin().insert_codes(2, "Z", "0");
  admin().insert_codes(2, "Z", "1");
  EXPECT_TRUE(delete_batch(db, BatchDeleteKind::All, "Z"));
  EXPECT_EQ(admin().row_count(), 1);
}

TEST_F(BatchSummaryTest, FailedStatementGivesNoRows) {
  admin().insert_codes(2, "A", "0");
  // Table A has rows, so an empty result here comes from the failed statement and not from an
  // empty table.
  DbConnection never_connected;
  EXPECT_TRUE(read_batch_summaries(never_connected).empty());
  EXPECT_FALSE(delete_batch(never_connected, BatchDeleteKind::All, "A"));
}

}  // namespace
}  // namespace cdk
