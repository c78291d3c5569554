/*
 * Runs produce_from_template against a real database and compares two results: the ordered reports
 * it makes to its sink and the rows it leaves in the code table. The fixture clears the sink
 * before each run and shortens the completion report, whose tail depends on the clock. Runs write
 * through `db` while the checks read through admin(), so the checks still work after the run's own
 * connection has been killed.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "connection/db_connection.h"
#include "production/cdk_generators.h"
#include "production/template_production.h"
#include "runtime/gbk_text.h"
#include "support/core/test_db.h"

namespace cdk {
namespace {

using test::DbTest;
using Events = std::vector<std::string>;

std::string g(const std::string& utf8) { return gbk_from_utf8(utf8); }

// Every report of a run, in order, as UTF-8.
class RecordingSink : public TemplateRunSink {
 public:
  // The prefixes put all kinds of report into one list, so a test checks their order across kinds
  // and not just the content of each.
  void board_line(const std::string& gbk) override { events.push_back("board:" + utf8_from_gbk(gbk)); }
  void progress_maximum(int maximum) override { events.push_back("max:" + std::to_string(maximum)); }
  void progress_position(int position) override { events.push_back("pos:" + std::to_string(position)); }
  void status_line(const std::string& gbk) override { events.push_back("status:" + utf8_from_gbk(gbk)); }
  void refuse_over_limit(const std::string& gbk) override { events.push_back("box:" + utf8_from_gbk(gbk)); }
  Events events;
};

const std::string kSample =
    "无色大礼包(单物品)/3037/1/10/50/100/0/10\r\n"
    "无色大礼包(多物品)/3037,3037/1,2/10/50/100/0/10";
// Only the part before the date and time, which a test cannot predict.
const std::string kDone = "status:已经完成批量CDK生产任务";

class TemplateProductionTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(connect(db));
  }

  // Runs a template written in UTF-8; the status event is cut to its fixed head.
  TemplateRunEnd run(const std::string& utf8_template) { return run_gbk(g(utf8_template)); }
  TemplateRunEnd run_gbk(const std::string& gbk_template) {
    // Events of an earlier run in the same test must not mix with this one.
    sink.events.clear();
    TemplateRunEnd end = produce_from_template(db, gbk_template, sink);
    // rfind with position 0 matches only at the start of the event, so it works as a starts-with
    // test.
    for (auto& e : sink.events)
      if (e.rfind(kDone, 0) == 0) e = kDone;
    return end;
  }
  int64_t rows_titled(const std::string& utf8_title) {
    return admin().row_count("where `CTitle`=" + admin().quote(g(utf8_title)));
  }

  // The connection under test, separate from the one behind admin().
  DbConnection db;
  RecordingSink sink;
};

TEST_F(TemplateProductionTest, SampleTemplateMakesTwoPacksUnderOneBatchId) {
  ASSERT_EQ(run(kSample), TemplateRunEnd::Normal);
  // The position is reported before the success line of the same pack, and the maximum comes
  // before both.
  EXPECT_EQ(sink.events, (Events{"max:2", "pos:1", "board:正在生产[无色大礼包(单物品)] CdK生产，已成功10个", "pos:2",
                                 "board:正在生产[无色大礼包(多物品)] CdK生产，已成功10个", kDone}));

  auto rows = admin().rows();
  ASSERT_EQ(rows.size(), 20u);
  const std::string batch = *rows[0].at("CIMEI");
  EXPECT_GE(batch.size(), 6u);
  EXPECT_LE(batch.size(), 11u);
  std::set<std::string> codes;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    // Expects the rows in the order of insertion: 0 to 9 belong to the first line, 10 to 19 to the
    // second.
    const bool single = i < 10;
    SCOPED_TRACE(i);
    EXPECT_EQ(*r.at("CIMEI"), batch);
    EXPECT_EQ(utf8_from_gbk(*r.at("CTitle")), single ? "无色大礼包(单物品)" : "无色大礼包(多物品)");
    EXPECT_EQ(*r.at("CCode"), single ? "3037" : "3037,3037");
    EXPECT_EQ(*r.at("CNumber"), single ? "1" : "1,2");
    // These columns get one zero for each code entry, so "3037,3037" is stored with "0,0".
    for (const char* list : {"CStreng", "CForging", "CRedtype", "CRednum", "CLock"})
      EXPECT_EQ(*r.at(list), single ? "0" : "0,0") << list;
    // Fields 4, 5 and 6 of the line go here as written, and field 7 goes to CRenum.
    EXPECT_EQ(*r.at("CDbi"), "10");
    EXPECT_EQ(*r.at("CDdian"), "50");
    EXPECT_EQ(*r.at("CGold"), "100");
    EXPECT_EQ(*r.at("CRenum"), "0");
    EXPECT_EQ(*r.at("CReward"), "0");
    const std::string& code = *r.at("CCdk");
    EXPECT_EQ(code.size(), kCdkCodeLength);
    EXPECT_EQ(code.find_first_not_of(CodeAlphabet), std::string::npos) << code;
    codes.insert(code);
  }
  // No code repeats, not even between the two packs.
  EXPECT_EQ(codes.size(), 20u);
}

TEST_F(TemplateProductionTest, EachLineIsJudgedOnItsOwn) {
  struct Case {
    std::string name, text;
    Events events;
    std::vector<std::pair<std::string, int64_t>> rows;  // rows per title
  };
  // The line repeats the count field as written and adds its own unit, so a field of "2个" shows as
  // "2个个".
  const std::string ok_b = "board:正在生产[B] CdK生产，已成功";
  // The maximum counts every line, blank and failed ones included, while the position moves only
  // for a pack that was made. Three bad counts followed by B therefore give max:4 but pos:1, and a
  // blank line between A and B gives max:3 with a last position of 2.
  const std::vector<Case> cases = {
      {"codes and counts differ", "礼包A/1,2/1/0/0/0/0/1\r\nB/1/1/0/0/0/0/2",
       {"max:2", "board:礼包[礼包A]的代码与数量格式不正确！", "pos:1", ok_b + "2个", kDone},
       {{"礼包A", 0}, {"B", 2}}},
      {"seven fields, then eight and a trailing slash", "A/1/1/0/0/0/0\r\nB/1/1/0/0/0/0/3/",
       {"max:2", "board:制作失败！礼包格式错误", "pos:1", ok_b + "3个", kDone},
       {{"A", 0}, {"B", 3}}},
      {"a blank middle line counts in the bar only", "A/1/1/0/0/0/0/1\r\n\r\nB/1/1/0/0/0/0/1",
       {"max:3", "pos:1", "board:正在生产[A] CdK生产，已成功1个", "pos:2", ok_b + "1个", kDone},
       {{"A", 1}, {"B", 1}}},
      {"a closing CR LF adds no line", "B/1/1/0/0/0/0/1\r\n", {"max:1", "pos:1", ok_b + "1个", kDone}, {{"B", 1}}},
      {"LF alone ends no line", "A/1/1/0/0/0/0/1\nB/1/1/0/0/0/0/1", {"max:1", "board:制作失败！礼包格式错误", kDone},
       {{"A", 0}}},
      {"no number, zero and negative counts", "A/1/1/0/0/0/0/x\r\nA/1/1/0/0/0/0/0\r\nA/1/1/0/0/0/0/-5\r\nB/1/1/0/0/0/0/1",
       {"max:4", "board:制作失败！", "board:制作失败！", "board:制作失败！", "pos:1", ok_b + "1个", kDone},
       {{"A", 0}, {"B", 1}}},
      {"full-width digits and a unit after the number", "B/1/1/0/0/0/0/１０\r\nB/1/1/0/0/0/0/2个",
       {"max:2", "pos:1", ok_b + "１０个", "pos:2", ok_b + "2个个", kDone}, {{"B", 12}}},
      {"the server refuses a title too long for its column",
       std::string(300, 'x') + "/1/1/0/0/0/0/1\r\nB/1/1/0/0/0/0/1",
       {"max:2", "board:制作失败！", "pos:1", ok_b + "1个", kDone}, {{"B", 1}}},
      {"empty template", "", {"max:0", kDone}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases reuse the titles A and B, so rows of an earlier case would spoil the counts.
    admin().truncate();
    EXPECT_EQ(run(c.text), TemplateRunEnd::Normal);
    EXPECT_EQ(sink.events, c.events);
    int64_t total = 0;
    for (const auto& [title, n] : c.rows) {
      EXPECT_EQ(rows_titled(title), n) << title;
      total += n;
    }
    // The total catches rows under a title the case does not list, such as the one of 300
    // characters.
    EXPECT_EQ(admin().row_count(), total);
  }
}

TEST_F(TemplateProductionTest, MoreThanTheLimitEndsTheRunAtThatPack) {
  // One over the limit, a number too large for 32 bits, and full-width digits: each has to be read
  // as more than 7000.
  for (const std::string count : {"7001", "99999999999999999999", "７００１"}) {
    SCOPED_TRACE(count);
    admin().truncate();
    // Exactly 7000 is still allowed. The limit is judged when a pack's turn comes, so A and B stay
    // stored, while D and the malformed E are never looked at and leave no report.
    EXPECT_EQ(run("A/1/1/0/0/0/0/7000\r\nB/1/1/0/0/0/0/1\r\nC/1/1/0/0/0/0/" + count + "\r\nD/1/1/0/0/0/0/1\r\nE/1"),
              TemplateRunEnd::OverLimit);
    EXPECT_EQ(sink.events,
              (Events{"max:5", "pos:1", "board:正在生产[A] CdK生产，已成功7000个", "pos:2",
                      "board:正在生产[B] CdK生产，已成功1个", "box:一次不能大于7000", "board:制作失败！超出规定最大数值"}));
    EXPECT_EQ(rows_titled("A"), 7000);
    EXPECT_EQ(rows_titled("B"), 1);
    EXPECT_EQ(admin().row_count(), 7001);
  }
}

TEST_F(TemplateProductionTest, FieldsAreStoredByteForByte) {
  // 運 ends in the byte of a backslash; quotes and backslashes must not break the statement.
  const std::string name = "運'\\\"a";
  // The trailing comma in "3037," adds no entry, so it agrees with the single count "1". In the
  // second line "1,,2" has three entries because the empty one counts, which matches "1,2,3" and
  // gives "0,0,0".
  ASSERT_EQ(run(name + "/3037,/1/1'/2\\/3\"/1/2\r\nX/1,,2/1,2,3/0/0/0/0/1"), TemplateRunEnd::Normal);
  auto rows = admin().rows("where `CTitle`=" + admin().quote(g(name)));
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& r : rows) {
    EXPECT_EQ(*r.at("CCode"), "3037,");
    EXPECT_EQ(*r.at("CNumber"), "1");
    EXPECT_EQ(*r.at("CStreng"), "0");
    EXPECT_EQ(*r.at("CDbi"), "1'");
    EXPECT_EQ(*r.at("CDdian"), "2\\");
    EXPECT_EQ(*r.at("CGold"), "3\"");
    EXPECT_EQ(*r.at("CRenum"), "1");
  }
  auto x = admin().rows("where `CTitle`='X'");
  ASSERT_EQ(x.size(), 1u);
  EXPECT_EQ(*x[0].at("CLock"), "0,0,0");
}

TEST_F(TemplateProductionTest, LostConnectionFailsEveryPackAndTheRunStillEnds) {
  // Only the connection itself can tell its own id, so it is asked before the kill.
  ASSERT_TRUE(db.db_execute("select connection_id() as id"));
  auto result = db.db_store_result();
  std::string id;
  ASSERT_TRUE(db_read_field(result.get(), "id", id));
  admin().kill_connection(std::stoull(id));
  EXPECT_EQ(run(kSample), TemplateRunEnd::Normal);
  // Each pack fails by itself and moves no position. The run makes no new connection for the
  // second pack, and it ends as Normal because only the limit gives another result.
  EXPECT_EQ(sink.events, (Events{"max:2", "board:制作失败！", "board:制作失败！", kDone}));
  EXPECT_EQ(admin().row_count(), 0);
}

}  // namespace
}  // namespace cdk
