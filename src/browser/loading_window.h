#pragma once
// LoadingWindow, the small progress window of the list loads and the export of
// all codes. There is one such window: every use opens it or joins the open
// one, and it closes when the last use ends, so a load never closes it under
// a running export or the reverse. Uses may come from any thread. A use on the
// window thread paints the window when it opens and, a few dozen times a
// second at most, when its bar moves (the one place that handles events
// outside the event loop, user input excluded).
namespace cdk {

class LoadingWindowUse {
 public:
  LoadingWindowUse();
  ~LoadingWindowUse();
  LoadingWindowUse(const LoadingWindowUse&) = delete;
  LoadingWindowUse& operator=(const LoadingWindowUse&) = delete;

  void set_maximum(int maximum);
  // Dropped when the window is gone (closed with Esc meanwhile).
  void set_position(int position);
  // The same from a call posted to the window thread's event loop, which
  // paints by itself: no pending events are handled from inside it.
  void set_position_in_event_loop(int position);
};

// The open window's bar maximum and position, for tests; -1 when no window is open.
int loading_window_maximum();
int loading_window_position();
bool loading_window_open();

}  // namespace cdk
