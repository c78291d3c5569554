#pragma once
// NewCdkWindow: one gift pack's codes made by a worker thread in one INSERT.
#include <atomic>

namespace cdk {

class FormWindow;

// Set by every successful production and never cleared.
extern std::atomic<bool> new_cdk_generated;
// From the press of "生成序列号" until its worker has finished.
extern std::atomic<bool> new_cdk_running;

// Binds the main window's "新增CDK" button.
void bind_new_cdk_handlers(FormWindow& main);

// The open window, or nullptr.
FormWindow* new_cdk_window();

// Opens the window, or brings the open one to the front with its contents.
void open_new_cdk_window();
// The operator's edits of the item codes: the six other lists get one entry per code.
void autofill_new_cdk_item_fields();
// "生成序列号": disables the button and starts the worker.
void start_new_cdk_generation();
// False while a worker runs: the window stays open.
bool on_new_cdk_window_query_close();
// Refreshes the main window's lists once any production of this run succeeded.
void on_new_cdk_window_destroyed();

// The worker thread's entry; runs generate_new_cdk_batch once.
void new_cdk_thread_entry();
// Reads the fields once, produces the pack, shows the outcome from the
// worker's thread and enables the button again. Anything the production
// throws ends it as a failed one ("制作失败！").
void generate_new_cdk_batch();

}  // namespace cdk
