#include "app/main_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/main_window_form.h"
#include "browser/list_state.h"
#include "connection/settings_file.h"
#include "runtime/file_io.h"
#include "runtime/gbk_text.h"
#include "runtime/ui/form.h"
#include "runtime/ui/qt_text.h"
#include "runtime/ui/units.h"
#include "support/gui/scripted_dialogs.h"

namespace cdk {
namespace {

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart. Tests of one process share
    // the path, so TearDown has to remove the directory or the next test would find old settings.
    dir_ = std::filesystem::temp_directory_path() / ("cdk-main-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    settings_ = (dir_ / "sys.ini").string();
    boxes_ = &test::ScriptedDialogs::install();
  }
  void TearDown() override {
    // Set before the delete, so an end requested while the window goes is recorded in ended_with_
    // and the test process lives on.
    set_program_end([this](int code) { ended_with_ = code; });
    if (FormWindow* w = main_window()) delete w;
    std::filesystem::remove_all(dir_);
  }
  FormWindow* start() {
    FormWindow* w = load_main_window(settings_);
    // ASSERT_NE cannot be used in a function that returns a value; a null window is reported here
    // and still handed to the caller.
    EXPECT_NE(w, nullptr);
    return w;
  }
  // Unit texts are GBK bytes. Converting them lets the tests compare with the UTF-8 literals of
  // this source.
  static std::string text(FormWindow* w, const char* name) { return utf8_from_gbk(unit_text(w->unit<QWidget>(name))); }

  std::filesystem::path dir_;
  std::string settings_;
  test::ScriptedDialogs* boxes_ = nullptr;
  // Differs from the expected 0, so a handler that never ran cannot pass for a normal end.
  int ended_with_ = -2;
};

TEST_F(MainWindowTest, StartWithoutSettingsShowsTheDefaults) {
  FormWindow* w = start();
  EXPECT_EQ(w->windowTitle(), qt_utf8("Vantrel专用CDK制作工具 ByQelmo(Tolvane)"));
  EXPECT_EQ(text(w, "编辑框1"), "127.0.0.1");
  EXPECT_EQ(text(w, "编辑框2"), "game");
  EXPECT_EQ(text(w, "编辑框3"), "数据库密码");
  EXPECT_EQ(text(w, "编辑框4"), "3306");
  EXPECT_EQ(w->unit<QLineEdit>("编辑框3")->echoMode(), QLineEdit::Password);
  // One asterisk stands for a character, not a byte: the default text has five characters but ten
  // bytes in GBK.
  EXPECT_EQ(w->unit<QLineEdit>("编辑框3")->displayText(), QString(5, u'*'));

  EXPECT_EQ(w->unit<ReportList>("超级列表框1")->row_count(), 0);
  EXPECT_EQ(w->unit<ReportList>("超级列表框2")->row_count(), 0);
  for (const char* c : {"页码", "组合框1"}) {
    EXPECT_EQ(w->unit<QComboBox>(c)->count(), 0) << c;
    EXPECT_EQ(w->unit<QComboBox>(c)->currentIndex(), -1) << c;
  }
  EXPECT_EQ(tab_selected(w->unit<QTabWidget>("选择夹1")), 0);

  // No entry in the menu bar, but the list menus still exist for popping up.
  auto* bar = w->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isHidden());
  for (QAction* a : bar->actions()) EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
  EXPECT_EQ(w->menu("正常右键")->actions().size(), 4);
  EXPECT_EQ(w->menu("兑换右键")->actions().size(), 5);

  EXPECT_TRUE(w->unit<QPushButton>("按钮1")->isEnabled());
  for (const auto& name : management_button_names()) EXPECT_FALSE(w->unit<QPushButton>(name)->isEnabled()) << name;
  // The connect button 按钮1 and the twelve management buttons that a good connect enables.
  EXPECT_EQ(w->findChildren<QPushButton*>().size(), 13);

  EXPECT_EQ(list_state().current_page, 1);
  EXPECT_EQ(list_state().page_size, 1000);
  // A start must not write the defaults out, or the next start would read them as saved settings.
  EXPECT_FALSE(std::filesystem::exists(settings_));
  EXPECT_EQ(boxes_->box_count(), 0u);
}

TEST_F(MainWindowTest, UnitsStandWhereTheFormPutsThem) {
  FormWindow* w = start();
  EXPECT_EQ(w->size(), QSize(714, 477));
  EXPECT_EQ(w->minimumSize(), w->maximumSize());  // not resizable
  EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(w->unit<QWidget>("分组框1")->geometry(), QRect(496, 8, 200, 152));
  EXPECT_EQ(w->unit<QWidget>("按钮1")->geometry(), QRect(13, 115, 176, 24));
  EXPECT_EQ(w->unit<QWidget>("按钮1")->parentWidget(), w->unit<QWidget>("分组框1"));
  // geometry() is relative to the parent widget; mapTo gives the place in the window itself,
  // however deeply the button is nested.
  EXPECT_EQ(w->unit<QWidget>("删除已领取CDK1")->mapTo(w, QPoint(0, 0)), QPoint(512, 323));
  EXPECT_EQ(w->unit<QWidget>("组合框1")->geometry(), QRect(496, 432, 192, 20));
  auto* tab = w->unit<QTabWidget>("选择夹1");
  EXPECT_EQ(w->unit<QWidget>("超级列表框1")->parentWidget(), tab->widget(0));
  EXPECT_EQ(w->unit<QWidget>("超级列表框2")->parentWidget(), tab->widget(1));
  EXPECT_EQ(tab->tabText(1), qt_utf8("已兑换"));
  auto* list = w->unit<ReportList>("超级列表框1");
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(list->columnWidth(2), 130);
  EXPECT_EQ(list->model()->headerData(4, Qt::Horizontal).toString(), qt_utf8("状态"));
  EXPECT_NE(w->findChild<FileDialogUnit*>(QString::fromUtf8("通用对话框1")), nullptr);
}

TEST_F(MainWindowTest, WrittenSettingsFillTheFourFields) {
  // 0x7C is also '|', which separates the fields of the settings file. A split that looks at
  // single bytes would cut the password in the middle of this character.
  const std::string password = gbk_from_utf8("密\xE7\x9A\x98码'\\");  // holds a trail byte 0x7C
  ASSERT_TRUE(write_settings_file(settings_, {"10.0.0.5", "operator", password, "3307"}));
  FormWindow* w = start();
  EXPECT_EQ(text(w, "编辑框1"), "10.0.0.5");
  EXPECT_EQ(text(w, "编辑框2"), "operator");
  // Compared as GBK bytes, without the conversion in text(), so a single changed byte shows.
  EXPECT_EQ(unit_text(w->unit<QLineEdit>("编辑框3")), password);
  EXPECT_EQ(text(w, "编辑框4"), "3307");
}

TEST_F(MainWindowTest, ForeignSettingsLeaveTheDefaults) {
  // The explicit length counts all 20 bytes. Cut at '|' they give five parts, one more than the
  // four fields, and none of them may reach the window.
  ASSERT_TRUE(write_whole_file(settings_, std::string("\x01\x02 not ours |a|b|c|d", 20)));
  FormWindow* w = start();
  EXPECT_EQ(text(w, "编辑框1"), "127.0.0.1");
  EXPECT_EQ(text(w, "编辑框4"), "3306");
  EXPECT_EQ(boxes_->box_count(), 0u);
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheProgramWithZero) {
  // The end is recorded instead of carried out, so the checks after close() can run.
  set_program_end([this](int code) { ended_with_ = code; });
  FormWindow* w = start();
  w->close();
  QTest::qWait(0);
  // Deferred deletes wait for control to return to an event loop, and none runs around a test
  // body. Sending them by hand destroys a window that was scheduled for deletion.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(main_window(), nullptr);
  EXPECT_EQ(ended_with_, 0);
}

TEST_F(MainWindowTest, EscEndsTheProcessWithZeroWhateverElseIsOpen) {
  // The block runs in a child process, which must exit with 0 and print "texts freed". If Esc does
  // not end it, the waits run out and _Exit(3) makes the test fail instead of hang; _Exit also
  // skips the quick-exit handler, so the expected text cannot appear that way.
  EXPECT_EXIT(
      {
        // Runs after the program's own clean-up, which was registered later.
        std::at_quick_exit([] {
          // The filter is set to "T" before the key press, so it is empty here only if the
          // clean-up emptied it.
          if (list_state().title_filter.empty()) std::fprintf(stderr, "texts freed\n");
        });
        FormWindow* w = start();
        list_state().title_filter = "T";
        FormWindow* other = load_form(main_window_form());
        other->show();
        w->activateWindow();
        w->unit<QWidget>("编辑框1")->setFocus();
        QTest::keyClick(w->unit<QWidget>("编辑框1"), Qt::Key_Escape);
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(50);
        std::fprintf(stderr, "still running\n");
        std::_Exit(3);
      },
      testing::ExitedWithCode(0), "texts freed");
}

// The program as shipped, started under the default disposition of SIGXFSZ:
// once it runs, the signal is ignored, so a size limit fails a write with
// EFBIG rather than ending the operator's session.
TEST(ProgramStart, IgnoresTheFileSizeSignal) {
  posix_spawnattr_t attr;
  ASSERT_EQ(posix_spawnattr_init(&attr), 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  char program[] = CDK_TOOL_PATH;
  char* args[] = {program, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program, nullptr, &attr, args, environ), 0);
  posix_spawnattr_destroy(&attr);
  auto ignored = [pid] {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("SigIgn:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGXFSZ - 1)) & 1;
    return 0ull;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return ignored() == 1; }, 60000));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace cdk
