/*
 * Drives the real main window against the sandbox database the way an operator would. SetUp first
 * lets DbTest prepare the database, then creates a directory for the settings file, installs the
 * scripted dialogs and the harmless program end, and loads the window last, so that anything it
 * does while loading meets them. The helpers look units up by name, write GBK into them and hand
 * their texts back as UTF-8.
 */
#include "support/gui/main_window_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include "app/main_window.h"
#include "runtime/gbk_text.h"

namespace cdk::test {

void MainWindowDbTest::SetUp() {
  DbTest::SetUp();
  // A fatal failure in the base only returns from the base's SetUp, so it has to be checked for
  // here.
  if (HasFatalFailure()) return;
  // The process id keeps test processes running side by side out of each other's settings.
  dir_ = std::filesystem::temp_directory_path() / ("cdk-window-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir_);
  settings_path = (dir_ / "sys.ini").string();
  boxes = &ScriptedDialogs::install();
  // Closing the main window would end the test process.
  set_program_end([](int) {});
  main_ = load_main_window(settings_path);
  ASSERT_NE(main_, nullptr);
}

void MainWindowDbTest::TearDown() {
  std::filesystem::remove_all(dir_);
  DbTest::TearDown();
}

void MainWindowDbTest::set_panel(const std::string& host, const std::string& user, const std::string& password,
                                 const std::string& port) {
  set_unit_text(main_->unit<QLineEdit>("编辑框1"), gbk_from_utf8(host));
  set_unit_text(main_->unit<QLineEdit>("编辑框2"), gbk_from_utf8(user));
  set_unit_text(main_->unit<QLineEdit>("编辑框3"), gbk_from_utf8(password));
  set_unit_text(main_->unit<QLineEdit>("编辑框4"), gbk_from_utf8(port));
}

void MainWindowDbTest::connect_main(const std::string& port_text) {
  set_panel(settings().host, settings().user, settings().password,
            port_text.empty() ? std::to_string(settings().port) : port_text);
  press("按钮1");
}

void MainWindowDbTest::press(const char* button) {
  auto* b = main_->unit<QPushButton>(button);
  // A click on a disabled button would do nothing and the test would fail later for no visible
  // reason.
  ASSERT_TRUE(b->isEnabled()) << button;
  QTest::mouseClick(b, Qt::LeftButton);
}

void MainWindowDbTest::choose_item(const char* combo, int index) {
  auto* c = main_->unit<QComboBox>(combo);
  ASSERT_LT(index, c->count()) << combo;
  c->setCurrentIndex(index);
  // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent by
  // hand.
  emit c->activated(index);
}

void MainWindowDbTest::choose_tab(int page) { main_->unit<QTabWidget>("选择夹1")->setCurrentIndex(page); }

std::vector<std::string> MainWindowDbTest::column_of(const ReportList& list, int column) {
  std::vector<std::string> texts;
  for (int r = 0; r < list.row_count(); ++r) texts.push_back(utf8_from_gbk(list.cell(r, column)));
  return texts;
}

std::vector<std::string> MainWindowDbTest::items_of(const char* combo) const {
  auto* c = main_->unit<QComboBox>(combo);
  std::vector<std::string> texts;
  for (int i = 0; i < c->count(); ++i) texts.push_back(utf8_from_gbk(combo_item_text(c, i)));
  return texts;
}

std::string MainWindowDbTest::shown_item(const char* combo) const {
  return utf8_from_gbk(combo_shown_text(main_->unit<QComboBox>(combo)));
}

}  // namespace cdk::test
