#include "base/worker_pool.hpp"

#include <sched.h>

#include <algorithm>
#include <chrono>

namespace tarvelo {

namespace {

constexpr uint64_t jobOf(uint64_t state) {
  return state >> 32;
}
constexpr uint64_t kPinned = uint64_t{1} << 31;
constexpr int partsOf(uint64_t state) {
  return static_cast<int>((state >> 16) & 0x7FFF);
}
constexpr bool pinnedOf(uint64_t state) {
  return (state & kPinned) != 0;
}
constexpr int nextOf(uint64_t state) {
  return static_cast<int>(state & 0xFFFF);
}

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// How long an idle worker keeps watching for the next job before it sleeps: longer than the
// gap between two moves of a run, short enough not to keep a core busy in an idle program.
constexpr auto kSpinTime = std::chrono::microseconds(200);

}  // namespace

WorkerPool::WorkerPool(int threads) {
  progress_ = std::make_unique<Progress[]>(static_cast<size_t>(std::max(threads, 1)));
  for (int t = 1; t < threads; ++t)
    workers_.emplace_back([this, t] { work(t); });
}

WorkerPool::~WorkerPool() {
  settle();
  stopping_.store(true);
  // A new job number wakes every worker, which then sees the stop.
  state_.store((jobOf(state_.load()) + 1) << 32);
  signal_.fetch_add(1);
  signal_.notify_all();
  for (auto& w : workers_)
    w.join();
}

WorkerPool::Slot& WorkerPool::claimSlot() {
  // The slot last used kSlots posts ago is free once every worker has run it.
  const uint64_t reuse = posted_ >= kSlots ? posted_ - kSlots + 1 : 0;
  for (size_t t = 1; t <= workers_.size(); ++t) {
    while (progress_[t].done.load(std::memory_order_acquire) < reuse)
      relax();
  }
  return slots_[posted_ % kSlots];
}

void WorkerPool::commitSlot() {
  head_.store(++posted_, std::memory_order_release);
  signal_.fetch_add(1);  // sequentially consistent: ordered before the look at the sleepers
  if (sleepers_.load() > 0) signal_.notify_all();
}

void WorkerPool::settleSlowly() {
  for (size_t t = 1; t <= workers_.size(); ++t) {
    while (progress_[t].done.load(std::memory_order_acquire) < posted_)
      relax();
  }
  settledUpTo_ = posted_;
}

bool WorkerPool::anyPosted(int index) const {
  return progress_[index].done.load(std::memory_order_relaxed) <
         head_.load(std::memory_order_acquire);
}

void WorkerPool::runPosted(int index) {
  std::atomic<uint64_t>& progress = progress_[index].done;
  uint64_t done = progress.load(std::memory_order_relaxed);
  const uint64_t head = head_.load(std::memory_order_acquire);
  while (done < head) {
    Slot& slot = slots_[done % kSlots];
    slot.fn(slot.bytes, index);
    progress.store(++done, std::memory_order_release);
  }
}

void WorkerPool::claimParts(uint64_t state) {
  // The function and context read here belong to the job of state: the caller replaces them
  // only once every part of that job has been claimed, and then the claim below fails.
  const PartFunction fn = fn_.load(std::memory_order_relaxed);
  void* const context = context_.load(std::memory_order_relaxed);
  const uint64_t job = jobOf(state);
  while (nextOf(state) < partsOf(state)) {
    if (!state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire)) {
      // A failed exchange loads the current state: a later job's parts are not ours to claim
      // with this job's function.
      if (jobOf(state) != job) return;
      continue;
    }
    fn(context, nextOf(state));
    finished_.fetch_add(1, std::memory_order_release);
    ++state;
  }
}

uint64_t WorkerPool::publish(int parts, bool pinned, PartFunction fn, void* context) {
  fn_.store(fn, std::memory_order_relaxed);
  context_.store(context, std::memory_order_relaxed);
  finished_.store(0, std::memory_order_relaxed);
  const uint64_t state = ((jobOf(state_.load()) + 1) << 32) | (pinned ? kPinned : 0) |
                         (static_cast<uint64_t>(parts) << 16);
  state_.store(state);
  signal_.fetch_add(1);  // sequentially consistent: ordered before the look at the sleepers
  if (sleepers_.load() > 0) signal_.notify_all();
  return state;
}

void WorkerPool::runParts(int parts, PartFunction fn, void* context) {
  parts = std::clamp(parts, 0, kMaxParts);
  if (workers_.empty() || parts <= 1) {
    for (int p = 0; p < parts; ++p)
      fn(context, p);
    return;
  }
  claimParts(publish(parts, false, fn, context));
  while (finished_.load(std::memory_order_acquire) < parts)
    relax();
}

void WorkerPool::runPinned(PartFunction fn, void* context) {
  const int parts = threads();
  if (parts <= 1) {
    fn(context, 0);
    return;
  }
  // Part 0 is the caller's; the workers count themselves in as they finish theirs.
  publish(parts, true, fn, context);
  fn(context, 0);
  while (finished_.load(std::memory_order_acquire) < parts - 1)
    relax();
}

void WorkerPool::work(int index) {
  uint64_t seen = 0;
  for (;;) {
    runPosted(index);
    // Read before the looks at the job and the queue below: a job or post after them changes
    // it, and the wait then returns at once.
    uint32_t signal = signal_.load();
    uint64_t state = state_.load(std::memory_order_acquire);
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    int spins = 0;
    while (jobOf(state) == jobOf(seen) && !anyPosted(index)) {
      relax();
      if (++spins % 64 == 0 && std::chrono::steady_clock::now() > until) {
        sleepers_.fetch_add(1);
        signal_.wait(signal);
        sleepers_.fetch_sub(1);
        spins = 0;
        signal = signal_.load();
      }
      state = state_.load(std::memory_order_acquire);
    }
    if (stopping_.load()) return;
    if (jobOf(state) == jobOf(seen)) continue;  // posted work
    // Work posted before the job comes first, as posted.
    runPosted(index);
    seen = state;
    if (pinnedOf(state)) {
      // Read after the job's state (acquire above); the caller waits for this part before it
      // publishes another job.
      fn_.load(std::memory_order_relaxed)(context_.load(std::memory_order_relaxed), index);
      finished_.fetch_add(1, std::memory_order_release);
    } else {
      claimParts(state);
    }
  }
}

int defaultThreadCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int n = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(n, 1, 8);
}

}  // namespace tarvelo
