#include "browser/read_failure_notice_window.h"

#include "runtime/ui/dialogs.h"

namespace cdk {
namespace {

// Touched on the window thread only, as the lists are.
int held = 0;
bool failed = false;

}  // namespace

ReadFailureNotice::ReadFailureNotice() { ++held; }

ReadFailureNotice::~ReadFailureNotice() {
  if (--held == 0) failed = false;
}

void ReadFailureNotice::read_failed() {
  if (held > 0) failed = true;
}

void ReadFailureNotice::finish() {
  if (held != 1 || !failed) return;
  failed = false;
  show_message_utf8("读取失败");
}

}  // namespace cdk
