#pragma once
// BatchWindow: many gift packs from a template text, produced on a worker.
#include <atomic>

namespace cdk {

class FormWindow;

// Process-wide, so a closed window's run is still seen by the next window.
// template_running: from the press that starts a run until its worker ends it.
// template_finished: once any run has reached its normal end; never cleared.
extern std::atomic<bool> template_running;
extern std::atomic<bool> template_finished;

// Binds the main window's opening button "批量生产CDK".
void bind_batch_window_handlers(FormWindow& main);

// The one batch window: loaded without owner and shown, or the open one brought to the front.
void open_batch_window();
// The open batch window, else nullptr.
FormWindow* batch_window();

void on_batch_window_created();
// False (the close is refused) while a run goes on.
bool on_batch_window_query_close();
// Refreshes the main window's lists once any run has ended normally.
void on_batch_window_destroyed();
// Starts a run on a worker unless one is going on.
void start_template_production();
// The worker: reads the template editor once, then produces every pack.
// Anything thrown outside a pack ends the run with a "制作失败！" line, as
// after a failed pack, and no completion text.
void template_thread_entry();

}  // namespace cdk
