/*
 * Drives a real loop on the test's own thread, with real clock delays, and checks order,
 * deadlines, thread and release of steps. Each test ends its loop through terminate(), without
 * which run() would not return.
 */
#include "event_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace tovra_voice {
namespace {

TEST(LinuxEventLoopTest, RunsLaunchFirstThenStepsInOrderAndReturnsStatus) {
  LinuxEventLoop loop;
  std::string trace;
  loop.post([&] { trace += "a"; });
  int status = loop.run([&] {
    trace += "L";
    loop.post([&] {
      trace += "c";
      // "x" is already queued behind this step, but the loop checks for termination before taking
      // another, so it is dropped.
      loop.terminate(0);
    });
    // A posted step never runs inside the call that posts it.
    loop.post([&] { trace += "x"; });
    trace += "b";
  });
  EXPECT_EQ(status, 0);
  // "a" was queued before run() queued the launch step.
  EXPECT_EQ(trace, "aLbc");
}

TEST(LinuxEventLoopTest, TimedStepsRunByDeadlineAndKeepOrderForEqualDeadlines) {
  LinuxEventLoop loop;
  std::string trace;
  loop.run([&] {
    loop.postAfter(0.06, [&] {
      trace += "3";
      loop.terminate(0);
    });
    // Each call reads the clock itself, so the deadline of "2" is equal or later; on a tie the
    // queue number decides.
    loop.postAfter(0.02, [&] { trace += "1"; });
    loop.postAfter(0.02, [&] { trace += "2"; });
    loop.post([&] { trace += "0"; });
  });
  EXPECT_EQ(trace, "0123");
}

TEST(LinuxEventLoopTest, TimedStepWaitsAtLeastItsDelay) {
  LinuxEventLoop loop;
  auto start = LinuxEventLoop::Clock::now();
  LinuxEventLoop::Clock::time_point ran;
  loop.run([&] {
    loop.postAfter(0.1, [&] {
      ran = LinuxEventLoop::Clock::now();
      loop.terminate(0);
    });
  });
  EXPECT_GE(ran - start, std::chrono::milliseconds(100));
}

TEST(LinuxEventLoopTest, StepsPostedFromOtherThreadsRunOnTheLoopThread) {
  LinuxEventLoop loop;
  std::thread::id loopThread;
  std::thread::id stepThread;
  std::thread poster;
  loop.run([&] {
    loopThread = std::this_thread::get_id();
    poster = std::thread([&] {
      loop.post([&] {
        stepThread = std::this_thread::get_id();
        loop.terminate(0);
      });
    });
  });
  // The poster may still be inside post() when run() returns, so it is joined before the loop is
  // destroyed.
  poster.join();
  EXPECT_EQ(stepThread, loopThread);
}

TEST(LinuxEventLoopTest, TerminateDropsQueuedStepsAndReleasesThem) {
  LinuxEventLoop loop;
  auto held = std::make_shared<int>(0);
  bool ranAfterTerminate = false;
  loop.run([&] {
    loop.terminate(0);
    // Both queues still accept steps after terminate(); run() throws them away on its way out.
    loop.post([&ranAfterTerminate, held] { ranAfterTerminate = true; });
    loop.postAfter(0, [&ranAfterTerminate, held] { ranAfterTerminate = true; });
  });
  EXPECT_FALSE(ranAfterTerminate);
  // Only the local pointer is left, although the loop itself is still alive.
  EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
}  // namespace tovra_voice
