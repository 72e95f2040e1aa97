// A small pool of worker threads for work that uses none of the program's
// global state (no DOS name, no I/O result; host calls on host names at
// most): jobs are queued, and whoever waits for one not yet begun runs it
// itself. The threads take no signals; the pool's
// destructor waits for the jobs begun and drops the others.
//
// Usage:
//   WorkerPool pool(WorkerPool::DefaultSize());
//   WorkerPool::Job job = pool.Post([&] { result = Compute(input); });
//   ...
//   pool.Wait(job);  // result is ready
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zr::counter {

class WorkerPool {
 public:
  struct Task;
  using Job = std::shared_ptr<Task>;

  // The threads the processors this program may run on are worth, at most
  // 8, at least 1.
  static std::size_t DefaultSize();

  // Up to threads workers, each made when a job finds none free (none:
  // every job runs where it is waited for).
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The workers made so far.
  std::size_t size() const;

  // Queues a job. With wake clear no sleeping worker is woken for it yet:
  // a later Post that wakes one, or a Wait or Drop that would block, does
  // (and a worker that takes a job while more are queued wakes the next),
  // so that several jobs cost their poster one wake.
  Job Post(std::function<void()> work, bool wake = true);
  // Returns once the job has run (here, when no worker had begun it).
  void Wait(const Job& job);
  // Wakes a sleeping worker for the jobs queued without a wake, unless one
  // is on its way (before the caller turns to long work of its own).
  void Wake();
  // A job not wanted any more: taken off the queue when no worker has
  // begun it (false: it never runs), else waited for (true: it ran).
  bool Drop(const Job& job);

 private:
  void Run();
  // One more worker, with the signals blocked; false when none can be made.
  bool AddWorker();
  // A sleeping worker woken when a queued job may want one (m_ held; the
  // caller notifies when it gives true, after letting m_ go).
  bool WantsWake() const { return !queue_.empty() && idle_ > woken_; }
  // Wakes one when a queued job wants it and none is on its way (lock
  // held, let go for the wake).
  void WakeFor(std::unique_lock<std::mutex>& lock);

  mutable std::mutex m_;
  std::condition_variable work_cv_, done_cv_;
  std::deque<Job> queue_;
  bool stop_ = false;
  std::size_t most_;
  std::size_t idle_ = 0;     // workers waiting for a job
  std::size_t woken_ = 0;    // of them, those woken and not yet up
  std::size_t waiting_ = 0;  // callers of Wait waiting for a worker
  bool no_more_ = false;  // a worker could not be made
  std::vector<std::thread> threads_;
};

}  // namespace zr::counter
