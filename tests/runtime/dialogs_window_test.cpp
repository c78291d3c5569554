// The real message boxes over Qt, as the program shows them.
#include "runtime/ui/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/gbk_text.h"
#include "runtime/ui/qt_text.h"

namespace cdk {
namespace {

// Gives null while no box is up, so it can be polled from qWaitFor until a worker's box appears.
QMessageBox* shown_box() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

TEST(QtDialogs, WindowThreadBoxIsModalWithTheTitleAndNoOwner) {
  auto dialogs = make_qt_dialogs();
  bool checked = false;
  // message_box does not return until the box is answered, so the checks are queued beforehand and
  // run inside the box's own event loop.
  QTimer::singleShot(0, qApp, [&checked] {
    QMessageBox* box = shown_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), qt_utf8("信息："));
    EXPECT_EQ(box->text(), qt_utf8("确定要删除全部序列号吗"));
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    // This click is what lets the message_box call below return.
    box->button(QMessageBox::Cancel)->click();
    checked = true;
  });
  EXPECT_EQ(dialogs->message_box(gbk_from_utf8("确定要删除全部序列号吗"), MessageButtons::OkCancel,
                                 MessageIcon::None),
            MessageAnswer::Cancel);
  // Shows that the queued checks ran to their end; a failed ASSERT in the lambda leaves only the
  // lambda.
  EXPECT_TRUE(checked);
}

TEST(QtDialogs, WorkerBoxBlocksOnlyTheWorker) {
  auto dialogs = make_qt_dialogs();
  // -1 stands for no answer yet. The worker writes the value while this thread reads it, hence the
  // atomic.
  std::atomic<int> answer{-1};
  std::thread worker([&] {
    answer = static_cast<int>(dialogs->message_box_from_worker(gbk_from_utf8("一次不能大于7000"),
                                                               MessageButtons::Ok, MessageIcon::Error));
  });
  // The window thread goes on handling events while the worker waits.
  ASSERT_TRUE(QTest::qWaitFor([] { return shown_box() != nullptr; }, 5000));
  QMessageBox* box = shown_box();
  EXPECT_EQ(box->windowModality(), Qt::NonModal);
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->windowTitle(), qt_utf8("信息："));
  // The box is up and the worker has not got past its call.
  EXPECT_EQ(answer.load(), -1);
  // Must come before join(), which stops this thread from handling events: the worker waits for
  // the box, so joining first would block both for good.
  box->button(QMessageBox::Ok)->click();
  worker.join();
  EXPECT_EQ(answer.load(), static_cast<int>(MessageAnswer::Ok));
}

TEST(QtDialogs, ClosingAWorkerBoxWithoutAButtonCountsAsClosed) {
  auto dialogs = make_qt_dialogs();
  std::atomic<int> answer{-1};
  std::thread worker([&] {
    answer = static_cast<int>(dialogs->message_box_from_worker("x", MessageButtons::YesNo, MessageIcon::None));
  });
  ASSERT_TRUE(QTest::qWaitFor([] { return shown_box() != nullptr; }, 5000));
  // Ends the box with no button pressed, which must not be taken for Yes or No.
  shown_box()->done(0);
  worker.join();
  EXPECT_EQ(answer.load(), static_cast<int>(MessageAnswer::Closed));
}

}  // namespace
}  // namespace cdk
