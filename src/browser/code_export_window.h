#pragma once
// The code exports of the main window: the shown page of unredeemed codes,
// either list (from the hidden menu "导出CDK"), and every code of the table on
// a worker thread.
#include <string>

namespace cdk {

class FormWindow;

// Binds "导出本页CDK", "导出全部CDK" and the two items of the menu "导出CDK".
void bind_code_export_handlers(FormWindow& main);

void export_current_page();
void export_unredeemed_list();
void export_redeemed_list();
// Asks, takes the file name and starts the worker; returns at once.
void start_export_all();
// The worker thread's entry: runs export_all_codes; nothing it throws leaves it.
void export_all_thread_entry(std::string path);
// Every row of the table into the file, then "导出CDK成功" or "导出CDK失败".
void export_all_codes(const std::string& path);

// Exports of all codes started and not yet finished.
int exports_running();

}  // namespace cdk
