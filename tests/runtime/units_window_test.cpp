#include "runtime/ui/units.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "runtime/ui/form.h"
#include "runtime/ui/qt_text.h"

namespace cdk {
namespace {

// A character outside GBK, used to see what the units drop.
const char kEmoji[] = "\xF0\x9F\x98\x80";

TEST(EditBox, KeepsOnlyWhatGbkCanWrite) {
  EditBox box(nullptr, false);
  box.insert(QString::fromUtf8(std::string("a") + kEmoji + "\xE8\xB6\x85" + "b"));  // typed or pasted alike
  EXPECT_EQ(box.text(), QString::fromUtf8("a超b"));
  EXPECT_EQ(unit_text(&box), std::string("a\xB3\xAC" "b"));
}

TEST(EditBox, IntegerInputIgnoresTypedCharactersButNotPastedOnes) {
  EditBox box(nullptr, true);
  // The letters and the space are swallowed one key at a time while digits and the minus sign
  // pass; Backspace below must still work.
  QTest::keyClicks(&box, QStringLiteral("12a-b3 "));
  EXPECT_EQ(box.text(), QStringLiteral("12-3"));
  QTest::keyClick(&box, Qt::Key_Backspace);
  EXPECT_EQ(box.text(), QStringLiteral("12-"));
  QApplication::clipboard()->setText(QStringLiteral("x9"));
  // Pasting does not go through the key filter, so the "x" gets in. Code that reads such a box
  // cannot count on a number.
  box.paste();
  EXPECT_EQ(box.text(), QStringLiteral("12-x9"));
}

TEST(EditBox, ProgramTextsKeepTheirExactBytes) {
  EditBox box(nullptr, false);
  // Decoding these bytes and encoding them again would change them, so an equal result means the
  // original bytes were kept.
  const std::string odd("ab\xFF\x27\x81", 5);  // not valid GBK
  set_unit_text(&box, odd);
  EXPECT_EQ(unit_text(&box), odd);
  // A text set through Qt itself replaces the remembered bytes, or unit_text would go on returning
  // the old ones.
  box.setText(QStringLiteral("typed"));
  EXPECT_EQ(unit_text(&box), "typed");
}

TEST(TextEditor, LinesEndInCrLfAndDropsUnwritableCharacters) {
  TextEditor editor(nullptr);
  set_unit_text(&editor, "a/1\r\nb/2");
  EXPECT_EQ(editor.toPlainText(), QStringLiteral("a/1\nb/2"));
  // The widget holds plain LF between lines; CR LF comes back when the text is read.
  EXPECT_EQ(editor.gbk_text(), "a/1\r\nb/2");
  editor.moveCursor(QTextCursor::End);
  QTest::keyClick(&editor, Qt::Key_Return);
  QTest::keyClicks(&editor, QStringLiteral("c"));
  EXPECT_EQ(editor.gbk_text(), "a/1\r\nb/2\r\nc");
  QMimeData mime;
  mime.setText(QString::fromUtf8(std::string("x") + kEmoji + "y"));
  // Called directly, as it is the entry point Qt uses for pasted and dropped text.
  editor.insertFromMimeData(&mime);
  EXPECT_EQ(editor.gbk_text(), "a/1\r\nb/2\r\ncxy");
  // A text set by the program is read back byte for byte, LF-only line ends included.
  set_unit_text(&editor, "p/1\nq/2");
  EXPECT_EQ(editor.gbk_text(), "p/1\nq/2");
}

TEST(ReportList, CellsKeepTheirBytesAndSelectionIsInListOrder) {
  ReportList list(nullptr, {{"A", 50}, {"B", 50}}, true);
  list.append_rows({{"1", std::string("\xBF\x27", 2)}, {"2", "x"}, {"3", "y"}});
  EXPECT_EQ(list.cell(0, 1), std::string("\xBF\x27", 2));
  // A row or column outside the list gives an empty text and does not fail.
  EXPECT_EQ(list.cell(7, 0), "");
  EXPECT_EQ(list.cell(0, 9), "");
  EXPECT_EQ(list.first_selected_row(), -1);
  list.select_row(2);
  // The second argument adds to the selection, so row 2 stays selected. The first selected row is
  // then the lowest one, 1, and not the one chosen first.
  list.select_row(1, true);
  EXPECT_EQ(list.first_selected_row(), 1);
  EXPECT_TRUE(list.is_row_selected(2));
  EXPECT_FALSE(list.is_row_selected(0));
  // The row holding "3" moves up from 2 to 1 and takes its selection with it.
  list.remove_row(1);
  EXPECT_EQ(list.row_count(), 2);
  EXPECT_EQ(list.cell(1, 0), "3");
  EXPECT_EQ(list.first_selected_row(), 1);
}

TEST(ReportList, ManyRowsLeaveByRunsAndTheRestKeepTheirOrder) {
  ReportList list(nullptr, {{"A", 50}}, true);
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 10; ++i) rows.push_back({std::to_string(i)});
  list.append_rows(std::move(rows));
  for (int r : {8, 0, 5, 1, 2, 7}) list.select_row(r, true);
  const std::vector<int> selected = list.selected_rows();
  EXPECT_EQ(selected, (std::vector<int>{0, 1, 2, 5, 7, 8}));
  list.remove_rows(selected);
  std::vector<std::string> left;
  for (int r = 0; r < list.row_count(); ++r) left.push_back(list.cell(r, 0));
  EXPECT_EQ(left, (std::vector<std::string>{"3", "4", "6", "9"}));
  EXPECT_TRUE(list.selected_rows().empty());
}

TEST(ComboAndTab, ProgramChoicesRaiseNoEvent) {
  QComboBox combo;
  QSignalSpy activated(&combo, &QComboBox::activated);
  QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
  combo_add_item(&combo, "\xB5\xDA" "1", 1);
  combo_add_item(&combo, "b", 7);
  // Qt by itself makes the first item added to an empty combo box the current one and signals it;
  // here nothing may be chosen until combo_select.
  EXPECT_EQ(combo_selected_index(&combo), -1);
  combo_select(&combo, 1);
  EXPECT_EQ(combo_item_value(&combo, 1), 7);
  EXPECT_EQ(combo_shown_text(&combo), "b");
  EXPECT_EQ(combo_item_text(&combo, 0), "\xB5\xDA" "1");
  EXPECT_EQ(activated.count(), 0);
  EXPECT_EQ(changed.count(), 0);

  QTabWidget tab;
  tab.addTab(new QWidget, QStringLiteral("a"));
  tab.addTab(new QWidget, QStringLiteral("b"));
  QSignalSpy tab_changed(&tab, &QTabWidget::currentChanged);
  tab_select(&tab, 1);
  EXPECT_EQ(tab_selected(&tab), 1);
  EXPECT_EQ(tab_changed.count(), 0);
}

TEST(ProgressBar, NothingToDoShowsAnEmptyBarNotABusyOne) {
  QProgressBar bar;
  // Qt shows a moving busy bar when minimum and maximum are both 0, so a run without lines needs a
  // maximum above the minimum.
  progress_set_maximum(&bar, 0);
  EXPECT_GT(bar.maximum(), bar.minimum());
  EXPECT_EQ(bar.value(), 0);
  progress_set_maximum(&bar, 3);
  progress_set_position(&bar, 3);
  EXPECT_EQ(bar.maximum(), 3);
  EXPECT_EQ(bar.value(), 3);
}

TEST(LoadForm, RefusesTablesThatAreNotForms) {
  WindowSpec form;
  form.name = "W";
  form.outer_width = 200;
  form.outer_height = 100;
  UnitSpec a;
  a.name = "a";
  a.kind = UnitKind::Button;
  // Two units of the same name are refused, as a unit is looked up by its name.
  form.units = {a, a};
  EXPECT_EQ(load_form(form), nullptr);
  form.units[1].name = "b";
  form.units[1].parent = "nowhere";
  EXPECT_EQ(load_form(form), nullptr);
  form.units[1].parent = "a";  // a button cannot hold units
  EXPECT_EQ(load_form(form), nullptr);
  form.units[1].parent = "";
  // An empty parent puts the unit on the window itself. The caller owns the window returned.
  std::unique_ptr<FormWindow> w(load_form(form));
  ASSERT_NE(w, nullptr);
  // The table gives the outer size; the client area is 6 narrower and 25 lower, so 200 by 100
  // becomes 194 by 75.
  EXPECT_EQ(w->size(), QSize(194, 75));
}

TEST(FormWindow, QueryCloseCanKeepTheWindowOpen) {
  WindowSpec form;
  form.name = "W";
  form.outer_width = 200;
  form.outer_height = 100;
  // Held by a plain pointer because the window deletes itself once it is closed; an owner here
  // would delete it a second time.
  FormWindow* w = load_form(form);
  bool allow = false;
  w->query_close = [&allow] { return allow; };
  bool destroyed = false;
  QObject::connect(w, &QObject::destroyed, qApp, [&destroyed] { destroyed = true; });
  w->show();
  QTest::keyClick(w, Qt::Key_Escape);
  // Deferred deletion normally waits for an event loop, which this test does not run, so the
  // pending deletions are carried out by hand. Doing it after the refused close as well proves
  // that none was queued.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(w->isVisible());
  allow = true;
  QTest::keyClick(w, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace cdk
