#pragma once
#include "runtime/ui/form.h"

namespace cdk {

// NewCdkWindow's form: the pack's type, title, gold, D-coins, D-points, the
// seven item lists, the number of codes, three help lines and the button.
const WindowSpec& new_cdk_window_form();

}  // namespace cdk
