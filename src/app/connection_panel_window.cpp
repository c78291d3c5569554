#include "app/connection_panel_window.h"

#include <QLineEdit>
#include <QPushButton>

#include "app/main_window.h"
#include "app/main_window_form.h"
#include "browser/code_lists_window.h"
#include "connection/db_connection.h"
#include "connection/settings_file.h"
#include "runtime/numbers.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/form.h"
#include "runtime/ui/handler_barrier.h"
#include "runtime/ui/units.h"

namespace cdk {

void connect_to_database() {
  FormWindow* w = main_window();
  if (!w) return;
  DbConnection& db = program_connection();
  auto* host = w->unit<QLineEdit>("编辑框1");
  auto* user = w->unit<QLineEdit>("编辑框2");
  auto* password = w->unit<QLineEdit>("编辑框3");
  auto* port = w->unit<QLineEdit>("编辑框4");

  const int port_number = port_from_text(unit_text(port));
  if (!db.db_connect(unit_text(host), unit_text(user), unit_text(password), port_number)) {
    show_message_utf8("失败");
  } else {
    show_message_utf8("成功");
    for (QLineEdit* field : {host, user, password, port}) field->setEnabled(false);
    // Titles are kept and compared as GBK bytes, so the session takes that character set before
    // the refresh below reads any.
    db.db_execute("set names GBK");
    for (const std::string& name : management_button_names()) w->unit<QPushButton>(name)->setEnabled(true);
    w->unit<QPushButton>("按钮1")->setEnabled(false);
  }
  // Asks the connection itself: an attempt that leaves it closed ends here, before the settings
  // file is overwritten.
  if (!db.is_connected()) {
    show_message_utf8("数据库未连接！");
    return;
  }
  write_settings_file(main_settings_path(),
                      {unit_text(host), unit_text(user), unit_text(password), unit_text(port)});
  refresh_cdk_lists();
}

void bind_connection_panel_handlers(FormWindow& main) {
  bind_handler(main.unit<QPushButton>("按钮1"), &QPushButton::clicked, &main, [] { connect_to_database(); }, "失败");
}

}  // namespace cdk
