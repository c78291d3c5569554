#include "browser/redeemer_list_window.h"

#include <QAction>
#include <QPointer>

#include <vector>

#include "browser/code_list_columns.h"
#include "browser/redeemer_list.h"
#include "browser/redeemer_list_form.h"
#include "runtime/gbk_text.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/form.h"
#include "runtime/ui/grid.h"
#include "runtime/ui/handler_barrier.h"
#include "runtime/ui/main_window_handle.h"
#include "runtime/ui/units.h"

namespace cdk {
namespace {

constexpr int kGridCodeColumn = 2;  // 序列号

// A QPointer turns null by itself when its window is destroyed, so the functions below test it
// instead of keeping a pointer of their own.
QPointer<FormWindow>& the_redeemer_window() {
  static QPointer<FormWindow> w;
  return w;
}

Grid* redeemer_grid() {
  FormWindow* w = redeemer_list_window();
  return w ? w->unit<Grid>("高级表格1") : nullptr;
}

// Includes the status cell, which the matching needs although the grid rows leave it out.
std::vector<CodeListRow> rows_of(const ReportList& list) {
  std::vector<CodeListRow> rows(static_cast<size_t>(list.row_count()));
  for (int r = 0; r < list.row_count(); ++r)
    for (int c = 0; c <= code_list_column::state; ++c) rows[static_cast<size_t>(r)].push_back(list.cell(r, c));
  return rows;
}

}  // namespace

FormWindow* redeemer_list_window() { return the_redeemer_window().data(); }

void bind_redeemer_list_handlers(FormWindow& main) {
  bind_handler(main.menu_item("兑换右键", "查看兑换人"), &QAction::triggered, &main, [] { show_redeemer_list(); });
}

void show_redeemer_list() {
  FormWindow* main = main_window();
  if (!main) return;
  const ReportList& redeemed = *main->unit<ReportList>("超级列表框2");
  const bool was_open = redeemer_list_window() != nullptr;
  FormWindow* w = load_form_once(the_redeemer_window(), redeemer_list_window_form(), [](FormWindow& window) {
    bind_handler(window.unit<Grid>("高级表格1"), &Grid::clicked, &window, [] { copy_code_from_grid(); });
    on_redeemer_window_created();
  });
  if (!w) return;
  // The earlier list leaves no row and no column behind.
  if (was_open) redeemer_grid()->reset_to_form();

  const std::string status = redeemed.cell(redeemed.first_selected_row(), code_list_column::state);
  setup_redeemer_grid(redeemer_uid(status));
  for (const RedeemerGridRow& row : rows_of_redeemer(rows_of(redeemed), status))
    add_redeemer_grid_row(row[0], row[1], row[2], row[3]);
}

void on_redeemer_window_created() {}

void setup_redeemer_grid(const std::string& uid) {
  FormWindow* w = redeemer_list_window();
  Grid* grid = redeemer_grid();
  if (!w || !grid) return;
  const int form_columns = grid->column_count();
  const struct {
    const char* header;
    int width;
  } columns[] = {{"编号", 50}, {"标题", 200}, {"序列号", 230}, {"金币", 100}};
  for (const auto& c : columns) {
    const int at = grid->column_count();
    grid->insert_column(at, gbk_from_utf8(c.header));
    grid->setColumnWidth(at, c.width);
  }
  grid->set_header_alignment(0, grid->column_count() - 1, TextAlign::Centre);
  // The form's columns go last and from the right, so indices still to be deleted stay valid. With
  // one form column, the new ones start at 1 to 4 and shift to 0 to 3, which puts the code at
  // kGridCodeColumn.
  for (int c = form_columns - 1; c >= 0; --c) grid->delete_column(c);
  set_unit_text(w, redeemer_window_title(uid));
}

void add_redeemer_grid_row(const std::string& id, const std::string& title, const std::string& code,
                           const std::string& gold) {
  Grid* grid = redeemer_grid();
  if (!grid) return;
  const int row = grid->append_row();
  grid->set_cell(row, 0, id);
  grid->set_cell(row, 1, title);
  grid->set_cell(row, 2, code);
  grid->set_cell(row, 3, gold);
}

void copy_code_from_grid() {
  Grid* grid = redeemer_grid();
  if (!grid) return;
  const int row = grid->focus_row();
  if (row < 0) return;
  dialogs().set_clipboard_text(grid->cell(row, kGridCodeColumn));
}

}  // namespace cdk
