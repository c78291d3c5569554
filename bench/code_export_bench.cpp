// Two reads of the whole CDK table against the mariadb client doing the same
// work on the same server, with the peak memory of each side:
// - the export of all codes (its statement, the consistency check, the file
//   text, the write through a temporary file) against the client running the
//   same statement into a file, and against a program on libmariadb alone
//   writing the same bytes (its own statement builds each line), on --rows
//   codes (100,000 and 1,000,000);
// - filling the delete-by-batch list (one grouped statement with the counts
//   computed on the server) against the client running the grouped title
//   statement and one SELECT of every row per title, on --batch_rows codes
//   (1,000,000) in 100 titles.
// Both sides run as fresh processes (the tool's side is this binary exec'd in
// a helper mode), each under the small launcher that reads its own peak
// memory; both so include starting and connecting. Rounds alternate the
// sides, and every round checks the work: the lines of each file and the
// export's newest line, the export's file byte for byte against the
// libmariadb program's, the list's titles and counts, the client's rows.
// Needs the throwaway server: bash scripts/db-sandbox.sh start DIR; source DIR/env.
//   cdk_code_export_bench [--rows=N[,N...]] [--batch_rows=N] [--rounds=N]
#include <mysql.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "browser/batch_delete.h"
#include "browser/code_export.h"
#include "connection/cdk_titles.h"
#include "connection/db_connection.h"
#include "runtime/file_io.h"
#include "support/bench_support.h"
#include "support/raw_client.h"

namespace {

using namespace cdk::bench;

constexpr int kTitles = 100;

// n codes made by the server in `titles` titles; every third code redeemed.
void fill(cdk::DbConnection& db, long long n, int titles) {
  truncate_table(db);
  execute(db,
          "insert into `taiwan_dozizu`.`new_cdk` (`CIMEI`,`CRenum`,`CTitle`,`CCdk`,`CCode`,`CNumber`,`CStreng`,"
          "`CForging`,`CRedtype`,`CRednum`,`CLock`,`CGold`,`CDdian`,`CDbi`,`CReward`) select '1221120000','0',"
          "concat('bench title ',seq mod " +
              std::to_string(titles) +
              "),upper(left(md5(seq),28)),'3037,3038','1,2',"
              "'0,0','0,0','0,0','0,0','0,0','100','50','10',if(seq mod 3=0,'888','0') from "
              "`taiwan_dozizu`.seq_1_to_" +
              std::to_string(n));
  require(count_rows(db) == n, "the table does not hold the " + std::to_string(n) + " codes just made");
}

class NoWindows final : public cdk::ExportAllSink {
 public:
  void rows_found(int) override {}
  void row_reached(int) override {}
  void inconsistent_row() override {}
  void rows_read() override {}
};

long long lines_in(const std::string& path) {
  const auto text = cdk::read_whole_file(path);
  return text ? std::count(text->begin(), text->end(), '\n') : -1;
}

std::string first_line(const std::string& path) {
  const auto text = cdk::read_whole_file(path, 1 << 16);
  if (!text) {
    // Larger than the cap: read the head alone.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    char buffer[4096];
    const size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    const std::string head(buffer, n);
    return head.substr(0, head.find("\r\n"));
  }
  return text->substr(0, text->find("\r\n"));
}

// The file of the export written by libmariadb alone: the server joins each
// line, the program adds CR LF and writes the whole text once.
int raw_export(const std::string& path) {
  const Sandbox sb = sandbox();
  RawClient raw(sb, sb.host, std::atoi(sb.port.c_str()));
  RawResult rows = raw.query("select concat(`CTitle`,' ',`CCdk`) from `taiwan_dozizu`.`new_cdk` order by `CID` desc");
  if (!rows) return 1;
  std::string text;
  while (MYSQL_ROW row = mysql_fetch_row(rows.get())) {
    text.append(row[0] ? row[0] : "", row[0] ? mysql_fetch_lengths(rows.get())[0] : 0);
    text += "\r\n";
  }
  rows.reset();
  return cdk::write_whole_file(path, text) ? 0 : 1;
}

// Helper modes, each a fresh process that exits 0 only when its work was done.
int helper(const Options& options) {
  const std::string mode = options.text("helper", "");
  if (mode == "raw_export") return raw_export(options.text("out", ""));
  cdk::DbConnection db;
  connect(db, sandbox());
  if (mode == "export") {
    NoWindows sink;
    return cdk::export_all_codes_to(db, options.text("out", ""), sink) == cdk::ExportOutcome::Written ? 0 : 1;
  }
  if (mode == "batch_list") {
    const long long n = options.number("rows", 0);
    const auto rows = cdk::read_batch_summaries(db);
    if (!rows) return 1;
    long long total = 0, unredeemed = 0;
    for (const auto& r : *rows) {
      total += r.total;
      unredeemed += r.unredeemed;
    }
    return rows->size() == kTitles && total == n && unredeemed == n - n / 3 ? 0 : 1;
  }
  return 2;
}

void export_all(cdk::DbConnection& db, const TempDir& dir, const std::string& client_options, long long n,
                int rounds) {
  fill(db, n, kTitles);
  // The export's first line: the newest code.
  execute(db, "select `CTitle`,`CCdk` from `taiwan_dozizu`.`new_cdk` order by `CID` desc limit 1");
  auto newest = db.db_store_result();
  std::string title, code;
  require(cdk::db_read_field(newest.get(), "CTitle", title) && cdk::db_read_field(newest.get(), "CCdk", code),
          "the newest row could not be read");
  const std::string expected_first = title + " " + code;

  const std::string ours_file = dir.file("ours.txt");
  const std::string client_file = dir.file("client.txt");
  const std::string raw_file = dir.file("raw.txt");
  const std::vector<std::string> client = {"mariadb", "--defaults-file=" + client_options, "-N", "-B", "-e",
                                           std::string(cdk::export_all_statement())};
  Series tool, raw, writer;
  long tool_peak = 0, client_peak = 0, writer_peak = 0;
  auto tool_round = [&](bool timed) {
    std::remove(ours_file.c_str());
    const ProcessRun run = run_self({"--helper=export", "--out=" + ours_file});
    require(run.exited_zero, "the export failed");
    const long long lines = lines_in(ours_file);
    require(lines == n, "the export wrote " + std::to_string(lines) + " lines");
    require(first_line(ours_file) == expected_first, "the export does not start with the newest code");
    if (!timed) return;
    tool.add(run.seconds);
    tool_peak = std::max(tool_peak, run.peak_kib);
  };
  auto client_round = [&](bool timed) {
    const ProcessRun run = run_process_into(client, "", client_file, true);
    require(run.exited_zero, "the mariadb client failed on the export statement");
    const long long lines = lines_in(client_file);
    require(lines == n, "the mariadb client wrote " + std::to_string(lines) + " lines");
    if (!timed) return;
    raw.add(run.seconds);
    client_peak = std::max(client_peak, run.peak_kib);
  };
  auto writer_round = [&](bool timed) {
    std::remove(raw_file.c_str());
    const ProcessRun run = run_self({"--helper=raw_export", "--out=" + raw_file});
    require(run.exited_zero, "the libmariadb program failed to write the export");
    if (!timed) return;
    writer.add(run.seconds);
    writer_peak = std::max(writer_peak, run.peak_kib);
  };
  auto same_bytes = [&] {
    const auto ours = cdk::read_whole_file(ours_file), theirs = cdk::read_whole_file(raw_file);
    require(ours && theirs && *ours == *theirs, "the export's file differs from the libmariadb program's");
  };
  // The three sides take turns going first.
  const std::function<void(bool)> sides[3] = {tool_round, client_round, writer_round};
  for (int r = -1; r < rounds; ++r) {
    for (int i = 0; i < 3; ++i) sides[(std::max(r, 0) + i) % 3](r >= 0);
    same_bytes();
  }
  report("BM_ExportAllVersusClient/rows:" + std::to_string(n),
         {{"rounds", rounds},
          {"export_ms", tool.median() * 1e3},
          {"client_ms", raw.median() * 1e3},
          {"ratio", median_ratio(tool, raw)},
          {"export_peak_MiB", tool_peak / 1024.0},
          {"client_peak_MiB", client_peak / 1024.0},
          {"peak_ratio", static_cast<double>(tool_peak) / static_cast<double>(client_peak)},
          {"libmariadb_ms", writer.median() * 1e3},
          {"libmariadb_ratio", median_ratio(tool, writer)},
          {"libmariadb_peak_MiB", writer_peak / 1024.0}});
}

void batch_list(cdk::DbConnection& db, const TempDir& dir, const std::string& client_options, long long n,
                int rounds) {
  fill(db, n, kTitles);
  // The per-title statements: the grouped title statement, then every row's title and CReward per title.
  std::string statements = std::string(cdk::grouped_title_statement()) + ";\n";
  for (int t = 0; t < kTitles; ++t)
    statements += "select `CTitle`,`CReward` from `taiwan_dozizu`.`new_cdk` where `CTitle`=" +
                  db.quote("bench title " + std::to_string(t)) + ";\n";
  const std::string statement_file = dir.file("per_title.sql");
  const std::string client_out = dir.file("per_title.out");
  write_file(statement_file, statements);
  const std::vector<std::string> client = {"mariadb", "--defaults-file=" + client_options, "-N", "-B"};

  Series tool, raw;
  long tool_peak = 0, client_peak = 0;
  auto tool_round = [&](bool timed) {
    const ProcessRun run = run_self({"--helper=batch_list", "--rows=" + std::to_string(n)});
    require(run.exited_zero, "the grouped statement did not give every title with its counts");
    if (!timed) return;
    tool.add(run.seconds);
    tool_peak = std::max(tool_peak, run.peak_kib);
  };
  auto client_round = [&](bool timed) {
    const ProcessRun run = run_process_into(client, statement_file, client_out, true);
    require(run.exited_zero, "the mariadb client failed on the per-title statements");
    const long long lines = lines_in(client_out);
    require(lines == n + kTitles, "the mariadb client wrote " + std::to_string(lines) + " lines");
    if (!timed) return;
    raw.add(run.seconds);
    client_peak = std::max(client_peak, run.peak_kib);
  };
  warm_up_and_interleave(rounds, tool_round, client_round);
  report("BM_BatchListVersusPerTitleStatements/rows:" + std::to_string(n),
         {{"rounds", rounds},
          {"grouped_ms", tool.median() * 1e3},
          {"per_title_ms", raw.median() * 1e3},
          {"speedup", 1.0 / median_ratio(tool, raw)},
          {"grouped_peak_MiB", tool_peak / 1024.0},
          {"per_title_peak_MiB", client_peak / 1024.0}});
}

}  // namespace

int main(int argc, char** argv) {
  const Options options(argc, argv);
  if (options.has("helper")) return helper(options);
  const std::vector<long long> sizes = options.numbers("rows", {100000, 1000000});
  const long long batch_rows = options.number("batch_rows", 1000000);
  const int rounds = static_cast<int>(options.number("rounds", 5));
  require(batch_rows >= kTitles, "--batch_rows must be at least 100");

  const Sandbox sb = sandbox();
  cdk::DbConnection db;
  connect(db, sb);
  TempDir dir;
  const std::string client_options = write_client_options(dir, sb);
  for (long long n : sizes) export_all(db, dir, client_options, n, rounds);
  batch_list(db, dir, client_options, batch_rows, std::max(1, rounds * 3 / 5));
  truncate_table(db);
  return 0;
}
