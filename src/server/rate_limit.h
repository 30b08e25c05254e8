#pragma once
// Token buckets keyed by address or player. Each key refills at `rate` tokens a
// second up to `burst`; a request takes one token or is told how long to wait.
// The table is bounded: when it is full, keys whose bucket has refilled are
// forgotten (they would start full anyway), so a flood of new addresses cannot
// grow memory without end.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
 public:
  RateLimiter(double rate, double burst, size_t maxKeys = 100000);
  // 0 when allowed, else the whole seconds to wait before one token is back (>= 1).
  int Take(const std::string& key);
  // For tests: the same with an explicit clock in seconds.
  int TakeAt(const std::string& key, double nowSeconds);
  // What Take would answer, without taking a token (a key not seen is full).
  int Waiting(const std::string& key);
  int WaitingAt(const std::string& key, double nowSeconds);
  // Keys held now: never more than maxKeys.
  size_t keys();
  bool enabled() const { return rate_ > 0; }

 private:
  struct Bucket {
    double tokens;
    double last;
  };
  void Sweep(double now);
  double Now() const;

  double rate_, burst_;
  size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace server
