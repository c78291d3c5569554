// The reading behind "导出CDK生成格式" (read_generation_templates) of a table
// of --codes codes (100,000 and 1,000,000) in --titles titles (100), on
// loopback and across the delaying relay (--delay_ms each way, 25), against
// the raw client (libmariadb) sending the grouped title statement and then
// one SELECT of every column and row per title, stored to count on the
// client. The server counts each side's SELECTs. Both sides must give the
// same text before any round is timed, and every round checks its text
// against it. Rounds alternate the sides; the per-title side costs a full
// scan per title (about a minute a round at 1,000,000 codes), so tables of
// 1,000,000 codes or more run --large_rounds (1) on either link.
// Needs the throwaway server: bash scripts/db-sandbox.sh start DIR; source DIR/env.
//   cdk_template_export_statements_bench [--codes=N[,N...]] [--titles=N] [--rounds=N]
//     [--relay_rounds=N] [--large_rounds=N] [--delay_ms=N] [--links=loopback,relay]
#include <mysql.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "connection/cdk_titles.h"
#include "connection/db_connection.h"
#include "production/template_files.h"
#include "support/bench_support.h"
#include "support/raw_client.h"
#include "support/relay.h"

namespace {

using namespace cdk::bench;

// At 1,000,000 codes the export must be this many times faster than one statement per title.
constexpr double kGoal = 20;
constexpr long long kGoalCodes = 1000000;

// n codes in `titles` titles; the rows of one title share their template
// fields, so any row of it is its first; every third code redeemed.
void fill(cdk::DbConnection& admin, long long n, long long titles) {
  truncate_table(admin);
  const std::string t = "(seq mod " + std::to_string(titles) + ")";
  execute(admin,
          "insert into `taiwan_dozizu`.`new_cdk` (`CIMEI`,`CRenum`,`CTitle`,`CCdk`,`CCode`,`CNumber`,`CStreng`,"
          "`CForging`,`CRedtype`,`CRednum`,`CLock`,`CGold`,`CDdian`,`CDbi`,`CReward`) select '1221120000',"
          "concat(" +
              t + " mod 2),concat('bench title '," + t + "),upper(left(md5(seq),28)),concat('3037,'," + t +
              "),concat('1,'," + t + " mod 7 + 1),'0,0','0,0','0,0','0,0','0,0',concat(" + t + "*7),concat(" + t +
              "*5),concat(" + t + "*3),if(seq mod 3=0,'888','0') from `taiwan_dozizu`.seq_1_to_" + std::to_string(n));
  require(count_rows(admin) == n, "the table does not hold the " + std::to_string(n) + " codes just made");
}

std::string text_of(MYSQL_ROW row, const unsigned long* lengths, unsigned column) {
  return row[column] ? std::string(row[column], lengths[column]) : std::string();
}

// The grouped title statement, then per title every row of it, its first row's fields and its count.
std::string per_title_statements(RawClient& raw) {
  std::vector<std::string> titles;
  {
    RawResult grouped = raw.query(cdk::grouped_title_statement());
    require(grouped != nullptr, "the grouped title statement gave no result");
    const unsigned title = column_of(grouped.get(), "CTitle");
    while (MYSQL_ROW row = mysql_fetch_row(grouped.get()))
      titles.push_back(text_of(row, mysql_fetch_lengths(grouped.get()), title));
  }
  std::string text;
  for (size_t i = 0; i < titles.size(); ++i) {
    RawResult rows = raw.query("select * from `taiwan_dozizu`.`new_cdk` where `CTitle`=" + raw.quote(titles[i]));
    require(rows != nullptr, "a title's statement gave no result");
    text += titles[i];
    MYSQL_ROW first = mysql_fetch_row(rows.get());
    require(first != nullptr, "a title had no row");
    const unsigned long* lengths = mysql_fetch_lengths(rows.get());
    for (const char* c : {"CCode", "CNumber", "CDbi", "CDdian", "CGold", "CRenum"}) {
      text += '/';
      text += text_of(first, lengths, column_of(rows.get(), c));
    }
    text += '/';
    text += std::to_string(mysql_num_rows(rows.get()));
    if (i + 1 < titles.size()) text += "\r\n";
  }
  return text;
}

// The lines' counts must add up to the table.
void check_template(const std::string& text, long long n, long long titles) {
  long long lines = 0, codes = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    ++lines;
    codes += std::atoll(line.c_str() + line.rfind('/') + 1);
    start = end + 2;
  }
  require(lines == titles && codes == n, "the template text does not give every title with its count");
}

struct Link {
  std::string name;
  cdk::DbConnection tool;
  std::optional<RawClient> raw;
  int rounds = 1;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options(argc, argv);
  const std::vector<long long> sizes = options.numbers("codes", {100000, 1000000});
  const long long titles = options.number("titles", 100);
  require(titles >= 1, "--titles must be at least 1");
  const std::string links = options.text("links", "loopback,relay");

  const Sandbox sb = sandbox();
  cdk::DbConnection admin;  // fills, checks and counts, always on loopback
  connect(admin, sb);
  StatementCounter counter(admin);
  std::optional<Relay> relay;
  std::vector<std::unique_ptr<Link>> used;
  size_t start = 0;
  while (start <= links.size()) {
    size_t comma = links.find(',', start);
    if (comma == std::string::npos) comma = links.size();
    auto link = std::make_unique<Link>();
    link->name = links.substr(start, comma - start);
    start = comma + 1;
    if (link->name == "loopback") {
      connect(link->tool, sb);
      link->raw.emplace(sb, sb.host, std::atoi(sb.port.c_str()));
      link->rounds = static_cast<int>(options.number("rounds", 3));
    } else {
      require(link->name == "relay", "--links names loopback and relay");
      relay.emplace(sb.host, std::atoi(sb.port.c_str()), static_cast<int>(options.number("delay_ms", 25)));
      require(link->tool.db_connect("127.0.0.1", sb.user, sb.password, relay->port()),
              "cannot connect through the relay");
      link->raw.emplace(sb, "127.0.0.1", relay->port());
      link->rounds = static_cast<int>(options.number("relay_rounds", 1));
      const double raw_ms = require_round_trip(*relay, [&] { link->raw->run("select 1"); });
      const double tool_ms = require_round_trip(*relay, [&] { execute(link->tool, "select 1"); });
      report("Relay/delay_ms:" + std::to_string(relay->delay_ms()),
             {{"client_round_trip_ms", raw_ms}, {"tool_round_trip_ms", tool_ms}});
    }
    used.push_back(std::move(link));
  }

  const int large_rounds = static_cast<int>(options.number("large_rounds", 1));
  for (long long n : sizes) {
    require(n >= titles, "--codes must be at least --titles");
    fill(admin, n, titles);
    for (auto& link : used) {
      // Both sides once, untimed: they must agree before either is timed.
      const std::optional<std::string> shipped = cdk::read_generation_templates(link->tool);
      require(shipped.has_value(), "the template export could not read the table");
      check_template(*shipped, n, titles);
      require(per_title_statements(*link->raw) == *shipped, "the two sides did not give the same template text");

      const int rounds = n >= kGoalCodes ? std::min(link->rounds, large_rounds) : link->rounds;
      Series tool, raw;
      long long tool_selects = 0, raw_selects = 0;
      interleave(
          rounds,
          [&](int) {
            counter.start();
            const auto t0 = Clock::now();
            const std::optional<std::string> text = cdk::read_generation_templates(link->tool);
            tool.add(seconds_since(t0));
            tool_selects = counter.since_start().selects;
            require(text && *text == *shipped, "a round of the template export did not read the whole template");
          },
          [&](int) {
            counter.start();
            const auto t0 = Clock::now();
            const std::string text = per_title_statements(*link->raw);
            raw.add(seconds_since(t0));
            raw_selects = counter.since_start().selects;
            require(text == *shipped, "a round of the per-title statements did not read the whole template");
          });
      require(raw_selects == titles + 1, "the server did not count the per-title statements");
      std::vector<std::pair<std::string, double>> figures = {
          {"rounds", rounds},
          {"delay_ms", link->name == "relay" ? relay->delay_ms() : 0},
          {"export_ms", tool.median() * 1e3},
          {"per_title_ms", raw.median() * 1e3},
          {"speedup", 1.0 / median_ratio(tool, raw)},
          {"export_selects", static_cast<double>(tool_selects)},
          {"per_title_selects", static_cast<double>(raw_selects)}};
      if (n == kGoalCodes) figures.emplace_back("goal_speedup", kGoal);
      report("BM_TemplateExportVersusPerTitle/link:" + link->name + "/titles:" + std::to_string(titles) +
                 "/codes:" + std::to_string(n),
             figures);
    }
  }
  truncate_table(admin);
  return 0;
}
