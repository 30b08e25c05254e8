/*
 * Keeps token buckets without a timer: a bucket's level is worked out from the seconds since its
 * last update when a key is asked about. Take and Waiting pass the steady clock to their
 * explicit-time forms, which hold one mutex throughout.
 */
#include "server/rate_limit.h"

#include <algorithm>
#include <cmath>

namespace server {

// A cap below one token could never allow a request, so burst is at least 1.
RateLimiter::RateLimiter(double rate, double burst, size_t maxKeys)
    : rate_(rate), burst_(std::max(1.0, burst)), maxKeys_(maxKeys) {}

double RateLimiter::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

int RateLimiter::Take(const std::string& key) { return TakeAt(key, Now()); }

int RateLimiter::Waiting(const std::string& key) { return WaitingAt(key, Now()); }

int RateLimiter::WaitingAt(const std::string& key, double now) {
  if (rate_ <= 0) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = buckets_.find(key);
  if (it == buckets_.end()) return 0;
  const double tokens = std::min(burst_, it->second.tokens + (now - it->second.last) * rate_);
  // With rate 0.5 and 0.25 tokens, 0.75 / 0.5 = 1.5 rounds up to 2 seconds.
  return tokens >= 1 ? 0 : std::max(1, static_cast<int>(std::ceil((1 - tokens) / rate_)));
}

size_t RateLimiter::keys() {
  std::lock_guard<std::mutex> lock(mutex_);
  return buckets_.size();
}

int RateLimiter::TakeAt(const std::string& key, double now) {
  if (rate_ <= 0) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    // Sweeping comes before the insert, since it may erase any entry.
    if (buckets_.size() >= maxKeys_) Sweep(now);
    it = buckets_.emplace(key, Bucket{burst_, now}).first;
  }
  Bucket& b = it->second;
  b.tokens = std::min(burst_, b.tokens + (now - b.last) * rate_);
  // Stored on refusal too, so partial refill carries over and is not counted twice.
  b.last = now;
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return 0;
  }
  return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / rate_)));
}

// The caller must already hold mutex_; locking here would deadlock.
void RateLimiter::Sweep(double now) {
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    if (it->second.tokens + (now - it->second.last) * rate_ >= burst_)
      it = buckets_.erase(it);
    else
      ++it;
  }
  // Still full of busy keys: start over rather than grow; a few clients get a fresh bucket.
  if (buckets_.size() >= maxKeys_) buckets_.clear();
}

}  // namespace server
