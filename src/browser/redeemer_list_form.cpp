/*
 * Describes the window's form once and returns that same description on later calls; the grid's
 * one blank column is a placeholder until filling.
 */
#include "browser/redeemer_list_form.h"

namespace cdk {
namespace {

WindowSpec build() {
  WindowSpec w;
  w.name = "RedeemerListWindow";
  w.outer_width = 622;
  w.outer_height = 313;
  w.topmost = true;
  UnitSpec grid = make_unit("高级表格1", UnitKind::Grid, {0, 0, 616, 288});
  grid.columns = {{"", 64}};
  w.units.push_back(grid);
  return w;
}

}  // namespace

const WindowSpec& redeemer_list_window_form() {
  static const WindowSpec form = build();
  return form;
}

}  // namespace cdk
