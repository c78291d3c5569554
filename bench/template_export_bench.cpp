// The template export of a table of 100,000 codes in 10 titles: the shipped
// reading (one grouped statement for the titles, then per title one statement
// that reads the first row and lets the server count) against reading every
// row of each title to count it on the client. Needs the throwaway server
// (CDK_TEST_DB_* of scripts/db-sandbox.sh).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "browser/code_list_queries.h"
#include "connection/cdk_record.h"
#include "connection/db_connection.h"
#include "production/template_files.h"
#include "production/template_production.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTitles = 10;
constexpr int kPacksPerTitle = 2;
constexpr int kCodesPerPack = 5000;

class NoSink final : public cdk::TemplateRunSink {
 public:
  void board_line(const std::string&) override {}
  void progress_maximum(int) override {}
  void progress_position(int) override {}
  void status_line(const std::string&) override {}
  void refuse_over_limit(const std::string&) override {}
};

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Every row of each title carried to the client and counted there.
std::optional<std::string> read_by_storing_every_row(cdk::DbConnection& db) {
  std::vector<std::string> titles;
  if (!db.db_execute(cdk::grouped_title_statement())) return std::nullopt;
  auto grouped = db.db_store_result();
  for (int i = 0, n = cdk::db_row_count(grouped.get()); i < n; ++i) {
    std::string t;
    cdk::db_read_field(grouped.get(), cdk::cdk_record::CTitle, t);
    titles.push_back(t);
    cdk::db_next_row(grouped.get());
  }
  std::string text;
  for (const auto& title : titles) {
    if (!db.db_execute("select * from `taiwan_dozizu`.`new_cdk` where `CTitle`=" + db.quote(title)))
      return std::nullopt;
    auto rows = db.db_store_result();
    const int count = cdk::db_row_count(rows.get());
    if (count < 1) continue;
    if (!text.empty()) text += "\r\n";
    text += title;
    for (auto c : {cdk::cdk_record::CCode, cdk::cdk_record::CNumber, cdk::cdk_record::CDbi, cdk::cdk_record::CDdian,
                   cdk::cdk_record::CGold, cdk::cdk_record::CRenum}) {
      std::string v;
      cdk::db_read_field(rows.get(), c, v);
      text += '/' + v;
    }
    text += '/' + std::to_string(count);
  }
  return text;
}

void BM_TemplateExportServerCountVersusStoredRows(benchmark::State& state) {
  const char* host = std::getenv("CDK_TEST_DB_HOST");
  const char* port = std::getenv("CDK_TEST_DB_PORT");
  const char* user = std::getenv("CDK_TEST_DB_USER");
  const char* password = std::getenv("CDK_TEST_DB_PASSWORD");
  if (!host || !port || !user || !password) {
    state.SkipWithError("no sandbox server (CDK_TEST_DB_* unset); start scripts/db-sandbox.sh and source its env");
    return;
  }
  cdk::DbConnection db;
  if (!db.db_connect(host, user, password, std::atoi(port))) {
    state.SkipWithError("cannot connect to the sandbox server");
    return;
  }
  db.db_execute("truncate table `taiwan_dozizu`.`new_cdk`");
  std::string tpl;
  for (int t = 0; t < kTitles; ++t)
    for (int p = 0; p < kPacksPerTitle; ++p)
      tpl += "T" + std::to_string(t) + "/3037,36/1,2/10/50/100/0/" + std::to_string(kCodesPerPack) + "\r\n";
  NoSink sink;
  cdk::produce_from_template(db, tpl, sink);

  // The two readings must agree before either is timed.
  const auto shipped = cdk::read_generation_templates(db);
  const auto stored = read_by_storing_every_row(db);
  if (!shipped || !stored || *shipped != *stored ||
      cdk::parse_production_template(*shipped).lines.size() != static_cast<size_t>(kTitles)) {
    state.SkipWithError("the two readings did not give the same template of every title");
    return;
  }

  double shipped_total = 0, stored_total = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    auto a = cdk::read_generation_templates(db);
    double s1 = seconds_since(t);
    t = Clock::now();
    auto b = read_by_storing_every_row(db);
    double s2 = seconds_since(t);
    if (!a || !b || *a != *shipped || *b != *shipped) {
      state.SkipWithError("a round did not read the whole template");
      break;
    }
    shipped_total += s1;
    stored_total += s2;
    state.SetIterationTime(s1);
  }
  db.db_execute("truncate table `taiwan_dozizu`.`new_cdk`");
  const double n = static_cast<double>(state.iterations());
  if (n == 0 || state.error_occurred()) return;
  state.counters["server_count_ms"] = shipped_total / n * 1e3;
  state.counters["stored_rows_ms"] = stored_total / n * 1e3;
  state.counters["ratio"] = shipped_total / stored_total;
}
BENCHMARK(BM_TemplateExportServerCountVersusStoredRows)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
