/*
 * Drives the main window against a test database and checks what the two code lists, the page and
 * title combos and the loading window show after a load, a failed load or no load at all. Rows
 * written through admin() reach the window only when it next reads them, on connect_main(), a
 * press of 按钮2, or a change of tab, page or title, so the order of insert and action decides what
 * is expected.
 */
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "browser/code_lists_window.h"
#include "browser/list_state.h"
#include "browser/loading_window.h"
#include "connection/db_connection.h"
#include "runtime/gbk_text.h"
#include "support/core/server_state.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

using test::MainWindowDbTest;

const std::string kAll = gbk_from_utf8("全部类型");

// Counts the loading window's show and paint events, whoever sends them.
class LoadingWindowWatch : public QObject {
 public:
  // A filter on the application sees the events of its widgets, so the watch can be made before
  // the loading window exists.
  LoadingWindowWatch() { qApp->installEventFilter(this); }
  ~LoadingWindowWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(object);
    // Children of the loading window match too, because window() returns their top-level ancestor.
    // Their paints count, but a show counts only for the window itself, so one opening adds 1.
    if (widget && widget->window()->objectName() == QStringLiteral("LoadingWindow")) {
      if (event->type() == QEvent::Show && widget->isWindow()) ++shown;
      if (event->type() == QEvent::Paint) {
        ++painted;
        if (on_paint) on_paint();
      }
    }
    // False lets the event go on to its receiver; true would swallow the very paint being counted.
    return false;
  }
  int shown = 0;
  int painted = 0;
  std::function<void()> on_paint;
};

class CodeListsTest : public MainWindowDbTest {
 protected:
  int page_items() { return main().unit<QComboBox>("页码")->count(); }
  int tab() { return main().unit<QTabWidget>("选择夹1")->currentIndex(); }
  // Chooses the title filter item whose UTF-8 text is given.
  void choose_title(const std::string& utf8) {
    auto items = items_of("组合框1");
    auto it = std::find(items.begin(), items.end(), utf8);
    ASSERT_NE(it, items.end()) << utf8;
    choose_item("组合框1", static_cast<int>(it - items.begin()));
  }
};

TEST_F(CodeListsTest, EmptyTableShowsOnlyTheAllItem) {
  test::StatementLog log(admin(), settings().user);
  connect_main();
  EXPECT_EQ(log.statements_starting("select count").size(), 1u);
  EXPECT_EQ(log.statements_starting("select * from").size(), 0u) << "no page to read";
  EXPECT_EQ(items_of("组合框1"), (std::vector<std::string>{"全部类型"}));
  EXPECT_EQ(shown_item("组合框1"), "全部类型");
  EXPECT_EQ(page_items(), 0);
  EXPECT_EQ(unredeemed().row_count(), 0);
  EXPECT_FALSE(loading_window_open());
}

TEST_F(CodeListsTest, PagesOfAThousand) {
  connect_main();
  struct Case {
    int rows, pages;
  };
  // The page count rounds up: 1000 rows fill one page, 1001 need a second, and 2000 still fit in
  // two.
  for (Case c : {Case{1000, 1}, Case{1001, 2}, Case{2000, 2}}) {
    admin().truncate();
    admin().insert_codes(c.rows, "T");
    press("按钮2");
    EXPECT_EQ(page_items(), c.pages) << c.rows;
    EXPECT_EQ(unredeemed().row_count(), 1000) << c.rows;
    EXPECT_EQ(column_of(unredeemed(), 0).front(), std::to_string(c.rows)) << "newest first";
  }
  // The 2000 rows of the last case remain, numbered from 1 after truncate(), so page 2 runs from
  // CID 1000 down to 1.
  choose_item("页码", 1);
  EXPECT_EQ(list_state().current_page, 2);
  EXPECT_EQ(shown_item("页码"), "第2页");
  EXPECT_EQ(page_items(), 2);
  auto cids = column_of(unredeemed(), 0);
  ASSERT_EQ(cids.size(), 1000u);
  EXPECT_EQ(cids.front(), "1000");
  EXPECT_EQ(cids.back(), "1");
  EXPECT_EQ(column_of(unredeemed(), 4).front(), "未兑换");
}

TEST_F(CodeListsTest, TitlesWithQuotesAndBackslashesFilterExactly) {
  const std::vector<std::string> titles = {"a'b", "a\\", "a", "a\\'", "\xE9\x81\x8B"};  // the last is 運 (DF 5C)
  // Title number i gets i + 1 codes, so the row count tells which title matched: "a\" has 2 codes
  // and "a" has 3, and a filter that mixed them up would show another number.
  for (size_t i = 0; i < titles.size(); ++i) admin().insert_codes(static_cast<int64_t>(i + 1), gbk_from_utf8(titles[i]));
  connect_main();
  for (size_t i = 0; i < titles.size(); ++i) {
    choose_title(titles[i]);
    EXPECT_EQ(list_state().title_filter, gbk_from_utf8(titles[i]));
    auto shown = column_of(unredeemed(), 1);
    EXPECT_EQ(shown.size(), i + 1) << titles[i];
    for (const auto& t : shown) EXPECT_EQ(t, titles[i]);
  }
}

TEST_F(CodeListsTest, AllItemTitleNamedAllAndEmptyTitleClearTheFilter) {
  admin().insert_codes(2, "A");
  admin().insert_codes(1, kAll);
  admin().insert_codes(1, "");
  connect_main();
  const auto items = items_of("组合框1");
  ASSERT_EQ(items.size(), 4u);
  int cleared = 0;
  for (int i = 0; i < 4; ++i) {
    if (items[static_cast<size_t>(i)] == "A") continue;
    // Each of the other three items is tried from a filter on "A", so going from 2 rows to 4 shows
    // that the choice itself cleared it.
    choose_title("A");
    ASSERT_EQ(unredeemed().row_count(), 2);
    // Chosen by index, since two items carry the same text and a search by text would stop at the
    // first.
    choose_item("组合框1", i);
    EXPECT_EQ(list_state().title_filter, "") << "item " << i;
    EXPECT_EQ(unredeemed().row_count(), 4) << "item " << i;
    ++cleared;
  }
  EXPECT_EQ(cleared, 3);
}

TEST_F(CodeListsTest, NullRewardShowsInNeitherList) {
  admin().insert_codes(1, "T", "0");
  admin().insert_codes(1, "T", "888");
  // In SQL, comparing NULL with = or <> is neither true nor false, so this row passes no such
  // condition on the reward, and each list is left with one code.
  admin().insert_row({{"CTitle", "T"}, {"CCdk", "NULLREWARD"}, {"CReward", std::nullopt}});
  connect_main();
  EXPECT_EQ(unredeemed().row_count(), 1);
  choose_tab(1);
  EXPECT_EQ(column_of(redeemed(), 4), (std::vector<std::string>{"888兑换"}));
}

TEST_F(CodeListsTest, TabAndTitleRules) {
  // The third argument is the reward, and "0" means not redeemed. So 2500 + 2 codes are redeemed,
  // which makes three pages with 502 rows on the last.
  admin().insert_codes(2500, "B", "7");
  admin().insert_codes(3, "A", "0");
  admin().insert_codes(2, "A", "9");
  connect_main();
  choose_tab(1);
  EXPECT_EQ(tab(), 1);
  EXPECT_EQ(redeemed().row_count(), 1000);
  EXPECT_EQ(page_items(), 3);
  choose_item("页码", 2);
  EXPECT_EQ(redeemed().row_count(), 502);
  // A title on the redeemed page: page 1 of its redeemed codes, the other list emptied.
  choose_title("A");
  EXPECT_EQ(list_state().current_page, 1);
  EXPECT_EQ(tab(), 1);
  EXPECT_EQ(column_of(redeemed(), 4), (std::vector<std::string>{"9兑换", "9兑换"}));
  EXPECT_EQ(unredeemed().row_count(), 0);
  EXPECT_EQ(shown_item("页码"), "第1页");
  // Back on the unredeemed page: a refresh under the same title.
  choose_tab(0);
  // Choosing the title had emptied this list, so the 3 rows show that the change of tab loaded it
  // again.
  EXPECT_EQ(unredeemed().row_count(), 3);
  EXPECT_EQ(shown_item("组合框1"), "A") << "the combo shows the title in force";
  EXPECT_EQ(list_state().title_filter, "A");
  // "刷新CDK" on the redeemed page goes back to the unredeemed one.
  choose_tab(1);
  press("按钮2");
  EXPECT_EQ(tab(), 0);
  EXPECT_EQ(unredeemed().row_count(), 3);
}

TEST_F(CodeListsTest, TabBeforeConnectingLoadsNothing) {
  admin().insert_codes(2, "A", "9");
  test::StatementLog log(admin(), settings().user);
  LoadingWindowWatch watch;
  choose_tab(1);
  EXPECT_EQ(redeemed().row_count(), 0);
  EXPECT_EQ(boxes->box_count(), 0u);
  EXPECT_EQ(watch.shown, 0) << "no load was started";
  EXPECT_FALSE(loading_window_open());
  EXPECT_EQ(log.statements(), std::vector<std::string>{});
}

TEST_F(CodeListsTest, LoadingWindowIsPaintedWhileALoadWaitsOnALock) {
  admin().insert_codes(5, "T", "9");
  connect_main();
  // The redeemed page's load starts with the loading window; the lock holds
  // its first statement, and so the window thread, until the releaser lets go.
  test::AdminDb locker(settings());
  locker.exec("lock tables `taiwan_dozizu`.`new_cdk` write");
  std::atomic<bool> released{false};
  std::atomic<bool> seen_waiting{false};
  std::thread releaser([&] {
    test::AdminDb observer(settings());
    // Asks the server whether a session of the window's user waits on a lock, so the lock is held
    // until the load has really reached it.
    const std::string waiting = "select count(*) from information_schema.processlist where user='" +
                                settings().user + "' and state like '%lock%'";
    // The limit ends the polling if the load never waits. The lock is released in both cases, so
    // choose_tab() below can return.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!seen_waiting && std::chrono::steady_clock::now() < give_up) {
      seen_waiting = observer.query_value(waiting) == "1";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Set before the unlock, so a paint that comes after the lock is gone is never counted as one
    // during the wait.
    released = true;
    locker.exec("unlock tables");
  });
  LoadingWindowWatch watch;
  int painted_while_locked = 0;
  watch.on_paint = [&] { painted_while_locked += released ? 0 : 1; };
  choose_tab(1);
  // The thread uses locals of this test by reference, so it has to end before they go out of
  // scope.
  releaser.join();
  EXPECT_TRUE(seen_waiting) << "the load never waited on the lock";
  EXPECT_EQ(watch.shown, 1);
  EXPECT_GT(painted_while_locked, 0);
  EXPECT_EQ(redeemed().row_count(), 5);
  EXPECT_FALSE(loading_window_open());
}

TEST_F(CodeListsTest, LoadingBarReachesItsMaximumWithTheLastRow) {
  admin().insert_codes(300, "T");
  connect_main();
  {
    LoadingWindowUse other;  // an export running at the same time keeps the window open
    press("按钮2");
    EXPECT_TRUE(loading_window_open());
    // Without the second use the window would already be closed here, and the bar could not be
    // read.
    EXPECT_EQ(loading_window_maximum(), 300);
    EXPECT_EQ(loading_window_position(), 300);
  }
  EXPECT_FALSE(loading_window_open());
}

TEST_F(CodeListsTest, LostConnectionKeepsWhatIsShownAndSaysSoOncePerAction) {
  admin().insert_codes(1500, "T");
  admin().insert_codes(2, "R", "5");
  connect_main();
  // Loads both lists before the session is killed: 2 redeemed rows, and page 2 of the unredeemed
  // ones with 1500 - 1000 = 500. Each list then has rows that a failed load could wrongly clear.
  choose_tab(1);
  choose_item("页码", 0);
  choose_tab(0);
  choose_item("页码", 1);
  ASSERT_EQ(unredeemed().row_count(), 500);
  ASSERT_EQ(redeemed().row_count(), 2);
  const auto unredeemed_cids = column_of(unredeemed(), 0);
  const auto redeemed_cids = column_of(redeemed(), 0);
  const auto titles = items_of("组合框1");
  const auto pages = items_of("页码");
  std::string id = admin().query_value("select id from information_schema.processlist where user='" +
                                       settings().user + "' order by id desc limit 1");
  admin().kill_connection(std::stoull(id));

  struct Case {
    const char* action;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"刷新CDK: titles, count and page", [&] { press("按钮2"); }},
      {"a page", [&] { choose_item("页码", 0); }},
      {"the redeemed tab", [&] { choose_tab(1); }},
      {"the unredeemed tab", [&] { choose_tab(0); }},
  };
  for (const Case& c : cases) {
    LoadingWindowWatch watch;
    const size_t before = boxes->box_count();
    c.act();
    // A refresh reads titles, count and page, yet its failure is reported by a single box.
    EXPECT_EQ(boxes->box_count(), before + 1) << c.action;
    EXPECT_EQ(boxes->texts().back(), "读取失败") << c.action;
    EXPECT_EQ(column_of(unredeemed(), 0), unredeemed_cids) << c.action;
    EXPECT_EQ(column_of(redeemed(), 0), redeemed_cids) << c.action;
    EXPECT_EQ(items_of("组合框1"), titles) << c.action;
    EXPECT_EQ(items_of("页码"), pages) << c.action;
    // Choosing another page moves the combo first, so after the failure it has to return to the
    // page whose rows are still listed.
    EXPECT_EQ(shown_item("页码"), "第2页") << c.action;
    EXPECT_EQ(watch.shown, 1) << c.action;
    EXPECT_FALSE(loading_window_open()) << c.action;
  }
  // Choosing a title: the filter is the operator's, the list loaded keeps its rows.
  const size_t before = boxes->box_count();
  choose_title("R");
  EXPECT_EQ(boxes->box_count(), before + 1);
  EXPECT_EQ(list_state().title_filter, "R");
  EXPECT_EQ(column_of(unredeemed(), 0), unredeemed_cids);
  EXPECT_EQ(items_of("组合框1"), titles);
}

}  // namespace
}  // namespace cdk
