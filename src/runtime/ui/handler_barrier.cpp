#include "runtime/ui/handler_barrier.h"

#include "runtime/ui/dialogs.h"

namespace cdk {

void report_failed_action(const char* utf8_failure) noexcept {
  if (!utf8_failure) return;
  try {
    show_message_utf8(utf8_failure);
  } catch (...) {
    // Nothing is left to tell it with; the program goes on.
  }
}

}  // namespace cdk
