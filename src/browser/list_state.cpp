/*
 * Hands every caller the same state, created on first call.
 */
#include "browser/list_state.h"

namespace cdk {

ListState& list_state() {
  static ListState state;
  return state;
}

}  // namespace cdk
