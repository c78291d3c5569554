#include "production/template_files_window.h"

#include <QAction>

#include "connection/db_connection.h"
#include "production/batch_window.h"
#include "production/template_files.h"
#include "runtime/file_io.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/drop_target.h"
#include "runtime/ui/form.h"
#include "runtime/ui/handler_barrier.h"
#include "runtime/ui/units.h"

namespace cdk {
namespace {

FileDialogUnit* template_dialog(FormWindow& w) { return w.findChild<FileDialogUnit*>(QStringLiteral("通用对话框1")); }

// The window's file dialog, set to the kind and the filter and shown; the
// name keeps its last use. The chosen path, or nothing when cancelled.
std::optional<std::string> choose_template_file(FormWindow& w, FileDialogUnit::Kind kind) {
  FileDialogUnit* dialog = template_dialog(w);
  if (!dialog) return std::nullopt;
  // One dialog unit serves both import and export, so the kind is set before each showing;
  // otherwise the last action's kind would remain.
  dialog->kind = kind;
  dialog->filter = "*.txt";
  return dialogs().file_dialog(*dialog);
}

// A file that cannot be taken leaves the operator's template as it was.
void load_into_editor(FormWindow& w, const std::string& path) {
  std::optional<std::string> text = read_template_file(path);
  if (!text) {
    show_message_utf8("导入失败");
    return;
  }
  set_unit_text(w.unit<TextEditor>("编辑框11"), *text);
}

}  // namespace

void bind_template_file_handlers(FormWindow& batch) {
  auto* drop = batch.unit<DropTarget>("拖放对象1CDK");
  bind_handler(drop, &DropTarget::files_dropped, &batch,
               [](const std::string& dropped) { on_template_file_dropped(dropped); }, "导入失败");
  bind_handler(drop, &DropTarget::text_dropped, &batch, [](const std::string& dropped) { on_text_dropped(dropped); });
  bind_handler(batch.menu_item("导出", "导入"), &QAction::triggered, &batch, [] { import_template_file(); }, "导入失败");
  bind_handler(batch.menu_item("导出", "导出CDK生成格式"), &QAction::triggered, &batch,
               [] { export_generation_templates(); }, "导出失败");
}

void import_template_file() {
  FormWindow* w = batch_window();
  if (!w) return;
  if (std::optional<std::string> chosen = choose_template_file(*w, FileDialogUnit::Kind::Open))
    load_into_editor(*w, *chosen);
}

void on_template_file_dropped(const std::string& dropped) {
  if (FormWindow* w = batch_window()) load_into_editor(*w, dropped);
}

void on_text_dropped(const std::string&) {}

void export_generation_templates() {
  FormWindow* w = batch_window();
  if (!w) return;
  std::optional<std::string> chosen = choose_template_file(*w, FileDialogUnit::Kind::Save);
  if (!chosen) return;
  // A table that could not be read is not written as an empty template.
  std::optional<std::string> text = read_generation_templates(program_connection());
  if (!text) {
    show_message_utf8("导出失败");
    return;
  }
  const std::string name = template_export_file_name(*chosen);
  // Choosing "a" writes "a.txt", and the dialog then keeps that name. The dialog exists here,
  // since a path was chosen through it.
  if (name != *chosen) template_dialog(*w)->file_name = name;
  show_message_utf8(write_whole_file(name, *text) ? "导出成功" : "导出失败");
}

}  // namespace cdk
