// Two reads of the whole CDK table against the mariadb command-line client
// doing the same work on the same server, with the peak memory of each side:
// - the export of all codes (its statement, the consistency check, the file
//   text, the write through a temporary file) against the client running the
//   same statement into a file, on 100,000 and 1,000,000 codes;
// - filling the delete-by-batch list (one grouped statement with the counts
//   computed on the server) against the client running the grouped title
//   statement and one SELECT of every row per title, on 1,000,000 codes in
//   100 titles.
// Each side runs as a process of its own, so its peak resident memory is its
// own; the rounds interleave, and every round checks that its side did the
// work. Needs the throwaway server (scripts/db-sandbox.sh start DIR; source DIR/env).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browser/batch_delete.h"
#include "browser/code_export.h"
#include "browser/code_list_queries.h"
#include "connection/db_connection.h"
#include "runtime/file_io.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Sandbox {
  std::string host, port, user, password;
};

std::optional<Sandbox> sandbox() {
  const char* host = std::getenv("CDK_TEST_DB_HOST");
  const char* port = std::getenv("CDK_TEST_DB_PORT");
  const char* user = std::getenv("CDK_TEST_DB_USER");
  const char* password = std::getenv("CDK_TEST_DB_PASSWORD");
  if (!host || !port || !user || !password) return std::nullopt;
  return Sandbox{host, port, user, password};
}

bool connect(cdk::DbConnection& db, const Sandbox& sb) {
  return db.db_connect(sb.host, sb.user, sb.password, std::atoi(sb.port.c_str()));
}

// One finished process: whether it succeeded, its wall time and its peak resident memory.
struct Run {
  bool ok = false;
  double seconds = 0;
  double peak_mib = 0;
};

Run wait_for(pid_t pid, Clock::time_point start) {
  Run run;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024;  // KiB on Linux
  return run;
}

// The tool's side in a child process with a connection of its own; exit code 0 when work() says so.
Run run_tool(const Sandbox& sb, const std::function<bool(cdk::DbConnection&)>& work) {
  const auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    cdk::DbConnection db;
    const bool ok = connect(db, sb) && work(db);
    // No destructors: the parent's connection must not be closed from here.
    _exit(ok ? 0 : 1);
  }
  if (pid < 0) return {};
  return wait_for(pid, start);
}

// The client with its options file, reading `input` (or nothing) and writing to `output`.
Run run_client(const std::string& options, const std::vector<std::string>& args, const std::string& input,
               const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string defaults = "--defaults-file=" + options;
  std::vector<std::string> all = {"mariadb", defaults, "-N", "-B"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "mariadb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return {};
  return wait_for(pid, start);
}

long long lines_in(const std::string& path) {
  auto text = cdk::read_whole_file(path);
  if (!text) return -1;
  return std::count(text->begin(), text->end(), '\n');
}

class Workspace {
 public:
  explicit Workspace(const Sandbox& sb) : dir_(fs::temp_directory_path() / ("cdk-export-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms::owner_all);
    std::ofstream(options()) << "[client]\nhost=" << sb.host << "\nport=" << sb.port << "\nuser=" << sb.user
                             << "\npassword=" << sb.password << "\ndefault-character-set=gbk\nprotocol=tcp\n";
  }
  ~Workspace() { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string options() const { return path("client.cnf"); }

 private:
  fs::path dir_;
};

// n codes made by the server; `titles` titles; every third code redeemed.
void fill(cdk::DbConnection& db, long long n, int titles) {
  db.db_execute("truncate table `taiwan_dozizu`.`new_cdk`");
  db.db_execute(
      "insert into `taiwan_dozizu`.`new_cdk` (`CIMEI`,`CRenum`,`CTitle`,`CCdk`,`CCode`,`CNumber`,`CStreng`,"
      "`CForging`,`CRedtype`,`CRednum`,`CLock`,`CGold`,`CDdian`,`CDbi`,`CReward`) select '1221120000','0',"
      "concat('bench title ',seq mod " + std::to_string(titles) + "),upper(left(md5(seq),28)),'3037,3038','1,2',"
      "'0,0','0,0','0,0','0,0','0,0','100','50','10',if(seq mod 3=0,'888','0') from `taiwan_dozizu`.seq_1_to_" +
      std::to_string(n));
}

long long table_rows(cdk::DbConnection& db) {
  if (!db.db_execute("select count(*) as `n` from `taiwan_dozizu`.`new_cdk`")) return -1;
  auto r = db.db_store_result();
  std::string n;
  cdk::db_read_field(r.get(), "n", n);
  return std::atoll(n.c_str());
}

class NoWindows final : public cdk::ExportAllSink {
 public:
  void rows_found(int) override {}
  void row_reached(int) override {}
  void inconsistent_row() override {}
  void rows_read() override {}
};

void BM_ExportAllVersusClient(benchmark::State& state) {
  const auto sb = sandbox();
  if (!sb) {
    state.SkipWithError("CDK_TEST_DB_* not set: start scripts/db-sandbox.sh and source its env file");
    return;
  }
  cdk::DbConnection db;
  if (!connect(db, *sb)) {
    state.SkipWithError("cannot connect to the sandbox");
    return;
  }
  const long long n = state.range(0);
  fill(db, n, 100);
  if (table_rows(db) != n) {
    state.SkipWithError("the table could not be filled");
    return;
  }
  Workspace ws(*sb);
  const std::string ours_file = ws.path("ours.txt");
  const std::string client_file = ws.path("client.txt");
  const std::vector<std::string> client_args = {"-e", std::string(cdk::export_all_statement())};
  auto export_all = [&](cdk::DbConnection& child_db) {
    NoWindows sink;
    return cdk::export_all_codes_to(child_db, ours_file, sink) == cdk::ExportOutcome::Written;
  };

  double ours = 0, client = 0, ours_peak = 0, client_peak = 0;
  for (auto _ : state) {
    fs::remove(ours_file);
    const Run a = run_tool(*sb, export_all);
    const long long a_lines = lines_in(ours_file);
    const Run b = run_client(ws.options(), client_args, "", client_file);
    const long long b_lines = lines_in(client_file);
    if (!a.ok || a_lines != n) {
      state.SkipWithError(("the export wrote " + std::to_string(a_lines) + " lines").c_str());
      break;
    }
    if (!b.ok || b_lines != n) {
      state.SkipWithError(("the mariadb client wrote " + std::to_string(b_lines) + " lines").c_str());
      break;
    }
    state.SetIterationTime(a.seconds);
    ours += a.seconds;
    client += b.seconds;
    ours_peak = std::max(ours_peak, a.peak_mib);
    client_peak = std::max(client_peak, b.peak_mib);
  }
  const double rounds = static_cast<double>(state.iterations());
  if (rounds == 0 || client <= 0 || state.error_occurred()) return;
  state.counters["export_ms"] = 1000 * ours / rounds;
  state.counters["client_ms"] = 1000 * client / rounds;
  state.counters["ratio"] = ours / client;
  state.counters["export_peak_MiB"] = ours_peak;
  state.counters["client_peak_MiB"] = client_peak;
  state.counters["peak_ratio"] = ours_peak / client_peak;
}
BENCHMARK(BM_ExportAllVersusClient)
    ->ArgName("rows")
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_BatchListVersusPerTitleStatements(benchmark::State& state) {
  const auto sb = sandbox();
  if (!sb) {
    state.SkipWithError("CDK_TEST_DB_* not set: start scripts/db-sandbox.sh and source its env file");
    return;
  }
  cdk::DbConnection db;
  if (!connect(db, *sb)) {
    state.SkipWithError("cannot connect to the sandbox");
    return;
  }
  const long long n = state.range(0);
  constexpr int kTitles = 100;
  fill(db, n, kTitles);
  if (table_rows(db) != n) {
    state.SkipWithError("the table could not be filled");
    return;
  }
  Workspace ws(*sb);
  // The per-title statements: the grouped title statement, then every row's title and CReward per title.
  const std::string statements = ws.path("per_title.sql");
  {
    std::ofstream out(statements, std::ios::binary);
    out << cdk::grouped_title_statement() << ";\n";
    for (int t = 0; t < kTitles; ++t)
      out << "select `CTitle`,`CReward` from `taiwan_dozizu`.`new_cdk` where `CTitle`="
          << db.quote("bench title " + std::to_string(t)) << ";\n";
  }
  const std::string client_out = ws.path("per_title.out");
  auto fill_list = [&](cdk::DbConnection& child_db) {
    const auto rows = cdk::read_batch_summaries(child_db);
    long long total = 0, unredeemed = 0;
    for (const auto& r : rows) {
      total += r.total;
      unredeemed += r.unredeemed;
    }
    return rows.size() == kTitles && total == n && unredeemed == n - n / 3;
  };
  const std::vector<std::string> client_args;

  double ours = 0, client = 0, ours_peak = 0, client_peak = 0;
  for (auto _ : state) {
    const Run a = run_tool(*sb, fill_list);
    const Run b = run_client(ws.options(), client_args, statements, client_out);
    const long long b_lines = lines_in(client_out);
    if (!a.ok) {
      state.SkipWithError("the grouped statement did not give every title with its counts");
      break;
    }
    if (!b.ok || b_lines != n + kTitles) {
      state.SkipWithError(("the mariadb client wrote " + std::to_string(b_lines) + " lines").c_str());
      break;
    }
    state.SetIterationTime(a.seconds);
    ours += a.seconds;
    client += b.seconds;
    ours_peak = std::max(ours_peak, a.peak_mib);
    client_peak = std::max(client_peak, b.peak_mib);
  }
  const double rounds = static_cast<double>(state.iterations());
  if (rounds == 0 || client <= 0 || state.error_occurred()) return;
  state.counters["grouped_ms"] = 1000 * ours / rounds;
  state.counters["per_title_ms"] = 1000 * client / rounds;
  state.counters["speedup"] = client / ours;
  state.counters["grouped_peak_MiB"] = ours_peak;
  state.counters["per_title_peak_MiB"] = client_peak;
}
BENCHMARK(BM_BatchListVersusPerTitleStatements)
    ->ArgName("rows")
    ->Arg(1000000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
