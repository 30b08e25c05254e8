// The service thread: jobs in order, and a stop that cuts a simulated wait short
// instead of sitting it out.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

#include "engine/services/worker.h"

using namespace eng;

namespace {

TEST(Worker, JobsRunInSubmissionOrder) {
  std::vector<int> seen;
  Worker w;
  for (int i = 0; i < 5; ++i) w.Submit([&seen, i](const std::function<bool(float)>&) { seen.push_back(i); });
  w.Drain();
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Were the wait not cut short, the destructor would sit out the hour and the
// test runner's time-out would fail the test.
TEST(Worker, StoppingEndsAWaitInProgressAndDropsJobsNotBegun) {
  std::promise<void> waiting;
  auto slept = std::make_shared<int>(-1);
  auto laterRan = std::make_shared<bool>(false);
  {
    Worker w;
    w.Submit([&waiting, slept](const std::function<bool(float)>& sleep) {
      waiting.set_value();
      *slept = sleep(3600) ? 1 : 0;
    });
    w.Submit([laterRan](const std::function<bool(float)>&) { *laterRan = true; });
    waiting.get_future().wait();
  }
  EXPECT_EQ(*slept, 0) << "the wait must report that the worker is stopping";
  EXPECT_FALSE(*laterRan);
}

}  // namespace
