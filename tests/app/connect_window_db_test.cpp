#include <QLineEdit>
#include <QPushButton>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/main_window_form.h"
#include "connection/db_connection.h"
#include "connection/settings_file.h"
#include "runtime/gbk_text.h"
#include "runtime/numbers.h"
#include "support/core/server_state.h"
#include "support/gui/main_window_fixture.h"

namespace cdk {
namespace {

using test::MainWindowDbTest;

// The client library takes its default socket and port from these variables
// when it starts, before any test connects.
const bool defaults_point_at_the_sandbox = [] {
  if (const char* socket = std::getenv("CDK_TEST_DB_SOCKET")) setenv("MYSQL_UNIX_PORT", socket, 1);
  if (const char* port = std::getenv("CDK_TEST_DB_PORT")) setenv("MYSQL_TCP_PORT", port, 1);
  return true;
}();

std::string fullwidth_digits(const std::string& digits) {
  std::string s;
  for (char c : digits) s += std::string("\xEF\xBC") + static_cast<char>(0x90 + (c - '0'));  // U+FF10..
  return s;
}

class ConnectTest : public MainWindowDbTest {
 protected:
  bool panel_enabled() {
    for (const char* f : {"编辑框1", "编辑框2", "编辑框3", "编辑框4"})
      if (!main().unit<QLineEdit>(f)->isEnabled()) return false;
    return true;
  }
  int enabled_management_buttons() {
    int n = 0;
    for (const auto& b : management_button_names()) n += main().unit<QPushButton>(b)->isEnabled();
    return n;
  }
  // Every box of the connect is a plain one of the window thread: OK, no icon.
  void expect_plain_boxes() {
    for (const test::ShownBox& box : boxes->boxes()) {
      EXPECT_EQ(box.buttons, MessageButtons::Ok) << box.text;
      EXPECT_EQ(box.icon, MessageIcon::None) << box.text;
      EXPECT_FALSE(box.from_worker) << box.text;
    }
  }
};

TEST_F(ConnectTest, WrongPasswordSaysSoAndChangesNothing) {
  set_panel(settings().host, settings().user, "wrong", std::to_string(settings().port));
  press("按钮1");
  EXPECT_EQ(boxes->texts(), (std::vector<std::string>{"失败", "数据库未连接！"}));
  expect_plain_boxes();
  EXPECT_TRUE(panel_enabled());
  EXPECT_TRUE(main().unit<QPushButton>("按钮1")->isEnabled());
  EXPECT_EQ(enabled_management_buttons(), 0);
  EXPECT_FALSE(std::filesystem::exists(settings_path));
  EXPECT_FALSE(program_connection().is_connected());
}

TEST_F(ConnectTest, AServerThatNeverAnswersFailsWithinTheConnectTimeout) {
  // A listener of our own that accepts and never says a word.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  int accepted = -1;
  std::thread acceptor([&] { accepted = ::accept(listener, nullptr, nullptr); });

  set_panel("127.0.0.1", settings().user, settings().password, std::to_string(ntohs(address.sin_port)));
  const auto start = std::chrono::steady_clock::now();
  press("按钮1");
  const auto waited = std::chrono::steady_clock::now() - start;
  ::shutdown(listener, SHUT_RDWR);  // lets the acceptor go, should it still wait
  acceptor.join();
  EXPECT_GE(accepted, 0) << "the listener was reached";
  if (accepted >= 0) ::close(accepted);
  ::close(listener);

  EXPECT_EQ(boxes->texts(), (std::vector<std::string>{"失败", "数据库未连接！"}));
  expect_plain_boxes();
  EXPECT_LT(waited, std::chrono::seconds(15));
  EXPECT_TRUE(panel_enabled());
  EXPECT_TRUE(main().unit<QPushButton>("按钮1")->isEnabled());
  EXPECT_FALSE(program_connection().is_connected());
}

TEST_F(ConnectTest, GoodConnectEnablesTheToolWritesSettingsAndListsPageOne) {
  admin().insert_codes(3, "\xB3\xAC\xBC\xB6");  // 超级
  test::StatementLog log(admin(), settings().user);
  connect_main();
  EXPECT_EQ(boxes->texts(), (std::vector<std::string>{"成功"}));
  expect_plain_boxes();
  // "set names GBK" goes once, after the connect and before the lists are read.
  const auto sent = log.statements();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "set names GBK"), 1);
  const auto set_names = std::find(sent.begin(), sent.end(), "set names GBK");
  const auto first_count = std::find_if(sent.begin(), sent.end(), [](const std::string& s) {
    return s.rfind("select count", 0) == 0;
  });
  EXPECT_LT(set_names, first_count);
  EXPECT_FALSE(panel_enabled());
  EXPECT_FALSE(main().unit<QPushButton>("按钮1")->isEnabled());
  EXPECT_EQ(enabled_management_buttons(), 12);
  EXPECT_EQ(program_connection().character_set(), "gbk");
  auto written = read_settings_file(settings_path);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, (ConnectionSettings{settings().host, settings().user, settings().password,
                                          std::to_string(settings().port)}));
  EXPECT_EQ(unredeemed().row_count(), 3);
  EXPECT_EQ(items_of("页码"), (std::vector<std::string>{"第1页"}));
  EXPECT_EQ(items_of("组合框1"), (std::vector<std::string>{"全部类型", "超级"}));
}

TEST_F(ConnectTest, PortTextsReadAsTheirNumber) {
  // Full-width digits, and a fraction that is cut off.
  for (const std::string& port : {fullwidth_digits(std::to_string(settings().port)),
                                  std::to_string(settings().port) + ".9"}) {
    DbConnection probe;
    EXPECT_TRUE(probe.db_connect(settings().host, settings().user, settings().password,
                                 port_from_text(gbk_from_utf8(port))))
        << port;
  }
  connect_main(fullwidth_digits(std::to_string(settings().port)));
  EXPECT_EQ(boxes->texts(), (std::vector<std::string>{"成功"}));
}

TEST_F(ConnectTest, EmptyFieldsTakeTheClientLibrarysDefaults) {
  ASSERT_TRUE(defaults_point_at_the_sandbox);
  {
    DbConnection local;  // empty host: the local server over its socket; empty password: none
    EXPECT_TRUE(local.db_connect("", "root", "", 0));
  }
  {
    DbConnection default_port;  // empty or non-numeric port: 0, the default port
    EXPECT_TRUE(default_port.db_connect(settings().host, settings().user, settings().password,
                                        port_from_text("abc")));
  }
  set_panel(settings().host, settings().user, settings().password, "");
  press("按钮1");
  EXPECT_EQ(boxes->texts(), (std::vector<std::string>{"成功"}));
  // The empty port makes the file end in "|": three fields, so the next start shows the defaults.
  EXPECT_EQ(read_settings_file(settings_path), std::nullopt);
}

}  // namespace
}  // namespace cdk
