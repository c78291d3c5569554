#include "production/template_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "connection/db_connection.h"
#include "production/template_production.h"
#include "runtime/gbk_text.h"
#include "support/core/server_state.h"
#include "support/core/test_db.h"

namespace cdk {
namespace {

using test::ColumnValues;
using test::DbTest;

std::string g(const std::string& utf8) { return gbk_from_utf8(utf8); }

// The fields are title, CCode, CNumber, CDbi, CDdian, CGold, CRenum and the count. There is no
// line break at the end because the export writes none and is compared with this text byte for
// byte.
const std::string kSample =
    "无色大礼包(单物品)/3037/1/10/50/100/0/10\r\n"
    "无色大礼包(多物品)/3037,3037/1,2/10/50/100/0/10";

// Keeps the board lines, where results and refusals appear, and drops progress and status.
class QuietSink : public TemplateRunSink {
 public:
  void board_line(const std::string& gbk) override { lines.push_back(utf8_from_gbk(gbk)); }
  void progress_maximum(int) override {}
  void progress_position(int) override {}
  void status_line(const std::string&) override {}
  void refuse_over_limit(const std::string&) override {}
  std::vector<std::string> lines;
};

class TemplateExportTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(connect(db));
  }
  // The exported lines as UTF-8, with their titles in the server's order.
  std::vector<std::string> exported_lines() {
    // A failed read is reported here and gives no lines, so the caller's comparison fails too
    // instead of reading an empty optional.
    auto text = read_generation_templates(db);
    EXPECT_TRUE(text.has_value());
    if (!text) return {};
    EXPECT_FALSE(text->ends_with("\r\n"));
    std::vector<std::string> lines;
    for (auto& l : parse_production_template(*text).lines) lines.push_back(utf8_from_gbk(l));
    return lines;
  }
  std::map<std::string, int64_t> counts_by_title() {
    std::map<std::string, int64_t> counts;
    for (const auto& r : admin().query("select `CTitle` as t, count(*) as n from `taiwan_dozizu`.`new_cdk` group by `CTitle`"))
      counts[utf8_from_gbk(r.at("t").value_or(""))] = std::stoll(*r.at("n"));
    return counts;
  }

  DbConnection db;
};

TEST_F(TemplateExportTest, SampleCodesExportAsTheirTemplateAndProduceTheSameCountsAgain) {
  QuietSink sink;
  ASSERT_EQ(produce_from_template(db, g(kSample), sink), TemplateRunEnd::Normal);
  // One code of each pack redeemed: the count is of all rows of the title.
  admin().exec("update `taiwan_dozizu`.`new_cdk` set `CReward`='888' where `CID` in (1, 15)");

  // Each pack made ten rows, so CID 1 belongs to the first and 15 to the second. Both must still
  // be counted, giving 10 and not 9.
  auto text = read_generation_templates(db);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(utf8_from_gbk(*text), kSample);

  sink.lines.clear();
  ASSERT_EQ(produce_from_template(db, *text, sink), TemplateRunEnd::Normal);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"正在生产[无色大礼包(单物品)] CdK生产，已成功10个",
                                                  "正在生产[无色大礼包(多物品)] CdK生产，已成功10个"}));
  // Ten from the sample and ten from its export for each title.
  EXPECT_EQ(counts_by_title(), (std::map<std::string, int64_t>{{"无色大礼包(单物品)", 20}, {"无色大礼包(多物品)", 20}}));
}

TEST_F(TemplateExportTest, FieldsAreTheFirstRowsTextsWhateverTheyHold) {
  // A title holding "/" stays as it is (producing it fails as any bad line does);
  // a NULL gives an empty field; quotes and double-byte characters whose trail
  // byte is a backslash find exactly their own rows.
  admin().insert_row({{"CTitle", g("甲/乙")}, {"CCode", "1"}, {"CNumber", "2"}, {"CDbi", "3"}, {"CDdian", "4"},
                      {"CGold", "5"}, {"CRenum", "1"}});
  admin().insert_row({{"CTitle", "single"}, {"CCode", "36,37"}, {"CNumber", "1,2"}, {"CDbi", std::nullopt},
                      {"CDdian", std::nullopt}, {"CGold", "9"}, {"CRenum", "0"}});
  // A second row of the same title only raises the count: the line keeps 36,37 from the first row
  // and ends in 2.
  admin().insert_row({{"CTitle", "single"}, {"CCode", "99"}, {"CNumber", "9"}, {"CDbi", "9"}, {"CDdian", "9"},
                      {"CGold", "9"}, {"CRenum", "9"}});
  // This title and the plain 運 below must stay apart, with 3 and 2 rows.
  const std::string tricky = g("運") + "'\\";
  admin().insert_codes(3, {{"CTitle", tricky}, {"CCode", "7"}, {"CNumber", "8"}, {"CDbi", "0"}, {"CDdian", "0"},
                           {"CGold", "0"}, {"CRenum", "0"}});
  admin().insert_codes(2, {{"CTitle", g("運")}, {"CCode", "1"}, {"CNumber", "1"}, {"CDbi", "0"}, {"CDdian", "0"},
                           {"CGold", "0"}, {"CRenum", "0"}});

  auto lines = exported_lines();
  // The server decides the order of the titles, so both sides are sorted before comparing.
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected = {"甲/乙/1/2/3/4/5/1/1", "single/36,37/1,2///9/0/2",
                                       utf8_from_gbk(tricky) + "/7/8/0/0/0/0/3", "運/1/1/0/0/0/0/2"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);

  QuietSink sink;
  // The slash in the title makes nine fields out of eight. The line is refused on the board, yet
  // the run itself ends normally.
  ASSERT_EQ(produce_from_template(db, g("甲/乙/1/2/3/4/5/1/1"), sink), TemplateRunEnd::Normal);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"制作失败！礼包格式错误"}));
}

TEST_F(TemplateExportTest, EmptyTableGivesAnEmptyTemplateAndAFailedReadGivesNone) {
  // An empty table is a successful read with an empty text, which callers can tell from the
  // missing value of a failed one.
  auto empty = read_generation_templates(db);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, "");

  // With rows in the table, the missing result below can only come from the lost session.
  admin().insert_codes(2, "T");
  std::string id = admin().query_value("select id from information_schema.processlist where user='" +
                                       settings().user + "' order by id desc limit 1");
  admin().kill_connection(std::stoull(id));
  EXPECT_FALSE(read_generation_templates(db).has_value());
}

// The export as one statement per title would write it: the grouped titles in
// the server's order, then per title (a NULL one read as the empty text) all
// its rows, the first row's fields and their number; no line without rows.
std::string per_title_reference(test::AdminDb& admin) {
  std::string text;
  bool first = true;
  for (const auto& title : admin.query_column("select `CTitle` from `taiwan_dozizu`.`new_cdk` group by `CTitle`")) {
    const std::string t = title.value_or("");
    const auto rows = admin.query("select * from `taiwan_dozizu`.`new_cdk` where `CTitle`=" + admin.quote(t));
    if (rows.empty()) continue;
    if (!first) text += "\r\n";
    first = false;
    text += t;
    for (const char* c : {"CCode", "CNumber", "CDbi", "CDdian", "CGold", "CRenum"}) text += "/" + rows[0].at(c).value_or("");
    text += "/" + std::to_string(rows.size());
  }
  return text;
}

TEST_F(TemplateExportTest, OneStatementWritesWhatThePerTitleStatementsWrite) {
  auto fields = [](int i) {
    // Every sixth row leaves its fields NULL.
    auto v = [i](const std::string& text) -> std::optional<std::string> {
      if (i % 6 == 5) return std::nullopt;
      return text;
    };
    return ColumnValues{{"CCode", v(std::to_string(3000 + i))}, {"CNumber", v(std::to_string(i % 7))},
                        {"CDbi", v("1" + std::to_string(i))},   {"CDdian", v("2" + std::to_string(i))},
                        {"CGold", v(std::to_string(i * 10))},    {"CRenum", v(std::to_string(i % 2))}};
  };
  auto row = [&](const std::optional<std::string>& title, int i) {
    ColumnValues values = fields(i);
    values.emplace_back("CTitle", title);
    admin().insert_row(values);
  };
  // Titles that are one group under the collation, met in a mixed order, with
  // the empty and the NULL title among them.
  const std::vector<std::optional<std::string>> awkward = {
      "ab ", std::nullopt, "AB", "", "Ab", " ", std::nullopt, g("礼包"), "x", "X ", g("運'\\"), "it's", ""};
  int i = 0;
  for (const auto& t : awkward) row(t, i++);
  for (int k = 0; k < 92; ++k)
    for (int r = 0; r <= k % 3; ++r) row("pack" + std::to_string((k * 37) % 92), i++);
  // A row numbered below the title's earlier rows comes first in the table.
  admin().insert_row({{"CID", "100000"}, {"CTitle", "late"}, {"CCode", "second"}});
  admin().insert_row({{"CID", "99999"}, {"CTitle", "late"}, {"CCode", "first"}});
  ASSERT_EQ(std::stoi(admin().query_value(
                "select count(*) from (select 1 from `taiwan_dozizu`.`new_cdk` group by `CTitle`) as groups")),
            100);

  const std::string expected = per_title_reference(admin());
  ASSERT_NE(expected.find("late/first/"), std::string::npos);
  {
    test::StatementLog log(admin(), settings().user);
    const auto text = read_generation_templates(db);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, expected);
    EXPECT_EQ(log.statements().size(), 1u);
  }

  // Without rows of the empty title the NULL title has no line.
  admin().exec("delete from `taiwan_dozizu`.`new_cdk` where `CTitle`=''");
  const std::string without_empty = per_title_reference(admin());
  EXPECT_EQ(read_generation_templates(db).value_or("(none)"), without_empty);
  EXPECT_FALSE(without_empty.starts_with("/")) << "no line for the NULL title";
}

}  // namespace
}  // namespace cdk
