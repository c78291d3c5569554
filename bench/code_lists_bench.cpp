// Loading a page of the unredeemed list (the count and the page statement,
// the rows read into list rows) through the tool's path, against the raw
// command-line client running the same statements, on 100,000 and 1,000,000
// codes. Needs the throwaway server: source its env file first.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "browser/code_list_queries.h"
#include "connection/db_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

bool connect(cdk::DbConnection& db) {
  return db.db_connect(env("CDK_TEST_DB_HOST"), env("CDK_TEST_DB_USER"), env("CDK_TEST_DB_PASSWORD"),
                       std::atoi(env("CDK_TEST_DB_PORT")));
}

// Fills the table with n unredeemed codes (the server makes them).
void fill(cdk::DbConnection& db, long long n) {
  static long long filled = -1;
  if (filled == n) return;
  db.db_execute("truncate table `taiwan_dozizu`.`new_cdk`");
  db.db_execute(
      "insert into `taiwan_dozizu`.`new_cdk` (`CIMEI`,`CRenum`,`CTitle`,`CCdk`,`CCode`,`CNumber`,`CStreng`,"
      "`CForging`,`CRedtype`,`CRednum`,`CLock`,`CGold`,`CDdian`,`CDbi`) select '1221120000','0','bench title',"
      "upper(left(md5(seq),28)),'3037','1','0','0','0','0','0','100','50','10' from `taiwan_dozizu`.seq_1_to_" +
      std::to_string(n));
  filled = n;
}

// Peak resident memory of this process in KiB.
long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

std::vector<cdk::CodeListRow> load(cdk::DbConnection& db, int page) {
  long long rows = cdk::count_codes(db, cdk::CodeState::Unredeemed, "");
  int pages = cdk::page_count_for(rows, 1000);
  return cdk::read_code_page(db, cdk::CodeState::Unredeemed, "", page < 0 ? pages : page, 1000);
}

// Seconds the raw client takes for `repeat` loads of the page, in one session.
double raw_client_seconds(cdk::DbConnection& db, int page, int repeat) {
  long long rows = cdk::count_codes(db, cdk::CodeState::Unredeemed, "");
  int pages = cdk::page_count_for(rows, 1000);
  const std::string file = "/tmp/cdk-bench-lists.sql";
  {
    std::ofstream sql(file);
    for (int i = 0; i < repeat; ++i)
      sql << cdk::count_statement(db, cdk::CodeState::Unredeemed, "") << ";\n"
          << cdk::page_statement(db, cdk::CodeState::Unredeemed, "", (static_cast<long long>(page < 0 ? pages : page) - 1) * 1000, 1000)
          << ";\n";
  }
  std::string command = std::string("MYSQL_PWD='") + env("CDK_TEST_DB_PASSWORD") + "' mariadb --no-defaults -h " +
                        env("CDK_TEST_DB_HOST") + " -P " + env("CDK_TEST_DB_PORT") + " -u " + env("CDK_TEST_DB_USER") +
                        " --default-character-set=gbk -N -B < " + file + " > /dev/null";
  auto start = Clock::now();
  int rc = std::system(command.c_str());
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::remove(file.c_str());
  return rc == 0 ? seconds : -1;
}

// Peak memory of a fresh process that connects and loads the page once, less one that only connects.
long child_peak_kib(bool load_page, int page) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    cdk::DbConnection db;
    long kib = -1;
    if (connect(db)) {
      if (load_page) benchmark::DoNotOptimize(load(db, page));
      kib = peak_rss_kib();
    }
    if (write(fds[1], &kib, sizeof kib) != sizeof kib) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  long kib = -1;
  if (read(fds[0], &kib, sizeof kib) != sizeof kib) kib = -1;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return kib;
}

void BM_LoadUnredeemedPage(benchmark::State& state) {
  const long long rows = state.range(0);
  const int page = state.range(1) == 0 ? 1 : -1;  // -1: the last page
  cdk::DbConnection db;
  if (!connect(db)) {
    state.SkipWithError("no sandbox server: source its env file (scripts/db-sandbox.sh start DIR)");
    return;
  }
  fill(db, rows);
  // Both sides start from a warm server: one load and one raw run first.
  load(db, page);
  raw_client_seconds(db, page, 1);
  int repeat = 0;
  auto start = Clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(load(db, page));
    ++repeat;
  }
  double tool = std::chrono::duration<double>(Clock::now() - start).count();
  double raw = raw_client_seconds(db, page, repeat);
  state.counters["raw_client_ms"] = raw * 1000 / repeat;
  state.counters["ratio_to_raw"] = raw > 0 ? tool / raw : 0;
  state.counters["client_peak_MiB"] = static_cast<double>(child_peak_kib(true, page)) / 1024;
  state.counters["connect_only_peak_MiB"] = static_cast<double>(child_peak_kib(false, page)) / 1024;
}
BENCHMARK(BM_LoadUnredeemedPage)
    ->ArgNames({"rows", "last_page"})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
