#include "production/single_pack_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>
#include <vector>

#include "connection/db_connection.h"
#include "production/batch_window.h"
#include "production/single_pack_production.h"
#include "runtime/exception_barrier.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/form.h"
#include "runtime/ui/handler_barrier.h"
#include "runtime/ui/units.h"

namespace cdk {
namespace {

std::string text_of(const FormWindow& w, const char* unit) { return unit_text(w.unit<QLineEdit>(unit)); }

ReportList& item_list(const FormWindow& w) { return *w.unit<ReportList>("超级列表框1"); }

// The seven list fields, in the item list's column order.
ItemRow read_item_fields(const FormWindow& w) {
  ItemRow row;
  row.codes = text_of(w, "编辑框3");
  row.counts = text_of(w, "编辑框4");
  row.streng = text_of(w, "编辑框5");
  row.forging = text_of(w, "编辑框6");
  // The types are in 编辑框9 and the values in 编辑框7; swapping the two would store each in the other's
  // column.
  row.redtype = text_of(w, "编辑框9");
  row.rednum = text_of(w, "编辑框7");
  row.lock = text_of(w, "编辑框10");
  return row;
}

std::vector<ItemRow> read_item_rows(const FormWindow& w) {
  // Cells 0 to 6 fill the members of ItemRow by position, so the list's columns, the struct and
  // the row appended in add_item_row must keep one order.
  const ReportList& list = item_list(w);
  std::vector<ItemRow> rows;
  rows.reserve(static_cast<size_t>(list.row_count()));
  for (int r = 0; r < list.row_count(); ++r)
    rows.push_back({list.cell(r, 0), list.cell(r, 1), list.cell(r, 2), list.cell(r, 3), list.cell(r, 4),
                    list.cell(r, 5), list.cell(r, 6)});
  return rows;
}

// Leaves items empty; each caller fills them from its own source.
SinglePackValues read_pack_header(const FormWindow& w) {
  SinglePackValues values;
  auto* type = w.unit<QComboBox>("组合框1");
  // Stores the value attached to the selected entry, not its caption: "新手CdKey" gives "1".
  values.cdk_type = std::to_string(combo_item_value(type, combo_selected_index(type)));
  values.title = text_of(w, "编辑框1");
  values.gold = text_of(w, "编辑框2");
  return values;
}

// One action on the window thread. What it throws (a huge field that cannot
// be copied, say) ends the action with its failure text, never the program.
template <typename ReadValues>
void produce(BatchIdForm form, ReadValues read_values) {
  FormWindow* w = batch_window();
  if (!w) return;
  std::string message;
  // The production catches its own exceptions; this barrier covers reading the fields and building
  // the message. The values are complete before the first insert, so a failed read sends nothing.
  if (!ran_without_throwing([&] {
        const SinglePackValues values = read_values(*w);
        message =
            single_pack_outcome_text(produce_single_pack(program_connection(), values, text_of(*w, "编辑框8"), form));
      }))
    message = production_failed_text();
  // Outside the barrier, so the operator gets one message whether the action succeeded or failed.
  show_message(message);
}

}  // namespace

void bind_single_pack_handlers(FormWindow& w) {
  bind_handler(w.unit<QPushButton>("按钮1"), &QPushButton::clicked, &w, [] { add_item_row(); });
  bind_handler(w.unit<QPushButton>("按钮2"), &QPushButton::clicked, &w, [] { delete_item_row(); });
  // The operator's edits only: the form's initial contents raise nothing.
  bind_handler(w.unit<QLineEdit>("编辑框3"), &QLineEdit::textEdited, &w, [] { autofill_batch_item_fields(); });
  bind_handler(w.unit<QPushButton>("按钮3"), &QPushButton::clicked, &w, [] { generate_from_item_list(); }, "制作失败！");
  bind_handler(w.unit<QPushButton>("按钮4"), &QPushButton::clicked, &w, [] { check_and_generate_single(); }, "制作失败！");
}

void add_item_row() {
  FormWindow* w = batch_window();
  if (!w) return;
  ReportList& list = item_list(*w);
  // The fields are taken as typed, so one row may hold a comma-separated list; the limit counts
  // rows, not codes.
  const ItemRow row = read_item_fields(*w);
  if (auto refusal = add_item_row_refusal(static_cast<size_t>(list.row_count()), row)) {
    show_message(*refusal);
    return;
  }
  list.append_rows({{row.codes, row.counts, row.streng, row.forging, row.redtype, row.rednum, row.lock}});
}

void delete_item_row() {
  FormWindow* w = batch_window();
  if (!w) return;
  ReportList& list = item_list(*w);
  // A negative index means that nothing is selected. With several rows selected, only the first is
  // removed.
  const int selected = list.first_selected_row();
  if (selected < 0) {
    show_message(no_row_selected_text());
    return;
  }
  list.remove_row(selected);
}

// Runs on each edit of the codes field. Only that field is connected, so filling the other six
// does not start it again.
void autofill_batch_item_fields() {
  FormWindow* w = batch_window();
  if (!w) return;
  const ItemCodesFill fill = fill_for_item_codes(text_of(*w, "编辑框3"));
  if (fill.too_many) {
    show_message(too_many_codes_warning());
  } else {
    set_unit_text(w->unit<QLineEdit>("编辑框4"), fill.ones);
    for (const char* unit : {"编辑框5", "编辑框6", "编辑框9", "编辑框7", "编辑框10"})
      set_unit_text(w->unit<QLineEdit>(unit), fill.zeros);
  }
  // The note follows the count even when the lists were left alone.
  set_unit_text(w->unit<QLabel>("标签13"), code_count_note(fill.code_count));
  // Independent of the limit, so eleven codes with an empty one among them bring up both warnings.
  if (fill.has_empty_code) show_message(empty_code_warning());
}

void generate_from_item_list() {
  FormWindow* w = batch_window();
  if (!w) return;
  // Without rows the joined columns would be empty and the codes would carry no items.
  if (item_list(*w).row_count() == 0) {
    show_message(empty_item_list_text());
    return;
  }
  produce(BatchIdForm::DateParts, [](const FormWindow& win) {
    SinglePackValues values = read_pack_header(win);
    values.items = join_item_rows(read_item_rows(win));
    return values;
  });
}

// Checks the codes field alone; the other lists and the count go on as typed.
void check_and_generate_single() {
  FormWindow* w = batch_window();
  if (!w) return;
  if (auto refusal = single_generation_refusal(text_of(*w, "编辑框3"))) {
    show_message(*refusal);
    return;
  }
  generate_from_item_fields();
}

// Makes no checks of its own, so the button reaches it through check_and_generate_single. The
// typed lists are used as they stand, without joining, and the BatchId takes the timestamp form.
void generate_from_item_fields() {
  produce(BatchIdForm::TimeStamp, [](const FormWindow& win) {
    SinglePackValues values = read_pack_header(win);
    values.items = read_item_fields(win);
    return values;
  });
}

}  // namespace cdk
