#include "production/new_cdk_window.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <optional>
#include <string>
#include <thread>

#include "browser/code_lists_window.h"
#include "connection/db_connection.h"
#include "production/new_cdk_form.h"
#include "production/new_cdk_production.h"
#include "runtime/exception_barrier.h"
#include "runtime/text_split.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/form.h"
#include "runtime/ui/handler_barrier.h"
#include "runtime/ui/units.h"
#include "runtime/ui/window_thread.h"

namespace cdk {

std::atomic<bool> new_cdk_generated{false};
std::atomic<bool> new_cdk_running{false};

namespace {

// Touched on the window thread only.
QPointer<FormWindow>& the_window() {
  static QPointer<FormWindow> w;
  return w;
}

// The six lists that follow the item codes, with the entry each gets per code.
struct FollowingList {
  const char* unit;
  const char* entry;
};
constexpr FollowingList kFollowingLists[] = {
    {"编辑框4", "1"}, {"编辑框5", "0"}, {"编辑框6", "0"}, {"编辑框9", "0"}, {"编辑框7", "0"}, {"编辑框10", "0"},
};

std::string text_of(const FormWindow& w, const char* unit) { return unit_text(w.unit<QLineEdit>(unit)); }

// Window thread.
std::optional<NewCdkFields> read_fields() {
  FormWindow* w = the_window().data();
  if (!w) return std::nullopt;
  NewCdkFields f;
  f.codes = text_of(*w, "编辑框3");
  f.counts = text_of(*w, "编辑框4");
  f.streng = text_of(*w, "编辑框5");
  f.forging = text_of(*w, "编辑框6");
  f.redtype = text_of(*w, "编辑框9");
  f.rednum = text_of(*w, "编辑框7");
  f.lock = text_of(*w, "编辑框10");
  auto* type = w->unit<QComboBox>("组合框1");
  f.cdk_type = std::to_string(combo_item_value(type, combo_selected_index(type)));
  f.title = text_of(*w, "编辑框1");
  f.gold = text_of(*w, "编辑框2");
  f.dbi = text_of(*w, "编辑框11");
  f.ddian = text_of(*w, "编辑框12");
  f.count_text = text_of(*w, "编辑框8");
  return f;
}

// Window thread: the worker's last step, so the button comes back together with the flags.
void finish_run(bool produced) {
  if (FormWindow* w = the_window().data()) w->unit<QPushButton>("按钮3")->setEnabled(true);
  if (produced) new_cdk_generated = true;
  new_cdk_running = false;
}

}  // namespace

void bind_new_cdk_handlers(FormWindow& main) {
  bind_handler(main.unit<QPushButton>("按钮3"), &QPushButton::clicked, &main, [] { open_new_cdk_window(); });
}

FormWindow* new_cdk_window() { return the_window().data(); }

void open_new_cdk_window() {
  load_form_once(the_window(), new_cdk_window_form(), [](FormWindow& w) {
    bind_handler(w.unit<QLineEdit>("编辑框3"), &QLineEdit::textEdited, &w, [] { autofill_new_cdk_item_fields(); });
    bind_handler(w.unit<QPushButton>("按钮3"), &QPushButton::clicked, &w, [] { start_new_cdk_generation(); }, "制作失败！");
    bind_handler(&w, &QObject::destroyed, qApp, [] { on_new_cdk_window_destroyed(); }, "读取失败");
    w.query_close = [] { return on_new_cdk_window_query_close(); };
  });
}

void autofill_new_cdk_item_fields() {
  FormWindow* w = the_window().data();
  if (!w) return;
  const size_t n = split_text(text_of(*w, "编辑框3"), ",").size();
  for (const FollowingList& list : kFollowingLists) {
    std::string text = list.entry;
    for (size_t i = 1; i < n; ++i) {
      text += ',';
      text += list.entry;
    }
    set_unit_text(w->unit<QLineEdit>(list.unit), text);
  }
}

void start_new_cdk_generation() {
  FormWindow* w = the_window().data();
  if (!w) return;
  auto* button = w->unit<QPushButton>("按钮3");
  button->setEnabled(false);
  new_cdk_running = true;
  try {
    std::thread(new_cdk_thread_entry).detach();
  } catch (...) {
    // No thread could be started: nothing runs, so nothing may stay locked.
    button->setEnabled(true);
    new_cdk_running = false;
    throw;
  }
}

bool on_new_cdk_window_query_close() { return !new_cdk_running; }

void on_new_cdk_window_destroyed() {
  if (new_cdk_generated) refresh_cdk_lists();
}

void new_cdk_thread_entry() { generate_new_cdk_batch(); }

void generate_new_cdk_batch() {
  bool window_open = true;
  std::string count_text;
  NewCdkOutcome outcome = NewCdkOutcome::Failed;
  // Whatever the production throws (no memory, no random bytes) is its
  // ordinary failure: outcome stays Failed.
  ran_without_throwing([&] {
    // One call onto the window thread before the first draw; edits made later do not count.
    const std::optional<NewCdkFields> fields = run_on_window_thread([] { return read_fields(); });
    if (!fields) {
      window_open = false;
      return;
    }
    count_text = fields->count_text;
    // Never call onto the window thread from in here: the connection's lock may be held.
    outcome = produce_new_cdk_batch(program_connection(), *fields);
  });
  const bool produced = outcome == NewCdkOutcome::Produced;
  if (window_open) {
    ran_without_throwing([&] {
      // Blocks this thread only, until the operator answers.
      show_message(new_cdk_outcome_text(outcome, count_text), MessageButtons::Ok,
                   outcome == NewCdkOutcome::TooMany ? MessageIcon::Error : MessageIcon::None);
    });
  }
  run_on_window_thread([produced] { finish_run(produced); });
}

}  // namespace cdk
