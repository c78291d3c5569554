#pragma once
// Window tests against the throwaway server: the real main window, its
// dialogs scripted, the connection panel filled for the sandbox.
#include <QComboBox>
#include <QTabWidget>

#include <filesystem>
#include <string>

#include "runtime/ui/form.h"
#include "runtime/ui/units.h"
#include "support/core/test_db.h"
#include "support/gui/scripted_dialogs.h"

namespace cdk::test {

class MainWindowDbTest : public DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  FormWindow& main() { return *main_; }
  // Fills the panel for the sandbox (UTF-8 texts) and presses "连接服务器".
  void connect_main(const std::string& port_text = "");
  void set_panel(const std::string& host, const std::string& user, const std::string& password,
                 const std::string& port);
  void press(const char* button);
  // The operator chooses an item or a tab page (the program's own choices raise no event).
  void choose_item(const char* combo, int index);
  void choose_tab(int page);
  ReportList& unredeemed() { return *main_->unit<ReportList>("超级列表框1"); }
  ReportList& redeemed() { return *main_->unit<ReportList>("超级列表框2"); }
  // The list's column as UTF-8 texts, top to bottom.
  static std::vector<std::string> column_of(const ReportList& list, int column);
  // The combo's item texts as UTF-8.
  std::vector<std::string> items_of(const char* combo) const;
  std::string shown_item(const char* combo) const;

  ScriptedDialogs* boxes = nullptr;
  std::string settings_path;

 private:
  std::filesystem::path dir_;
  FormWindow* main_ = nullptr;
};

}  // namespace cdk::test
