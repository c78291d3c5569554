#pragma once
// A grid: a header row over rows of text cells, whose columns the program
// inserts, sizes and deletes. Cells keep their GBK bytes beside the text they
// show. Data rows are counted from 0; the header row is not one of them.
#include <QAbstractTableModel>
#include <QTableView>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/form.h"

namespace cdk {

class GridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Cell {
    std::string gbk;
    QString shown;
  };
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void insert_column(int at, std::string_view gbk_header);
  void delete_column(int column);
  void set_header_alignment(int column, TextAlign align);
  const std::string& header(int column) const;
  int append_row();
  void set_cell(int row, int column, std::string_view gbk);
  const std::string& cell(int row, int column) const;
  // No columns and no rows.
  void clear();

 private:
  struct Column {
    Cell header;
    TextAlign header_align = TextAlign::Left;
  };
  std::vector<Column> columns_;
  std::vector<std::vector<Cell>> rows_;
};

class Grid : public QTableView {
  Q_OBJECT
 public:
  // The form's columns are the grid's state when it is loaded and after reset_to_form().
  Grid(QWidget* parent, std::vector<ColumnSpec> form_columns);

  int column_count() const { return model_->columnCount(); }
  // A column with that header text before column `at` (at == column_count() appends).
  void insert_column(int at, std::string_view gbk_header);
  void delete_column(int column) { model_->delete_column(column); }
  // The header texts of columns first to last.
  void set_header_alignment(int first, int last, TextAlign align);
  std::string header(int column) const { return model_->header(column); }

  int row_count() const { return model_->rowCount(); }
  int append_row() { return model_->append_row(); }
  void set_cell(int row, int column, std::string_view gbk) { model_->set_cell(row, column, gbk); }
  // The cell's GBK text; an empty text for a row or column that does not exist.
  std::string cell(int row, int column) const { return model_->cell(row, column); }
  // The data row of the focus cell (the cell clicked last), or -1.
  int focus_row() const;

  // Back to the form's state: its columns, no data row, no focus cell.
  void reset_to_form();

 private:
  GridModel* model_;
  std::vector<ColumnSpec> form_columns_;
};

}  // namespace cdk
