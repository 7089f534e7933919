#include "base/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tarvelo {
namespace {

// Every part of every job runs exactly once and is done when run returns, whether the workers
// are spinning for the next job or asleep after a pause.
TEST(WorkerPoolTest, RunsEveryPartOnceAndWaitsForAll) {
  for (const int threads : {1, 2, 4}) {
    WorkerPool pool(threads);
    EXPECT_EQ(pool.threads(), threads);
    for (int job = 0; job < 300; ++job) {
      const int parts = job % 7;
      std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
      auto task = [&](int p) { runs[static_cast<size_t>(p)].fetch_add(1); };
      pool.run(parts, task);
      for (int p = 0; p < parts; ++p)
        ASSERT_EQ(runs[static_cast<size_t>(p)].load(), 1) << threads << " threads, job " << job;
      if (job % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

// A part that takes long keeps run waiting; the other parts go to whoever is free.
TEST(WorkerPoolTest, ASlowPartHoldsRunUntilItEnds) {
  WorkerPool pool(2);
  std::atomic<bool> slowDone{false};
  std::atomic<int> quick{0};
  auto task = [&](int p) {
    if (p == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      slowDone = true;
    } else {
      quick.fetch_add(1);
    }
  };
  pool.run(5, task);
  EXPECT_TRUE(slowDone.load());
  EXPECT_EQ(quick.load(), 4);
}

}  // namespace
}  // namespace tarvelo
