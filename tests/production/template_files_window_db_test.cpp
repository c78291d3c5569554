#include "production/template_files_window.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "production/batch_window.h"
#include "production/template_files.h"
#include "runtime/gbk_text.h"
#include "runtime/ui/qt_text.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

using test::MainWindowDbTest;
namespace fs = std::filesystem;

// Also the text the editor holds before a test changes it: the first test produces without setting
// the editor and gets 10 + 10 = 20 rows.
const std::string kSample =
    "无色大礼包(单物品)/3037/1/10/50/100/0/10\r\n"
    "无色大礼包(多物品)/3037,3037/1,2/10/50/100/0/10";
constexpr int kRunTimeoutMs = 120000;

// Binary mode keeps CR LF and GBK bytes as they are on disk. A file that cannot be opened gives an
// empty string, not an error.
std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class TemplateFilesTest : public MainWindowDbTest {
 protected:
  void SetUp() override {
    MainWindowDbTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // before its connection and window are used.
    if (HasFatalFailure()) return;
    // The process id keeps test processes that run side by side apart. Tests within one process
    // share the path, which is why TearDown removes the folder.
    dir = fs::temp_directory_path() / ("cdk-templates-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    connect_main();
    press("删除已领取CDK1");
    ASSERT_NE(batch_window(), nullptr);
  }
  void TearDown() override {
    // The run must be over before the folder and the base fixture go away. An EXPECT is used so
    // that the clean-up below still happens after a timeout.
    EXPECT_TRUE(QTest::qWaitFor([] { return !template_running.load(); }, kRunTimeoutMs));
    fs::remove_all(dir);
    MainWindowDbTest::TearDown();
  }

  FormWindow& batch() { return *batch_window(); }
  std::string editor() { return unit_text(batch().unit<TextEditor>("编辑框11")); }
  // Takes GBK bytes; plain ASCII templates can be passed as they are.
  void set_editor(const std::string& gbk) { set_unit_text(batch().unit<TextEditor>("编辑框11"), gbk); }
  // Relies on template_running being true by the time the click returns, or the wait would end at
  // once. The wait keeps handling window events. A timeout fails the test but returns only from
  // this helper.
  void produce() {
    QTest::mouseClick(batch().unit<QPushButton>("生成CDK按钮"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return !template_running.load(); }, kRunTimeoutMs));
  }
  void choose(const char* item) { batch().menu_item("导出", item)->trigger(); }
  // The unnamed stream closes at the end of its statement, so the bytes are in the file before the
  // path is handed out.
  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  }
  // The texts of the boxes shown since the connect.
  std::vector<std::string> boxes_since(size_t before) {
    // `before` must be a box_count() taken earlier in the same test, so it cannot pass the end of
    // the list.
    auto t = boxes->texts();
    return std::vector<std::string>(t.begin() + static_cast<long>(before), t.end());
  }
  // Titles are stored as GBK, so the text is converted before it is quoted and compared.
  int64_t rows_titled(const std::string& utf8) {
    return admin().row_count("where `CTitle`=" + admin().quote(gbk_from_utf8(utf8)));
  }

  // Drags the data over the middle of a unit and drops it there, delivered as
  // the window system does: to the innermost widget under the pointer that
  // takes drops, or its nearest parent that does.
  void drop_on(const char* unit, std::unique_ptr<QMimeData> data) {
    FormWindow& w = batch();
    QWidget* over = w.unit<QWidget>(unit);
    const QPoint at = over->mapTo(&w, over->rect().center());
    QWidget* target = w.childAt(at);
    if (!target) target = &w;
    while (!target->isWindow() && !target->acceptDrops()) target = target->parentWidget();
    // With the window itself as the target, `at` is already in the right coordinates for both
    // events.
    ASSERT_EQ(target, &w) << "the window takes drops over " << unit;
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Qt delivers a drop only after an accepted enter, so a refused enter stops here. The events
    // borrow the raw pointer; `data` keeps ownership until the helper returns.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
  }
  static std::unique_ptr<QMimeData> files(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const auto& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    data->setUrls(urls);
    return data;
  }
  static std::unique_ptr<QMimeData> text(const std::string& utf8) {
    auto data = std::make_unique<QMimeData>();
    data->setText(qt_utf8(utf8));
    return data;
  }

  fs::path dir;
};

TEST_F(TemplateFilesTest, ExportWritesOneLinePerTitleUnderTheTxtRuleAndLoadsBackToTheSameCodes) {
  produce();
  ASSERT_EQ(admin().row_count(), 20);
  const size_t before = boxes->box_count();
  // Only a lower-case ".txt" counts as the ending: "templates.TXT" is written as
  // "templates.TXT.txt". The second case overwrites the file of the first.
  struct Case {
    std::string chosen, written;
  } cases[] = {{"templates", "templates.txt"}, {"templates.txt", "templates.txt"},
               {"templates.TXT", "templates.TXT.txt"}};
  for (const auto& c : cases) {
    boxes->queue_file((dir / c.chosen).string());
    choose("导出CDK生成格式");
    EXPECT_EQ(utf8_from_gbk(file_bytes(dir / c.written)), kSample) << c.chosen;
  }
  EXPECT_FALSE(fs::exists(dir / "templates"));
  EXPECT_FALSE(fs::exists(dir / "templates.TXT"));
  EXPECT_EQ(boxes_since(before), (std::vector<std::string>(3, "导出成功")));
  const auto asked = boxes->files_asked();
  ASSERT_EQ(asked.size(), 3u);
  for (const auto& a : asked) {
    EXPECT_EQ(a.kind, FileDialogUnit::Kind::Save);
    EXPECT_EQ(a.filter, "*.txt");
  }
  EXPECT_EQ(asked[0].file_name, "");
  EXPECT_EQ(asked[1].file_name, (dir / "templates.txt").string()) << "the name with .txt is the next initial name";
  // The initial name comes from the file written the time before, so the third dialog shows the
  // second case's name.
  EXPECT_EQ(asked[2].file_name, (dir / "templates.txt").string());

  // Dropped back on the window and produced: as many codes again under each title.
  set_editor("");
  drop_on("编辑框11", files({(dir / "templates.txt").string()}));
  EXPECT_EQ(utf8_from_gbk(editor()), kSample);
  produce();
  // 10 rows of the first run plus 10 of this one for each title, 40 in all.
  EXPECT_EQ(rows_titled("无色大礼包(单物品)"), 20);
  EXPECT_EQ(rows_titled("无色大礼包(多物品)"), 20);
  EXPECT_EQ(admin().row_count(), 40);
}

TEST_F(TemplateFilesTest, ExportThatCannotReadOrWriteSaysSoAndLeavesFilesAsTheyWere) {
  admin().insert_codes(3, "T");
  const std::string existing = write("old.txt", "old content");
  const size_t before = boxes->box_count();

  // Cancelled: nothing written, nothing said.
  boxes->queue_file(std::nullopt);
  choose("导出CDK生成格式");
  EXPECT_EQ(boxes->box_count(), before);

  // A folder that does not exist.
  boxes->queue_file((dir / "missing" / "t.txt").string());
  choose("导出CDK生成格式");
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // The connection is gone: the table cannot be read, so no empty template replaces the file.
  std::string id = admin().query_value("select id from information_schema.processlist where user='" +
                                       settings().user + "' order by id desc limit 1");
  // The highest process id of this user is its newest connection, taken to be the one the window
  // uses. Killing it makes the next read of the table fail.
  admin().kill_connection(std::stoull(id));
  boxes->queue_file(existing);
  choose("导出CDK生成格式");
  EXPECT_EQ(file_bytes(existing), "old content");
  // Two failures, for the missing folder and for the lost connection; the cancelled dialog adds
  // none.
  EXPECT_EQ(boxes_since(before), (std::vector<std::string>{"导出失败", "导出失败"}));
  // The one entry is old.txt, so neither failed export left anything beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST_F(TemplateFilesTest, DroppedFilesReplaceTheEditorAndDroppedTextChangesNothing) {
  const std::string a = write("a.txt", gbk_from_utf8("甲/1/1/0/0/0/0/1\r\n"));
  const std::string b = write("b.txt", "B/1/1/0/0/0/0/1");
  const std::string zero = write("zero.txt", std::string("Z/1/1/0/0/0/0/1\0tail", 20));
  const std::string empty = write("empty.txt", "");
  const size_t before = boxes->box_count();

  drop_on("编辑框11", files({a}));
  EXPECT_EQ(editor(), gbk_from_utf8("甲/1/1/0/0/0/0/1\r\n"));
  drop_on("画板1", files({zero}));
  EXPECT_EQ(editor(), "Z/1/1/0/0/0/0/1") << "up to the zero byte";
  drop_on("标签15", files({b}));
  EXPECT_EQ(editor(), "B/1/1/0/0/0/0/1");

  drop_on("编辑框11", text("dragged text"));
  drop_on("标签14", text("dragged text"));
  EXPECT_EQ(editor(), "B/1/1/0/0/0/0/1");

  drop_on("生成CDK按钮", files({empty}));
  EXPECT_EQ(editor(), "") << "an empty file is an empty template";
  EXPECT_EQ(boxes->box_count(), before);
}

TEST_F(TemplateFilesTest, AFileThatCannotBeReadLeavesTheEditorAndSaysSo) {
  const std::string a = write("a.txt", "A/1/1/0/0/0/0/1");
  const std::string b = write("b.txt", "B/1/1/0/0/0/0/1");
  // Root reads a file whatever its mode, so the case root cannot read either
  // is a FIFO without a writer: it is no regular file and must not be waited on.
  const std::string fifo = (dir / "fifo.txt").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = write("large.txt", "L/1/1/0/0/0/0/1\r\n");
  ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(kMaxTemplateFileBytes) + 1), 0);  // sparse
  const std::string locked = write("locked.txt", "C/1/1/0/0/0/0/1");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);

  std::vector<std::vector<std::string>> drops = {
      {(dir / "missing.txt").string()}, {dir.string()}, {fifo}, {large}, {"/dev/zero"}, {a, b}};
  if (::geteuid() != 0) drops.push_back({locked});
  const std::string typed = gbk_from_utf8("未保存/1/1/0/0/0/0/1\r\n");
  set_editor(typed);
  const size_t before = boxes->box_count();
  for (const auto& d : drops) {
    drop_on("编辑框11", files(d));
    EXPECT_EQ(editor(), typed) << d.front();
  }
  EXPECT_EQ(boxes_since(before), std::vector<std::string>(drops.size(), "导入失败"));
}

TEST_F(TemplateFilesTest, LfLinesBecomeCrLfLinesAndProduceTheirPacks) {
  const std::string lf = write("lf.txt", "A/1/1/0/0/0/0/2\nB/1/1/0/0/0/0/3\n");
  drop_on("编辑框11", files({lf}));
  EXPECT_EQ(editor(), "A/1/1/0/0/0/0/2\r\nB/1/1/0/0/0/0/3\r\n");
  EXPECT_EQ(batch().unit<TextEditor>("编辑框11")->document()->blockCount(), 3) << "two lines and an empty last one";
  const size_t before = boxes->box_count();
  produce();
  EXPECT_EQ(rows_titled("A"), 2);
  EXPECT_EQ(rows_titled("B"), 3);
  EXPECT_EQ(boxes->box_count(), before);
}

TEST_F(TemplateFilesTest, HiddenImportItemOpensATemplateFile) {
  const std::string a = write("a.txt", "A/1/1/0/0/0/0/1");
  boxes->queue_file(std::nullopt);
  choose("导入");
  EXPECT_EQ(utf8_from_gbk(editor()), kSample) << "cancelled";
  const size_t before = boxes->box_count();
  for (const std::string& chosen : {(dir / "missing.txt").string(), dir.string(), std::string("/dev/zero")}) {
    boxes->queue_file(chosen);
    choose("导入");
    EXPECT_EQ(utf8_from_gbk(editor()), kSample) << chosen;
  }
  EXPECT_EQ(boxes_since(before), std::vector<std::string>(3, "导入失败"));
  boxes->queue_file(a);
  choose("导入");
  EXPECT_EQ(editor(), "A/1/1/0/0/0/0/1");
  const auto asked = boxes->files_asked();
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[1].kind, FileDialogUnit::Kind::Open);
  EXPECT_EQ(asked[1].filter, "*.txt");
  EXPECT_FALSE(batch().menu_item("导出", "导入")->isVisible());
}

}  // namespace
}  // namespace cdk
