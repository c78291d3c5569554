// A worker's calls onto the window thread.
#include "runtime/ui/window_thread.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "runtime/exception_barrier.h"

namespace cdk {
namespace {

// The window thread is the one running this test: it waits in qWaitFor, whose event loop carries
// out what the worker posts.
TEST(WindowThread, WhatTheCallThrowsReachesTheWorkersBarrier) {
  std::atomic<bool> done{false};
  bool void_call_failed = false;
  bool value_call_failed = false;
  std::string message;
  int answer = 0;
  std::thread worker([&] {
    void_call_failed = !ran_without_throwing([] { run_on_window_thread([] { throw std::bad_alloc(); }); });
    try {
      // The explicit int is needed: a body that only throws would deduce void and repeat the case
      // above.
      run_on_window_thread([]() -> int { throw std::runtime_error("refused"); });
    } catch (const std::runtime_error& e) {
      value_call_failed = true;
      message = e.what();
    }
    answer = run_on_window_thread([] { return on_window_thread() ? 42 : -1; });
    done = true;
  });
  // The window thread serves the calls meanwhile, and goes on after them.
  const bool finished = QTest::qWaitFor([&] { return done.load(); }, 10000);
  // Joining first makes the worker's writes to the plain variables visible here, and ASSERT_TRUE
  // may return, which a still joinable thread would not survive.
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(void_call_failed);
  EXPECT_TRUE(value_call_failed);
  EXPECT_EQ(message, "refused");
  EXPECT_EQ(answer, 42);
}

}  // namespace
}  // namespace cdk
