// The new-CDK worker's production of one pack (seeding, BatchId, --codes
// codes, 7000 unless given, the statement, the INSERT through DbConnection)
// against the mariadb client executing an INSERT of the same shape from a
// file. Rounds alternate the sides; each round starts from an empty table and
// checks that exactly the pack's rows landed. The client's rounds are new
// processes, so each is paired with a run of the client on an empty statement
// and the net figures subtract that start-up. Peak memory: fresh processes.
// Needs the throwaway server: bash scripts/db-sandbox.sh start DIR; source DIR/env.
//   cdk_new_cdk_bench [--codes=N] [--rounds=N]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "connection/db_connection.h"
#include "production/cdk_generators.h"
#include "production/new_cdk_production.h"
#include "production/pack_insert.h"
#include "runtime/gbk_text.h"
#include "support/bench_support.h"

namespace {

using namespace cdk::bench;

// The window's initial contents with the number of codes asked for.
cdk::NewCdkFields fields_for(long long codes) {
  cdk::NewCdkFields f;
  f.cdk_type = "0";
  f.title = cdk::gbk_from_utf8("超级无色经验大礼包");
  f.gold = "200000000";
  f.codes = "12";
  f.counts = "1";
  f.streng = f.forging = f.redtype = f.rednum = f.lock = "0";
  f.dbi = f.ddian = "0";
  f.count_text = std::to_string(codes);
  return f;
}

void check_rows(cdk::DbConnection& db, const cdk::NewCdkFields& f, long long codes, const char* side) {
  const long long all = count_rows(db);
  const long long ours = count_rows(db, "where binary `CTitle`=" + db.quote(f.title) + " and binary `CGold`=" + db.quote(f.gold));
  require(all == codes && ours == codes,
          std::string(side) + " left " + std::to_string(all) + " rows (" + std::to_string(ours) + " of the pack), not " +
              std::to_string(codes));
}

void tool_produce_checked(cdk::DbConnection& db, const cdk::NewCdkFields& f, long long codes, double* seconds) {
  truncate_table(db);
  const auto start = Clock::now();
  const cdk::NewCdkOutcome outcome = cdk::produce_new_cdk_batch(db, f);
  if (seconds) *seconds = seconds_since(start);
  require(outcome == cdk::NewCdkOutcome::Produced, "the worker's production failed");
  check_rows(db, f, codes, "the worker");
}

int helper(const Options& options) {
  cdk::DbConnection db;
  connect(db, sandbox());
  const long long codes = options.number("codes", cdk::kNewCdkMaxCodes);
  if (options.text("helper", "") == "produce") tool_produce_checked(db, fields_for(codes), codes, nullptr);
  std::printf("%ld\n", self_peak_kib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options(argc, argv);
  if (options.has("helper")) return helper(options);
  const long long codes = options.number("codes", cdk::kNewCdkMaxCodes);
  const int rounds = static_cast<int>(options.number("rounds", 30));
  require(codes >= 1 && codes <= cdk::kNewCdkMaxCodes, "--codes must be 1 to 7000");

  const Sandbox sb = sandbox();
  cdk::DbConnection db;
  connect(db, sb);
  TempDir dir;
  const std::string client_options = write_client_options(dir, sb);
  const std::vector<std::string> client = {"mariadb", "--defaults-file=" + client_options};
  const cdk::NewCdkFields fields = fields_for(codes);

  // The client's statement: the same pack with codes of its own (nothing makes codes unique).
  cdk::seed_thread_random();
  std::vector<std::string> client_codes;
  for (long long i = 0; i < codes; ++i) client_codes.push_back(cdk::make_random_cdk_code());
  const std::string statement =
      cdk::build_pack_insert(db, cdk::new_cdk_pack_values(fields, cdk::make_date_batch_id()), client_codes);
  const std::string statement_file = dir.file("insert.sql");
  const std::string empty_file = dir.file("empty.sql");
  write_file(statement_file, statement + ";\n");
  write_file(empty_file, "do 0;\n");

  Series tool, raw, startup;
  auto client_round = [&](bool timed) {
    truncate_table(db);
    const ProcessRun run = run_process(client, statement_file, false);
    require(run.exited_zero, "the mariadb client failed on the INSERT");
    check_rows(db, fields, codes, "the client");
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
        tool_produce_checked(db, fields, codes, timed ? &s : nullptr);
        if (timed) tool.add(s);
      },
      client_round);
  truncate_table(db);
  const ProcessRun client_measured = run_process(client, statement_file, false, true);
  require(client_measured.exited_zero, "the mariadb client failed on the INSERT");
  check_rows(db, fields, codes, "the client");
  const long client_peak = client_measured.peak_kib;
  truncate_table(db);

  const ProcessRun produce = run_self({"--helper=produce", "--codes=" + std::to_string(codes)});
  require(produce.exited_zero, "the memory helper failed to produce the pack");
  const ProcessRun connect_only = run_self({"--helper=connect"});
  require(connect_only.exited_zero, "the memory helper failed to connect");
  truncate_table(db);

  report("BM_NewCdkVersusMariadbClient/codes:" + std::to_string(codes),
         {{"rounds", rounds},
          {"worker_ms", tool.median() * 1e3},
          {"client_ms", raw.median() * 1e3},
          {"client_start_ms", startup.median() * 1e3},
          {"client_net_ms", (raw.median() - startup.median()) * 1e3},
          {"ratio", median_ratio(tool, raw)},
          {"ratio_net", ratio_net(tool, raw, startup)},
          {"statement_kB", statement.size() / 1024.0},
          {"tool_peak_MiB", produce.peak_kib / 1024.0},
          {"tool_connect_only_peak_MiB", connect_only.peak_kib / 1024.0},
          {"client_peak_MiB", client_peak / 1024.0}});
  return 0;
}
