#include "engine/services/online_games.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "common/base64.h"
#include "engine/core/log.h"
#include "engine/storage/config.h"
#include "engine/storage/safe_file.h"
#include "engine/storage/settings.h"

namespace eng {
namespace {

using json = nlohmann::json;

std::string NewReportId() {
  std::random_device device;
  char id[33];
  std::snprintf(id, sizeof id, "%08x%08x%08x%08x", device(), device(), device(), device());
  return id;
}

bool IsHex(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

OnlineGamesClient& OnlineGames() { return World::Current().GetOrCreateModule<OnlineGamesClient>(); }

OnlineGamesClient::OnlineGamesClient() : api_(Config::Get(kUrlSetting)), world_(&World::Current()) {
  if (!api_.valid())
    Log("Games: the games_service_url setting is not an http:// or https:// address of a plain host; "
        "the scores stay on this device.");
}

OnlineGamesClient::~OnlineGamesClient() {
  // Reports on their way get a moment to arrive (a short run would otherwise
  // leave every report to the next one); once an attempt has failed they simply
  // stay in the outbox for the next run.
  for (int i = 0; i < 300; ++i) {
    bool sending;
    {
      std::lock_guard<std::mutex> lock(sendMutex_);
      sending = sending_;
    }
    if (!loading_ && !signInBusy_ && (!sending || backingOff_)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void OnlineGamesClient::Initialize(const GamesClientConfig& config) {
  LocalGames().Initialize(config);
  if (initialized_) return;
  initialized_ = true;
  // Reports left from an earlier run go out as soon as there is a session.
  const std::string dir = Settings::DataDir();
  auto outbox = outbox_;
  loading_ = true;
  net_.Submit([this, outbox, dir](const std::function<bool(float)>&) {
    std::string line = outbox->Load(dir);
    bool haveProfile;
    {
      std::lock_guard<std::mutex> lock(session_->mutex);
      haveProfile = session_->haveProfile;
    }
    // Without a profile yet, the sign-in starts the sender when it is done.
    if (haveProfile && !outbox->empty()) StartSender();
    loading_ = false;
    world_->Post([this, line] {
      if (!line.empty()) Log(line);
      outboxLoaded_ = true;
    });
  });
}

void OnlineGamesClient::Activate() { Social::SetActive(this); }

std::string OnlineGamesClient::Token(const GamesServiceApi& api, Session& s, std::string& why) {
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.token.empty()) return s.token;
  if (!s.haveProfile) {
    why = "the player profile is not loaded yet";
    return "";
  }
  auto& extra = s.profile.extra;
  const bool known = extra["service"] == api.url() && IsHex(extra["player_id"], 32) && IsHex(extra["secret"], 64);
  if (!known) {
    HttpAnswer reg = api.Post("/v1/players", json::object());
    if (!reg.Ok() || !reg.body.is_object() || !reg.body["player_id"].is_string() || !reg.body["secret"].is_string()) {
      why = reg.status ? "registration refused (HTTP " + std::to_string(reg.status) + ")" : reg.error;
      return "";
    }
    // Kept before anything else happens: a secret shown once must not be lost.
    PlayerProfile updated = s.profile;
    updated.extra["player_id"] = reg.body["player_id"].get<std::string>();
    updated.extra["secret"] = reg.body["secret"].get<std::string>();
    updated.extra["service"] = api.url();
    if (!s.dir.empty()) {
      FileResult w = MakeFolders(s.dir);
      if (w.Ok())
        w = WriteFileAtomically(s.dir, JoinPath(s.dir, LocalGamesClient::kProfileFile), FormatProfile(updated));
      if (!w.Ok()) {
        why = "cannot keep the new identity in player.ini (" + w.Describe() + ")";
        return "";
      }
    }
    s.profile = std::move(updated);
  }
  HttpAnswer session = api.Post("/v1/sessions", {{"player_id", extra["player_id"]}, {"secret", extra["secret"]}});
  if (!session.Ok() || !session.body.is_object() || !session.body["token"].is_string()) {
    why = session.status ? "sign-in refused (HTTP " + std::to_string(session.status) + ")" : session.error;
    return "";
  }
  s.token = session.body["token"].get<std::string>();
  if (s.lastName != s.profile.name) {
    HttpAnswer named = api.Put("/v1/players/me", {{"name", s.profile.name}}, s.token);
    if (named.Ok()) s.lastName = s.profile.name;
  }
  return s.token;
}

void OnlineGamesClient::Authenticate(Done done) {
  if (signedIn_) {
    if (done) World::Current().Post([done = std::move(done)] { done(true); });
    return;
  }
  if (done) waiting_.push_back(std::move(done));
  if (signingIn_) return;
  signingIn_ = true;
  signInBusy_ = true;
  LocalGames().Authenticate([this](bool localOk) {
    LocalGamesClient& local = LocalGames();
    {
      std::lock_guard<std::mutex> lock(session_->mutex);
      session_->dir = Settings::DataDir();
      if (localOk) {
        // Keys the service gave earlier stay; the local name is the one to show.
        const auto extra = session_->profile.extra;
        session_->profile = local.profile();
        for (const auto& [k, v] : extra) session_->profile.extra.try_emplace(k, v);
        session_->haveProfile = true;
      }
    }
    auto session = session_;
    net_.Submit([this, session](const std::function<bool(float)>&) {
      std::string why;
      const bool ok = !Token(api_, *session, why).empty();
      if (!outbox_->empty()) StartSender();  // also after a failure: the sender retries
      signInBusy_ = false;
      world_->Post([this, ok, why] {
        signingIn_ = false;
        signedIn_ = ok;
        if (!ok) Log("Games: cannot sign in to the games service at " + api_.url() + " (" + why + ").");
        std::vector<Done> waiting;
        waiting.swap(waiting_);
        for (Done& d : waiting) d(ok);
      });
    });
  });
}

void OnlineGamesClient::NoteMatch(int64_t score, const MatchEvidence& evidence, std::string replay) {
  auto outbox = outbox_;
  net_.Submit([outbox, score, evidence, replay = std::move(replay)](const std::function<bool(float)>&) {
    outbox->NoteMatch(score, evidence, replay);
  });
}

void OnlineGamesClient::ReportScore(int64_t score, const std::string& leaderboardId, Done done) {
  // This device's board first: it is what the screen shows while offline.
  LocalGames().ReportScore(score, leaderboardId, nullptr);
  if (!IsValidServiceId(leaderboardId) || score < 0) {
    if (done) World::Current().Post([done = std::move(done)] { done(false); });
    return;
  }
  PendingReport report{NewReportId(), leaderboardId, score, {}};
  if (done) reportDone_[report.id] = std::move(done);
  auto outbox = outbox_;
  // Same thread as NoteMatch, so the evidence is that of matches before this call.
  net_.Submit([this, outbox, report](const std::function<bool(float)>&) mutable {
    report.evidence = outbox->EvidenceFor(report.score);
    report.withReplay = report.score > 0 && !outbox->ReplayFor(report.score).empty();
    FileResult w = outbox->Add(report);
    StartSender();
    if (!w.Ok())
      world_->Post([w] {
        Log("Games: cannot save a score report in the outbox (" + w.Describe() + "); it is kept for this run only.");
      });
  });
}

void OnlineGamesClient::StartSender() {
  {
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (sending_) return;
    sending_ = true;
  }
  sender_.Submit([this](const std::function<bool(float)>& sleep) { SendLoop(sleep); });
}

void OnlineGamesClient::SendLoop(const std::function<bool(float)>& sleep) {
  std::mt19937 rng(std::random_device{}());
  int attempt = 0;
  for (;;) {
    backingOff_ = false;
    std::vector<PendingReport> pending = outbox_->Pending();
    if (pending.empty()) {
      std::lock_guard<std::mutex> lock(sendMutex_);
      // Checked again under the lock: a report added meanwhile starts no second loop.
      if (outbox_->empty()) {
        sending_ = false;
        return;
      }
      continue;
    }
    std::string why;
    const std::string token = Token(api_, *session_, why);
    int retryAfter = 0;
    bool progress = false;
    if (!token.empty()) {
      for (const PendingReport& r : pending) {
        json body = {{"score", r.score}, {"report_id", r.id}};
        for (const auto& [k, v] : r.evidence) body[k] = v;
        const std::string path = "/v1/leaderboards/" + r.board + "/scores";
        const std::string replay = r.withReplay ? outbox_->ReplayFor(r.score) : std::string();
        HttpAnswer a;
        if (!replay.empty()) {
          json withReplay = body;
          withReplay["replay"] = common::EncodeBase64(replay);
          a = api_.Post(path, withReplay, token);
          // A service that cannot check this recording still takes the score.
          if (a.status == 400 && (a.error == "bad_replay" || a.error == "replays_not_accepted")) a = HttpAnswer{};
        }
        if (a.status == 0 && a.error.empty()) a = api_.Post(path, body, token);
        const bool done = a.Ok() || a.Final();
        if (done) {
          outbox_->Remove(r.id);
          progress = true;
        }
        const std::string id = r.id, error = a.error;
        const int status = a.status;
        world_->Post([this, id, status, error, ok = a.Ok(), final = a.Final()] {
          if (ok) ++delivered_;
          if (final)
            Log("Games: the games service refused a score report (HTTP " + std::to_string(status) + ", " + error +
                "); it is dropped.");
          auto it = reportDone_.find(id);
          if (it == reportDone_.end()) return;
          Done d = std::move(it->second);
          reportDone_.erase(it);
          if (d) d(ok);
        });
        if (a.status == 401) {
          std::lock_guard<std::mutex> lock(session_->mutex);
          if (session_->token == token) session_->token.clear();  // expired: sign in again
          break;
        }
        if (!done) {
          retryAfter = a.retryAfter;
          break;
        }
      }
    }
    if (token.empty()) {
      // No session: this attempt failed for every report waiting.
      std::vector<std::string> ids;
      for (const PendingReport& r : pending) ids.push_back(r.id);
      world_->Post([this, ids] {
        for (const std::string& id : ids) {
          auto it = reportDone_.find(id);
          if (it == reportDone_.end()) continue;
          Done d = std::move(it->second);
          reportDone_.erase(it);
          if (d) d(false);
        }
      });
    }
    if (progress) {
      attempt = 0;
      continue;
    }
    const float base = std::min(backoffMaxSeconds, backoffBaseSeconds * static_cast<float>(1 << std::min(attempt, 16)));
    const float jitter = std::uniform_real_distribution<float>(0.5f, 1.5f)(rng);
    ++attempt;
    backingOff_ = true;
    if (!sleep(std::max(static_cast<float>(retryAfter), base * jitter))) {
      std::lock_guard<std::mutex> lock(sendMutex_);
      sending_ = false;
      return;
    }
  }
}

void OnlineGamesClient::ShowLeaderboardUI(const std::string& leaderboardId) {
  LocalGamesClient& local = LocalGames();
  // Opens at once with what this device knows; the service's answer replaces it.
  local.FillScreen(leaderboardId, "Loading the online leaderboard...");
  local.screen().Show(IsHeadless() ? local.headlessCloseSeconds : 0.f);
  FetchBoard(leaderboardId, ++boardRequest_);
  // With no display nobody watches the frames, and a headless run is over in a
  // blink: there the answer is awaited, so a screenshot shows what a player would.
  if (IsHeadless()) net_.Drain();
}

void OnlineGamesClient::FetchBoard(const std::string& board, int request) {
  if (!IsValidServiceId(board)) {
    LocalGames().FillScreen(board);
    return;
  }
  auto session = session_;
  const bool verifiedOnly = Config::Get(kVerifiedOnlySetting) == "1";
  net_.Submit([this, session, board, request, verifiedOnly](const std::function<bool(float)>&) {
    std::string why;
    const std::string token = Token(api_, *session, why);  // without one, the public board
    const std::string path = "/v1/leaderboards/" + board + "?limit=" + std::to_string(LeaderboardScreen::kRows) +
                             (verifiedOnly ? "&verified=1" : "");
    HttpAnswer a = api_.Get(path, token);
    if (a.status == 401) {
      {
        std::lock_guard<std::mutex> lock(session->mutex);
        session->token.clear();
      }
      a = api_.Get(path);
    }
    world_->Post([this, a, board, request, verifiedOnly] {
      LocalGamesClient& local = LocalGames();
      if (request != boardRequest_ || !local.showing()) return;  // an older request, or closed meanwhile
      if (!a.Ok() || !a.body.is_object() || !a.body["entries"].is_array()) {
        local.FillScreen(board, "offline: scores on this device");
        return;
      }
      const json& me = a.body.contains("me") ? a.body["me"] : json();
      const int64_t myRank = me.is_object() && me["rank"].is_number_integer() ? me["rank"].get<int64_t>() : 0;
      std::vector<LeaderboardRow> rows;
      for (const json& e : a.body["entries"]) {
        if (!e.is_object() || !e["rank"].is_number_integer() || !e["name"].is_string() ||
            !e["score"].is_number_integer())
          continue;
        const int64_t rank = e["rank"].get<int64_t>();
        rows.push_back({rank, e["name"].get<std::string>(), e["score"].get<int64_t>(), rank == myRank});
      }
      std::string own;
      if (myRank > 0)
        own = "Your rank: " + std::to_string(myRank) + "  (best " + std::to_string(me["score"].get<int64_t>()) + ")";
      else if (signedIn_)
        own = "No online score yet";
      const std::string title = verifiedOnly ? "Online leaderboard (verified scores)" : "Online leaderboard";
      local.screen().Fill(rows.empty() ? "No scores yet. Play a match!" : title, rows, own);
    });
  });
}

// --- which client the game gets -------------------------------------------------------

GamesClient& Games::Client() {
  if (Config::Get(OnlineGamesClient::kUrlSetting).empty()) return LocalGames();
  OnlineGamesClient& online = OnlineGames();
  if (!online.usable()) return LocalGames();
  return online;
}

namespace {
std::function<std::string()>& RunRecording() {
  static std::function<std::string()> recording;
  return recording;
}
}  // namespace

void Games::SetRunRecording(std::function<std::string()> recording) { RunRecording() = std::move(recording); }

void Games::NoteMatch(int64_t score, const std::map<std::string, int64_t>& evidence) {
  auto* online = World::Current().GetModule<OnlineGamesClient>();
  if (!online) return;
  const auto& recording = RunRecording();
  online->NoteMatch(score, evidence, recording ? recording() : std::string());
}

}  // namespace eng
