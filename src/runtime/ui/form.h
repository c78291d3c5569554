#pragma once
// Windows built from form tables: a window's settings, its units (name, kind,
// parent, geometry, caption or initial content, settings) and its menus. Each
// unit becomes a Qt widget whose objectName is the unit's name, so handlers
// and tests address units by their form names.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QMenuBar;
class QAction;

namespace cdk {

class DropTarget;

enum class UnitKind { GroupBox, EditBox, Label, Button, ComboBox, Tab, ReportList, ProgressBar, DrawingBoard, FileDialog,
                      DropTarget, Grid };

enum class TextAlign { Left, Centre, Right };

struct Geometry {
  int left = 0, top = 0, width = 0, height = 0;
};

struct ColumnSpec {
  std::string title;  // UTF-8
  int width = 0;
  TextAlign align = TextAlign::Left;
};

struct ComboItemSpec {
  std::string text;  // UTF-8
  int value = 0;
};

// All texts of a form table are UTF-8 literals of the sources.
struct UnitSpec {
  std::string name;
  UnitKind kind = UnitKind::Label;
  std::string parent;    // empty: the window's client area; else a group box or a tab
  int tab_page = 0;      // the page when the parent is a tab
  Geometry geometry;
  std::string caption;   // caption or initial content
  bool enabled = true;
  bool visible = true;
  // edit box
  bool masked = false;         // every character shows as "*"
  bool integer_input = false;  // typed characters other than 0-9 and "-" are ignored
  bool multi_line = false;
  // edit box and label
  TextAlign align = TextAlign::Left;
  bool red_text = false;
  std::string font_family;  // UTF-8; empty: the default font
  int font_pixel_height = 0;
  // combo box
  std::vector<ComboItemSpec> items;
  int selected_item = -1;
  // tab
  std::vector<std::string> pages;
  // report list and grid
  std::vector<ColumnSpec> columns;
  bool multiple_selection = false;
  // progress bar
  int range_maximum = 100;
};

// A unit with the settings every form table gives; the kind's own settings are set on the result.
UnitSpec make_unit(std::string name, UnitKind kind, Geometry geometry, std::string caption = {},
                   std::string parent = {});

struct MenuItemSpec {
  std::string caption;  // UTF-8
  bool visible = true;
};

struct MenuSpec {
  std::string caption;  // UTF-8
  std::vector<MenuItemSpec> items;
};

struct WindowSpec {
  std::string name;
  std::string title;  // UTF-8
  int outer_width = 0;
  int outer_height = 0;
  bool topmost = false;
  std::vector<MenuSpec> menus;
  std::vector<UnitSpec> units;
};

// A window loaded from a form table. Closing it asks query_close first (when
// set); an accepted close destroys the window, which raises QObject::destroyed.
class FormWindow : public QWidget {
  Q_OBJECT
 public:
  explicit FormWindow(const WindowSpec& form);

  // The unit of that name; aborts on a name the form does not have, since that is a programming error.
  template <typename T>
  T* unit(std::string_view name) const {
    T* w = findChild<T*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    if (!w) missing_unit(name);
    return w;
  }

  QMenu* menu(std::string_view caption) const;
  QAction* menu_item(std::string_view menu_caption, std::string_view item_caption) const;
  // Hides or shows a top-level menu entry in the menu bar; a hidden one can still pop up.
  void set_menu_visible(std::string_view caption, bool visible);

  // Asked before every close (close box, system menu, Esc): false keeps the window open.
  std::function<bool()> query_close;

  // Shows the window when it is not shown, restores it when minimised and brings it to the front.
  void bring_to_front();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // A form with a drop target takes drops anywhere on the window and hands them to it.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  friend FormWindow* load_form(const WindowSpec& form);
  [[noreturn]] void missing_unit(std::string_view name) const;
  void place_client();

  QMenuBar* menu_bar_ = nullptr;
  QWidget* client_ = nullptr;
  std::vector<QMenu*> menus_;
  QPointer<DropTarget> drop_target_;
};

// Builds a window from its table; nullptr when the table is not a valid form
// (a unit whose parent is unknown, or a name used twice).
FormWindow* load_form(const WindowSpec& form);

// Loads a window that may be open only once: when `open` still holds it, no
// second one is made and the open one comes to the front (restored when
// minimised). A new window gets bind(window) before it is shown. nullptr when
// the form cannot be loaded.
FormWindow* load_form_once(QPointer<FormWindow>& open, const WindowSpec& form,
                           const std::function<void(FormWindow&)>& bind);

}  // namespace cdk
