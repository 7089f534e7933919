#include "base/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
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

// runOnEach gives part t to thread t (0 the caller), each once, however it alternates with jobs
// whose parts go to whoever claims them first; a worker late for a claimed job never runs a
// part of the next job with the old job's function.
TEST(WorkerPoolTest, PinnedPartsRunOnTheirOwnThreadsBetweenClaimedJobs) {
  for (const int threads : {2, 3}) {
    WorkerPool pool(threads);
    std::vector<std::thread::id> owner(static_cast<size_t>(threads));
    for (int job = 0; job < 2000; ++job) {
      std::vector<std::atomic<int>> runs(static_cast<size_t>(threads));
      std::vector<std::thread::id> ran(static_cast<size_t>(threads));
      auto pinned = [&](int t) {
        runs[static_cast<size_t>(t)].fetch_add(1);
        ran[static_cast<size_t>(t)] = std::this_thread::get_id();
      };
      pool.runOnEach(pinned);
      const std::string what = std::to_string(threads) + " threads, job " + std::to_string(job);
      ASSERT_EQ(ran[0], std::this_thread::get_id()) << what;
      for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(runs[static_cast<size_t>(t)].load(), 1) << what << ", part " << t;
        if (job == 0) owner[static_cast<size_t>(t)] = ran[static_cast<size_t>(t)];
        ASSERT_EQ(ran[static_cast<size_t>(t)], owner[static_cast<size_t>(t)]) << what;
      }
      std::atomic<int> claimed{0};
      auto any = [&](int) { claimed.fetch_add(1); };
      pool.run(job % 3 + 1, any);
      ASSERT_EQ(claimed.load(), job % 3 + 1) << what;
    }
    for (int t = 1; t < threads; ++t)
      EXPECT_NE(owner[static_cast<size_t>(t)], owner[0]);
  }
}

}  // namespace
}  // namespace tarvelo
