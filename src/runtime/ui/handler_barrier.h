#pragma once
// Every handler of the window thread is connected through here. Whatever a
// handler throws (std::bad_alloc included) would otherwise reach the event
// loop and end the program; here it ends that one action instead, and the
// operator is told with the action's own failure text when it has one.
#include <QObject>

#include <type_traits>
#include <utility>

namespace cdk {

// Shows the UTF-8 text in a message box; nothing for a null text. Never throws.
void report_failed_action(const char* utf8_failure) noexcept;

// The handler with the signal's arguments when it takes them, and none otherwise.
template <typename Handler, typename... Args>
void call_handler(Handler& handler, Args&&... args) {
  if constexpr (std::is_invocable_v<Handler&, Args...>)
    handler(std::forward<Args>(args)...);
  else
    handler();
}

// The handler behind the barrier, as a slot for any signal.
template <typename Handler>
auto behind_barrier(Handler handler, const char* utf8_failure = nullptr) {
  // The explicit result type and the constraint keep Qt's probing of the
  // slot's arguments from instantiating the body with arguments the handler
  // cannot take.
  return [handler = std::move(handler), utf8_failure](auto&&... args) mutable -> void
    requires(std::is_invocable_v<Handler&, decltype(args)...> || std::is_invocable_v<Handler&>)
  {
    try {
      call_handler(handler, std::forward<decltype(args)>(args)...);
    } catch (...) {
      report_failed_action(utf8_failure);
    }
  };
}

// QObject::connect of a handler behind the barrier; utf8_failure is the
// action's failure text, or null for an action that has none.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection bind_handler(Sender* sender, Signal signal, const QObject* context, Handler handler,
                                     const char* utf8_failure = nullptr) {
  return QObject::connect(sender, signal, context, behind_barrier(std::move(handler), utf8_failure));
}

}  // namespace cdk
