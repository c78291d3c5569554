// A template of --packs packs (10 unless given) of --codes codes (7000)
// through the batch worker's path (parsing, generation, statements, INSERTs
// through DbConnection) against the mariadb client sending statements of the
// same shape from a file. Rounds alternate the sides; each round starts from
// an empty table and checks every pack's board line and every row. The
// client's rounds are new processes, paired with a run on an empty statement
// whose start-up the net figures subtract. Peak memory: fresh processes.
// Needs the throwaway server: bash scripts/db-sandbox.sh start DIR; source DIR/env.
//   cdk_template_bench [--packs=N] [--codes=N] [--rounds=N]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "connection/db_connection.h"
#include "production/cdk_generators.h"
#include "production/pack_insert.h"
#include "production/template_production.h"
#include "runtime/gbk_text.h"
#include "support/bench_support.h"

namespace {

using namespace cdk::bench;

// After the name come CCode, CNumber, CDbi, CDdian, CGold, CRenum and the number of codes, so 7000
// codes end the line in "/10/50/100/0/7000". check_rows() looks for the same CCode and CNumber
// values; change them together.
std::string template_line(long long codes) {
  return cdk::gbk_from_utf8("无色大礼包(多物品)/3037,3037/1,2/10/50/100/0/") + std::to_string(codes);
}

// Counts what the run reports; anything but a success line per pack fails the round.
class CheckingSink final : public cdk::TemplateRunSink {
 public:
  explicit CheckingSink(std::string success) : success_(std::move(success)) {}
  // The comparison is on exact GBK bytes, so a success line with another name or count lands in
  // others.
  void board_line(const std::string& gbk) override { gbk == success_ ? ++successes : ++others; }
  void progress_maximum(int) override {}
  void progress_position(int) override {}
  void status_line(const std::string&) override {}
  void refuse_over_limit(const std::string&) override { ++others; }
  int successes = 0;
  int others = 0;

 private:
  std::string success_;
};

// Two counts are needed: the total shows leftover or missing rows, the filtered one shows rows
// that hold other items than the template's.
void check_rows(cdk::DbConnection& db, long long expected, const char* side) {
  const long long all = count_rows(db);
  const long long ours = count_rows(db, "where binary `CCode`='3037,3037' and binary `CNumber`='1,2'");
  require(all == expected && ours == expected,
          std::string(side) + " left " + std::to_string(all) + " rows, not " + std::to_string(expected));
}

// Only produce_from_template() is timed; emptying the table, building the expected line and
// checking the result stay outside the clock. A null seconds means an untimed run, which is
// checked just the same.
void tool_run_checked(cdk::DbConnection& db, const std::string& text, long long packs, long long codes,
                      double* seconds) {
  truncate_table(db);
  const cdk::TemplateLine line = cdk::parse_template_line(template_line(codes));
  // All lines of the text are identical, so one expected success line serves every pack.
  CheckingSink sink(cdk::template_success_line(line.name, line.count_text));
  const auto start = Clock::now();
  const cdk::TemplateRunEnd end = cdk::produce_from_template(db, text, sink);
  if (seconds) *seconds = seconds_since(start);
  // Checked before the rows, so a refused pack is reported by its board lines and not as a wrong
  // row count.
  require(end == cdk::TemplateRunEnd::Normal && sink.successes == packs && sink.others == 0,
          "the template run reported " + std::to_string(sink.successes) + " packs made and " +
              std::to_string(sink.others) + " other lines");
  check_rows(db, packs * codes, "the template run");
}

// CRLF goes between lines and not after the last, so the text has no empty line at its end.
std::string template_text(long long packs, long long codes) {
  std::string text;
  for (long long i = 0; i < packs; ++i) text += template_line(codes) + (i + 1 < packs ? "\r\n" : "");
  return text;
}

// Runs in a fresh process started by main. "run" does the whole template, while another value only
// connects, which gives the memory baseline to set against it.
int helper(const Options& options) {
  cdk::DbConnection db;
  connect(db, sandbox());
  const long long packs = options.number("packs", 10), codes = options.number("codes", 7000);
  if (options.text("helper", "") == "run") tool_run_checked(db, template_text(packs, codes), packs, codes, nullptr);
  std::printf("%ld\n", self_peak_kib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options(argc, argv);
  // Must come before the benchmark's own work, or the helper process would start helpers of its
  // own.
  if (options.has("helper")) return helper(options);
  const long long packs = options.number("packs", 10);
  const long long codes = options.number("codes", 7000);
  const int rounds = static_cast<int>(options.number("rounds", 5));
  require(packs >= 1, "--packs must be at least 1");
  require(codes >= 1 && codes <= cdk::kTemplatePackLimit, "--codes must be 1 to 7000");

  const Sandbox sb = sandbox();
  cdk::DbConnection db;
  connect(db, sb);
  // Holds the options and statement files, so it has to live until the last client run.
  TempDir dir;
  const std::string client_options = write_client_options(dir, sb);
  const std::vector<std::string> client = {"mariadb", "--defaults-file=" + client_options};
  const std::string text = template_text(packs, codes);

  // The same packs as statements for the client, one per line.
  const cdk::TemplateLine parsed = cdk::parse_template_line(template_line(codes));
  // The parsed fields fill the client's statements below, so the line must be known to be a pack
  // first.
  require(parsed.kind == cdk::TemplateLineKind::Pack, "the benchmark's template line does not parse");
  const std::string zeros = cdk::zero_list(parsed.code_entries);
  cdk::seed_thread_random();
  // One set of values, batch id included, is shared by all packs; only the codes differ.
  const cdk::PackValues pack{cdk::make_date_batch_id(), parsed.cdk_type, parsed.name,  parsed.codes, parsed.counts,
                             zeros, zeros, zeros, zeros, zeros, parsed.gold, parsed.ddian, parsed.dbi};
  // Built once, before any round. Each client round therefore sends the same codes again, and its
  // time covers no parsing or generation, which the tool's time does include.
  std::string statements;
  for (long long p = 0; p < packs; ++p) {
    std::vector<std::string> pack_codes;
    for (long long i = 0; i < codes; ++i) pack_codes.push_back(cdk::make_random_cdk_code());
    statements += cdk::build_pack_insert(db, pack, pack_codes) + ";\n";
  }
  const std::string statement_file = dir.file("packs.sql");
  const std::string empty_file = dir.file("empty.sql");
  write_file(statement_file, statements);
  // A statement that returns no rows, so the run costs little more than starting, connecting and
  // quitting.
  write_file(empty_file, "do 0;\n");

  Series tool, raw, startup;
  // The start-up run follows the INSERT run directly, so both meet similar machine conditions.
  // Warm-up rounds go through the same checks but add no times.
  auto client_round = [&](bool timed) {
    // Needed before each round because check_rows() expects exactly packs * codes rows.
    truncate_table(db);
    const ProcessRun run = run_process(client, statement_file, false);
    require(run.exited_zero, "the mariadb client failed on the INSERTs");
    check_rows(db, packs * codes, "the client");
    const ProcessRun alone = run_process(client, empty_file, false);
    require(alone.exited_zero, "the mariadb client failed to start and quit");
    if (!timed) return;
    raw.add(run.seconds);
    startup.add(alone.seconds);
  };

  warm_up_and_interleave(
      rounds,
      [&](bool timed) {
        double s = 0;
        // The null pointer in the warm-up round keeps its time from being taken at all.
        tool_run_checked(db, text, packs, codes, timed ? &s : nullptr);
        if (timed) tool.add(s);
      },
      client_round);
  truncate_table(db);
  // Memory is measured in a run of its own, so the launcher's start never enters the timed rounds.
  const ProcessRun client_measured = run_process(client, statement_file, false, true);
  require(client_measured.exited_zero, "the mariadb client failed on the INSERTs");
  check_rows(db, packs * codes, "the client");
  const long client_peak = client_measured.peak_kib;
  truncate_table(db);

  const std::vector<std::string> sizes = {"--packs=" + std::to_string(packs), "--codes=" + std::to_string(codes)};
  // The sizes are passed on explicitly, since the helper would otherwise use its defaults of 10
  // and 7000 whatever this run was given.
  std::vector<std::string> run_args = {"--helper=run"};
  run_args.insert(run_args.end(), sizes.begin(), sizes.end());
  // This process already holds the statement text and the codes' leftovers, so its own peak would
  // say little about the tool.
  const ProcessRun run = run_self(run_args);
  require(run.exited_zero, "the memory helper failed to run the template");
  // No sizes are needed, as this mode makes no packs.
  const ProcessRun connect_only = run_self({"--helper=connect"});
  require(connect_only.exited_zero, "the memory helper failed to connect");
  // The helper checks its rows but leaves them in the table.
  truncate_table(db);

  // Both ratios put the tool over the client, so below 1 the tool is faster. ratio is the median
  // of per-round ratios, ratio_net a quotient of medians, so the two need not agree even with a
  // tiny start-up. codes_per_s for 10 packs of 7000 in 0.5 s is 140000; peaks are KiB divided by
  // 1024.
  report("BM_TemplateRunVersusMariadbClient/packs:" + std::to_string(packs) + "/codes:" + std::to_string(codes),
         {{"rounds", rounds},
          {"worker_ms", tool.median() * 1e3},
          {"client_ms", raw.median() * 1e3},
          {"client_start_ms", startup.median() * 1e3},
          {"client_net_ms", (raw.median() - startup.median()) * 1e3},
          {"ratio", median_ratio(tool, raw)},
          {"ratio_net", ratio_net(tool, raw, startup)},
          {"codes_per_s", packs * codes / tool.median()},
          {"tool_peak_MiB", run.peak_kib / 1024.0},
          {"tool_connect_only_peak_MiB", connect_only.peak_kib / 1024.0},
          {"client_peak_MiB", client_peak / 1024.0}});
  return 0;
}
