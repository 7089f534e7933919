#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

namespace tarvelo {

// Threads that share the parts of one job with the caller, for work split into pieces of a few
// microseconds (the rows of one tool move): a job costs no system call while the workers are
// awake. Parts go to whoever claims them first, the caller included, so a worker the system
// has not scheduled never holds the caller up; after a while without jobs the workers sleep.
// One caller at a time.
//
// Work may also be posted: each worker runs what was posted to it in the order posted, before
// any job, while the caller goes on; settle() waits for it.
class WorkerPool {
 public:
  // threads counts the caller: 1 or less makes no worker.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls task(part) once for every part in 0..parts-1 (at most kMaxParts) and returns when all
  // have returned.
  template <class Task>
  void run(int parts, Task& task) {
    runParts(
        parts, [](void* t, int part) { (*static_cast<Task*>(t))(part); }, &task);
  }

  // Calls task(t) on thread t for every t in 0..threads()-1 (0 is the caller) and returns when
  // all have returned: work split the same way every time stays in the same core's cache.
  template <class Task>
  void runOnEach(Task& task) {
    runPinned([](void* t, int part) { (*static_cast<Task*>(t))(part); }, &task);
  }

  static constexpr int kMaxParts = 0x7FFF;
  static constexpr size_t kPostBytes = 448;

  // Queues a copy of task, to be called as task(t) on every worker thread t (1..threads()-1),
  // and returns at once (or when the queue has room). The caller does its own share itself.
  template <class Task>
  void post(const Task& task) {
    static_assert(std::is_trivially_copyable_v<Task> && sizeof(Task) <= kPostBytes &&
                  alignof(Task) <= alignof(std::max_align_t));
    if (workers_.empty()) return;
    Slot& slot = claimSlot();
    ::new (static_cast<void*>(slot.bytes)) Task(task);
    slot.fn = [](void* t, int part) { (*std::launder(static_cast<Task*>(t)))(part); };
    commitSlot();
  }

  // Returns once every posted task has run: what they wrote is then seen by the caller.
  void settle() {
    if (posted_ != settledUpTo_) settleSlowly();
  }

 private:
  using PartFunction = void (*)(void*, int);

  static constexpr uint64_t kSlots = 64;
  struct Slot {
    PartFunction fn = nullptr;
    alignas(std::max_align_t) std::byte bytes[kPostBytes];
  };
  // How far a worker has run the posted tasks, alone on its cache line.
  struct alignas(64) Progress {
    std::atomic<uint64_t> done{0};
  };

  Slot& claimSlot();
  void commitSlot();
  void settleSlowly();
  // Runs the tasks posted to worker `index` that it has not run yet.
  void runPosted(int index);
  bool anyPosted(int index) const;

  void runParts(int parts, PartFunction fn, void* context);
  void runPinned(PartFunction fn, void* context);
  uint64_t publish(int parts, bool pinned, PartFunction fn, void* context);
  void work(int index);
  // Claims and runs parts of the job published in state until none is left.
  void claimParts(uint64_t state);

  // Job number (high 32 bits), whether part t is thread t's (1 bit), part count (15 bits), next
  // unclaimed part (low 16 bits): a claim is one compare-and-swap that fails once the job has
  // changed, and one load tells a worker all it needs of a new job.
  std::atomic<uint64_t> state_{0};
  std::atomic<PartFunction> fn_{nullptr};
  std::atomic<void*> context_{nullptr};
  std::atomic<int> finished_{0};
  std::atomic<int> sleepers_{0};
  std::atomic<bool> stopping_{false};
  // Posted tasks: the caller fills slot posted_ % kSlots, publishes it in head_, and reuses a
  // slot once every worker is past it. signal_ changes with every job or post: the idle
  // workers sleep on it.
  std::unique_ptr<Slot[]> slots_{new Slot[kSlots]};
  uint64_t posted_ = 0;
  uint64_t settledUpTo_ = 0;
  std::atomic<uint64_t> head_{0};
  std::unique_ptr<Progress[]> progress_;
  std::atomic<uint32_t> signal_{0};
  std::vector<std::thread> workers_;
};

// The number of threads to use when none is asked for: the processors this process may run on,
// at most 8 (the stock rows of one move do not divide usefully further).
int defaultThreadCount();

}  // namespace tarvelo
