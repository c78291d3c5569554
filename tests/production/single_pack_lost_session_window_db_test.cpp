#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "production/batch_window.h"
#include "runtime/gbk_text.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

// The two generators of the single-pack form: "生成序列号" from the item list, "单量生成" from the fields.
const char* const kGenerators[] = {"按钮3", "按钮4"};

class SinglePackLostSessionTest : public test::MainWindowDbTest {
 protected:
  void SetUp() override {
    MainWindowDbTest::SetUp();
    if (HasFatalFailure()) return;
    connect_main();
    press("删除已领取CDK1");
    ASSERT_NE(batch_window(), nullptr);
  }
  void TearDown() override {
    QPointer<FormWindow> w = batch_window();
    if (w) w->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
    admin().exec("drop trigger if exists `taiwan_dozizu`.`refuse_insert`");
    MainWindowDbTest::TearDown();
  }
  void set(const char* name, const char* utf8) {
    set_unit_text(batch_window()->unit<QLineEdit>(name), gbk_from_utf8(utf8));
  }
  void click(const char* button) {
    QTest::mouseClick(batch_window()->unit<QPushButton>(button), Qt::LeftButton);
  }
  int64_t inserts_run() {
    return std::stoll(admin().query_value(
        "select variable_value from information_schema.global_status where variable_name='COM_INSERT'"));
  }
};

TEST_F(SinglePackLostSessionTest, ALostSessionEndsTheRunAtItsFirstStatement) {
  click("按钮1");  // one item row, for "生成序列号"
  set("编辑框8", "99999999999");  // read as 2147483647
  admin().kill_connection(std::stoull(admin().query_value(
      "select id from information_schema.processlist where user='" + settings().user + "' order by id desc limit 1")));
  for (const char* button : kGenerators) {
    SCOPED_TRACE(button);
    const size_t before = boxes->box_count();
    click(button);
    ASSERT_EQ(boxes->box_count(), before + 1);
    EXPECT_EQ(boxes->texts().back(), "成功生成0条CdKey");
  }
  EXPECT_EQ(admin().row_count(), 0);
}

TEST_F(SinglePackLostSessionTest, AStatementRefusedForItsContentDoesNotEndTheRun) {
  // Every fourth INSERT of the tool's session, from its second on, is refused.
  admin().exec("create trigger `taiwan_dozizu`.`refuse_insert` before insert on `taiwan_dozizu`.`new_cdk` "
               "for each row begin set @cdk_inserts = coalesce(@cdk_inserts, 0) + 1; "
               "if @cdk_inserts % 4 = 2 then signal sqlstate '45000' set message_text='refused'; end if; end");
  click("按钮1");
  set("编辑框8", "4");
  for (const char* button : kGenerators) {
    SCOPED_TRACE(button);
    const int64_t inserts = inserts_run();
    click(button);
    EXPECT_EQ(boxes->texts().back(), "成功生成3条CdKey");
    EXPECT_EQ(inserts_run() - inserts, 4) << "every code was tried";
  }
  EXPECT_EQ(admin().row_count(), 6);
}

}  // namespace
}  // namespace cdk
