// A template of ten packs of 7000 codes through the batch worker's path
// (parsing, generation, statement, INSERT through DbConnection) against the
// mariadb command-line client sending statements of the same shape from a
// file. Needs the throwaway server (CDK_TEST_DB_* of scripts/db-sandbox.sh).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "connection/db_connection.h"
#include "production/cdk_generators.h"
#include "production/pack_insert.h"
#include "production/template_production.h"
#include "runtime/gbk_text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPacks = 10;
constexpr int kCodesPerPack = 7000;
const char kLineUtf8[] = "无色大礼包(多物品)/3037,3037/1,2/10/50/100/0/7000";

struct Sandbox {
  std::string host, port, user, password;
};

bool sandbox(Sandbox& s, std::string& missing) {
  auto get = [&](const char* name, std::string& target) {
    const char* v = std::getenv(name);
    if (v && *v) {
      target = v;
      return true;
    }
    missing += std::string(missing.empty() ? "" : ", ") + name;
    return false;
  };
  bool ok = get("CDK_TEST_DB_HOST", s.host);
  ok = get("CDK_TEST_DB_PORT", s.port) && ok;
  ok = get("CDK_TEST_DB_USER", s.user) && ok;
  ok = get("CDK_TEST_DB_PASSWORD", s.password) && ok;
  return ok;
}

class NoSink final : public cdk::TemplateRunSink {
 public:
  void board_line(const std::string&) override {}
  void progress_maximum(int) override {}
  void progress_position(int) override {}
  void status_line(const std::string&) override {}
  void refuse_over_limit(const std::string&) override {}
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_TemplateRunVersusRawClient(benchmark::State& state) {
  Sandbox sb;
  std::string missing;
  if (!sandbox(sb, missing)) {
    state.SkipWithError(("no sandbox server (" + missing + " unset); start scripts/db-sandbox.sh and source its env").c_str());
    return;
  }
  if (std::system("command -v mariadb >/dev/null 2>&1") != 0) {
    state.SkipWithError("the mariadb command-line client is not installed");
    return;
  }
  cdk::DbConnection db;
  if (!db.db_connect(sb.host, sb.user, sb.password, std::atoi(sb.port.c_str()))) {
    state.SkipWithError("cannot connect to the sandbox server");
    return;
  }

  std::string line = cdk::gbk_from_utf8(kLineUtf8);
  std::string template_text;
  for (int i = 0; i < kPacks; ++i) template_text += line + (i + 1 < kPacks ? "\r\n" : "");

  // The same packs as statements for the raw client, one per line.
  cdk::TemplateLine parsed = cdk::parse_template_line(line);
  const std::string zeros = cdk::zero_list(parsed.code_entries);
  cdk::seed_thread_random();
  const cdk::PackValues pack{cdk::make_date_batch_id(), parsed.cdk_type, parsed.name, parsed.codes, parsed.counts,
                             zeros, zeros, zeros, zeros, zeros, parsed.gold, parsed.ddian, parsed.dbi};
  const auto dir = std::filesystem::temp_directory_path();
  const std::string statements = (dir / ("cdk-template-bench-" + std::to_string(::getpid()) + ".sql")).string();
  const std::string empty = statements + ".empty";
  {
    std::ofstream out(statements, std::ios::binary);
    for (int p = 0; p < kPacks; ++p) {
      std::vector<std::string> codes;
      for (int i = 0; i < kCodesPerPack; ++i) codes.push_back(cdk::make_random_cdk_code());
      out << cdk::build_pack_insert(db, pack, codes) << ";\n";
    }
    std::ofstream(empty, std::ios::binary);
  }
  setenv("MYSQL_PWD", sb.password.c_str(), 1);
  const std::string client = "mariadb --no-defaults --default-character-set=gbk --host=" + sb.host +
                             " --port=" + sb.port + " --user=" + sb.user + " < ";

  const std::string truncate = "truncate table `taiwan_dozizu`.`new_cdk`";
  auto rows = [&] {
    if (!db.db_execute("select count(*) as n from `taiwan_dozizu`.`new_cdk`")) return -1;
    auto r = db.db_store_result();
    int32_t n = -1;
    cdk::db_read_field(r.get(), "n", n);
    return static_cast<int>(n);
  };
  NoSink sink;
  auto run_worker = [&] {
    db.db_execute(truncate);
    auto t = Clock::now();
    cdk::produce_from_template(db, template_text, sink);
    return seconds_since(t);
  };
  auto run_client = [&](const std::string& file) {
    db.db_execute(truncate);
    auto t = Clock::now();
    int rc = std::system((client + file).c_str());
    double s = seconds_since(t);
    return rc == 0 ? s : -1.0;
  };

  // One round untimed, to warm the server and check that both sides insert every row.
  run_worker();
  const int worker_rows = rows();
  const bool client_ok = run_client(statements) >= 0;
  const int client_rows = rows();
  if (worker_rows != kPacks * kCodesPerPack || !client_ok || client_rows != kPacks * kCodesPerPack) {
    state.SkipWithError(("rows inserted: worker " + std::to_string(worker_rows) + ", client " +
                         std::to_string(client_rows))
                            .c_str());
    return;
  }

  double worker_total = 0, client_total = 0, startup_total = 0;
  for (auto _ : state) {
    double w = run_worker();
    double c = run_client(statements);
    double s = run_client(empty);  // process start and connect alone
    if (c < 0 || s < 0) {
      state.SkipWithError("the mariadb client failed");
      break;
    }
    worker_total += w;
    client_total += c;
    startup_total += s;
    state.SetIterationTime(w);
  }
  db.db_execute(truncate);
  std::filesystem::remove(statements);
  std::filesystem::remove(empty);
  const double n = static_cast<double>(state.iterations());
  if (n == 0) return;
  state.counters["worker_ms"] = worker_total / n * 1e3;
  state.counters["client_ms"] = client_total / n * 1e3;
  state.counters["client_start_ms"] = startup_total / n * 1e3;
  state.counters["ratio"] = worker_total / client_total;
  state.counters["ratio_net"] = worker_total / (client_total - startup_total);
  state.SetItemsProcessed(state.iterations() * kPacks * kCodesPerPack);
}
BENCHMARK(BM_TemplateRunVersusRawClient)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
