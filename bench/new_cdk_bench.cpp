// The new-CDK worker's path for 7000 codes (seeding, BatchId, codes, the
// statement, the INSERT through DbConnection) against the mariadb command-line
// client executing an INSERT of the same shape from a file, on the sandbox
// server (scripts/db-sandbox.sh start DIR; source DIR/env).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "connection/db_connection.h"
#include "production/cdk_generators.h"
#include "production/new_cdk_production.h"
#include "production/pack_insert.h"
#include "runtime/gbk_text.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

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

// The window's initial contents with 7000 codes.
cdk::NewCdkFields initial_fields() {
  cdk::NewCdkFields f;
  f.cdk_type = "0";
  f.title = cdk::gbk_from_utf8("超级无色经验大礼包");
  f.gold = "200000000";
  f.codes = "12";
  f.counts = "1";
  f.streng = f.forging = f.redtype = f.rednum = f.lock = "0";
  f.dbi = f.ddian = "0";
  f.count_text = "7000";
  return f;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs the client with its options file and the statement file as its input; true on exit code 0.
bool run_client(const std::string& options, const std::string& input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string defaults = "--defaults-file=" + options;
  std::vector<char*> argv = {const_cast<char*>("mariadb"), defaults.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "mariadb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void BM_NewCdk7000VersusMariadbClient(benchmark::State& state) {
  const auto sb = sandbox();
  if (!sb) {
    state.SkipWithError("CDK_TEST_DB_* not set: start scripts/db-sandbox.sh and source its env file");
    return;
  }
  cdk::DbConnection db;
  if (!db.db_connect(sb->host, sb->user, sb->password, std::atoi(sb->port.c_str()))) {
    state.SkipWithError("cannot connect to the sandbox");
    return;
  }
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("cdk-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  const std::string options = (dir / "client.cnf").string();
  write_file(options, "[client]\nhost=" + sb->host + "\nport=" + sb->port + "\nuser=" + sb->user +
                          "\npassword=" + sb->password + "\ndefault-character-set=gbk\nprotocol=tcp\n");
  const std::string statement_file = (dir / "insert.sql").string();
  const std::string empty_file = (dir / "empty.sql").string();
  write_file(empty_file, "do 0;\n");

  const cdk::NewCdkFields fields = initial_fields();
  const std::string truncate = "truncate table `taiwan_dozizu`.`new_cdk`";
  double ours = 0, client = 0, client_alone = 0;
  size_t statement_bytes = 0;
  for (auto _ : state) {
    // The client's statement: the same pack, 7000 codes of its own.
    cdk::seed_thread_random();
    const cdk::PackValues pack = cdk::new_cdk_pack_values(fields, cdk::make_date_batch_id());
    std::vector<std::string> codes;
    for (int i = 0; i < cdk::kNewCdkMaxCodes; ++i) codes.push_back(cdk::make_random_cdk_code());
    const std::string statement = cdk::build_pack_insert(db, pack, codes);
    statement_bytes = statement.size();
    write_file(statement_file, statement + ";\n");

    db.db_execute(truncate);
    auto start = Clock::now();
    const cdk::NewCdkOutcome outcome = cdk::produce_new_cdk_batch(db, fields);
    const double ours_s = seconds_since(start);
    if (outcome != cdk::NewCdkOutcome::Produced) {
      state.SkipWithError("the worker's INSERT failed");
      break;
    }

    db.db_execute(truncate);
    start = Clock::now();
    const bool client_ok = run_client(options, statement_file);
    const double client_s = seconds_since(start);
    start = Clock::now();
    const bool alone_ok = run_client(options, empty_file);
    const double alone_s = seconds_since(start);
    if (!client_ok || !alone_ok) {
      state.SkipWithError("the mariadb client failed");
      break;
    }
    state.SetIterationTime(ours_s);
    ours += ours_s;
    client += client_s;
    client_alone += alone_s;
  }
  db.db_execute(truncate);
  std::filesystem::remove_all(dir);

  const double n = static_cast<double>(state.iterations());
  if (n == 0 || client <= 0) return;
  state.counters["worker_ms"] = 1000 * ours / n;
  state.counters["client_ms"] = 1000 * client / n;
  state.counters["client_start_ms"] = 1000 * client_alone / n;
  // Against the whole client run, and against its run less starting, connecting and quitting.
  state.counters["ratio"] = ours / client;
  if (client > client_alone) state.counters["ratio_net"] = ours / (client - client_alone);
  state.counters["statement_kB"] = static_cast<double>(statement_bytes) / 1024;
}
BENCHMARK(BM_NewCdk7000VersusMariadbClient)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
