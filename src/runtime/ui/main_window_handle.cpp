#include "runtime/ui/main_window_handle.h"

#include <QPointer>

#include "runtime/ui/form.h"

namespace cdk {
namespace {

// Touched on the window thread only; QPointer clears itself when the window is destroyed.
QPointer<FormWindow>& the_main_window() {
  static QPointer<FormWindow> w;
  return w;
}

}  // namespace

FormWindow* main_window() { return the_main_window().data(); }
void set_main_window(FormWindow* window) { the_main_window() = window; }

}  // namespace cdk
