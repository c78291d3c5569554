#pragma once
// Start-up, the main window and the end of the program.
#include <functional>
#include <string>

#include "runtime/ui/main_window_handle.h"

namespace cdk {

class FormWindow;

// The program entry: no command line is read.
int enter_program(int argc, char** argv);

// Loads MainWindow from its form, binds its handlers, runs its creation
// handler with the settings file at settings_path and shows it. nullptr when
// the form cannot be loaded.
FormWindow* load_main_window(const std::string& settings_path);

// Where the settings file of this run lives.
const std::string& main_settings_path();

void load_settings_on_main_create();
void end_program_on_main_close();
void free_global_texts();

// Ends the process at once with the code; the registered clean-up runs first.
// Tests that close the main window replace it so the test process goes on.
void set_program_end(std::function<void(int)> end);

}  // namespace cdk
