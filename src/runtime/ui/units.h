#pragma once
// The unit kinds of the forms and their operations in GBK. Selecting a combo
// item or a tab page from the program raises no event; only the operator's
// choice does (QComboBox::activated, and tab changes made outside tab_select).
#include <QAbstractTableModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/form.h"

class QComboBox;
class QTabWidget;
class QProgressBar;

namespace cdk {

// Texts of captions, edit boxes, labels and buttons in GBK. A text the program
// put in is read back with its exact bytes while it stands unchanged, also
// when it does not decode cleanly.
std::string unit_text(const QWidget* unit);
void set_unit_text(QWidget* unit, std::string_view gbk);
void set_unit_text_utf8(QWidget* unit, std::string_view utf8);

// A single-line edit box that accepts only what GBK can represent.
class EditBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit EditBox(QWidget* parent, bool integer_input);
  bool integer_input() const { return integer_input_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  bool integer_input_;
};

// A multi-line edit box (Enter starts a new line, lines end in CR LF in its GBK
// text) that accepts only what GBK can represent.
class TextEditor : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TextEditor(QWidget* parent);
  std::string gbk_text() const;
  void set_gbk_text(std::string_view gbk);
  // Paste and drop.
  void insertFromMimeData(const QMimeData* source) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
};

// Combo box items carry a text and an integer value.
void combo_clear(QComboBox* combo);
void combo_add_item(QComboBox* combo, std::string_view gbk_text, int value);
void combo_select(QComboBox* combo, int index);  // raises no event; -1 selects none
int combo_selected_index(const QComboBox* combo);
int combo_item_value(const QComboBox* combo, int index);
std::string combo_item_text(const QComboBox* combo, int index);
std::string combo_shown_text(const QComboBox* combo);

int tab_selected(const QTabWidget* tab);
void tab_select(QTabWidget* tab, int page);  // raises no event

void progress_set_maximum(QProgressBar* bar, int maximum);
void progress_set_position(QProgressBar* bar, int position);

// A report list: rows of text cells under titled columns. Cells keep their
// GBK bytes beside the text they show.
class ReportModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Cell {
    std::string gbk;
    QString shown;
  };
  explicit ReportModel(QObject* parent, std::vector<ColumnSpec> columns);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void clear_rows();
  int append_row();
  // Appends many rows at once (each of columnCount cells at most).
  void append_rows(std::vector<std::vector<std::string>> rows);
  void set_cell(int row, int column, std::string_view gbk);
  const std::string& cell(int row, int column) const;
  void remove_row(int row);
  // Removes the rows at these positions (ascending), each run of adjacent
  // rows at once, so a large selection leaves in a few steps.
  void remove_rows(std::span<const int> ascending_rows);

 private:
  std::vector<ColumnSpec> columns_;
  std::vector<std::vector<Cell>> rows_;
};

// The look and behaviour the report list and the grid share: cells not
// editable, grid lines, fixed rows, no row header, Tab leaves the table.
void setup_text_table(QTableView& view);

class ReportList : public QTableView {
  Q_OBJECT
 public:
  ReportList(QWidget* parent, std::vector<ColumnSpec> columns, bool multiple_selection);

  ReportModel* report() const { return model_; }
  int row_count() const { return model_->rowCount(); }
  void clear_rows() { model_->clear_rows(); }
  int append_row() { return model_->append_row(); }
  void append_rows(std::vector<std::vector<std::string>> rows) { model_->append_rows(std::move(rows)); }
  void set_cell(int row, int column, std::string_view gbk) { model_->set_cell(row, column, gbk); }
  // The cell's GBK text; an empty text for a row or column that does not exist.
  std::string cell(int row, int column) const;
  void remove_row(int row) { model_->remove_row(row); }
  void remove_rows(std::span<const int> ascending_rows) { model_->remove_rows(ascending_rows); }
  // The first selected row in list order, or -1.
  int first_selected_row() const;
  bool is_row_selected(int row) const;
  // Every selected row's position, ascending.
  std::vector<int> selected_rows() const;
  void select_row(int row, bool add_to_selection = false);

 signals:
  // A right mouse click anywhere in the list, over a row or not; the global position of the pointer.
  void right_clicked(QPoint global_position);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ReportModel* model_;
};

// The never-visible file dialog unit: its kind, filter and file name, which
// the chosen name replaces after each use.
class FileDialogUnit : public QObject {
  Q_OBJECT
 public:
  enum class Kind { Open, Save };
  explicit FileDialogUnit(QObject* parent) : QObject(parent) {}
  Kind kind = Kind::Open;
  std::string filter;     // UTF-8, the form's filter text such as "文本文件（*.txt）|*.txt" or "*.txt"
  std::string file_name;  // native path
};

// A drawing board for lines of text: each text written becomes a new line
// below the previous one; when the board is full the content scrolls up.
class DrawingBoard : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit DrawingBoard(QWidget* parent);
  void write_line(std::string_view gbk);
  std::vector<std::string> lines() const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace cdk
