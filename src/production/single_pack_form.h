#pragma once
#include <vector>

#include "runtime/ui/form.h"

namespace cdk {

// The batch window's single-pack form: 29 units right of the window's client
// area, reached only by moving the focus there with Tab. Appended to the
// batch window's units in this order, which is also their tab order.
const std::vector<UnitSpec>& single_pack_units();

}  // namespace cdk
