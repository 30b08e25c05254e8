#pragma once
// Blocking HTTP+JSON calls to an online games service, for a client's
// background thread. The address comes from a setting and is checked once:
// http:// or https://, a plain host name or IPv4 address with an optional port,
// and an optional path of plain characters, so nothing in it can add a query,
// a fragment or a second host. Tokens travel in the Authorization header only.
#include <atomic>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

struct HttpAnswer {
  int status = 0;       // 0: no answer (no network, refused, timed out)
  nlohmann::json body;  // the parsed body, null when it was not JSON
  std::string error;    // why there was no answer, or the service's error code
  int retryAfter = 0;   // seconds, from a 429 or 503
  std::string raw;      // the body's bytes, kept by GetBytes only
  bool Ok() const { return status >= 200 && status < 300; }
  // A refusal that a retry cannot change: only those the service documents as
  // final (bad input, unknown board, a report id used elsewhere, too large,
  // implausible). Anything else (a proxy's 403, a 429, a 5xx) may pass later.
  bool Final() const { return status == 400 || status == 404 || status == 409 || status == 413 || status == 422; }
};

class GamesServiceApi {
 public:
  // An address that fails the check leaves the api unusable (valid() false).
  explicit GamesServiceApi(const std::string& url);
  bool valid() const { return valid_; }
  const std::string& url() const { return url_; }

  HttpAnswer Get(const std::string& path, const std::string& token = "") const;
  // A file rather than JSON: its bytes in `raw` (same limits).
  HttpAnswer GetBytes(const std::string& path) const;
  HttpAnswer Post(const std::string& path, const nlohmann::json& body, const std::string& token = "") const;
  HttpAnswer Put(const std::string& path, const nlohmann::json& body, const std::string& token = "") const;
  // Each call ends within totalSeconds (connecting included) and takes at most
  // maxBodyBytes of answer; a set `cancel` calls it off at once (shutdown).
  int connectSeconds = 2, readSeconds = 5;
  double totalSeconds = 8;
  size_t maxBodyBytes = 64 * 1024;
  std::shared_ptr<const std::atomic<bool>> cancel;

 private:
  HttpAnswer Send(const char* method, const std::string& path, const nlohmann::json* body, const std::string& token,
                  bool keepRaw = false) const;
  std::string url_, origin_, base_;
  bool valid_ = false;
};

}  // namespace eng
