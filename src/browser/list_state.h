#pragma once
// The state of the main window's two code lists, touched on the window thread only.
#include <string>

namespace cdk {

struct ListState {
  std::string title_filter;  // GBK; empty: every title
  int current_page = 1;      // 1-based page the loaders load
  int page_size = 1000;      // rows per page
  int page_count = 0;        // pages found by the last load
  int page_shown = 0;        // PageCombo's selected page as the last load left it; 0 for none
};

ListState& list_state();

}  // namespace cdk
