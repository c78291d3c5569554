#pragma once
#include "runtime/ui/form.h"

namespace cdk {

// BatchDeleteWindow's form: the list of titles with their counts and the menu "操作".
const WindowSpec& batch_delete_window_form();

}  // namespace cdk
