#include "browser/loading_window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>

#include <chrono>

#include "runtime/ui/form.h"
#include "runtime/ui/units.h"
#include "runtime/ui/window_thread.h"

namespace cdk {
namespace {

WindowSpec loading_form() {
  WindowSpec w;
  w.name = "LoadingWindow";
  w.title = "读取中";
  w.outer_width = 331;
  w.outer_height = 94;
  w.topmost = true;
  UnitSpec bar = make_unit("进度条1", UnitKind::ProgressBar, {8, 14, 296, 24}, {}, "分组框1");
  bar.range_maximum = 100;
  w.units = {make_unit("分组框1", UnitKind::GroupBox, {8, 8, 312, 48}), bar};
  return w;
}

// Touched on the window thread only.
struct Shared {
  QPointer<FormWindow> window;
  int users = 0;
  std::chrono::steady_clock::time_point painted;
};
Shared& shared() {
  static Shared s;
  return s;
}

QProgressBar* bar() {
  FormWindow* w = shared().window.data();
  return w ? w->unit<QProgressBar>("进度条1") : nullptr;
}

// A page load keeps the window thread from its event loop, and Qt draws a
// newly shown window only after the window system has exposed it: the window
// is painted by handling the pending events here. User input stays queued, so
// no click or key can re-enter a handler in the middle of the load. Only for
// a use from a handler on the window thread: a worker's use leaves the event
// loop free to paint.
constexpr auto kPaintInterval = std::chrono::milliseconds(30);

void paint_pending(bool moved_only) {
  Shared& s = shared();
  const auto now = std::chrono::steady_clock::now();
  if (moved_only && now - s.painted < kPaintInterval) return;
  s.painted = now;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

LoadingWindowUse::LoadingWindowUse() {
  run_on_window_thread([] {
    Shared& s = shared();
    ++s.users;
    if (!s.window) {
      static const WindowSpec form = loading_form();
      s.window = load_form(form);
      s.window->show();
    }
  });
  if (on_window_thread()) paint_pending(false);
}

LoadingWindowUse::~LoadingWindowUse() {
  run_on_window_thread([] {
    Shared& s = shared();
    if (--s.users == 0 && s.window) {
      s.window->query_close = nullptr;
      s.window->close();
      s.window = nullptr;
    }
  });
}

void LoadingWindowUse::set_maximum(int maximum) {
  run_on_window_thread([maximum] {
    if (QProgressBar* b = bar()) progress_set_maximum(b, maximum);
  });
  if (on_window_thread()) paint_pending(true);
}

void LoadingWindowUse::set_position(int position) {
  run_on_window_thread([position] {
    if (QProgressBar* b = bar()) progress_set_position(b, position);
  });
  if (on_window_thread()) paint_pending(true);
}

void LoadingWindowUse::set_position_in_event_loop(int position) {
  if (QProgressBar* b = bar()) progress_set_position(b, position);
}

int loading_window_maximum() {
  QProgressBar* b = bar();
  return b ? b->maximum() : -1;
}
int loading_window_position() {
  QProgressBar* b = bar();
  return b ? b->value() : -1;
}
bool loading_window_open() { return shared().window != nullptr; }

}  // namespace cdk
