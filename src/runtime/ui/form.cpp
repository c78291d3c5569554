/*
 * Builds windows from declarative specifications. load_form checks the unit list, creates a
 * FormWindow with its menus and client area, then creates the units under their parents and
 * applies geometry, state and font. Qt object names taken from the specification are what menus
 * and items are later looked up by. load_form_once keeps a form to one open window and binds its
 * handlers before showing it. While open, the window places the client area below the menu bar,
 * asks query_close before closing and passes drops to its drop target.
 */
#include "runtime/ui/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QKeyEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "runtime/gbk_text.h"
#include "runtime/ui/drop_target.h"
#include "runtime/ui/grid.h"
#include "runtime/ui/qt_text.h"
#include "runtime/ui/units.h"

namespace cdk {
namespace {

// Form sizes are outer sizes: the client area is smaller by a thin border on
// each side and the caption.
constexpr int kFrameWidth = 6;
constexpr int kFrameHeight = 25;

Qt::Alignment qt_align(TextAlign a) {
  switch (a) {
    case TextAlign::Centre: return Qt::AlignCenter;
    case TextAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlign::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

void apply_font(QWidget* w, const UnitSpec& u) {
  if (u.font_family.empty() && u.font_pixel_height == 0) return;
  QFont f = w->font();
  // The two families after the requested one are fallbacks for systems that lack it.
  if (!u.font_family.empty()) f.setFamilies({qt_utf8(u.font_family), QStringLiteral("Microsoft YaHei"),
                                             QStringLiteral("WenQuanYi Micro Hei")});
  if (u.font_pixel_height > 0) f.setPixelSize(u.font_pixel_height);
  f.setWeight(QFont::Normal);
  w->setFont(f);
}

void apply_red(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, Qt::red);
  p.setColor(QPalette::Text, Qt::red);
  w->setPalette(p);
}

// Creates the bare widget for a unit; load_form then sets its name, geometry, state and font. File
// dialogs give null, so load_form handles them before calling this.
QWidget* make_unit(const UnitSpec& u, QWidget* parent) {
  const QString caption = qt_utf8(u.caption);
  switch (u.kind) {
    case UnitKind::GroupBox: {
      auto* g = new QGroupBox(caption, parent);
      return g;
    }
    case UnitKind::EditBox: {
      if (u.multi_line) {
        auto* t = new TextEditor(parent);
        set_unit_text_utf8(t, u.caption);
        return t;
      }
      auto* e = new EditBox(parent, u.integer_input);
      e->setAlignment(qt_align(u.align));
      if (u.masked) {
        e->setEchoMode(QLineEdit::Password);
        // The property takes a Unicode code point; 42 is the asterisk.
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
      }
      set_unit_text_utf8(e, u.caption);
      // With the cursor at the start, a text wider than the box shows its beginning.
      e->setCursorPosition(0);
      return e;
    }
    case UnitKind::Label: {
      auto* l = new QLabel(caption, parent);
      l->setAlignment(qt_align(u.align));
      if (u.red_text) apply_red(l);
      return l;
    }
    case UnitKind::Button: return new QPushButton(caption, parent);
    case UnitKind::ComboBox: {
      auto* c = new QComboBox(parent);
      c->setEditable(false);
      for (const auto& item : u.items) combo_add_item(c, gbk_from_utf8(item.text), item.value);
      combo_select(c, u.selected_item);
      return c;
    }
    case UnitKind::Tab: {
      auto* t = new QTabWidget(parent);
      for (const auto& page : u.pages) {
        auto* w = new QWidget(t);
        // A page is named after its unit and caption: page "Log" of unit "tabs" is "tabs/Log".
        w->setObjectName(QString::fromUtf8(u.name) + u'/' + qt_utf8(page));
        t->addTab(w, qt_utf8(page));
      }
      return t;
    }
    case UnitKind::ReportList: return new ReportList(parent, u.columns, u.multiple_selection);
    case UnitKind::ProgressBar: {
      auto* b = new QProgressBar(parent);
      // A maximum of 0 makes Qt show a busy indicator instead of progress.
      b->setRange(0, u.range_maximum);
      b->setValue(0);
      b->setTextVisible(false);
      return b;
    }
    case UnitKind::DrawingBoard: return new DrawingBoard(parent);
    case UnitKind::FileDialog: return nullptr;  // not a widget
    // Never shown: it names the place where drops land; the window itself accepts them.
    case UnitKind::DropTarget: return new DropTarget(parent);
    case UnitKind::Grid: return new Grid(parent, u.columns);
  }
  return nullptr;
}

}  // namespace

UnitSpec make_unit(std::string name, UnitKind kind, Geometry geometry, std::string caption, std::string parent) {
  UnitSpec u;
  u.name = std::move(name);
  u.kind = kind;
  u.geometry = geometry;
  u.caption = std::move(caption);
  u.parent = std::move(parent);
  return u;
}

FormWindow::FormWindow(const WindowSpec& form) : QWidget(nullptr) {
  setObjectName(QString::fromUtf8(form.name));
  // The window frees itself when closed, so anything that outlives it should hold a QPointer, as
  // load_form_once does.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(qt_utf8(form.title));
  // CustomizeWindowHint drops the default decorations, leaving only those listed; there is no
  // maximize button.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
  if (form.topmost) flags |= Qt::WindowStaysOnTopHint;
  setWindowFlags(flags);
  // An outer size of 406 by 325 leaves 400 by 300 inside.
  setFixedSize(form.outer_width - kFrameWidth, form.outer_height - kFrameHeight);

  if (!form.menus.empty()) {
    menu_bar_ = new QMenuBar(this);
    menu_bar_->setObjectName(QStringLiteral("menuBar"));
    for (const auto& m : form.menus) {
      QMenu* menu = menu_bar_->addMenu(qt_utf8(m.caption));
      menu->setObjectName(qt_utf8(m.caption));
      for (const auto& item : m.items) {
        QAction* a = menu->addAction(qt_utf8(item.caption));
        // Lookups compare this name, not the shown text, so changing the text later does not break
        // them.
        a->setObjectName(qt_utf8(item.caption));
        a->setVisible(item.visible);
      }
      menus_.push_back(menu);
    }
  }
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  place_client();

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    // move() positions the frame, hence the outer size. On a 1920 by 1040 area at the origin, a
    // 400 by 300 form goes to (959 - 200, 519 - 150) = (759, 369).
    move(area.center() - QPoint(form.outer_width / 2, form.outer_height / 2));
  }
}

// Shows the menu bar only while at least one menu is visible and gives the client the remaining
// height: with a 20 pixel bar in a 300 pixel window it starts at 20 and is 280 high. Units are
// placed relative to the client, so they move with it.
void FormWindow::place_client() {
  int top = 0;
  if (menu_bar_) {
    bool any = false;
    for (QMenu* m : menus_) any = any || m->menuAction()->isVisible();
    menu_bar_->setVisible(any);
    if (any) {
      menu_bar_->setGeometry(0, 0, width(), menu_bar_->sizeHint().height());
      top = menu_bar_->height();
    }
  }
  client_->setGeometry(0, top, width(), height() - top);
}

// With duplicate captions the first menu wins; an unknown caption gives null.
QMenu* FormWindow::menu(std::string_view caption) const {
  for (QMenu* m : menus_)
    if (m->objectName() == qt_utf8(caption)) return m;
  return nullptr;
}

QAction* FormWindow::menu_item(std::string_view menu_caption, std::string_view item_caption) const {
  QMenu* m = menu(menu_caption);
  if (!m) return nullptr;
  for (QAction* a : m->actions())
    if (a->objectName() == qt_utf8(item_caption)) return a;
  return nullptr;
}

void FormWindow::set_menu_visible(std::string_view caption, bool visible) {
  if (QMenu* m = menu(caption)) m->menuAction()->setVisible(visible);
  // Hiding the last visible menu, or showing the first, changes the space left for the client.
  place_client();
}

void FormWindow::bring_to_front() {
  if (isMinimized()) showNormal();
  if (!isVisible()) show();
  raise();
  activateWindow();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  // Esc reaches the window when no unit used it (an open drop-down list does).
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    // Going through close() lets query_close refuse Esc just as it can the close box.
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // Without a query_close handler the window closes unasked; a handler returning false keeps it
  // open.
  if (query_close && !query_close()) {
    event->ignore();
    return;
  }
  event->accept();
}

void FormWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (drop_target_ && DropTarget::takes(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void FormWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (drop_target_ && DropTarget::takes(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void FormWindow::dropEvent(QDropEvent* event) {
  if (!drop_target_ || !DropTarget::takes(event->mimeData())) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  drop_target_->deliver(event->mimeData());
}

void FormWindow::missing_unit(std::string_view name) const {
  // The name is printed with an explicit length because a string_view need not end in a null
  // character.
  std::fprintf(stderr, "form %s has no unit %.*s\n", objectName().toUtf8().constData(), static_cast<int>(name.size()),
               name.data());
  std::abort();
}

// Returns null for a duplicate name, an unknown parent, a parent that is neither group box nor
// tab, a tab page out of range, or a cycle of parents. All but the cycle are found before the
// window exists, so they need no cleanup. The window is returned hidden.
FormWindow* load_form(const WindowSpec& form) {
  std::set<std::string> names;
  for (const auto& u : form.units)
    if (!names.insert(u.name).second) return nullptr;
  std::map<std::string, const UnitSpec*> by_name;
  for (const auto& u : form.units) by_name[u.name] = &u;
  for (const auto& u : form.units) {
    if (u.parent.empty()) continue;
    auto it = by_name.find(u.parent);
    if (it == by_name.end()) return nullptr;
    if (it->second->kind != UnitKind::GroupBox && it->second->kind != UnitKind::Tab) return nullptr;
    if (it->second->kind == UnitKind::Tab && (u.tab_page < 0 || u.tab_page >= static_cast<int>(it->second->pages.size())))
      return nullptr;
  }

  auto* window = new FormWindow(form);
  QWidget* client = window->findChild<QWidget*>(QStringLiteral("client"));
  std::map<std::string, QWidget*> built;
  // Parents come before their children in the forms, but do not rely on it.
  std::vector<const UnitSpec*> pending;
  for (const auto& u : form.units) pending.push_back(&u);
  // Each pass builds the units whose parent is ready and postpones the others. For C in B, B in A,
  // and A, listed in that order, the first pass builds A, the second B and the third C.
  while (!pending.empty()) {
    std::vector<const UnitSpec*> later;
    for (const UnitSpec* u : pending) {
      QWidget* parent = client;
      if (!u->parent.empty()) {
        auto it = built.find(u->parent);
        if (it == built.end()) {
          later.push_back(u);
          continue;
        }
        parent = it->second;
        // Children of a tab belong on one of its pages; the range check above ensures that the
        // page exists.
        if (auto* tab = qobject_cast<QTabWidget*>(parent)) parent = tab->widget(u->tab_page);
      }
      if (u->kind == UnitKind::FileDialog) {
        auto* d = new FileDialogUnit(window);
        d->setObjectName(QString::fromUtf8(u->name));
        // The null entry is never used as a parent, since the checks above allow only group boxes
        // and tabs.
        built[u->name] = nullptr;
        continue;
      }
      QWidget* w = make_unit(*u, parent);
      w->setObjectName(QString::fromUtf8(u->name));
      w->setGeometry(u->geometry.left, u->geometry.top, u->geometry.width, u->geometry.height);
      w->setEnabled(u->enabled);
      // The window is still hidden, so this only decides whether the unit appears along with it.
      w->setVisible(u->visible && u->kind != UnitKind::DropTarget);
      apply_font(w, *u);
      built[u->name] = w;
    }
    if (later.size() == pending.size()) {  // a cycle of parents
      // Units built so far belong to the window and are deleted with it.
      delete window;
      return nullptr;
    }
    pending = std::move(later);
  }
  if (auto* target = window->findChild<DropTarget*>()) {
    // Drops land on the window wherever they fall, as on a window that
    // registered for them: no unit (an edit box's own text drop included) takes one.
    for (QWidget* child : window->findChildren<QWidget*>()) child->setAcceptDrops(false);
    window->drop_target_ = target;
    // Must follow the loop above, which leaves the window as the only widget taking drops.
    window->setAcceptDrops(true);
  }
  return window;
}

// The QPointer clears itself when the window is deleted, so the next call builds a new one. A
// window still open is only brought to the front; bind does not run again, which would connect its
// handlers twice.
FormWindow* load_form_once(QPointer<FormWindow>& open, const WindowSpec& form,
                           const std::function<void(FormWindow&)>& bind) {
  if (FormWindow* w = open.data()) {
    w->bring_to_front();
    return w;
  }
  FormWindow* w = load_form(form);
  if (!w) return nullptr;
  // Stored before bind runs, so a handler that asks for the same form meanwhile finds this window.
  open = w;
  bind(*w);
  w->show();
  return w;
}

}  // namespace cdk
