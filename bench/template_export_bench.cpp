// The template export of a table of --titles titles (10) of --packs packs
// (2) of --codes codes (5000) each: the shipped reading (one grouped
// statement for the titles, then per title one statement that reads the first
// row and lets the server count) against reading every row of each title to
// count it on the client. Both run in this process on one connection; rounds
// alternate which goes first, and every round checks that both gave the whole
// template. Needs the throwaway server: bash scripts/db-sandbox.sh start DIR;
// source DIR/env.
//   cdk_template_export_bench [--titles=N] [--packs=N] [--codes=N] [--rounds=N]
#include <optional>
#include <string>
#include <vector>

#include "connection/cdk_record.h"
#include "connection/cdk_titles.h"
#include "connection/db_connection.h"
#include "production/template_files.h"
#include "production/template_production.h"
#include "support/bench_support.h"

namespace {

using namespace cdk::bench;

class NoSink final : public cdk::TemplateRunSink {
 public:
  void board_line(const std::string&) override {}
  void progress_maximum(int) override {}
  void progress_position(int) override {}
  void status_line(const std::string&) override {}
  void refuse_over_limit(const std::string&) override {}
};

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
      text += '/';
      text += v;
    }
    text += '/';
    text += std::to_string(count);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options(argc, argv);
  const long long titles = options.number("titles", 10);
  const long long packs = options.number("packs", 2);
  const long long codes = options.number("codes", 5000);
  const int rounds = static_cast<int>(options.number("rounds", 5));
  require(titles >= 1 && packs >= 1 && codes >= 1 && codes <= cdk::kTemplatePackLimit,
          "--titles and --packs at least 1, --codes 1 to 7000");

  const Sandbox sb = sandbox();
  cdk::DbConnection db;
  connect(db, sb);
  truncate_table(db);
  std::string tpl;
  const std::string fields = "/3037,36/1,2/10/50/100/0/" + std::to_string(codes) + "\r\n";
  for (long long t = 0; t < titles; ++t) {
    for (long long p = 0; p < packs; ++p) {
      tpl += 'T';
      tpl += std::to_string(t);
      tpl += fields;
    }
  }
  NoSink sink;
  require(cdk::produce_from_template(db, tpl, sink) == cdk::TemplateRunEnd::Normal, "the template run failed");
  require(count_rows(db) == titles * packs * codes, "the template run did not make every code");

  // The two readings must agree before either is timed.
  const auto shipped = cdk::read_generation_templates(db);
  const auto stored = read_by_storing_every_row(db);
  require(shipped && stored && *shipped == *stored &&
              cdk::parse_production_template(*shipped).lines.size() == static_cast<size_t>(titles),
          "the two readings did not give the same template of every title");

  Series server_count, stored_rows;
  interleave(
      rounds,
      [&](int) {
        const auto start = Clock::now();
        const auto text = cdk::read_generation_templates(db);
        server_count.add(seconds_since(start));
        require(text && *text == *shipped, "a round of the shipped reading did not read the whole template");
      },
      [&](int) {
        const auto start = Clock::now();
        const auto text = read_by_storing_every_row(db);
        stored_rows.add(seconds_since(start));
        require(text && *text == *shipped, "a round of the stored-rows reading did not read the whole template");
      });
  truncate_table(db);
  report("BM_TemplateExportServerCountVersusStoredRows/titles:" + std::to_string(titles) +
             "/codes:" + std::to_string(titles * packs * codes),
         {{"rounds", rounds},
          {"server_count_ms", server_count.median() * 1e3},
          {"stored_rows_ms", stored_rows.median() * 1e3},
          {"ratio", median_ratio(server_count, stored_rows)}});
  return 0;
}
