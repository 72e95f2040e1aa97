// Worker threads that take queued jobs.
#include "counter/worker_pool.h"

#include <algorithm>

#include "platform/quiet_thread.h"

namespace zr::counter {

struct WorkerPool::Task {
  std::function<void()> work;
  bool begun = false;
  bool done = false;
};

std::size_t WorkerPool::DefaultSize() {
  constexpr std::size_t kMost = 8;
  return std::clamp<std::size_t>(UsableProcessors(), 1, kMost);
}

WorkerPool::WorkerPool(std::size_t threads) : most_(threads) {
  threads_.reserve(threads);  // a thread made is kept without a reallocation
}

bool WorkerPool::AddWorker() {
  // The workers take no signals: they stay the main thread's. With no more
  // threads to be had (a process limit), those made do the work, and with
  // none the jobs run where they are waited for.
  std::optional<std::thread> made = StartQuietThread([this] { Run(); });
  if (!made) return false;
  threads_.push_back(std::move(*made));
  return true;
}

std::size_t WorkerPool::size() const {
  std::lock_guard lock(m_);
  return threads_.size();
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
    queue_.clear();
  }
  work_cv_.notify_all();
  for (std::thread& t : threads_) t.join();
}

WorkerPool::Job WorkerPool::Post(std::function<void()> work, bool wake) {
  Job job = std::make_shared<Task>();
  job->work = std::move(work);
  {
    std::lock_guard lock(m_);
    if (queue_.size() >= idle_ && !no_more_ && threads_.size() < most_) no_more_ = !AddWorker();
    if (threads_.empty()) return job;  // run when waited for
    queue_.push_back(job);
    // Without a sleeping worker a worker takes it when it is done with its
    // own; one already woken takes it, or wakes the next.
    if (!wake || !WantsWake() || woken_ != 0) return job;
    ++woken_;
  }
  work_cv_.notify_one();
  return job;
}

void WorkerPool::Wait(const Job& job) {
  std::unique_lock lock(m_);
  if (job->done) return;
  // Not begun: taken off the queue and run here rather than waited for.
  const bool here = !job->begun;
  if (here) {
    job->begun = true;
    std::erase(queue_, job);
  }
  // Jobs queued without a wake are not left waiting while this caller
  // runs one or sleeps.
  WakeFor(lock);
  if (here) {
    lock.unlock();
    job->work();
    lock.lock();
    job->done = true;
    return;
  }
  ++waiting_;
  done_cv_.wait(lock, [&] { return job->done; });
  --waiting_;
}

void WorkerPool::Wake() {
  std::unique_lock lock(m_);
  WakeFor(lock);
}

void WorkerPool::WakeFor(std::unique_lock<std::mutex>& lock) {
  if (!WantsWake() || woken_ != 0) return;
  ++woken_;
  lock.unlock();
  work_cv_.notify_one();
  lock.lock();
}

bool WorkerPool::Drop(const Job& job) {
  std::unique_lock lock(m_);
  if (!job->begun) {
    job->begun = job->done = true;
    std::erase(queue_, job);
    return false;
  }
  WakeFor(lock);
  ++waiting_;
  done_cv_.wait(lock, [&] { return job->done; });
  --waiting_;
  return true;
}

void WorkerPool::Run() {
  std::unique_lock lock(m_);
  for (;;) {
    ++idle_;
    while (!stop_ && queue_.empty()) {
      work_cv_.wait(lock);
      // Up: the wake given is used (one that came without a wake leaves
      // the count low, which costs a wake more at most).
      if (woken_ != 0) --woken_;
    }
    --idle_;
    if (stop_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    job->begun = true;
    // More jobs queued: the next sleeping worker is woken here, not by
    // whoever posted them.
    const bool wake_next = WantsWake() && woken_ == 0;
    if (wake_next) ++woken_;
    lock.unlock();
    if (wake_next) work_cv_.notify_one();
    job->work();
    lock.lock();
    job->done = true;
    if (waiting_ != 0) done_cv_.notify_all();
  }
}

}  // namespace zr::counter
