#pragma once
#include "runtime/ui/form.h"

namespace cdk {

// RedeemerListWindow's form: one grid with a header row and one column; the
// window is topmost and has no title until its list is filled.
const WindowSpec& redeemer_list_window_form();

}  // namespace cdk
