// The row deletions of the main window on the offscreen platform, on loopback
// and across the delaying relay (--delay_ms each way, 25):
// - "删除选中" of --rows codes (1000, a full page) selected in UnredeemedList;
// - "删除已领取" of a full page of --rows redeemed codes loaded in RedeemedList;
// each against the raw client (libmariadb) deleting the same rows with one
// DELETE by CID per row. The server counts each side's statements. Rounds
// alternate the sides after one small untimed round of each; every timed
// round checks the boxes, that the list is empty and that the table holds no
// row. Each link runs in a fresh process of this binary, for the window's
// connection is opened once per process.
// Needs the throwaway server: bash scripts/db-sandbox.sh start DIR; source DIR/env.
//   cdk_code_deletions_window_bench [--rows=N] [--rounds=N] [--relay_rounds=N]
//     [--delay_ms=N] [--links=loopback,relay]
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "connection/db_connection.h"
#include "runtime/gbk_text.h"
#include "runtime/ui/form.h"
#include "runtime/ui/units.h"
#include "support/bench_support.h"
#include "support/gui/scripted_dialogs.h"
#include "support/raw_client.h"
#include "support/relay.h"

namespace {

using namespace cdk::bench;

constexpr long long kPageSize = 1000;
constexpr int kWarmRows = 10;
// Across the relay, deleting a page must be this many times faster than one statement per row.
constexpr double kRelayGoal = 100;

void press(cdk::FormWindow& w, const char* button) {
  auto* b = w.unit<QPushButton>(button);
  require(b && b->isEnabled(), std::string("the button ") + button + " cannot be pressed");
  QTest::mouseClick(b, Qt::LeftButton);
}

std::vector<std::string> cids(cdk::DbConnection& admin) {
  execute(admin, "select `CID` from `taiwan_dozizu`.`new_cdk` order by `CID` desc");
  auto result = admin.db_store_result();
  std::vector<std::string> out;
  for (int i = 0, n = cdk::db_row_count(result.get()); i < n; ++i, cdk::db_next_row(result.get())) {
    std::string cid;
    cdk::db_read_field(result.get(), "CID", cid);
    out.push_back(cid);
  }
  return out;
}

struct Deletion {
  const char* name;
  const char* reward;  // of the codes made for it
  int tab;             // the page whose list is deleted from
  const char* list;
  const char* button;
  bool select_every_row;           // the deletion takes the selected rows
  std::vector<std::string> boxes;  // UTF-8
};

class Bench {
 public:
  Bench(const Options& options, const std::string& link) : options_(options), link_(link), sb_(sandbox()) {
    connect(admin_, sb_);
    counter_.emplace(admin_);
    const bool relayed = link == "relay";
    require(relayed || link == "loopback", "--link is loopback or relay");
    std::string port = sb_.port;
    if (relayed) {
      relay_.emplace(sb_.host, std::atoi(sb_.port.c_str()), static_cast<int>(options.number("delay_ms", 25)));
      port = std::to_string(relay_->port());
    }
    raw_.emplace(sb_, relayed ? "127.0.0.1" : sb_.host, std::atoi(port.c_str()));

    boxes_ = &cdk::test::ScriptedDialogs::install();
    cdk::set_program_end([](int) {});
    w_ = cdk::load_main_window(dir_.file("sys.ini"));
    require(w_ != nullptr, "the main window did not load");
    truncate_table(admin_);
    cdk::set_unit_text(w_->unit<QLineEdit>("编辑框1"), relayed ? "127.0.0.1" : sb_.host);
    cdk::set_unit_text(w_->unit<QLineEdit>("编辑框2"), sb_.user);
    cdk::set_unit_text(w_->unit<QLineEdit>("编辑框3"), sb_.password);
    cdk::set_unit_text(w_->unit<QLineEdit>("编辑框4"), port);
    press(*w_, "按钮1");
    require(boxes_->texts() == std::vector<std::string>{"成功"}, "connecting the main window did not succeed");
    if (relayed) {
      const double raw_ms = require_round_trip(*relay_, [&] { raw_->run("select 1"); });
      const double tool_ms = require_round_trip(*relay_, [&] { execute(cdk::program_connection(), "select 1"); });
      report("Relay/delay_ms:" + std::to_string(relay_->delay_ms()),
             {{"client_round_trip_ms", raw_ms}, {"window_round_trip_ms", tool_ms}});
    }
  }

  void run(const Deletion& d) {
    const long long n = options_.number("rows", kPageSize);
    require(n >= 1 && n <= kPageSize, "--rows must be 1 to 1000 (one page of the list)");
    const int rounds = static_cast<int>(relay_ ? options_.number("relay_rounds", 1) : options_.number("rounds", 5));
    Series tool, raw;
    long long tool_statements = 0, raw_statements = 0;
    tool_round(d, kWarmRows);
    raw_round(d, kWarmRows);
    interleave(
        rounds,
        [&](int) {
          tool.add(tool_round(d, n));
          tool_statements = counter_->since_start().deletes;
        },
        [&](int) {
          raw.add(raw_round(d, n));
          raw_statements = counter_->since_start().deletes;
        });
    require(raw_statements == n, "the raw client's deletes were not counted by the server");
    std::vector<std::pair<std::string, double>> figures = {{"rounds", rounds},
                                                           {"delay_ms", relay_ ? relay_->delay_ms() : 0},
                                                           {"window_ms", tool.median() * 1e3},
                                                           {"per_row_ms", raw.median() * 1e3},
                                                           {"speedup", 1.0 / median_ratio(tool, raw)},
                                                           {"window_deletes", static_cast<double>(tool_statements)},
                                                           {"per_row_deletes", static_cast<double>(raw_statements)}};
    if (relay_) figures.emplace_back("goal_speedup", kRelayGoal);
    report(std::string("BM_") + d.name + "/link:" + link_ + "/rows:" + std::to_string(n), figures);
  }

 private:
  void show_page(const Deletion& d) {
    auto* tabs = w_->unit<QTabWidget>("选择夹1");
    // Choosing the page loads its list afresh.
    tabs->setCurrentIndex(1 - d.tab);
    tabs->setCurrentIndex(d.tab);
  }

  double tool_round(const Deletion& d, long long n) {
    fill_table(admin_, n, "'bench title'", d.reward);
    show_page(d);
    auto& list = *w_->unit<cdk::ReportList>(d.list);
    require(list.row_count() == n,
            std::string("the list holds ") + std::to_string(list.row_count()) + " rows before " + d.name);
    if (d.select_every_row)
      for (int r = 0; r < n; ++r) list.select_row(r, true);
    const size_t mark = boxes_->box_count();
    counter_->start();
    const auto start = Clock::now();
    press(*w_, d.button);
    const double s = seconds_since(start);
    const std::vector<std::string> texts = boxes_->texts();
    require(std::vector<std::string>(texts.begin() + static_cast<long>(mark), texts.end()) == d.boxes,
            std::string("the window did not ask and report as it should for ") + d.name);
    require(list.row_count() == 0, std::string("rows stay in the list after ") + d.name);
    require(count_rows(admin_) == 0, std::string("rows stay in the table after ") + d.name);
    return s;
  }

  double raw_round(const Deletion& d, long long n) {
    fill_table(admin_, n, "'bench title'", d.reward);
    const std::vector<std::string> rows = cids(admin_);
    counter_->start();
    const auto start = Clock::now();
    for (const std::string& cid : rows) raw_->run("delete from taiwan_dozizu.new_cdk where CID=" + raw_->quote(cid));
    const double s = seconds_since(start);
    require(count_rows(admin_) == 0, "rows stay in the table after the raw client's deletes");
    return s;
  }

  const Options& options_;
  std::string link_;
  Sandbox sb_;
  TempDir dir_;
  cdk::DbConnection admin_;  // fills, checks and counts, always on loopback
  std::optional<StatementCounter> counter_;
  std::optional<Relay> relay_;
  std::optional<RawClient> raw_;
  cdk::test::ScriptedDialogs* boxes_ = nullptr;
  cdk::FormWindow* w_ = nullptr;
};

int run_link(const Options& options, const std::string& link, char** argv) {
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  Bench bench(options, link);
  const Deletion selected = {"DeleteSelected", "0", 0, "超级列表框1", "按钮6", true,
                             {"确定要删除选中序列号吗", "删除成功"}};
  const Deletion claimed = {"DeleteClaimed", "888", 1, "超级列表框2", "删除已领取CDK", false,
                            {"确定要删除已领取序列号吗？", "已领取的序列号已全部清空"}};
  bench.run(selected);
  bench.run(claimed);
  std::fflush(stdout);
  // The program's connection and main window are never torn down; end as the tool does.
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const Options options(argc, argv);
  if (options.has("link")) return run_link(options, options.text("link", ""), argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string links = options.text("links", "loopback,relay");
  size_t start = 0;
  while (start <= links.size()) {
    size_t comma = links.find(',', start);
    if (comma == std::string::npos) comma = links.size();
    std::vector<std::string> child = args;
    child.push_back("--link=" + links.substr(start, comma - start));
    const ProcessRun run = run_self(child);
    std::fputs(run.output.c_str(), stdout);
    std::fflush(stdout);
    require(run.exited_zero, "the run on " + child.back().substr(7) + " failed");
    start = comma + 1;
  }
  return 0;
}
