// Handlers of the window thread behind the exception barrier.
#include "runtime/ui/handler_barrier.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "support/gui/scripted_dialogs.h"

namespace cdk {
namespace {

TEST(HandlerBarrier, WhatAHandlerThrowsEndsThatActionWithItsFailureTextAndTheProgramGoesOn) {
  auto& boxes = test::ScriptedDialogs::install();
  QPushButton button;
  int pressed = 0;
  bind_handler(
      &button, &QPushButton::clicked, &button,
      [&pressed] {
        ++pressed;
        if (pressed == 1) throw std::bad_alloc();
        if (pressed == 2) throw std::runtime_error("refused");
      },
      "导出CDK失败");
  QPushButton silent;
  bind_handler(&silent, &QPushButton::clicked, &silent, [] { throw 42; });

  button.click();
  button.click();
  button.click();  // this time it succeeds
  silent.click();
  // The event loop still runs after the throws.
  bool served = false;
  QTimer::singleShot(0, &button, [&served] { served = true; });
  EXPECT_TRUE(QTest::qWaitFor([&served] { return served; }, 5000));

  EXPECT_EQ(pressed, 3);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"导出CDK失败", "导出CDK失败"}));
}

TEST(HandlerBarrier, AHandlerGetsTheSignalsArgumentsWhenItTakesThem) {
  test::ScriptedDialogs::install();
  QLineEdit edit;
  QString seen;
  int without_arguments = 0;
  bind_handler(&edit, &QLineEdit::textEdited, &edit, [&seen](const QString& text) { seen = text; });
  bind_handler(&edit, &QLineEdit::textEdited, &edit, [&without_arguments] { ++without_arguments; });
  emit edit.textEdited(QStringLiteral("a.txt"));
  EXPECT_EQ(seen, QStringLiteral("a.txt"));
  EXPECT_EQ(without_arguments, 1);
}

}  // namespace
}  // namespace cdk
