#pragma once
// What the benchmarks share: the sandbox server, rounds that alternate the
// tool's side and the raw client's, checks that fail the run, child processes
// measured from outside (time, exit status, peak memory), a persistent client
// session, and the report. A benchmark that cannot show both sides did their
// work exits non-zero and prints no ratio.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cdk {
class DbConnection;
}

namespace cdk::bench {

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point start);

// Prints the reason and ends the process with exit code 1.
[[noreturn]] void fail(const std::string& why);
// fail() unless the condition holds.
void require(bool condition, const std::string& what);

// --name=value options; a bare --name is "1".
class Options {
 public:
  Options(int argc, char** argv);
  long long number(const std::string& name, long long fallback) const;
  std::vector<long long> numbers(const std::string& name, std::vector<long long> fallback) const;
  std::string text(const std::string& name, const std::string& fallback) const;
  bool has(const std::string& name) const { return values_.count(name) != 0; }

 private:
  std::map<std::string, std::string> values_;
};

struct Sandbox {
  std::string host, port, user, password;
};
// The throwaway server of scripts/db-sandbox.sh (source its env file); fails without it.
Sandbox sandbox();
void connect(DbConnection& db, const Sandbox& s);

// Statements the benchmark itself runs (untimed); each fails the run when refused.
void execute(DbConnection& db, std::string_view statement);
long long count_rows(DbConnection& db, std::string_view tail = "");
void truncate_table(DbConnection& db);
// Fills new_cdk with n unredeemed codes under one title, made by the server, and checks the count.
void fill_table(DbConnection& db, long long n, std::string_view title_sql_literal = "'bench title'",
                std::string_view reward = "0");

// Statements the server counted for every session (its global status), read
// from an admin session; the admin's own reading is left out.
struct ServerStatements {
  long long deletes = 0, selects = 0, questions = 0;
};
class StatementCounter {
 public:
  explicit StatementCounter(DbConnection& admin);
  // Starts counting anew.
  void start();
  // What the server counted since start().
  ServerStatements since_start() const;

 private:
  ServerStatements read() const;
  DbConnection& admin_;
  ServerStatements own_;  // what one reading adds by itself
  ServerStatements start_;
};

// A private folder under the temporary folder, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
void write_file(const std::string& path, std::string_view bytes);
// An options file for the mariadb client: the sandbox over TCP, GBK.
std::string write_client_options(const TempDir& dir, const Sandbox& s);

struct ProcessRun {
  bool exited_zero = false;
  double seconds = 0;     // from spawning to the end of the wait
  long peak_kib = 0;      // with measure_memory: the program's own peak resident memory
  std::string output;     // standard output when captured
};
// Runs the program (found on PATH) with standard input from a file ("" for
// /dev/null) and standard output captured or discarded. With measure_memory
// it runs under cdk_bench_launch, which reads the program's maxrss: a child
// spawned by the benchmark itself would report the benchmark's heap as well.
ProcessRun run_process(const std::vector<std::string>& argv, const std::string& stdin_file, bool capture_output,
                       bool measure_memory = false);
// As run_process, with standard output written to a file.
ProcessRun run_process_into(const std::vector<std::string>& argv, const std::string& stdin_file,
                            const std::string& stdout_file, bool measure_memory = false);
// Runs this benchmark's own binary afresh (exec'd, not a fork) with the
// arguments, measuring its memory.
ProcessRun run_self(const std::vector<std::string>& args);
// In a helper process: this process's peak resident memory in KiB (VmHWM).
long self_peak_kib();

// One mariadb client process kept open for the whole run: statements go to
// its standard input, its rows come back line by line.
class ClientSession {
 public:
  ClientSession(const std::string& options_file);
  ~ClientSession();
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;
  // Sends the statements (each ending in ";") and returns the lines of their
  // results, up to a marker the session adds; fails the run when the client
  // dies or answers with an error.
  std::vector<std::string> run(const std::string& statements);

 private:
  int pid_ = -1;
  int to_client_ = -1;
  int from_client_ = -1;
  std::string buffer_;
  long long marker_ = 0;
};

// Times of one quantity over the rounds.
struct Series {
  std::vector<double> seconds;
  void add(double s) { seconds.push_back(s); }
  double median() const;
};
// Median of the per-round ratios a[i] / b[i].
double median_ratio(const Series& a, const Series& b);
// The tool's median against the client's median less its start-up median;
// NaN (reported as n/a) when the client's work is lost in the noise of its
// start-up, as at small sizes.
double ratio_net(const Series& tool, const Series& client, const Series& startup);

// Runs `rounds` rounds; in each both sides run once, the tool first in even
// rounds and the client first in odd ones, so neither always meets a warmer server.
void interleave(int rounds, const std::function<void(int)>& tool_round, const std::function<void(int)>& client_round);
// One untimed round of each side first (connections, caches and files warm),
// then `rounds` interleaved timed ones; each round is told whether it is timed.
void warm_up_and_interleave(int rounds, const std::function<void(bool timed)>& tool_round,
                            const std::function<void(bool timed)>& client_round);

// One report line: "name key=value ..."; a NaN value is "n/a".
void report(const std::string& name, const std::vector<std::pair<std::string, double>>& figures);

}  // namespace cdk::bench
