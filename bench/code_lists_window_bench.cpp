// The code lists through the main window on the offscreen platform: "刷新CDK"
// (title filter, count, first page filled into the list, page combo) and the
// operator choosing the last page in the page combo, against the raw mariadb
// client running the same statements in one session kept open for the run.
// Rounds alternate the sides; every round checks the list's rows, the page
// combo, the title filter and that no box was shown.
// Needs the throwaway server: bash scripts/db-sandbox.sh start DIR; source DIR/env.
//   cdk_code_lists_window_bench [--rows=N[,N...]] [--rounds=N]
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "browser/code_list_queries.h"
#include "connection/cdk_titles.h"
#include "connection/db_connection.h"
#include "runtime/gbk_text.h"
#include "runtime/ui/form.h"
#include "runtime/ui/units.h"
#include "support/bench_support.h"
#include "support/gui/scripted_dialogs.h"

namespace {

using namespace cdk::bench;

// Must equal the number of rows the window loads per page, since expect() derives the checked rows
// and CIDs from it.
constexpr int kPageSize = 1000;

// A click on a disabled button does nothing, so the round would time no work; hence the check
// first. The click is delivered synchronously, so directly connected handlers have run by the time
// this returns.
void press(cdk::FormWindow& w, const char* button) {
  auto* b = w.unit<QPushButton>(button);
  require(b && b->isEnabled(), std::string("the button ") + button + " cannot be pressed");
  QTest::mouseClick(b, Qt::LeftButton);
}

// The operator picks the item (the program's own choices raise no event).
void choose_item(cdk::FormWindow& w, const char* combo, int index) {
  auto* c = w.unit<QComboBox>(combo);
  require(index < c->count(), std::string("the combo ") + combo + " lacks the item");
  c->setCurrentIndex(index);
  // Qt sends activated only for a user's choice, never from setCurrentIndex, so it is emitted by
  // hand after the index is in place.
  emit c->activated(index);
}

// What one page must look like, checked against both the window and the client; page counts from
// 1.
struct Shown {
  long long rows_in_table;
  int page;
  int pages;
  int rows;
  std::string first_cid, last_cid;
};

// Relies on the table holding CIDs 1 to n without gaps, listed newest first. With n = 2500 and
// three pages, the last page starts at CID 2500 - 2 * 1000 = 500 and holds min(1000, 500) = 500
// rows, ending at CID 1.
Shown expect(long long n, bool last) {
  const int pages = cdk::page_count_for(n, kPageSize);
  const int page = last ? pages : 1;
  const long long first = n - static_cast<long long>(page - 1) * kPageSize;
  const long long rows = std::min<long long>(kPageSize, first);
  return {n, page, pages, static_cast<int>(rows), std::to_string(first), std::to_string(first - rows + 1)};
}

// Box count once connecting has shown its success box; any later box makes check_window fail.
size_t boxes_before = 0;

void check_window(cdk::FormWindow& w, const cdk::test::ScriptedDialogs& boxes, const Shown& e, const char* after) {
  const auto& list = *w.unit<cdk::ReportList>("超级列表框1");
  const auto* pages = w.unit<QComboBox>("页码");
  const auto* titles = w.unit<QComboBox>("组合框1");
  require(boxes.box_count() == boxes_before, std::string("a box was shown after ") + after);
  require(list.row_count() == e.rows, std::string("the list holds ") + std::to_string(list.row_count()) + " rows after " + after);
  // Column 0 holds the CID. The row count was checked above, so e.rows - 1 is a row of the list.
  require(list.cell(0, 0) == e.first_cid && list.cell(e.rows - 1, 0) == e.last_cid,
          std::string("the list shows the wrong page after ") + after);
  // Combo indexes start at 0 and pages at 1, hence the - 1.
  require(pages->count() == e.pages && cdk::combo_selected_index(pages) == e.page - 1,
          std::string("the page combo is wrong after ") + after);
  // The filled table has a single title, so the filter holds one item besides it.
  require(titles->count() == 2, std::string("the title filter does not hold its two items after ") + after);
}

// The lines come in statement order: the title if asked for, the count, then the rows; head is the
// number of lines before the rows. A first page of 100,000 codes with titles gives 1002 lines,
// with the count in lines[1] and the newest code in lines[2].
void check_client(const std::vector<std::string>& lines, const Shown& e, bool with_titles) {
  const size_t head = with_titles ? 2 : 1;
  require(lines.size() == head + static_cast<size_t>(e.rows), "the client returned " + std::to_string(lines.size()) + " lines");
  if (with_titles) require(lines[0] == "bench title", "the client read the titles wrong");
  require(lines[head - 1] == std::to_string(e.rows_in_table), "the client counted " + lines[head - 1]);
  // The client separates columns with tabs, so the text before the first tab is the CID.
  require(lines[head].substr(0, lines[head].find('\t')) == e.first_cid &&
              lines.back().substr(0, lines.back().find('\t')) == e.last_cid,
          "the client read the wrong page");
}

void run(const Options& options) {
  const std::vector<long long> sizes = options.numbers("rows", {100000, 1000000});
  const int rounds = static_cast<int>(options.number("rounds", 10));
  const Sandbox sb = sandbox();
  cdk::DbConnection admin;  // fills and checks the table; the window has the program's connection
  connect(admin, sb);
  TempDir dir;
  const std::string client_options = write_client_options(dir, sb);
  ClientSession client(client_options);

  auto& boxes = cdk::test::ScriptedDialogs::install();
  cdk::set_program_end([](int) {});
  cdk::FormWindow* w = cdk::load_main_window(dir.file("sys.ini"));
  require(w != nullptr, "the main window did not load");
  fill_table(admin, sizes.front());
  cdk::set_unit_text(w->unit<QLineEdit>("编辑框1"), sb.host);
  cdk::set_unit_text(w->unit<QLineEdit>("编辑框2"), sb.user);
  cdk::set_unit_text(w->unit<QLineEdit>("编辑框3"), sb.password);
  cdk::set_unit_text(w->unit<QLineEdit>("编辑框4"), sb.port);
  press(*w, "按钮1");
  require(boxes.texts() == std::vector<std::string>{"成功"}, "connecting the main window did not succeed");
  boxes_before = boxes.box_count();

  cdk::DbConnection& db = cdk::program_connection();
  for (long long n : sizes) {
    fill_table(admin, n);
    const Shown first = expect(n, false), last = expect(n, true);
    // The order matters: check_client expects the title line before the count and the count before
    // the rows.
    const std::string refresh_sql = std::string(cdk::grouped_title_statement()) + ";\n" +
                                    cdk::count_statement(db, cdk::CodeState::Unredeemed, "") + ";\n" +
                                    cdk::page_statement(db, cdk::CodeState::Unredeemed, "", 0, kPageSize) + ";\n";
    // Choosing a page does not read the titles, so this has none. For 100 pages the offset is 99 *
    // 1000 = 99000.
    const std::string last_sql =
        cdk::count_statement(db, cdk::CodeState::Unredeemed, "") + ";\n" +
        cdk::page_statement(db, cdk::CodeState::Unredeemed, "", static_cast<long long>(last.page - 1) * kPageSize,
                            kPageSize) +
        ";\n";

    // The clock stops before the checks, so reading the widgets back is not timed; the two lambdas
    // below do the same.
    auto tool_refresh = [&] {
      const auto start = Clock::now();
      press(*w, "按钮2");
      const double s = seconds_since(start);
      check_window(*w, boxes, first, "刷新CDK");
      return s;
    };
    auto tool_last_page = [&] {
      const auto start = Clock::now();
      choose_item(*w, "页码", last.pages - 1);
      const double s = seconds_since(start);
      check_window(*w, boxes, last, "choosing the last page");
      return s;
    };
    auto client_run = [&](const std::string& sql, const Shown& e, bool titles) {
      const auto start = Clock::now();
      const std::vector<std::string> lines = client.run(sql);
      const double s = seconds_since(start);
      check_client(lines, e, titles);
      return s;
    };
    // Both sides once before timing.
    tool_refresh();
    // Has to follow a refresh at this table size, for only then does the page combo hold
    // last.pages items.
    tool_last_page();
    client_run(refresh_sql, first, true);
    client_run(last_sql, last, false);

    Series refresh_tool, refresh_client, page_tool, page_client;
    // Each refresh puts the window back on page 1, so the last page chosen after it is a real
    // change of page in every round.
    interleave(
        rounds,
        [&](int) {
          refresh_tool.add(tool_refresh());
          page_tool.add(tool_last_page());
        },
        [&](int) {
          refresh_client.add(client_run(refresh_sql, first, true));
          page_client.add(client_run(last_sql, last, false));
        });
    // The ratio is window time over client time, so a value below 1 means the window was faster.
    report("BM_WindowRefresh/rows:" + std::to_string(n),
           {{"rounds", rounds},
            {"window_ms", refresh_tool.median() * 1e3},
            {"client_ms", refresh_client.median() * 1e3},
            {"ratio", median_ratio(refresh_tool, refresh_client)}});
    report("BM_WindowLastPage/rows:" + std::to_string(n),
           {{"rounds", rounds},
            {"window_ms", page_tool.median() * 1e3},
            {"client_ms", page_client.median() * 1e3},
            {"ratio", median_ratio(page_tool, page_client)}});
  }
  truncate_table(admin);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt reads this variable while QApplication is constructed, so it must be set before that; a
  // value already in the environment is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const Options options(argc, argv);
  // A count of 1 hides the bench's own options from Qt. QApplication keeps a reference to it, so
  // it must live as long as app.
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  run(options);
  // _Exit flushes no stdio buffers, so without this a report sent to a pipe or file could be lost.
  // The temporary directory and client session were already destroyed when run() returned.
  std::fflush(stdout);
  // The program's connection and main window are never torn down; end as the tool does.
  std::_Exit(0);
}
