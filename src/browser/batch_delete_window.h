#pragma once
// BatchDeleteWindow: deletes all, the unredeemed or the redeemed codes of one
// title. Modal; closing it after a delete action refreshes the main window.
namespace cdk {

class FormWindow;

// Set by each delete action that found a selected title, also when its
// question was answered with Cancel; never cleared. Window thread only.
extern bool batch_delete_done;

// Binds the main window's "按批删除CDK".
void bind_batch_delete_handlers(FormWindow& main);

// The open window, or nullptr.
FormWindow* batch_delete_window();

void open_batch_delete_window();
void fill_batch_list();
void delete_batch_all();
void delete_batch_unredeemed();
void delete_batch_redeemed();
void refresh_after_batch_delete();

}  // namespace cdk
