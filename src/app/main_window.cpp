#include "app/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

#include "app/connection_panel_window.h"
#include "app/main_window_form.h"
#include "browser/batch_delete_window.h"
#include "browser/code_export_window.h"
#include "browser/code_lists_window.h"
#include "browser/list_menus_window.h"
#include "browser/list_state.h"
#include "browser/redeemer_list_window.h"
#include "connection/settings_file.h"
#include "production/batch_window.h"
#include "production/new_cdk_window.h"
#include "runtime/file_io.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/form.h"
#include "runtime/ui/handler_barrier.h"
#include "runtime/ui/units.h"

namespace cdk {
namespace {

std::string& settings_path_of_run() {
  static std::string p;
  return p;
}

std::function<void(int)>& program_end() {
  static std::function<void(int)> end = [](int code) {
    // quick_exit need not flush C streams, so buffered output is written out first.
    std::fflush(nullptr);
    // Workers may still be inside a statement: end without running static
    // destructors under them, after the registered clean-up.
    std::quick_exit(code);
  };
  return end;
}

void register_clean_up() {
  // A second load_main_window in the same process must not register the clean-up again.
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::at_quick_exit([] { free_global_texts(); });
  }
}

void bind_main_window_handlers(FormWindow* w) {
  bind_handler(w, &QObject::destroyed, qApp, [] { end_program_on_main_close(); });
  bind_connection_panel_handlers(*w);
  bind_code_list_handlers(*w);
  bind_new_cdk_handlers(*w);
  bind_batch_window_handlers(*w);
  bind_list_action_handlers(*w);
  bind_redeemer_list_handlers(*w);
  bind_batch_delete_handlers(*w);
  bind_code_export_handlers(*w);
}

}  // namespace

const std::string& main_settings_path() { return settings_path_of_run(); }

void set_program_end(std::function<void(int)> end) { program_end() = std::move(end); }

void free_global_texts() {
  // Swapping with a temporary releases the buffer as well; clear() could keep its capacity.
  std::string().swap(list_state().title_filter);
}

void load_settings_on_main_create() {
  FormWindow* w = main_window();
  if (!w) return;
  // Without readable settings the fields keep the contents given by the form.
  if (auto settings = read_settings_file(main_settings_path())) {
    set_unit_text(w->unit<QLineEdit>("编辑框1"), settings->host);
    set_unit_text(w->unit<QLineEdit>("编辑框2"), settings->user);
    set_unit_text(w->unit<QLineEdit>("编辑框3"), settings->password);
    set_unit_text(w->unit<QLineEdit>("编辑框4"), settings->port);
  }
  w->set_menu_visible("导出CDK", false);
  w->set_menu_visible("正常右键", false);
  w->set_menu_visible("兑换右键", false);
  list_state().current_page = 1;
  list_state().page_size = 1000;
}

void end_program_on_main_close() { program_end()(0); }

FormWindow* load_main_window(const std::string& settings_path) {
  FormWindow* w = load_form(main_window_form());
  if (!w) return nullptr;
  register_clean_up();
  // The handle and the path must both be set before load_settings_on_main_create, which fetches
  // them through main_window() and main_settings_path() and does nothing without a window.
  set_main_window(w);
  settings_path_of_run() = settings_path;
  bind_main_window_handlers(w);
  load_settings_on_main_create();
  w->show();
  return w;
}

int enter_program(int argc, char** argv) {
  // A file-size limit then fails a write instead of ending the program.
  ignore_file_size_signal();
  // Qt needs the program name; the command line is not read.
  int qt_argc = argc > 0 ? 1 : 0;
  QApplication app(qt_argc, argv);
  install_dialogs(make_qt_dialogs());
  if (!load_main_window(settings_file_path())) {
    show_message_utf8("运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n");
    return -1;
  }
  return app.exec();
}

}  // namespace cdk
