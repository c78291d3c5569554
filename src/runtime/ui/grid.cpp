/*
 * Implements a table whose columns can change while rows exist, split into a model that holds the
 * data and a view that forwards to it. Each change to the model's rows or columns runs between
 * Qt's begin and end calls, so the view and its selection follow. Every row holds exactly as many
 * cells as there are columns, and all methods that index a row rely on that. Bad indexes are
 * tolerated: writes ignore them and reads return an empty text. The view rebuilds its starting
 * state from its own copy of the form's columns.
 */
#include "runtime/ui/grid.h"

#include <QHeaderView>

#include "runtime/gbk_text.h"
#include "runtime/ui/qt_text.h"

namespace cdk {
namespace {

// Left and right are combined with vertical centring because Qt aligns to the top when no vertical
// flag is given. The result is an int so that it fits into a QVariant for the alignment role.
int qt_alignment(TextAlign a) {
  switch (a) {
    case TextAlign::Centre: return int(Qt::AlignCenter);
    case TextAlign::Right: return int(Qt::AlignRight | Qt::AlignVCenter);
    case TextAlign::Left: break;
  }
  return int(Qt::AlignLeft | Qt::AlignVCenter);
}

// Gives the readers that return a reference something that outlives the call when the index is out
// of range.
const std::string& no_text() {
  static const std::string empty;
  return empty;
}

}  // namespace

// A valid parent means Qt asks for children of a cell; a flat table has none, so both counts
// answer 0 there.
int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Only the display text is served, so an alignment set for a column applies to its header and not
// to the cells below it.
QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
    return {};
  return rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())].shown;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const Column& c = columns_[static_cast<size_t>(section)];
  if (role == Qt::DisplayRole) return c.header.shown;
  if (role == Qt::TextAlignmentRole) return qt_alignment(c.header_align);
  return {};
}

// A position outside 0 to the column count appends: with 3 columns, both -1 and 7 become 3.
// Existing rows get an empty cell at the same place, so a cell that was in column 1 is in column 2
// after an insertion at 1.
void GridModel::insert_column(int at, std::string_view gbk_header) {
  if (at < 0 || at > columnCount()) at = columnCount();
  beginInsertColumns({}, at, at);
  Column c;
  c.header = {std::string(gbk_header), qt_from_gbk(gbk_header)};
  columns_.insert(columns_.begin() + at, std::move(c));
  for (auto& row : rows_) row.insert(row.begin() + at, Cell{});
  endInsertColumns();
}

// The cell is erased from each row as well as the column from the header list; otherwise the later
// cells would show under the wrong titles. Deleting the last column leaves the rows in place with
// no cells.
void GridModel::delete_column(int column) {
  if (column < 0 || column >= columnCount()) return;
  beginRemoveColumns({}, column, column);
  columns_.erase(columns_.begin() + column);
  for (auto& row : rows_) row.erase(row.begin() + column);
  endRemoveColumns();
}

void GridModel::set_header_alignment(int column, TextAlign align) {
  if (column < 0 || column >= columnCount()) return;
  columns_[static_cast<size_t>(column)].header_align = align;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

const std::string& GridModel::header(int column) const {
  if (column < 0 || column >= columnCount()) return no_text();
  return columns_[static_cast<size_t>(column)].header.gbk;
}

// The new row gets one empty cell per current column and its index is returned for use with
// set_cell. The index is taken before the insertion, so it equals the old row count.
int GridModel::append_row() {
  int row = rowCount();
  beginInsertRows({}, row, row);
  rows_.emplace_back(columns_.size());
  endInsertRows();
  return row;
}

// The bytes and the decoded text are replaced together, since cell() reads one and the view paints
// the other.
void GridModel::set_cell(int row, int column, std::string_view gbk) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  Cell& cell = rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  cell.gbk.assign(gbk);
  cell.shown = qt_from_gbk(gbk);
  emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

const std::string& GridModel::cell(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return no_text();
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)].gbk;
}

void GridModel::clear() {
  beginResetModel();
  columns_.clear();
  rows_.clear();
  endResetModel();
}

Grid::Grid(QWidget* parent, std::vector<ColumnSpec> form_columns)
    : QTableView(parent), model_(new GridModel(this)), form_columns_(std::move(form_columns)) {
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setSortingEnabled(false);
  setWordWrap(false);
  setTabKeyNavigation(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Must come after setModel: column widths can only be set on sections the header already has
  // from the model.
  reset_to_form();
}

void Grid::insert_column(int at, std::string_view gbk_header) { model_->insert_column(at, gbk_header); }

// Both ends are included, and columns that do not exist are skipped by the model, so a range may
// reach past the last column.
void Grid::set_header_alignment(int first, int last, TextAlign align) {
  for (int c = first; c <= last; ++c) model_->set_header_alignment(c, align);
}

int Grid::focus_row() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Clearing resets the model, which also drops the view's current cell and selection. Each column
// is then appended at the present count, so `at` runs 0, 1, 2 and the alignment and width go to
// the column just added. Titles are converted because the form has UTF-8 and the model takes GBK.
void Grid::reset_to_form() {
  model_->clear();
  for (const ColumnSpec& c : form_columns_) {
    const int at = column_count();
    model_->insert_column(at, gbk_from_utf8(c.title));
    model_->set_header_alignment(at, c.align);
    setColumnWidth(at, c.width);
  }
}

}  // namespace cdk
