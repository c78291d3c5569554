#pragma once
#include "runtime/ui/form.h"

namespace cdk {

// BatchWindow's form: the template editor, status line, log board, progress
// bar and produce button, the help and heading labels, the never-visible file
// dialog and drop target, and the "导出" menu with its hidden "导入" item;
// then the single-pack form's units, right of the client area.
const WindowSpec& batch_window_form();

}  // namespace cdk
