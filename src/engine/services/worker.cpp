/*
 * Runs queued jobs one at a time on a single thread. One mutex guards the queue and both flags;
 * wake_ rouses the thread for a job or a stop and also cuts a job's sleep short, while idle_
 * releases Drain.
 */
#include "engine/services/worker.h"

#include <chrono>

namespace eng {

Worker::~Worker() { Stop(); }

void Worker::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  // Joined without the mutex, which Run must take again to finish.
  if (thread_.joinable()) thread_.join();
}

void Worker::Submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_all();
}

void Worker::Drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return (jobs_.empty() && !busy_) || stopping_; });
}

bool Worker::Sleep(float seconds) {
  std::unique_lock lock(mutex_);
  const auto limit = std::chrono::duration<float>(seconds < 0 ? 0 : seconds);
  // The predicate keeps a Submit, which notifies wake_ too, from ending the sleep early.
  wake_.wait_for(lock, limit, [this] { return stopping_; });
  return !stopping_;
}

void Worker::Run() {
  const std::function<bool(float)> sleep = [this](float s) { return Sleep(s); };
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) break;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    // The job runs unlocked, since its sleep locks this mutex itself.
    lock.unlock();
    job(sleep);
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

}  // namespace eng
