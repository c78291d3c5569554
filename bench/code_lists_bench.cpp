// Loading a page of the unredeemed list through the tool's core path (the
// count, the page statement, the rows read into list rows) against the raw
// mariadb client running the same two statements, on a table of --rows codes
// (100,000 and 1,000,000 unless given), first and last page. Rounds alternate
// the two sides; every round checks the count and the rows it got. The client
// is one session kept open for the run, as the tool's connection is, so its
// rounds hold no start-up. Peak memory: a fresh process of this binary loading
// the page once, against the client doing the same.
// Needs the throwaway server: bash scripts/db-sandbox.sh start DIR; source DIR/env.
//   cdk_code_lists_bench [--rows=N[,N...]] [--rounds=N]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "browser/code_list_queries.h"
#include "connection/db_connection.h"
#include "support/bench_support.h"

namespace {

using namespace cdk::bench;

constexpr int kPageSize = 1000;

struct PageExpectation {
  long long rows_in_table;
  int page;
  size_t rows;
  std::string first_cid, last_cid;
};

// The table holds CIDs 1..n; pages run newest first.
PageExpectation expect_page(long long n, bool last) {
  const int pages = cdk::page_count_for(n, kPageSize);
  const int page = last ? pages : 1;
  const long long first = n - static_cast<long long>(page - 1) * kPageSize;
  const long long count = std::min<long long>(kPageSize, first);
  return {n, page, static_cast<size_t>(count), std::to_string(first), std::to_string(first - count + 1)};
}

// The tool's road: count, page count, page rows.
void tool_load_checked(cdk::DbConnection& db, const PageExpectation& e) {
  const long long counted = cdk::count_codes(db, cdk::CodeState::Unredeemed, "").value_or(-1);
  require(counted == e.rows_in_table, "the tool counted " + std::to_string(counted) + " codes");
  const int pages = cdk::page_count_for(counted, kPageSize);
  const std::vector<cdk::CodeListRow> rows =
      cdk::read_code_page(db, cdk::CodeState::Unredeemed, "", e.page == 1 ? 1 : pages, kPageSize)
          .value_or(std::vector<cdk::CodeListRow>());
  require(rows.size() == e.rows, "the tool loaded " + std::to_string(rows.size()) + " rows");
  require(rows.front().at(0) == e.first_cid && rows.back().at(0) == e.last_cid, "the tool loaded the wrong page");
}

std::string client_statements(const cdk::DbConnection& db, const PageExpectation& e) {
  return cdk::count_statement(db, cdk::CodeState::Unredeemed, "") + ";\n" +
         cdk::page_statement(db, cdk::CodeState::Unredeemed, "", static_cast<long long>(e.page - 1) * kPageSize,
                             kPageSize) +
         ";\n";
}

void client_lines_checked(const std::vector<std::string>& lines, const PageExpectation& e) {
  require(lines.size() == 1 + e.rows, "the client returned " + std::to_string(lines.size()) + " lines");
  require(lines[0] == std::to_string(e.rows_in_table), "the client counted " + lines[0]);
  require(lines[1].substr(0, lines[1].find('\t')) == e.first_cid &&
              lines.back().substr(0, lines.back().find('\t')) == e.last_cid,
          "the client read the wrong page");
}

// A fresh process: connect, and with --load the page once; prints its peak.
int helper(const Options& options) {
  cdk::DbConnection db;
  connect(db, sandbox());
  if (options.text("helper", "") == "load")
    tool_load_checked(db, expect_page(options.number("rows", 0), options.number("last_page", 0) != 0));
  std::printf("%ld\n", self_peak_kib());
  return 0;
}

long helper_peak(const std::vector<std::string>& args) {
  const ProcessRun run = run_self(args);
  require(run.exited_zero, "the memory helper failed");
  return run.peak_kib;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options(argc, argv);
  if (options.has("helper")) return helper(options);
  const std::vector<long long> sizes = options.numbers("rows", {100000, 1000000});
  const int rounds = static_cast<int>(options.number("rounds", 10));

  const Sandbox sb = sandbox();
  cdk::DbConnection db;
  connect(db, sb);
  TempDir dir;
  const std::string client_options = write_client_options(dir, sb);
  ClientSession client(client_options);

  for (long long n : sizes) {
    fill_table(db, n);
    for (bool last : {false, true}) {
      const PageExpectation e = expect_page(n, last);
      const std::string statements = client_statements(db, e);
      // Both sides once before timing, so both meet a warm server.
      tool_load_checked(db, e);
      client_lines_checked(client.run(statements), e);

      Series tool, raw;
      interleave(
          rounds,
          [&](int) {
            const auto start = Clock::now();
            tool_load_checked(db, e);
            tool.add(seconds_since(start));
          },
          [&](int) {
            const auto start = Clock::now();
            const std::vector<std::string> lines = client.run(statements);
            raw.add(seconds_since(start));
            client_lines_checked(lines, e);
          });

      // Peak memory of fresh processes doing the work once.
      const std::string rows_arg = "--rows=" + std::to_string(n);
      const std::string page_arg = std::string("--last_page=") + (last ? "1" : "0");
      const long tool_peak = helper_peak({"--helper=load", rows_arg, page_arg});
      const long connect_peak = helper_peak({"--helper=connect"});
      const std::string file = dir.file("page.sql");
      write_file(file, statements);
      const ProcessRun client_run =
          run_process({"mariadb", "--defaults-file=" + client_options, "--batch", "--skip-column-names"}, file, true, true);
      require(client_run.exited_zero, "the mariadb client failed on the page statements");
      std::vector<std::string> lines;
      for (size_t at = 0; at < client_run.output.size();) {
        const size_t nl = client_run.output.find('\n', at);
        lines.push_back(client_run.output.substr(at, nl - at));
        at = nl == std::string::npos ? client_run.output.size() : nl + 1;
      }
      client_lines_checked(lines, e);

      report("BM_LoadUnredeemedPage/rows:" + std::to_string(n) + "/last_page:" + (last ? "1" : "0"),
             {{"rounds", rounds},
              {"tool_ms", tool.median() * 1e3},
              {"client_ms", raw.median() * 1e3},
              {"ratio", median_ratio(tool, raw)},
              {"tool_peak_MiB", tool_peak / 1024.0},
              {"tool_connect_only_peak_MiB", connect_peak / 1024.0},
              {"client_peak_MiB", client_run.peak_kib / 1024.0}});
    }
  }
  truncate_table(db);
  return 0;
}
