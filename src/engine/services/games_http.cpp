#include "engine/services/games_http.h"

#include <httplib.h>

#include "engine/services/url.h"

namespace eng {

GamesServiceApi::GamesServiceApi(const std::string& url) : url_(url) {
  std::string rest;
  if (url.rfind("http://", 0) == 0) rest = url.substr(7), origin_ = "http://";
  else if (url.rfind("https://", 0) == 0) rest = url.substr(8), origin_ = "https://";
  else return;
  const size_t slash = rest.find('/');
  const std::string host = rest.substr(0, slash);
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

HttpAnswer GamesServiceApi::Send(const char* method, const std::string& path, const nlohmann::json* body,
                                 const std::string& token) const {
  HttpAnswer out;
  if (!valid_) {
    out.error = "the games service address is not valid";
    return out;
  }
  httplib::Client client(origin_);
  client.set_connection_timeout(connectSeconds);
  client.set_read_timeout(readSeconds);
  client.set_write_timeout(readSeconds);
  client.set_tcp_nodelay(true);
  if (origin_.rfind("https://", 0) == 0) client.enable_server_certificate_verification(true);
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  const std::string full = base_ + path;
  const std::string text = body ? body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : "";
  httplib::Result r = std::string(method) == "GET"  ? client.Get(full.c_str(), headers)
                      : std::string(method) == "PUT" ? client.Put(full.c_str(), headers, text, "application/json")
                                                     : client.Post(full.c_str(), headers, text, "application/json");
  if (!r) {
    out.error = httplib::to_string(r.error());
    return out;
  }
  out.status = r->status;
  out.body = nlohmann::json::parse(r->body, nullptr, false);
  if (out.body.is_discarded()) out.body = nullptr;
  if (!out.Ok() && out.body.is_object() && out.body.contains("error") && out.body["error"].is_string())
    out.error = out.body["error"].get<std::string>();
  if (r->has_header("Retry-After")) {
    const std::string v = r->get_header_value("Retry-After");
    if (!v.empty() && v.size() < 6 && v.find_first_not_of("0123456789") == std::string::npos)
      out.retryAfter = std::stoi(v);
  }
  return out;
}

}  // namespace eng
