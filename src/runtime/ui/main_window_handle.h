#pragma once
// The program's main window, for the handlers of every subsystem that reach
// its units. Start-up records it; it reads as nullptr once the window is gone.
namespace cdk {

class FormWindow;

// The main window while it exists, else nullptr.
FormWindow* main_window();
void set_main_window(FormWindow* window);

}  // namespace cdk
