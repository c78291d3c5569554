#pragma once
// How a worker thread reaches the windows: a blocking call onto the window
// thread. A caller must not hold the database lock while it waits here, or a
// handler waiting for that lock would never return.
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace cdk {

inline bool on_window_thread() {
  return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs f on the window thread and returns its result; directly when already
// there. What f throws is thrown again on the calling thread, so it reaches
// the caller's exception barrier instead of the window thread's event loop.
// Once the application is gone there are no windows: a call without a result
// does nothing (destructors of window uses rely on that), one with a result throws.
template <typename F>
auto run_on_window_thread(F&& f) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  if (on_window_thread()) return f();
  std::exception_ptr failure;
  auto* app = QCoreApplication::instance();
  if constexpr (std::is_void_v<R>) {
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [&f, &failure] {
          try {
            f();
          } catch (...) {
            failure = std::current_exception();
          }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
  } else {
    if (!app) throw std::runtime_error("no window thread");
    std::optional<R> result;
    const bool delivered = QMetaObject::invokeMethod(
        app,
        [&f, &result, &failure] {
          try {
            result.emplace(f());
          } catch (...) {
            failure = std::current_exception();
          }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
    if (!delivered || !result) throw std::runtime_error("window thread call not delivered");
    return std::move(*result);
  }
}

}  // namespace cdk
