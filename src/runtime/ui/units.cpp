#include "runtime/ui/units.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QValidator>

#include <algorithm>
#include <limits>

#include "runtime/gbk_text.h"
#include "runtime/ui/qt_text.h"

namespace cdk {
namespace {

// The two properties belong together: the bytes last set by the program, and the text the widget
// showed right after. The first counts only while the second still matches the widget.
const char kGbkProperty[] = "cdkGbk";
const char kShownProperty[] = "cdkShown";

// Tries the concrete widget types in turn and falls back to the window title, which serves
// top-level windows. A null unit gives an empty text.
QString shown_text(const QWidget* unit) {
  if (auto* e = qobject_cast<const QLineEdit*>(unit)) return e->text();
  if (auto* t = qobject_cast<const QPlainTextEdit*>(unit)) return t->toPlainText();
  if (auto* l = qobject_cast<const QLabel*>(unit)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(unit)) return b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(unit)) return g->title();
  if (auto* c = qobject_cast<const QComboBox*>(unit)) return c->currentText();
  if (unit) return unit->windowTitle();
  return {};
}

void set_shown_text(QWidget* unit, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(unit)) return e->setText(text);
  if (auto* t = qobject_cast<QPlainTextEdit*>(unit)) return t->setPlainText(text);
  if (auto* l = qobject_cast<QLabel*>(unit)) return l->setText(text);
  if (auto* b = qobject_cast<QAbstractButton*>(unit)) return b->setText(text);
  if (auto* g = qobject_cast<QGroupBox*>(unit)) return g->setTitle(text);
  if (unit) unit->setWindowTitle(text);
}

// Keeps what the operator types or pastes to characters GBK can represent.
class GbkValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // QLineEdit takes over the changed input and position, so the text is corrected instead of
  // refused. The parts before and after the caret are filtered separately to find the caret's new
  // place: "a😀b" with the caret at 3, after the two-unit emoji, becomes "ab" with the caret at 1.
  // U+FFFD is kept, so a program text with undecodable bytes is not altered here.
  State validate(QString& input, int& pos) const override {
    if (qt_text_is_gbk(input)) return Acceptable;
    QString before = qt_keep_gbk(input.left(pos));
    input = before + qt_keep_gbk(input.mid(pos));
    pos = static_cast<int>(before.size());
    return Acceptable;
  }
};

// Separates text entry from commands. Keys such as Backspace and Enter carry control characters as
// their text, and shortcuts carry a modifier; both must reach the base class unfiltered.
bool is_typed_character(const QKeyEvent* event) {
  const QString t = event->text();
  if (t.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
  for (QChar c : t)
    if (!c.isPrint()) return false;
  return true;
}

// Checks characters one by one and not the number as a whole, so "-", "1-2" and the empty text
// pass. Code that reads such a box must cope with them.
bool only_integer_characters(const QString& t) {
  for (QChar c : t)
    if (!((c >= u'0' && c <= u'9') || c == u'-')) return false;
  return true;
}

// The editor shows lines with LF; its GBK text uses CR LF, as the files do.
QString lines_for_editor(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
QString lines_for_gbk(QString text) { return text.replace(u'\n', QStringLiteral("\r\n")); }

}  // namespace

// Returns the remembered bytes when the widget still shows what it showed after the last
// set_unit_text; converting the shown text would lose bytes that did not decode. An edit that is
// undone by hand matches again and gives the original bytes. Otherwise the shown text is
// converted, with line ends restored for a multi-line editor.
std::string unit_text(const QWidget* unit) {
  const QString shown = shown_text(unit);
  const QVariant stored = unit ? unit->property(kShownProperty) : QVariant();
  if (stored.isValid() && stored.toString() == shown) return unit->property(kGbkProperty).toByteArray().toStdString();
  if (qobject_cast<const QPlainTextEdit*>(unit)) return gbk_from_qt(lines_for_gbk(shown));
  return gbk_from_qt(shown);
}

void set_unit_text(QWidget* unit, std::string_view gbk) {
  if (!unit) return;
  QString text = qt_from_gbk(gbk);
  if (qobject_cast<QPlainTextEdit*>(unit)) text = lines_for_editor(text);
  set_shown_text(unit, text);
  unit->setProperty(kGbkProperty, QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size())));
  // The text is read back from the widget instead of reusing `text`, because a widget may adjust
  // what it is given. Storing the unadjusted text would make the comparison in unit_text fail at
  // once.
  unit->setProperty(kShownProperty, shown_text(unit));
}

void set_unit_text_utf8(QWidget* unit, std::string_view utf8) { set_unit_text(unit, gbk_from_utf8(utf8)); }

EditBox::EditBox(QWidget* parent, bool integer_input) : QLineEdit(parent), integer_input_(integer_input) {
  setValidator(new GbkValidator(this));
  // The forms' edit boxes have no length limit; Qt's default is 32767.
  setMaxLength(std::numeric_limits<int>::max());
}

// Accepting the rejected key ends its handling here; an ignored key would travel on to the parent
// widget. Only typing and input methods are filtered for integers, while pasted text meets just
// the GBK validator.
void EditBox::keyPressEvent(QKeyEvent* event) {
  if (integer_input_ && is_typed_character(event) && !only_integer_characters(event->text())) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// Drops the whole committed text if one character is not allowed, but passes the preedit text on
// so the composition display stays current. Events that commit nothing have an empty string, which
// passes the check.
void EditBox::inputMethodEvent(QInputMethodEvent* event) {
  if (integer_input_ && !only_integer_characters(event->commitString())) {
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&filtered);
    return;
  }
  QLineEdit::inputMethodEvent(event);
}

TextEditor::TextEditor(QWidget* parent) : QPlainTextEdit(parent) {
  // Tab moves the focus on as in every other unit; Enter starts a new line.
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

std::string TextEditor::gbk_text() const { return unit_text(this); }
void TextEditor::set_gbk_text(std::string_view gbk) { set_unit_text(this, gbk); }

// QPlainTextEdit takes no validator, so keys, input methods and pasted or dropped text are each
// filtered in their own override. A new way of entering text needs the same check.
void TextEditor::keyPressEvent(QKeyEvent* event) {
  if (is_typed_character(event) && !qt_text_is_gbk(event->text())) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TextEditor::inputMethodEvent(QInputMethodEvent* event) {
  if (!qt_text_is_gbk(event->commitString())) {
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    // Keeps the part of the commit that GBK can hold, whereas an integer EditBox discards the
    // commit as a whole.
    filtered.setCommitString(qt_keep_gbk(event->commitString()));
    QPlainTextEdit::inputMethodEvent(&filtered);
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

// Inserts plain text only, so formatting on the clipboard is lost, and data without text is
// ignored.
void TextEditor::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  insertPlainText(qt_keep_gbk(source->text()));
}

void combo_clear(QComboBox* combo) {
  QSignalBlocker block(combo);
  combo->clear();
}

// The value is stored under Qt::UserRole, the default role of addItem and itemData, and the
// original bytes under the next role. Reading the bytes from there avoids converting the shown
// text back.
void combo_add_item(QComboBox* combo, std::string_view gbk_text, int value) {
  QSignalBlocker block(combo);
  combo->addItem(qt_from_gbk(gbk_text), value);
  combo->setItemData(combo->count() - 1, QByteArray(gbk_text.data(), static_cast<qsizetype>(gbk_text.size())),
                     Qt::UserRole + 1);
  // A drop-down list starts with no item selected; adding must not select one.
  if (combo->count() == 1) combo->setCurrentIndex(-1);
}

// An index outside the list clears the selection: with 3 items, 3 selects none, just as -1 does.
void combo_select(QComboBox* combo, int index) {
  QSignalBlocker block(combo);
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

int combo_selected_index(const QComboBox* combo) { return combo->currentIndex(); }

// The 0 for a missing item looks the same as a stored value of 0, so check the index first where
// the difference matters.
int combo_item_value(const QComboBox* combo, int index) {
  if (index < 0 || index >= combo->count()) return 0;
  return combo->itemData(index).toInt();
}

// Returns the bytes given to combo_add_item. An item put in by other means has none and reads as
// empty.
std::string combo_item_text(const QComboBox* combo, int index) {
  if (index < 0 || index >= combo->count()) return {};
  return combo->itemData(index, Qt::UserRole + 1).toByteArray().toStdString();
}

// With nothing selected the current index is -1, which yields an empty text.
std::string combo_shown_text(const QComboBox* combo) { return combo_item_text(combo, combo->currentIndex()); }

int tab_selected(const QTabWidget* tab) { return tab->currentIndex(); }

void tab_select(QTabWidget* tab, int page) {
  QSignalBlocker block(tab);
  tab->setCurrentIndex(page);
}

void progress_set_maximum(QProgressBar* bar, int maximum) {
  // Qt shows a range of 0 to 0 as a busy indicator; a bar with nothing to do is empty.
  if (maximum <= 0) {
    // A value of 0 in a range of 0 to 1 draws as an empty bar. The minimum stays 0 when a positive
    // maximum is set later.
    bar->setRange(0, 1);
    bar->setValue(0);
    return;
  }
  bar->setMaximum(maximum);
}
// Qt ignores a value outside the current range, so set the maximum first: after a maximum of 0 the
// range is 0 to 1, and a position of 5 has no effect.
void progress_set_position(QProgressBar* bar, int position) { bar->setValue(position); }

// The columns are fixed from here on. Each row is created with one cell per column, which lets
// data() and cell() index a row after checking only the two counts.
ReportModel::ReportModel(QObject* parent, std::vector<ColumnSpec> columns)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

int ReportModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int ReportModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  if (role == Qt::DisplayRole) return rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())].shown;
  if (role == Qt::TextAlignmentRole) {
    switch (columns_[static_cast<size_t>(index.column())].align) {
      case TextAlign::Centre: return int(Qt::AlignCenter);
      case TextAlign::Right: return int(Qt::AlignRight | Qt::AlignVCenter);
      case TextAlign::Left: break;
    }
    return int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

// Titles come straight from the form table and are UTF-8, unlike the cells, so they are decoded
// differently.
QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return qt_utf8(columns_[static_cast<size_t>(section)].title);
  return {};
}

// Skips the reset when there is nothing to remove, since a reset makes attached views drop their
// state.
void ReportModel::clear_rows() {
  if (rows_.empty()) return;
  beginResetModel();
  rows_.clear();
  endResetModel();
}

int ReportModel::append_row() {
  int row = rowCount();
  beginInsertRows({}, row, row);
  rows_.emplace_back(columns_.size());
  endInsertRows();
  return row;
}

// Announces the whole batch once, so views update once instead of per row. The announced range is
// inclusive: 3 rows added to 5 are 5 to 7. An empty batch has to return early because its last
// index would lie before its first.
void ReportModel::append_rows(std::vector<std::vector<std::string>> rows) {
  if (rows.empty()) return;
  int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  for (auto& texts : rows) {
    std::vector<Cell> cells(columns_.size());
    // Short rows leave their remaining cells empty, and texts beyond the last column are
    // discarded.
    for (size_t c = 0; c < cells.size() && c < texts.size(); ++c) {
      // Decoding must come before the move, which takes the bytes out of `texts`.
      cells[c].shown = qt_from_gbk(texts[c]);
      cells[c].gbk = std::move(texts[c]);
    }
    rows_.push_back(std::move(cells));
  }
  endInsertRows();
}

void ReportModel::set_cell(int row, int column, std::string_view gbk) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  Cell& cell = rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  cell.gbk.assign(gbk);
  cell.shown = qt_from_gbk(gbk);
  emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

const std::string& ReportModel::cell(int row, int column) const {
  static const std::string empty;
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return empty;
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)].gbk;
}

// Later rows move up by one, so a caller removing several rows by index should go from the highest
// to the lowest.
void ReportModel::remove_row(int row) {
  if (row < 0 || row >= rowCount()) return;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void ReportModel::remove_rows(std::span<const int> ascending_rows) {
  // From the bottom, so the positions still to remove do not move.
  for (size_t end = ascending_rows.size(); end > 0;) {
    size_t begin = end - 1;
    while (begin > 0 && ascending_rows[begin - 1] == ascending_rows[begin] - 1) --begin;
    const int first = ascending_rows[begin];
    const int last = ascending_rows[end - 1];
    end = begin;
    if (first < 0 || last >= rowCount()) continue;
    beginRemoveRows({}, first, last);
    rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
    endRemoveRows();
  }
}

void setup_text_table(QTableView& view) {
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
  view.setShowGrid(true);
  view.setSortingEnabled(false);
  view.setWordWrap(false);
  view.setTabKeyNavigation(false);
  view.verticalHeader()->hide();
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The row height is the font height plus 6 pixels, for example 21 for a font of 15. It is
  // measured at the time of the call, so a font set afterwards does not change it.
  view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
  view.horizontalHeader()->setHighlightSections(false);
  view.horizontalHeader()->setSectionsClickable(false);
  view.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

// The model receives a copy of the columns because their widths are still needed below. Those can
// be applied only after setModel has given the header its sections.
ReportList::ReportList(QWidget* parent, std::vector<ColumnSpec> columns, bool multiple_selection)
    : QTableView(parent), model_(new ReportModel(this, columns)) {
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(multiple_selection ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  setup_text_table(*this);
  for (size_t i = 0; i < columns.size(); ++i) setColumnWidth(static_cast<int>(i), columns[i].width);
  // The selection stays visible when the list does not have the focus.
  QPalette p = palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(p);
}

std::string ReportList::cell(int row, int column) const { return model_->cell(row, column); }

int ReportList::first_selected_row() const {
  const std::vector<int> rows = selected_rows();
  return rows.empty() ? -1 : rows.front();
}

std::vector<int> ReportList::selected_rows() const {
  // From the selection's ranges: asking the selection model for its rows costs
  // time in the square of the ranges, a tenth of a second for a page of rows
  // chosen one by one. A range that does not span every column is a row only
  // when the selection model says the whole row is chosen.
  const int n = row_count();
  const int last_column = model_->columnCount() - 1;
  std::vector<char> chosen(static_cast<size_t>(n), 0);
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    const bool whole_rows = range.left() <= 0 && range.right() >= last_column;
    for (int row = std::max(range.top(), 0); row <= std::min(range.bottom(), n - 1); ++row)
      if (!chosen[static_cast<size_t>(row)] && (whole_rows || selectionModel()->isRowSelected(row, {})))
        chosen[static_cast<size_t>(row)] = 1;
  }
  std::vector<int> rows;
  for (int row = 0; row < n; ++row)
    if (chosen[static_cast<size_t>(row)]) rows.push_back(row);
  return rows;
}

bool ReportList::is_row_selected(int row) const {
  return row >= 0 && row < row_count() && selectionModel()->isRowSelected(row, {});
}

// Without add_to_selection the earlier selection is replaced. The Rows flag widens the selection
// from column 0 to the whole row, which first_selected_row needs because selectedRows reports only
// fully selected rows. The current cell is not moved.
void ReportList::select_row(int row, bool add_to_selection) {
  if (row < 0 || row >= row_count()) return;
  auto flags = QItemSelectionModel::Rows |
               (add_to_selection ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
  selectionModel()->select(model_->index(row, 0), flags);
}

void ReportList::mousePressEvent(QMouseEvent* event) {
  // The base class goes first so that a handler of right_clicked, such as one opening a menu,
  // finds the selection already updated by this click.
  QTableView::mousePressEvent(event);
  if (event->button() == Qt::RightButton) emit right_clicked(event->globalPosition().toPoint());
}

DrawingBoard::DrawingBoard(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Must follow setReadOnly, which sets interaction flags of its own that allow selecting text.
  setTextInteractionFlags(Qt::NoTextInteraction);
  setFocusPolicy(Qt::NoFocus);
}

// Keeps the bytes in lines_ as well as showing the text, so lines() returns exactly what was
// written. The hidden scroll bar still has a range, and moving it to its maximum brings the newest
// line into view.
void DrawingBoard::write_line(std::string_view gbk) {
  lines_.emplace_back(gbk);
  appendPlainText(qt_from_gbk(gbk));
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

std::vector<std::string> DrawingBoard::lines() const { return lines_; }

}  // namespace cdk
