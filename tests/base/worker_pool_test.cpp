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

// Posted tasks run on every worker in the order posted, more of them than the queue holds,
// interleaved with jobs and with pauses long enough for the workers to fall asleep; settle()
// returns once all have run, and the end of the pool runs what is still queued.
TEST(WorkerPoolTest, PostedTasksRunInOrderOnEveryWorker) {
  for (const int threads : {1, 2, 3}) {
    std::vector<std::vector<int>> seen(static_cast<size_t>(threads));
    {
      WorkerPool pool(threads);
      struct Record {
        std::vector<std::vector<int>>* seen;
        int number;
        void operator()(int t) const { (*seen)[static_cast<size_t>(t)].push_back(number); }
      };
      int posted = 0;
      for (int round = 0; round < 30; ++round) {
        for (int k = 0; k < 100; ++k)
          pool.post(Record{&seen, posted++});
        if (round % 3 == 0) {
          std::atomic<int> claimed{0};
          auto any = [&](int) { claimed.fetch_add(1); };
          pool.settle();
          pool.run(4, any);
          ASSERT_EQ(claimed.load(), 4);
        }
        if (round % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (round % 2 == 0) {
          pool.settle();
          for (int t = 1; t < threads; ++t)
            ASSERT_EQ(seen[static_cast<size_t>(t)].size(), static_cast<size_t>(posted)) << t;
        }
      }
      for (int k = 0; k < 50; ++k)
        pool.post(Record{&seen, posted++});
    }
    EXPECT_TRUE(seen[0].empty());  // the caller's share is its own to do
    for (int t = 1; t < threads; ++t) {
      ASSERT_EQ(seen[static_cast<size_t>(t)].size(), 3050u) << threads << " threads";
      for (int k = 0; k < 3050; ++k)
        ASSERT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(k)], k);
    }
  }
}

}  // namespace
}  // namespace tarvelo
