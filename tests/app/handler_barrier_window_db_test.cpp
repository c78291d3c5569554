// Real handlers that throw on the window thread: the action fails with its own
// text and the program goes on serving the operator.
#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "production/batch_window.h"
#include "runtime/file_io.h"
#include "runtime/gbk_text.h"
#include "runtime/ui/units.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

namespace fs = std::filesystem;

class HandlerBarrierTest : public test::MainWindowDbTest {
 protected:
  void SetUp() override {
    MainWindowDbTest::SetUp();
    if (HasFatalFailure()) return;
    dir = fs::temp_directory_path() / ("cdk-barrier-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    MainWindowDbTest::TearDown();
  }
  fs::path dir;
};

TEST_F(HandlerBarrierTest, AnExportThatThrowsSaysItFailedAndTheWindowsStayUsable) {
  admin().insert_codes(3, "A");
  connect_main();
  ASSERT_EQ(unredeemed().row_count(), 3);

  boxes->throw_from_next_file_dialog();
  press("按钮4");
  EXPECT_EQ(boxes->texts().back(), "导出CDK失败");

  // Later actions run as usual.
  admin().insert_codes(2, "B");
  press("按钮2");
  EXPECT_EQ(unredeemed().row_count(), 5);
  const std::string path = (dir / "CdKey.txt").string();
  boxes->queue_file(path);
  press("按钮4");
  const std::string written = read_whole_file(path).value_or("");
  size_t lines = 0;
  for (size_t at = written.find("\r\n"); at != std::string::npos; at = written.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 5u);
}

TEST_F(HandlerBarrierTest, AnImportThatThrowsSaysItFailedAndLeavesTheEditor) {
  connect_main();
  press("删除已领取CDK1");
  ASSERT_NE(batch_window(), nullptr);
  auto* editor = batch_window()->unit<TextEditor>("编辑框11");
  set_unit_text(editor, gbk_from_utf8("礼包/3037/1/0/0/0/0/1"));

  boxes->throw_from_next_file_dialog();
  batch_window()->menu_item("导出", "导入")->trigger();
  EXPECT_EQ(boxes->texts().back(), "导入失败");
  EXPECT_EQ(utf8_from_gbk(unit_text(editor)), "礼包/3037/1/0/0/0/0/1");
}

}  // namespace
}  // namespace cdk
