#pragma once
namespace cdk {

class FormWindow;

void bind_connection_panel_handlers(FormWindow& main);

// The connect button: opens the program's one connection with the panel's fields.
void connect_to_database();

}  // namespace cdk
