#pragma once
// One background thread for a service client. Jobs run in submission order and
// must touch nothing of the game: they work on copies and hand results back with
// World::Post. The destructor drops jobs not yet begun and joins the thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace eng {

class Worker {
 public:
  Worker() = default;
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // The job gets a function that sleeps up to the given seconds and returns false
  // once the worker is stopping, so a simulated delay never holds up shutdown.
  using Job = std::function<void(const std::function<bool(float)>& sleep)>;
  void Submit(Job job);
  // Blocks until every job submitted so far has run (tests, shutdown flushes).
  void Drain();
  // Drops jobs not begun, ends waits in progress and joins; later Submits are
  // ignored. A job under way must return by itself (a request's deadline or its
  // owner's cancel flag).
  void Stop();

 private:
  void Run();
  bool Sleep(float seconds);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;  // started with the first job
};

}  // namespace eng
