#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "connection/db_connection.h"

extern char** environ;

namespace cdk::bench {

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// std::exit destroys static objects but does not unwind the stack, so cleanup that must happen on
// failure cannot rest on a local destructor. Standard output is flushed first so that earlier
// report lines come before the reason.
void fail(const std::string& why) {
  std::fflush(stdout);
  std::fprintf(stderr, "BENCHMARK FAILED: %s\n", why.c_str());
  std::exit(1);
}

void require(bool condition, const std::string& what) {
  if (!condition) fail(what);
}

Options::Options(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, 2) != "--") {
      std::string why = "unknown argument ";
      why += arg;
      why += " (options are --name=value)";
      fail(why);
    }
    const std::string_view a = arg.substr(2);
    const size_t eq = a.find('=');
    const std::string_view value = eq == std::string_view::npos ? std::string_view("1") : a.substr(eq + 1);
    // Without '=' eq is npos and substr takes the whole name. A repeated option keeps its last
    // value: --rounds=3 --rounds=5 gives 5.
    values_.insert_or_assign(std::string(a.substr(0, eq)), std::string(value));
  }
}

// The fallback applies only when the option is absent; an empty value, trailing characters ("5x")
// or a negative number fail the run. Zero passes, so a caller that needs at least 1 must check
// that itself.
long long Options::number(const std::string& name, long long fallback) const {
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  char* end = nullptr;
  const long long v = std::strtoll(it->second.c_str(), &end, 10);
  if (end == it->second.c_str() || *end != '\0' || v < 0) fail("--" + name + " wants a whole number");
  return v;
}

// Unlike number(), this refuses zero as well.
std::vector<long long> Options::numbers(const std::string& name, std::vector<long long> fallback) const {
  auto it = values_.find(name);
  if (it == values_.end()) return fallback;
  std::vector<long long> out;
  size_t start = 0;
  const std::string& s = it->second;
  // The <= lets an empty last piece be seen. "10,200" gives 10, then 200, and start becomes 7,
  // past the size of 6; "10," comes round again with start 3 equal to the size, finds an empty
  // piece and fails.
  while (start <= s.size()) {
    size_t comma = s.find(',', start);
    if (comma == std::string::npos) comma = s.size();
    const std::string piece = s.substr(start, comma - start);
    char* end = nullptr;
    const long long v = std::strtoll(piece.c_str(), &end, 10);
    if (piece.empty() || *end != '\0' || v <= 0) fail("--" + name + " wants whole numbers separated by commas");
    out.push_back(v);
    start = comma + 1;
  }
  return out;
}

std::string Options::text(const std::string& name, const std::string& fallback) const {
  auto it = values_.find(name);
  return it == values_.end() ? fallback : it->second;
}

// Gathers the names of all unset variables before failing, so one run shows everything that is
// missing. A variable set to nothing counts as unset.
Sandbox sandbox() {
  Sandbox s;
  std::string missing;
  auto get = [&](const char* name, std::string& target) {
    const char* v = std::getenv(name);
    if (v && *v)
      target = v;
    else
      missing += std::string(missing.empty() ? "" : ", ") + name;
  };
  get("CDK_TEST_DB_HOST", s.host);
  get("CDK_TEST_DB_PORT", s.port);
  get("CDK_TEST_DB_USER", s.user);
  get("CDK_TEST_DB_PASSWORD", s.password);
  if (!missing.empty())
    fail("no sandbox server (" + missing + " unset): bash scripts/db-sandbox.sh start DIR, then source DIR/env");
  return s;
}

void connect(DbConnection& db, const Sandbox& s) {
  require(db.db_connect(s.host, s.user, s.password, std::atoi(s.port.c_str())),
          "cannot connect to the sandbox server on " + s.host + ":" + s.port);
}

void execute(DbConnection& db, std::string_view statement) {
  // Only the first 200 bytes are quoted, since a pack INSERT can carry thousands of codes.
  if (!db.db_execute(statement)) fail("the server refused: " + std::string(statement.substr(0, 200)));
}

// The tail is pasted in after the table name, so it must bring its own "where". The alias n is
// what the field is read back by.
long long count_rows(DbConnection& db, std::string_view tail) {
  execute(db, "select count(*) as n from `taiwan_dozizu`.`new_cdk` " + std::string(tail));
  auto result = db.db_store_result();
  std::string n;
  require(db_read_field(result.get(), "n", n), "count(*) gave no row");
  return std::atoll(n.c_str());
}

void truncate_table(DbConnection& db) { execute(db, "truncate table `taiwan_dozizu`.`new_cdk`"); }

void fill_table(DbConnection& db, long long n, std::string_view title_sql_literal, std::string_view reward) {
  truncate_table(db);
  const std::string reward_literal = db.quote(reward);
  // The sequence engine makes the rows on the server: seq_1_to_N.
  execute(db,
          "insert into `taiwan_dozizu`.`new_cdk` (`CIMEI`,`CRenum`,`CTitle`,`CCdk`,`CCode`,`CNumber`,`CStreng`,"
          "`CForging`,`CRedtype`,`CRednum`,`CLock`,`CGold`,`CDdian`,`CDbi`,`CReward`) select '1221120000','0'," +
              std::string(title_sql_literal) +
              ",upper(left(md5(seq),28)),'3037','1','0','0','0','0','0','100','50','10'," + reward_literal +
              " from `taiwan_dozizu`.seq_1_to_" + std::to_string(n));
  require(count_rows(db, "where binary `CReward`=" + reward_literal) == n,
          "the table does not hold the " + std::to_string(n) + " codes just made");
}

StatementCounter::StatementCounter(DbConnection& admin) : admin_(admin) {
  const ServerStatements a = read(), b = read();
  own_ = {b.deletes - a.deletes, b.selects - a.selects, b.questions - a.questions};
  start_ = read();
}

void StatementCounter::start() { start_ = read(); }

ServerStatements StatementCounter::since_start() const {
  const ServerStatements now = read();
  return {now.deletes - start_.deletes - own_.deletes, now.selects - start_.selects - own_.selects,
          now.questions - start_.questions - own_.questions};
}

ServerStatements StatementCounter::read() const {
  execute(admin_,
          "show global status where `Variable_name` in ('Com_delete','Com_select','Questions')");
  auto result = admin_.db_store_result();
  ServerStatements s;
  int found = 0;
  for (int i = 0, n = db_row_count(result.get()); i < n; ++i, db_next_row(result.get())) {
    std::string name, value;
    db_read_field(result.get(), "Variable_name", name);
    db_read_field(result.get(), "Value", value);
    long long* target = name == "Com_delete" ? &s.deletes
                        : name == "Com_select" ? &s.selects
                        : name == "Questions"  ? &s.questions
                                               : nullptr;
    if (target) {
      *target = std::atoll(value.c_str());
      ++found;
    }
  }
  require(found == 3, "the server's global status lacks its statement counts");
  return s;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "cdk-bench-XXXXXX").string();
  // mkdtemp overwrites the X's in place, which is why the pattern is a mutable string and becomes
  // the path afterwards.
  if (!::mkdtemp(pattern.data())) fail("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test matters: buffered bytes may reach the disk only here, and a failed
  // flush shows in the stream state. A failed open is caught by the same test.
  out.close();
  require(static_cast<bool>(out), "cannot write " + path);
}

// The file lies inside dir, so dir must outlive every client started with the returned path. It
// holds the password, hence the owner-only mode.
std::string write_client_options(const TempDir& dir, const Sandbox& s) {
  const std::string path = dir.file("client.cnf");
  write_file(path, "[client]\nhost=" + s.host + "\nport=" + s.port + "\nuser=" + s.user + "\npassword=" + s.password +
                       "\ndefault-character-set=gbk\nprotocol=tcp\n");
  ::chmod(path.c_str(), 0600);
  return path;
}

namespace {

// Standard output is captured when capture_output is set, else written to
// stdout_file, else discarded.
ProcessRun spawn_and_wait(const char* program, bool search_path, const std::vector<std::string>& argv,
                          const std::string& stdin_file, bool capture_output, const std::string& stdout_file = "") {
  // Close-on-exec keeps the raw pipe ends out of the child; the copy that dup2 puts on descriptor
  // 1 loses the flag and survives the exec. Standard error is not redirected, so the child's
  // messages appear among the benchmark's own.
  int out_pipe[2] = {-1, -1};
  if (capture_output && ::pipe2(out_pipe, O_CLOEXEC) != 0) fail("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdin_file.empty() ? "/dev/null" : stdin_file.c_str(), O_RDONLY, 0);
  if (capture_output)
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  else if (!stdout_file.empty())
    posix_spawn_file_actions_addopen(&actions, 1, stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // The pointers refer to argv's strings, which must stay alive and unchanged until the spawn
  // returns. The list has to end in a null pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ProcessRun run;
  pid_t pid = 0;
  // Taken before the spawn, so the figure includes process creation and program start-up.
  const auto start = Clock::now();
  const int rc = search_path ? posix_spawnp(&pid, program, &actions, nullptr, args.data(), environ)
                             : posix_spawn(&pid, program, &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end, or the read loop below would never see end of file.
  if (capture_output) ::close(out_pipe[1]);
  if (rc != 0) {
    if (capture_output) ::close(out_pipe[0]);
    fail(std::string("cannot start ") + program + ": " + std::strerror(rc));
  }
  // The pipe is drained before the wait. A child that writes more than the pipe holds would
  // otherwise block on its output while the parent waits for it to exit.
  if (capture_output) {
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(out_pipe[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) run.output.append(buffer, static_cast<size_t>(n));
    ::close(out_pipe[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) fail("waitpid failed");
  run.seconds = seconds_since(start);
  // Death by a signal counts as failure too, not just a non-zero code.
  run.exited_zero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

std::string own_folder() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) fail("cannot find this program's folder");
  return exe.parent_path().string();
}

// When measuring, {"mariadb", "x"} becomes {launcher, figures file, "mariadb", "x"}. The launcher
// passes on the program's exit code, so exited_zero keeps its meaning, but seconds then includes
// the launcher's own start.
ProcessRun launch(const std::vector<std::string>& argv, const std::string& stdin_file, bool capture_output,
                  const std::string& stdout_file, bool measure_memory) {
  if (!measure_memory) return spawn_and_wait(argv.at(0).c_str(), true, argv, stdin_file, capture_output, stdout_file);
  // One folder serves all measured runs of this process, and the file name is fixed, so measured
  // launches must not overlap.
  static const TempDir dir;
  // The launcher is looked for beside the benchmark's binary, not on PATH.
  const std::string launcher = own_folder() + "/cdk_bench_launch";
  const std::string figures = dir.file("launch.out");
  std::vector<std::string> launched = {launcher, figures};
  launched.insert(launched.end(), argv.begin(), argv.end());
  ProcessRun run = spawn_and_wait(launcher.c_str(), false, launched, stdin_file, capture_output, stdout_file);
  std::ifstream in(figures);
  int status = -1;
  long kib = -1;
  if (!(in >> status >> kib)) fail("the launcher gave no figures for " + argv.at(0));
  // Removed so that a later launcher that writes nothing cannot leave these figures to be read as
  // its own.
  std::remove(figures.c_str());
  run.peak_kib = kib;
  return run;
}

}  // namespace

ProcessRun run_process(const std::vector<std::string>& argv, const std::string& stdin_file, bool capture_output,
                       bool measure_memory) {
  return launch(argv, stdin_file, capture_output, "", measure_memory);
}

ProcessRun run_process_into(const std::vector<std::string>& argv, const std::string& stdin_file,
                            const std::string& stdout_file, bool measure_memory) {
  return launch(argv, stdin_file, false, stdout_file, measure_memory);
}

// Goes through the launcher with output captured, so peak_kib covers the new process alone. The
// binary's main must understand the arguments.
ProcessRun run_self(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {own_folder() + "/" + std::filesystem::read_symlink("/proc/self/exe").filename().string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, "", true, true);
}

// Parses a line such as "VmHWM:   5120 kB": strtol starts after the six-character label, skips the
// blanks and stops at the unit, giving 5120. Returns -1 when there is no such line.
long self_peak_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

ClientSession::ClientSession(const std::string& options_file) {
  // A client that dies must fail the run with a reason, not end it by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  int in_pipe[2], out_pipe[2];
  // Close-on-exec matters beyond this child: if the client or a later child inherited the write
  // end of in_pipe, closing to_client_ would not give the client end of file and the destructor
  // would wait forever.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) fail("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  // The client accepts --defaults-file only as its first option.
  const std::string defaults = "--defaults-file=" + options_file;
  // Batch output, no column names, flushed after every statement.
  std::vector<std::string> argv = {"mariadb", defaults, "--batch", "--skip-column-names", "--unbuffered"};
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "mariadb", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  if (rc != 0) fail(std::string("cannot start the mariadb client: ") + std::strerror(rc));
  pid_ = pid;
  to_client_ = in_pipe[1];
  from_client_ = out_pipe[0];
}

ClientSession::~ClientSession() {
  // Closing the client's input is what tells it to quit, so this must come before the wait.
  if (to_client_ >= 0) ::close(to_client_);
  if (from_client_ >= 0) ::close(from_client_);
  if (pid_ > 0) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

std::vector<std::string> ClientSession::run(const std::string& statements) {
  // A fresh number per call ties the marker to this request. A result line equal to the marker
  // would end the answer early.
  const std::string marker = "cdk-bench-end-" + std::to_string(++marker_);
  const std::string input = statements + "\nselect '" + marker + "';\n";
  size_t sent = 0;
  // A pipe may accept only part of the input, so the rest is sent from where the last write
  // stopped.
  while (sent < input.size()) {
    const ssize_t n = ::write(to_client_, input.data() + sent, input.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("the mariadb client session ended (writing)");
    sent += static_cast<size_t>(n);
  }
  std::vector<std::string> lines;
  for (;;) {
    size_t nl;
    // Complete lines are taken first; a partial one stays in buffer_ until the next read brings
    // its end. Batch mode escapes newlines inside values, so each row is one line.
    while ((nl = buffer_.find('\n')) != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      if (line == marker) return lines;
      lines.push_back(std::move(line));
    }
    char chunk[65536];
    const ssize_t n = ::read(from_client_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // Without --force the client quits at the first refused statement, which shows up here as end
    // of file.
    if (n <= 0) fail("the mariadb client session ended before answering (a statement failed?)");
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

// Sorts a copy because median_ratio() pairs rounds by index. {4,1,3,2} sorts to 1,2,3,4 and gives
// (2+3)/2 = 2.5; an odd count gives the middle value, an empty series 0.
double Series::median() const {
  if (seconds.empty()) return 0;
  std::vector<double> s = seconds;
  std::sort(s.begin(), s.end());
  const size_t m = s.size() / 2;
  return s.size() % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

// Dividing within each round lets a slow spell that hits both sides cancel out. Times {2,9}
// against {4,3} give 0.5 and 3, so 1.75.
double median_ratio(const Series& a, const Series& b) {
  require(a.seconds.size() == b.seconds.size() && !a.seconds.empty(), "the two sides ran a different number of rounds");
  Series ratios;
  for (size_t i = 0; i < a.seconds.size(); ++i) {
    require(b.seconds[i] > 0, "a round of the client took no time");
    ratios.add(a.seconds[i] / b.seconds[i]);
  }
  return ratios.median();
}

double ratio_net(const Series& tool, const Series& client, const Series& startup) {
  const double net = client.median() - startup.median();
  // With a client median of 100 ms and a start-up of 96, the net 4 is under the limit of 5 and
  // gives NaN; with a start-up of 60 and a tool median of 20 the result is 20/40 = 0.5. Zero and
  // negative nets are caught here too.
  if (net <= 0.05 * client.median()) return std::nan("");
  return tool.median() / net;
}

// The callbacks do their own timing. With an odd number of rounds the tool leads once more than
// the client: 5 rounds give 3 and 2.
void interleave(int rounds, const std::function<void(int)>& tool_round, const std::function<void(int)>& client_round) {
  require(rounds > 0, "--rounds must be at least 1");
  for (int r = 0; r < rounds; ++r) {
    if (r % 2 == 0) {
      tool_round(r);
      client_round(r);
    } else {
      client_round(r);
      tool_round(r);
    }
  }
}

void warm_up_and_interleave(int rounds, const std::function<void(bool timed)>& tool_round,
                            const std::function<void(bool timed)>& client_round) {
  tool_round(false);
  client_round(false);
  interleave(rounds, [&](int) { tool_round(true); }, [&](int) { client_round(true); });
}

void report(const std::string& name, const std::vector<std::pair<std::string, double>>& figures) {
  std::printf("%s", name.c_str());
  for (const auto& [key, value] : figures) {
    if (std::isnan(value))
      std::printf(" %s=n/a", key.c_str());
    else
      std::printf(" %s=%.4g", key.c_str(), value);
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace cdk::bench
