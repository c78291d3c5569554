#pragma once
#include "runtime/ui/form.h"

namespace cdk {

// MainWindow's form: the connection panel, the management buttons, the two
// code lists on their tab, the page and title combos and the three menus.
const WindowSpec& main_window_form();

// The twelve buttons that a successful connect enables.
const std::vector<std::string>& management_button_names();

}  // namespace cdk
