#pragma once
// The barrier every worker entry runs its work behind: an exception that
// left a worker thread would end the whole program (std::terminate), so the
// worker takes its action's ordinary failure road instead.
#include <utility>

namespace cdk {

// Runs body; false when it threw anything (std::bad_alloc included).
template <typename F>
bool ran_without_throwing(F&& body) noexcept {
  try {
    std::forward<F>(body)();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace cdk
