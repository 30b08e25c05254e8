/*
 * Sends blocking requests to one games service and reports each outcome, failures included, as an
 * HttpAnswer. The constructor checks the address once and splits it into origin_ and base_; the
 * public calls all lead to Send, which adds the limits, token and body, hands the request to the
 * platform transport and sorts the reply. The limits and `cancel` are copied into each request, so
 * they must be set before the call.
 */
#include "engine/services/games_http.h"

#include "engine/platform/platform.h"
#include "engine/services/url.h"

namespace eng {

// valid_ is set only at the very end, so every early return leaves an object whose calls fail
// without sending.
GamesServiceApi::GamesServiceApi(const std::string& url) : url_(url) {
  std::string rest;
  if (url.rfind("http://", 0) == 0)
    rest = url.substr(7), origin_ = "http://";
  else if (url.rfind("https://", 0) == 0)
    rest = url.substr(8), origin_ = "https://";
  else
    return;
  const size_t slash = rest.find('/');
  const std::string host = rest.substr(0, slash);
  // Trailing slashes are dropped because callers' paths are appended directly: "/api//" becomes
  // "/api", and a lone "/" becomes empty.
  base_ = slash == std::string::npos ? "" : rest.substr(slash);
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
  for (char c : base_)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-' || c == '_' || c == '.')) return;
  if (!IsValidHostName(host)) return;
  origin_ += host;
  valid_ = true;
}

HttpAnswer GamesServiceApi::Get(const std::string& path, const std::string& token) const {
  return Send("GET", path, nullptr, token);
}
HttpAnswer GamesServiceApi::Post(const std::string& path, const nlohmann::json& body, const std::string& token) const {
  return Send("POST", path, &body, token);
}
HttpAnswer GamesServiceApi::Put(const std::string& path, const nlohmann::json& body, const std::string& token) const {
  return Send("PUT", path, &body, token);
}

HttpAnswer GamesServiceApi::GetBytes(const std::string& path) const { return Send("GET", path, nullptr, "", true); }

HttpAnswer GamesServiceApi::Send(const char* method, const std::string& path, const nlohmann::json* body,
                                 const std::string& token, bool keepRaw) const {
  HttpAnswer out;
  if (!valid_) {
    out.error = "the games service address is not valid";
    return out;
  }
  platform::HttpRequest request;
  request.method = method;
  request.origin = origin_;
  request.path = base_ + path;
  request.connectSeconds = connectSeconds;
  request.readSeconds = readSeconds;
  request.totalSeconds = totalSeconds;
  request.maxBodyBytes = maxBodyBytes;
  request.cancel = cancel;
  if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
  // Invalid UTF-8 in a string is replaced; the default handler would throw.
  if (body) request.body = body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (request.method != "GET") request.contentType = "application/json";
  const platform::HttpReply r = platform::SendHttp(request);  // desktop or browser transport
  if (r.status == 0) {
    out.error = r.error;
    return out;
  }
  out.status = r.status;
  // Only a successful download is kept raw. A refused one goes on to the JSON parsing, so its
  // error code is still read.
  if (keepRaw && out.Ok()) {
    out.raw = r.body;
    return out;
  }
  // With exceptions off, a bad body yields a discarded value, which is turned into null for
  // callers.
  out.body = nlohmann::json::parse(r.body, nullptr, false);
  if (out.body.is_discarded()) out.body = nullptr;
  if (!out.Ok() && out.body.is_object() && out.body.contains("error") && out.body["error"].is_string())
    out.error = out.body["error"].get<std::string>();
  if (!r.retryAfter.empty()) {
    const std::string& v = r.retryAfter;
    // At most five digits, so stoi can neither throw nor overflow: "120" gives 120, while the
    // header's date form leaves 0.
    if (!v.empty() && v.size() < 6 && v.find_first_not_of("0123456789") == std::string::npos)
      out.retryAfter = std::stoi(v);
  }
  return out;
}

}  // namespace eng
