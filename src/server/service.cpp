#include "server/service.h"

#include "common/httplib_quiet_pipe.h"
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "common/daily.h"
#include "server/checks.h"
#include "server/crypto.h"
#include "server/log.h"
#include "server/start_rule.h"
#include "server/verifier.h"

namespace server {

using json = nlohmann::json;

namespace {

constexpr const char* kDefaultBoard = "CgkIlocal000EAIQAQ";
constexpr int64_t kMaxScore = 1000000000;

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void Reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  // With the charset named the library does not compress: answers are a few KB,
  // and a compressed small one is larger than the answer itself.
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json; charset=utf-8");
}

void Error(httplib::Response& res, int status, const std::string& code, const std::string& message) {
  Reply(res, status, {{"error", code}, {"message", message}});
}

// The body as a JSON object, or false after answering 400.
bool ParseObject(const httplib::Request& req, httplib::Response& res, json& out, size_t limit) {
  if (req.body.size() > limit) {
    Error(res, 413, "too_large", "the body is over " + std::to_string(limit) + " bytes");
    return false;
  }
  out = json::parse(req.body, nullptr, false);
  if (out.is_discarded() || !out.is_object()) {
    Error(res, 400, "bad_json", "the body must be a JSON object");
    return false;
  }
  return true;
}

bool StringField(const json& body, const char* key, std::string& out) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// A whole number in [lo, hi] (JSON integers only: 3.0 or "3" are wrong types).
bool IntField(const json& body, const char* key, int64_t lo, int64_t hi, int64_t& out) {
  auto it = body.find(key);
  if (it == body.end() || !(it->is_number_integer() || it->is_number_unsigned())) return false;
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(hi)) return false;
  out = it->get<int64_t>();
  return out >= lo && out <= hi;
}

// replay_id: present when the entry's score is a verified run whose replay is kept.
// verified: the score is one the service replayed (every score of a verified board).
json EntryJson(const BoardEntry& e, bool verifiedBoard) {
  json j = {{"rank", e.rank}, {"name", e.name}, {"score", e.score}, {"verified", verifiedBoard || e.verified}};
  if (!e.replayId.empty()) j["replay_id"] = e.replayId;
  return j;
}

std::string DefaultName(const std::string& playerId) { return "Archer " + playerId.substr(0, 4); }

}  // namespace

Service::Service(ServiceOptions options)
    : options_(std::move(options)),
      ipLimit_(options_.ipRate, options_.ipBurst),
      playerLimit_(options_.playerRate, options_.playerBurst),
      signInFailures_(options_.signInFailRate, options_.signInFailBurst),
      trustedProxies_(options_.trustedProxies.begin(), options_.trustedProxies.end()) {
  if (options_.boards.empty()) options_.boards.push_back(kDefaultBoard);
  boards_.insert(options_.boards.begin(), options_.boards.end());
  fixedStart_.insert(options_.fixedStartBoards.begin(), options_.fixedStartBoards.end());
  for (const std::string& o : options_.corsOrigins) {
    const std::string origin = NormalizeCorsOrigin(o);
    if (origin == "*")
      corsAny_ = true;
    else if (!origin.empty())
      corsOrigins_.insert(origin);
  }
  factory_ = MakeStoreFactory(options_.db, options_.sqliteFullSync, options_.sqliteWalMb);
  sharedLimits_ = options_.sharedLimits < 0 ? std::string(factory_->kind()) == "postgresql" : options_.sharedLimits > 0;
  if (!options_.replayer.empty()) {
    VerifierOptions v;
    v.replayer = options_.replayer;
    v.builds = options_.replayBuilds;
    v.maxReplayBytes = options_.maxReplayBytes;
    v.maxFrames = options_.replayMaxFrames;
    v.seconds = options_.replaySeconds;
    v.memoryMb = options_.replayMemoryMb;
    v.workers = options_.verifyWorkers;
    v.queue = options_.verifyQueue;
    verifier_ = std::make_unique<Verifier>(v, options_.verifyWorkers > 0 ? factory_.get() : nullptr);
  }
  if (!options_.cert.empty() || !options_.key.empty())
    http_ = std::make_unique<httplib::SSLServer>(options_.cert.c_str(), options_.key.c_str());
  else
    http_ = std::make_unique<httplib::Server>();
  Routes();
}

Service::~Service() { StopPruning(); }

Store& Service::Db() {
  // One connection per thread and service; a thread serves one service in practice.
  thread_local std::unique_ptr<Store> store;
  thread_local const Service* owner = nullptr;
  if (!store || owner != this) {
    store = factory_->Open();
    owner = this;
  }
  return *store;
}

void Service::Routes() {
  httplib::Server& s = *http_;
  const int threads =
      options_.threads > 0 ? options_.threads : static_cast<int>(std::max(8u, std::thread::hardware_concurrency()));
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  // Room for a replay; every other route checks the few-KB limit itself.
  s.set_payload_max_length(std::max(options_.maxBodyBytes, options_.maxReplayBytes * 2 + 4096));
  s.set_tcp_nodelay(true);
  s.set_keep_alive_max_count(100000);
  s.set_keep_alive_timeout(10);
  s.set_read_timeout(10);
  s.set_write_timeout(10);
  if (options_.reusePort)
    s.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      setsockopt(sock, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    });

  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // No answer needs a part of itself, and many overlapping ranges multiply one.
    if (req.has_header("Range")) {
      // The library cuts any answer, this refusal too, by the ranges it parsed:
      // forget them (the request object is the library's own, not a constant).
      const_cast<httplib::Request&>(req).ranges.clear();
      Error(res, 416, "ranges_refused", "this API does not serve byte ranges; ask without Range");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (int wait = Limit(ipLimit_, "ip", ClientAddress(req), options_.ipRate, options_.ipBurst)) {
      res.set_header("Retry-After", std::to_string(wait));
      Error(res, 429, "rate_limited", "too many requests from this address");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const char* code = res.status == 404   ? "not_found"
                       : res.status == 413 ? "too_large"
                       : res.status == 405 ? "method_not_allowed"
                                           : "bad_request";
    Error(res, res.status, code, "the request was refused (HTTP " + std::to_string(res.status) + ")");
  });
  s.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {}
    LogEvent("error", {{"event", "request_failed"}, {"path", req.path}, {"error", what}});
    res.set_header("Retry-After", "1");
    Error(res, 503, "unavailable", "the service could not complete the request; try again");
  });
  // Every answer passes here, errors and refusals before routing included.
  s.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) { AddCorsHeaders(req, res); });
  if (options_.accessLog)
    s.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      LogEvent("info", {{"event", "request"},
                        {"method", req.method},
                        {"path", req.path},
                        {"status", res.status},
                        {"ip", ClientAddress(req)}});
    });

  auto bind = [this](void (Service::*m)(const httplib::Request&, httplib::Response&)) {
    return [this, m](const httplib::Request& req, httplib::Response& res) { (this->*m)(req, res); };
  };
  s.Post("/v1/players", bind(&Service::Register));
  s.Post("/v1/sessions", bind(&Service::OpenSession));
  s.Put("/v1/players/me", bind(&Service::Rename));
  s.Post(R"(/v1/leaderboards/([^/]+)/scores)", bind(&Service::ReportScore));
  s.Get(R"(/v1/leaderboards/([^/]+)/scores/([^/]+))", bind(&Service::ReportStatus));
  s.Get(R"(/v1/leaderboards/([^/]+))", bind(&Service::ReadBoard));
  s.Get(R"(/v1/replays/([^/]+))", bind(&Service::ServeReplay));
  s.Get("/v1/health", bind(&Service::Health));
  s.Get("/v1/ready", bind(&Service::Ready));
  s.Options(R"(/v1/.*)", bind(&Service::Preflight));
}

// The local TCP port of a descriptor, or -1 (not a socket, or not IP).
static int LocalPort(int fd) {
  sockaddr_storage addr{};
  socklen_t alen = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0) return -1;
  return addr.ss_family == AF_INET    ? ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port)
         : addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                      : -1;
}

// Debian's cpp-httplib is built with a listen backlog of 5: a burst of new
// connections overflows it and some clients wait seconds for a retransmitted
// handshake. Listening again on the bound socket raises the backlog; the library
// keeps no public handle of it, so it is found among our descriptors.
static void WidenBacklog(int port) {
  for (int fd = 3; fd < 4096; ++fd) {
    int listening = 0;
    socklen_t len = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
    const int p = LocalPort(fd);
    if (p == port) ::listen(fd, SOMAXCONN);
  }
}

bool Service::Run() {
  httplib::Server& s = *http_;
  int bound = options_.port == 0 ? s.bind_to_any_port(options_.host)
                                 : (s.bind_to_port(options_.host, options_.port) ? options_.port : -1);
  if (bound < 0) {
    LogEvent("error", {{"event", "bind_failed"}, {"host", options_.host}, {"port", options_.port}});
    return false;
  }
  port_ = bound;
  WidenBacklog(bound);
  LogEvent("info", {{"event", "listening"},
                    {"host", options_.host},
                    {"port", bound},
                    {"db", factory_->kind()},
                    {"tls", !options_.cert.empty()},
                    {"verify", verifier_ != nullptr}});
  if (!options_.portFile.empty()) {
    // Written whole and renamed, so a reader never sees a half-written number.
    // Every step is checked: on a full disk a reader must find no file rather
    // than an empty one.
    const std::string tmp = options_.portFile + ".part";
    FILE* f = std::fopen(tmp.c_str(), "w");
    bool written = f && std::fprintf(f, "%d\n", bound) > 0;
    if (f) {
      written = std::fflush(f) == 0 && !std::ferror(f) && written;
      written = std::fclose(f) == 0 && written;
    }
    if (!written || std::rename(tmp.c_str(), options_.portFile.c_str()) != 0) {
      std::remove(tmp.c_str());
      LogEvent("error", {{"event", "port_file_failed"}, {"file", options_.portFile}, {"error", std::strerror(errno)}});
      if (verifier_) verifier_->Stop();
      return false;
    }
  }
  StartPruning();
  const bool ok = s.listen_after_bind();
  StopPruning();
  if (verifier_) verifier_->Stop();
  return ok;
}

void Service::PruneDailyReplays(Store& db) {
  const std::string first = FirstKeptDailyBoard(Now(), options_.dailyReplayDays, options_.dailyGraceSeconds);
  const int64_t gone = db.PruneDailyReplays(first);
  if (gone > 0) LogEvent("info", {{"event", "daily_replays_pruned"}, {"replays", gone}, {"kept_from", first}});
}

// Once before the first request (what a board answers from then on is settled),
// then hourly on a thread and connection of its own: a request never waits on it,
// and a database that is down only delays the next round.
void Service::StartPruning() {
  if (options_.dailyReplayDays <= 0) return;
  std::unique_ptr<Store> db;
  const auto round = [this](std::unique_ptr<Store>& db) {
    try {
      if (!db) db = factory_->Open();
      PruneDailyReplays(*db);
    } catch (const std::exception& e) {
      LogEvent("error", {{"event", "daily_replays_prune_failed"}, {"error", e.what()}});
      db.reset();
    }
  };
  round(db);
  pruneStop_ = false;
  pruner_ = std::thread([this, round, db = std::move(db)]() mutable {
    std::unique_lock<std::mutex> lock(pruneMutex_);
    while (!pruneWake_.wait_for(lock, std::chrono::hours(1), [this] { return pruneStop_; })) {
      lock.unlock();
      round(db);
      lock.lock();
    }
  });
}

void Service::StopPruning() {
  {
    std::lock_guard<std::mutex> lock(pruneMutex_);
    pruneStop_ = true;
  }
  pruneWake_.notify_all();
  if (pruner_.joinable()) pruner_.join();
}

void Service::Stop() { http_->stop(); }

int Service::CutConnections() {
  int cut = 0;
  for (int fd = 3; fd < 65536; ++fd) {
    int type = 0, listening = 0;
    socklen_t len = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) continue;
    len = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || listening) continue;
    const int p = LocalPort(fd);
    // Accepted connections have our port as their local one; the database's
    // connections have a port of their own (or a socket file).
    if (p != port_) continue;
    ::shutdown(fd, SHUT_RDWR);
    ++cut;
  }
  return cut;
}

std::string Service::Authorize(const httplib::Request& req, httplib::Response& res, bool required) {
  const std::string header = req.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  if (header.empty() && !required) return "";
  if (header.rfind(prefix, 0) != 0 || !IsHex(header.substr(prefix.size()), 64)) {
    Error(res, 401, "unauthorized", "a bearer token from POST /v1/sessions is needed");
    return "";
  }
  std::optional<std::string> player = Db().SessionPlayer(Sha256Hex(header.substr(prefix.size())), Now());
  if (!player) {
    Error(res, 401, "unauthorized", "the token is unknown or has expired; sign in again");
    return "";
  }
  return *player;
}

// The client's address: the peer's, or behind a proxy this service trusts, the
// address that proxy put last in X-Forwarded-For (the one it saw itself).
std::string Service::ClientAddress(const httplib::Request& req) const {
  if (trustedProxies_.empty() || !trustedProxies_.count(req.remote_addr)) return req.remote_addr;
  const std::string forwarded = req.get_header_value("X-Forwarded-For");
  const size_t comma = forwarded.rfind(',');
  std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
  const size_t b = last.find_first_not_of(' '), e = last.find_last_not_of(' ');
  last = b == std::string::npos ? "" : last.substr(b, e - b + 1);
  // An address is at most 45 characters of hex digits, dots and colons.
  if (last.empty() || last.size() > 45 || last.find_first_not_of("0123456789abcdefABCDEF.:") != std::string::npos)
    return req.remote_addr;
  return last;
}

int Service::Limit(RateLimiter& local, const char* kind, const std::string& key, double rate, double burst, bool take) {
  if (!local.enabled()) return 0;
  if (sharedLimits_) {
    try {
      return Db().TakeToken(std::string(kind) + ":" + key, rate, burst, take);
    } catch (const StoreError& e) {
      // The database is unwell; the request will find out itself. This
      // process's own buckets hold meanwhile.
      LogEvent("warn", {{"event", "shared_limit_failed"}, {"error", e.what()}});
    }
  }
  return take ? local.Take(key) : local.Waiting(key);
}

bool Service::PlayerAllowed(const std::string& playerId, httplib::Response& res) {
  if (int wait = Limit(playerLimit_, "player", playerId, options_.playerRate, options_.playerBurst)) {
    res.set_header("Retry-After", std::to_string(wait));
    Error(res, 429, "rate_limited", "too many requests for this player");
    return false;
  }
  return true;
}

// A browser asks before a cross-origin write or a request with Authorization.
// No handler runs and no token is looked at, so it costs no player's rate; the
// per-address limit before routing still counts it.
void Service::Preflight(const httplib::Request&, httplib::Response& res) {
  res.status = 204;
  res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS");
  res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
  res.set_header("Access-Control-Max-Age", "600");
}

// Tokens travel in Authorization, never in cookies, so credentials are never
// allowed (no Access-Control-Allow-Credentials). Retry-After is exposed because
// the game's backoff reads it.
void Service::AddCorsHeaders(const httplib::Request& req, httplib::Response& res) const {
  if (req.path.rfind("/v1/", 0) != 0) return;
  res.set_header("Cross-Origin-Resource-Policy", "cross-origin");
  std::string allow;
  if (corsAny_) {
    allow = "*";
  } else {
    res.set_header("Vary", "Origin");
    const std::string origin = req.get_header_value("Origin");
    if (corsOrigins_.count(origin)) allow = origin;
  }
  if (allow.empty()) return;
  res.set_header("Access-Control-Allow-Origin", allow);
  res.set_header("Access-Control-Expose-Headers", "Retry-After");
}

void Service::Register(const httplib::Request& req, httplib::Response& res) {
  if (req.body.size() > options_.maxBodyBytes)
    return Error(res, 413, "too_large", "the body is over " + std::to_string(options_.maxBodyBytes) + " bytes");
  const std::string id = RandomHex(16), secret = RandomHex(32);
  Db().CreatePlayer(id, Sha256Hex(secret), DefaultName(id), Now());
  Reply(res, 201, {{"player_id", id}, {"secret", secret}});
}

void Service::OpenSession(const httplib::Request& req, httplib::Response& res) {
  json body;
  if (!ParseObject(req, res, body, options_.maxBodyBytes)) return;
  std::string id, secret;
  if (!StringField(body, "player_id", id) || !StringField(body, "secret", secret))
    return Error(res, 400, "bad_request", "player_id and secret must be strings");
  // Failed sign-ins count against the address that sends them, never against the
  // player named: a stranger who guesses wrong slows only itself, and the owner's
  // sign-ins and writes go on.
  const std::string address = ClientAddress(req);
  if (int wait = Limit(signInFailures_, "sign_in", address, options_.signInFailRate, options_.signInFailBurst, false)) {
    res.set_header("Retry-After", std::to_string(wait));
    return Error(res, 429, "rate_limited", "too many failed sign-ins from this address");
  }
  bool match = false;
  if (IsHex(id, 32) && IsHex(secret, 64)) {
    std::optional<std::string> stored = Db().SecretHash(id);
    // An unknown player costs the same hash and comparison as a known one.
    const std::string given = Sha256Hex(secret);
    match = ConstantTimeEquals(stored ? *stored : std::string(64, '0'), given) && stored;
  }
  if (!match) {
    Limit(signInFailures_, "sign_in", address, options_.signInFailRate, options_.signInFailBurst);
    LogEvent("warn", {{"event", "sign_in_refused"}, {"ip", address}});
    return Error(res, 401, "unauthorized", "wrong player_id or secret");
  }
  const std::string token = RandomHex(32);
  Db().CreateSession(Sha256Hex(token), id, Now() + options_.tokenSeconds, options_.sessionsPerPlayer);
  Reply(res, 200, {{"token", token}, {"expires_in", options_.tokenSeconds}});
}

void Service::Rename(const httplib::Request& req, httplib::Response& res) {
  // The token first: a stranger's body costs no parsing.
  const std::string player = Authorize(req, res, true);
  if (player.empty()) return;
  json body;
  if (!ParseObject(req, res, body, options_.maxBodyBytes)) return;
  std::string name;
  if (!StringField(body, "name", name)) return Error(res, 400, "bad_request", "name must be a string");
  if (!IsDisplayName(name))
    return Error(res, 400, "bad_name", "a name is 1 to 24 characters of valid UTF-8 with no control characters");
  if (!PlayerAllowed(player, res)) return;
  Db().SetName(player, name);
  Reply(res, 200, {{"name", name}});
}

bool Service::KnownBoard(const std::string& board) const {
  common::Day day;
  return IsBoardId(board) && (boards_.count(board) || common::ParseDailyBoard(board, &day));
}

void Service::ReportScore(const httplib::Request& req, httplib::Response& res) {
  const std::string board = req.matches[1];
  if (!KnownBoard(board)) return Error(res, 404, "unknown_board", "no such leaderboard");
  const std::string player = Authorize(req, res, true);
  if (player.empty()) return;
  json body;
  if (!ParseObject(req, res, body, options_.maxReplayBytes * 2 + 4096)) return;
  // Only a report that carries a replay may be longer than any other request.
  if (!body.contains("replay") && req.body.size() > options_.maxBodyBytes)
    return Error(res, 413, "too_large", "the body is over " + std::to_string(options_.maxBodyBytes) + " bytes");
  int64_t score = 0, kills = 0, seconds = 0;
  std::string reportId;
  if (!IntField(body, "score", 0, kMaxScore, score))
    return Error(res, 400, "bad_request", "score must be a whole number from 0 to 1000000000");
  if (!StringField(body, "report_id", reportId) || !IsReportId(reportId))
    return Error(res, 400, "bad_request", "report_id must be 1 to 64 of A-Z a-z 0-9 _ -");
  const bool hasEvidence = body.contains("kills") || body.contains("match_seconds");
  if (hasEvidence &&
      (!IntField(body, "kills", 0, kMaxScore, kills) || !IntField(body, "match_seconds", 0, kMaxScore, seconds)))
    return Error(res, 400, "bad_request", "kills and match_seconds must be whole numbers");
  std::string replay, replayText;
  const bool hasReplay = body.contains("replay");
  if (hasReplay && (!StringField(body, "replay", replayText) || !common::DecodeBase64(replayText, replay)))
    return Error(res, 400, "bad_request", "replay must be the replay file in base64");
  if (!PlayerAllowed(player, res)) return;

  // The best of a match is at most its kills, and kills come no faster than
  // the game can spawn bots.
  const double reachable = static_cast<double>(options_.killsSlack) + options_.killsPerMinute * seconds / 60.0;
  if (score > 0 &&
      (!hasEvidence || score > kills || static_cast<double>(kills) > reachable || seconds > options_.maxMatchSeconds)) {
    LogEvent("warn", {{"event", "implausible_score"},
                      {"player_ref", LogRef(player)},
                      {"board", board},
                      {"score", score},
                      {"kills", kills},
                      {"match_seconds", seconds},
                      {"evidence", hasEvidence}});
    return Error(res, 422, "implausible", "the score is more than the reported match could reach");
  }
  // A daily board ranks only runs the service replayed itself, of that day's
  // seed from the fixed start, reported while the day is still open.
  common::Day day;
  const bool daily = common::ParseDailyBoard(board, &day);
  if (daily) {
    const DayWindow window = DailyWindow(day, Now(), options_.dailyGraceSeconds, options_.dailySkewSeconds);
    if (window == DayWindow::kNotStarted)
      return Error(res, 400, "day_not_started", "the daily duel of " + common::DayText(day) + " has not started");
    if (window == DayWindow::kOver)
      return Error(res, 400, "day_over",
                   "the daily duel of " + common::DayText(day) + " is over; reports are taken until " +
                       std::to_string(options_.dailyGraceSeconds / 3600) + " hours after its end");
    if (!hasReplay)
      return Error(res, 400, "replay_required", "a daily board ranks only replayed runs: send the run's replay");
  }
  std::optional<VerifyInput> verify;
  if (hasReplay) {
    if (!verifier_) return Error(res, 400, "replays_not_accepted", "this server does not verify replays");
    const Verifier::Header h = verifier_->Check(replay);
    if (!h.error.empty()) return Error(res, 400, "bad_replay", h.error);
    if (daily) {
      if (h.replay.seed != common::DailySeed(day))
        return Error(res, 400, "bad_replay", "the replay's seed is not the daily seed of " + common::DayText(day));
      const Start fixed = CheckStart(h.replay, StartRule::kFixed, 0, 0);
      if (!fixed.error.empty()) return Error(res, 400, "bad_replay", fixed.error);
    }
    // A run that started from this best cannot be the one that made it.
    if (h.startBest >= score && score > 0)
      return Error(res, 400, "bad_replay", "the replay starts from a best of " + std::to_string(h.startBest));
    // Only a replay that can raise the verified best is worth a replayer's time.
    std::optional<BoardEntry> verified = score > 0 ? Db().Own(board, player, true) : std::nullopt;
    if (score > 0 && (!verified || score > verified->score)) {
      const StartRule rule = daily || fixedStart_.count(board) ? StartRule::kFixed : StartRule::kEarned;
      const Start start = CheckStart(h.replay, rule, Db().Earned(player), verified ? verified->score : 0);
      if (!start.error.empty()) return Error(res, 400, "bad_replay", start.error);
      // A full queue refuses for now, not for good: the game keeps the report and
      // sends it again. The player's own pending one is replaced, so it does not count.
      if (Db().QueuedForOthers(player) >= options_.verifyQueue) {
        res.set_header("Retry-After", "30");
        return Error(res, 503, "verify_busy", "the replayers are busy; send the report again later");
      }
      verify = VerifyInput{Verifier::Digest(replay, h.replay), replayText, start.wealth};
    }
  }
  ReportOutcome out = Db().Report({player, reportId, board, score, Now(), verify});
  if (out.kind == ReportOutcome::Kind::kConflict)
    return Error(res, 409, "report_id_reused", "this report_id was used for another score");
  // The game sends the score again without the replay: it still counts, unverified.
  if (out.kind == ReportOutcome::Kind::kReplayReused)
    return Error(res, 400, "bad_replay", "this replay was reported before");
  if (verify && out.kind == ReportOutcome::Kind::kStored) verifier_->Wake();
  std::optional<BoardEntry> own = Db().Own(board, player, daily);
  json reply = {{"best", out.best}, {"rank", own ? own->rank : 0}};
  if (hasReplay) reply["verification"] = Db().ReportState(player, reportId);
  Reply(res, 200, reply);
}

void Service::ReportStatus(const httplib::Request& req, httplib::Response& res) {
  const std::string board = req.matches[1], reportId = req.matches[2];
  if (!KnownBoard(board)) return Error(res, 404, "unknown_board", "no such leaderboard");
  const std::string player = Authorize(req, res, true);
  if (player.empty()) return;
  const std::string state = IsReportId(reportId) ? Db().ReportState(player, reportId) : "";
  if (state.empty()) return Error(res, 404, "unknown_report", "no such report of this player");
  Reply(res, 200, {{"report_id", reportId}, {"verification", state}});
}

void Service::ReadBoard(const httplib::Request& req, httplib::Response& res) {
  const std::string board = req.matches[1];
  if (!KnownBoard(board)) return Error(res, 404, "unknown_board", "no such leaderboard");
  int limit = 10;
  if (req.has_param("limit")) {
    const std::string v = req.get_param_value("limit");
    if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos ||
        (limit = std::stoi(v)) < 1 || limit > 100)
      return Error(res, 400, "bad_request", "limit must be a whole number from 1 to 100");
  }
  bool verified = false;
  if (req.has_param("verified")) {
    const std::string v = req.get_param_value("verified");
    if (v != "0" && v != "1" && v != "true" && v != "false")
      return Error(res, 400, "bad_request", "verified must be 0 or 1");
    verified = v == "1" || v == "true";
  }
  // A daily board has no unverified ranking.
  common::Day day;
  if (common::ParseDailyBoard(board, &day)) verified = true;
  const std::string player = Authorize(req, res, false);
  if (player.empty() && res.status == 401) return;
  json entries = json::array();
  for (const BoardEntry& e : Db().Top(board, limit, verified)) entries.push_back(EntryJson(e, verified));
  // verifies_runs: whether a client should rank verified scores first.
  json reply = {
      {"board", board}, {"verified_only", verified}, {"verifies_runs", verifier_ != nullptr}, {"entries", entries}};
  if (!player.empty()) {
    if (std::optional<BoardEntry> own = Db().Own(board, player, verified)) {
      reply["me"] = {{"rank", own->rank}, {"score", own->score}, {"name", own->name}};
      if (!own->replayId.empty()) reply["me"]["replay_id"] = own->replayId;
      reply["me"]["verified"] = verified || own->verified;
      json around = json::array();
      for (const BoardEntry& e : Db().Neighbours(board, *own, 2, verified)) around.push_back(EntryJson(e, verified));
      reply["neighbours"] = around;
    } else {
      reply["me"] = nullptr;
    }
  }
  Reply(res, 200, reply);
}

// A kept replay never changes under its id (a newer best gets a new id), so it is
// cached for good; the id is its ETag.
void Service::ServeReplay(const httplib::Request& req, httplib::Response& res) {
  const std::string id = req.matches[1];
  std::optional<std::string> kept = IsHex(id, 32) ? Db().KeptReplay(id) : std::nullopt;
  std::string bytes;
  if (!kept || !common::DecodeBase64(*kept, bytes))
    return Error(res, 404, "unknown_replay", "no kept replay has this id");
  const std::string etag = "\"" + id + "\"";
  res.set_header("ETag", etag);
  res.set_header("Cache-Control", "public, max-age=31536000, immutable");
  const std::string match = req.get_header_value("If-None-Match");
  if (match == etag || match == "*" || match.find(etag) != std::string::npos) {
    res.status = 304;
    return;
  }
  res.status = 200;
  res.set_content(bytes, "application/octet-stream");
}

void Service::Health(const httplib::Request&, httplib::Response& res) {
  Db().Ping();
  Reply(res, 200, {{"status", "ok"}, {"db", factory_->kind()}});
}

// Liveness (above) says the process answers; readiness says it can take a score:
// a write to the health row went through and read back, on the file the server
// started on. A load balancer sends players only to a ready server.
void Service::Ready(const httplib::Request&, httplib::Response& res) {
  try {
    Db().ProbeWrite(Now());
  } catch (const std::exception& e) {
    LogEvent("error", {{"event", "not_ready"}, {"error", e.what()}});
    res.set_header("Retry-After", "5");
    return Error(res, 503, "not_ready", "the server cannot store anything now; see its log");
  }
  Reply(res, 200, {{"status", "ready"}, {"db", factory_->kind()}});
}

}  // namespace server
