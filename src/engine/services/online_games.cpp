#include "engine/services/online_games.h"

#include "engine/core/name_rules.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <thread>

#include "common/base64.h"
#include "common/daily.h"
#include "engine/core/log.h"
#include "engine/core/name_rules.h"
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

// A Retry-After longer than this is taken as this (the report waits for the next run anyway).
constexpr int kMaxRetryAfterSeconds = 24 * 3600;

bool IsHex(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

OnlineGamesClient& OnlineGames() { return World::Current().GetOrCreateModule<OnlineGamesClient>(); }

OnlineGamesClient::OnlineGamesClient() : api_(Config::Get(kUrlSetting)), world_(&World::Current()) {
  api_.cancel = quitting_;
  if (!api_.valid())
    Log("Games: the games_service_url setting is not an http:// or https:// address of a plain host; "
        "the scores stay on this device.");
}

OnlineGamesClient::~OnlineGamesClient() {
  // Every report is on disk before the game goes: file work is quick and bounded.
  writer_.Drain();
  // Reports on their way get a moment to arrive (a short run would otherwise
  // leave every report to the next one); once an attempt has failed, or the
  // moment is over, they simply stay in the outbox for the next run.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  while (std::chrono::steady_clock::now() < until) {
    bool sending;
    {
      std::lock_guard<std::mutex> lock(sendMutex_);
      sending = sending_;
    }
    if (!loading_ && !signInBusy_ && (!sending || backingOff_)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Requests under way are called off; each thread then ends within moments.
  quitting_->store(true);
  net_.Stop();
  sender_.Stop();
  writer_.Stop();
}

void OnlineGamesClient::Initialize(const GamesClientConfig& config) {
  LocalGames().Initialize(config);
  if (initialized_) return;
  initialized_ = true;
  // Reports left from an earlier run go out as soon as there is a session.
  const std::string dir = Settings::DataDir();
  auto outbox = outbox_;
  loading_ = true;
  writer_.Submit([this, outbox, dir](const std::function<bool(float)>&) {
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
  // One sign-in at a time; the data lock is taken only for moments around it.
  std::lock_guard<std::mutex> signIn(s.signIn);
  PlayerProfile profile;
  std::string dir, lastName;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.token.empty()) return s.token;
    if (!s.haveProfile) {
      why = "the player profile is not loaded yet";
      return "";
    }
    profile = s.profile;
    dir = s.dir;
    lastName = s.lastName;
  }
  auto& extra = profile.extra;
  const bool known = extra["service"] == api.url() && IsHex(extra["player_id"], 32) && IsHex(extra["secret"], 64);
  if (!known) {
    HttpAnswer reg = api.Post("/v1/players", json::object());
    if (!reg.Ok() || !reg.body.is_object() || !reg.body["player_id"].is_string() || !reg.body["secret"].is_string() ||
        !IsHex(reg.body["player_id"].get<std::string>(), 32) || !IsHex(reg.body["secret"].get<std::string>(), 64)) {
      why = reg.status ? "registration refused (HTTP " + std::to_string(reg.status) + ")" : reg.error;
      return "";
    }
    // Kept before anything else happens: a secret shown once must not be lost.
    extra["player_id"] = reg.body["player_id"].get<std::string>();
    extra["secret"] = reg.body["secret"].get<std::string>();
    extra["service"] = api.url();
    PlayerProfile updated;
    {
      // The name may have changed meanwhile: only the service's keys are new.
      std::lock_guard<std::mutex> lock(s.mutex);
      updated = s.profile;
    }
    for (const char* k : {"player_id", "secret", "service"}) updated.extra[k] = extra[k];
    if (!dir.empty()) {  // written outside the data lock: a frame may be waiting on it
      FileResult w = MakeFolders(dir);
      if (w.Ok()) w = WriteFileAtomically(dir, JoinPath(dir, LocalGamesClient::kProfileFile), FormatProfile(updated));
      if (!w.Ok()) {
        why = "cannot keep the new identity in player.ini (" + w.Describe() + ")";
        return "";
      }
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const char* k : {"player_id", "secret", "service"}) s.profile.extra[k] = extra[k];
  }
  HttpAnswer session = api.Post("/v1/sessions", {{"player_id", extra["player_id"]}, {"secret", extra["secret"]}});
  if (!session.Ok() || !session.body.is_object() || !session.body["token"].is_string()) {
    why = session.status ? "sign-in refused (HTTP " + std::to_string(session.status) + ")" : session.error;
    return "";
  }
  const std::string token = session.body["token"].get<std::string>();
  std::string name;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.token = token;
    name = s.profile.name;
  }
  if (lastName != name) {
    HttpAnswer named = api.Put("/v1/players/me", {{"name", name}}, token);
    if (named.Ok()) {
      std::lock_guard<std::mutex> lock(s.mutex);
      s.lastName = name;
    }
  }
  return token;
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

void OnlineGamesClient::Rename(const std::string& name, Games::RenameDone done) {
  LocalGamesClient& local = LocalGames();
  if (!local.signedIn()) {
    if (done) world_->Post([done] { done(false, "Not signed in yet: try again in a moment."); });
    return;
  }
  local.Rename(name, false, nullptr);  // the local board shows it; the file is written below
  const PlayerProfile fallback = local.profile();
  auto session = session_;
  {
    std::lock_guard<std::mutex> lock(session->mutex);
    if (session->haveProfile) session->profile.name = name;
    if (session->dir.empty()) session->dir = Settings::DataDir();
  }
  net_.Submit([this, session, name, fallback, done](const std::function<bool(float)>&) {
    PlayerProfile profile;
    std::string dir;
    {
      std::lock_guard<std::mutex> lock(session->mutex);
      profile = session->haveProfile ? session->profile : fallback;
      dir = session->dir;
    }
    bool saved = true;
    if (!dir.empty()) {
      const std::string path = JoinPath(dir, LocalGamesClient::kProfileFile);
      FileResult w = MakeFolders(dir);
      if (w.Ok()) w = WriteFileAtomically(dir, path, FormatProfile(profile));
      saved = w.Ok();
      if (!saved) Log("Games: cannot save the player profile '" + path + "' (" + w.Describe() + ").");
    }
    // Sent now when the service can be reached; a fresh sign-in sends it by itself.
    std::string why, message;
    bool sent = false;
    for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
      const std::string token = Token(api_, *session, why);
      if (token.empty()) break;
      {
        std::lock_guard<std::mutex> lock(session->mutex);
        sent = session->lastName == name;
      }
      if (sent) break;
      HttpAnswer a = api_.Put("/v1/players/me", {{"name", name}}, token);
      if (a.Ok()) {
        std::lock_guard<std::mutex> lock(session->mutex);
        session->lastName = name;
        sent = true;
      } else if (a.status == 401) {  // the session ran out: sign in again once
        std::lock_guard<std::mutex> lock(session->mutex);
        session->token.clear();
      } else {
        why = a.status ? "HTTP " + std::to_string(a.status) : a.error;
        if (a.status == 400) message = "The games service refused that name.";
        break;
      }
    }
    if (!sent) {
      Log("Games: the new name is not on the games service yet (" + why + "); it goes at the next sign-in.");
      if (message.empty()) message = "Saved here; the online board gets it once the service answers.";
    }
    if (!saved) message = "The name could not be saved on this device.";
    world_->Post([done, saved, message] {
      if (done) done(saved, message);
    });
  });
  if (IsHeadless()) net_.Drain();  // as for the board: a headless run is over in a blink
}

void OnlineGamesClient::NoteMatch(int64_t score, const MatchEvidence& evidence, std::string replay) {
  auto outbox = outbox_;
  writer_.Submit([outbox, score, evidence, replay = std::move(replay)](const std::function<bool(float)>&) {
    outbox->NoteMatch(score, evidence, replay);
  });
}

void OnlineGamesClient::NoteBoardMatch(const std::string& board, int64_t score, const MatchEvidence& evidence,
                                       std::string replay) {
  BoardMatch& m = boardMatches_[board];
  m.score = score;
  m.evidence = evidence;
  m.replay = std::move(replay);
}

void OnlineGamesClient::ReportScore(int64_t score, const std::string& leaderboardId, Done done) {
  // This device's board first: it is what the screen shows while offline.
  LocalGames().ReportScore(score, leaderboardId, nullptr);
  if (!IsValidServiceId(leaderboardId) || score < 0) {
    if (done) World::Current().Post([done = std::move(done)] { done(false); });
    return;
  }
  PendingReport report{NewReportId(), leaderboardId, score, {}, false, {}};
  if (done) reportDone_[report.id] = std::move(done);
  // A board whose reports carry their own match: this score's, noted just before.
  std::optional<BoardMatch> own;
  if (auto it = boardMatches_.find(leaderboardId); it != boardMatches_.end()) {
    if (it->second.score == score) own = std::move(it->second);
    boardMatches_.erase(it);
  }
  if (own) {
    report.evidence = std::move(own->evidence);
    report.replay = std::move(own->replay);
  }
  auto outbox = outbox_;
  // Same thread as NoteMatch, so the evidence is that of matches before this
  // call; a thread that only writes files, so the report is on disk at once.
  // A daily board never takes the player's best match (another seed, another start).
  common::Day day;
  const bool ownMatch = own.has_value() || common::ParseDailyBoard(leaderboardId, &day);
  writer_.Submit([this, outbox, report, ownMatch](const std::function<bool(float)>&) mutable {
    if (!ownMatch) {
      report.evidence = outbox->EvidenceFor(report.score);
      report.withReplay = report.score > 0 && !outbox->ReplayFor(report.score).empty();
    }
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
        const std::string replay = !r.withReplay || replaysRefused_ ? std::string()
                                   : !r.replay.empty()              ? r.replay
                                                                    : outbox_->ReplayFor(r.score);
        HttpAnswer a;
        if (!replay.empty()) {
          json withReplay = body;
          withReplay["replay"] = common::EncodeBase64(replay);
          a = api_.Post(path, withReplay, token);
          // A service that cannot check this recording still takes the score; one that
          // checks none is not offered another for the rest of the run.
          if (a.status == 400 && a.error == "replays_not_accepted") replaysRefused_ = true;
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
          retryAfter = std::min(a.retryAfter, kMaxRetryAfterSeconds);
          break;
        }
        if (quitting_->load()) break;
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
    if (quitting_->load()) break;
    // Progress starts the next round at once, unless the service asked to wait.
    if (progress && retryAfter == 0) {
      attempt = 0;
      continue;
    }
    if (progress) attempt = 0;
    const float base = std::min(backoffMaxSeconds, backoffBaseSeconds * static_cast<float>(1 << std::min(attempt, 16)));
    const float jitter = std::uniform_real_distribution<float>(0.5f, 1.5f)(rng);
    ++attempt;
    backingOff_ = true;
    if (!sleep(std::max(static_cast<float>(retryAfter), base * jitter))) break;
  }
  std::lock_guard<std::mutex> lock(sendMutex_);
  sending_ = false;
}

void OnlineGamesClient::ShowLeaderboardUI(const std::string& leaderboardId) {
  LocalGamesClient& local = LocalGames();
  local.screen().onWatch = [this](const LeaderboardRow& row) { Watch(row); };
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
    const auto get = [&](bool verified) {
      const std::string path = "/v1/leaderboards/" + board + "?limit=" + std::to_string(LeaderboardScreen::kRows) +
                               (verified ? "&verified=1" : "");
      HttpAnswer a = api_.Get(path, token);
      if (a.status == 401) {
        {
          std::lock_guard<std::mutex> lock(session->mutex);
          session->token.clear();
        }
        a = api_.Get(path);
      }
      return a;
    };
    HttpAnswer a = get(verifiedOnly);
    // A service that replays runs ranks its verified scores first: the verified
    // board too, unless that is the one just read.
    HttpAnswer v;
    const bool verifies = a.Ok() && a.body.is_object() && a.body.value("verifies_runs", false) == true;
    if (!verifiedOnly && verifies) v = get(true);
    world_->Post([this, a, v, board, request, verifiedOnly] {
      LocalGamesClient& local = LocalGames();
      if (request != boardRequest_ || !local.showing()) return;  // an older request, or closed meanwhile
      BoardAnswer parsed, verified;
      std::string why;
      if (!a.Ok() || !ParseBoardAnswer(a.body, &parsed, &why)) {
        if (a.Ok()) Log("Games: the games service sent a leaderboard answer this game cannot read (" + why + ").");
        local.FillScreen(board, "offline: scores on this device");
        return;
      }
      const bool first = v.Ok() && ParseBoardAnswer(v.body, &verified, &why);
      std::vector<LeaderboardRow> rows =
          first ? VerifiedFirst(verified, parsed, LeaderboardScreen::kRows) : parsed.rows;
      std::string own;
      if (first && verified.myRank > 0)
        own = "Your rank: " + std::to_string(verified.myRank) + "  (verified best " + std::to_string(verified.myScore) +
              ")";
      else if (first && parsed.myRank > 0)
        own = "Your best " + std::to_string(parsed.myScore) + " is not verified yet";
      else if (parsed.myRank > 0)
        own = "Your rank: " + std::to_string(parsed.myRank) + "  (best " + std::to_string(parsed.myScore) + ")";
      else if (signedIn_)
        own = "No online score yet";
      const std::string title = verifiedOnly ? "Online leaderboard (verified scores)"
                                : first      ? "Online leaderboard: verified scores first"
                                             : "Online leaderboard";
      local.screen().Fill(rows.empty() ? "No scores yet. Play a match!" : title, rows, own);
    });
  });
}

void OnlineGamesClient::Watch(const LeaderboardRow& row) {
  if (!IsHex(row.replayId, 32)) return;
  GamesServiceApi api = api_;
  api.maxBodyBytes = kWatchBytes;
  const std::string name = row.name, id = row.replayId;
  const int64_t score = row.score;
  Log("Games: downloading the run of " + name + " (score " + std::to_string(score) + ").");
  net_.Submit([this, api, name, id, score](const std::function<bool(float)>&) {
    HttpAnswer a = api.GetBytes("/v1/replays/" + id);
    world_->Post([a, name, score] {
      if (!a.Ok()) {
        Log("Games: cannot download the run of " + name + " (" +
            (a.status ? "HTTP " + std::to_string(a.status) : a.error) + ").");
        return;
      }
      if (!Games::Watch(a.raw, name, score)) Log("Games: this program cannot play a downloaded run.");
    });
  });  // As for the board: a headless run's frames would outrun the answer.
  if (IsHeadless()) net_.Drain();
}

namespace {
// A whole number in [lo, hi] under `key` of an object, or false.
bool WholeField(const json& o, const char* key, int64_t lo, int64_t hi, int64_t* out) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number_integer()) return false;
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
  const int64_t v = it->get<int64_t>();
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}
}  // namespace

bool ParseBoardAnswer(const json& body, BoardAnswer* out, std::string* why) {
  *out = {};
  auto bad = [&](const std::string& what) {
    *why = what;
    out->rows.clear();
    return false;
  };
  if (!body.is_object()) return bad("not a JSON object");
  auto entries = body.find("entries");
  if (entries == body.end() || !entries->is_array()) return bad("no list of entries");
  if (entries->size() > 1000) return bad("more entries than a board shows");
  if (auto v = body.find("verifies_runs"); v != body.end() && v->is_boolean()) out->verifiesRuns = v->get<bool>();
  if (auto me = body.find("me"); me != body.end() && !me->is_null()) {
    if (!me->is_object() || !WholeField(*me, "rank", 1, INT64_MAX, &out->myRank) ||
        !WholeField(*me, "score", 0, INT64_MAX, &out->myScore))
      return bad("the player's own entry lacks a rank or a score");
    out->myVerified = me->value("verified", false) == true;
  }
  for (const json& e : *entries) {
    LeaderboardRow row;
    auto name = e.is_object() ? e.find("name") : e.end();
    if (!e.is_object() || !WholeField(e, "rank", 1, INT64_MAX, &row.rank) ||
        !WholeField(e, "score", 0, INT64_MAX, &row.score) || name == e.end() || !name->is_string())
      return bad("entry " + std::to_string(out->rows.size() + 1) + " lacks a rank, a name or a score");
    row.name = name->get<std::string>();
    row.mine = out->myRank > 0 && row.rank == out->myRank;
    // Marked only where the service replays runs at all; older services send
    // neither field; an id of another shape is not offered.
    if (auto v = e.find("verified"); v != e.end() && v->is_boolean())
      row.unverified = out->verifiesRuns && !v->get<bool>();
    if (auto id = e.find("replay_id"); id != e.end() && id->is_string() && IsHex(id->get<std::string>(), 32))
      row.replayId = id->get<std::string>();
    out->rows.push_back(std::move(row));
  }
  return true;
}

std::vector<LeaderboardRow> VerifiedFirst(const BoardAnswer& verified, const BoardAnswer& plain, size_t limit) {
  std::vector<LeaderboardRow> rows;
  for (LeaderboardRow r : verified.rows) {
    if (rows.size() >= limit) break;
    r.unverified = false;
    rows.push_back(std::move(r));
  }
  for (LeaderboardRow r : plain.rows) {
    if (rows.size() >= limit) break;
    if (!r.unverified) continue;  // a verified best is ranked above already
    r.rank = 0;                   // unranked: the verified board has the ranks
    r.replayId.clear();
    rows.push_back(std::move(r));
  }
  return rows;
}

// --- which client the game gets -------------------------------------------------------

GamesClient& Games::Client() {
  if (Config::Get(OnlineGamesClient::kUrlSetting).empty()) return LocalGames();
  OnlineGamesClient& online = OnlineGames();
  if (!online.usable()) return LocalGames();
  return online;
}

namespace {
// The run recording of one world: a world's modules die with it, so a hook that
// captures its runner never outlives that runner, and worlds on other threads
// keep their own.
struct RunRecordingHook : Module {
  std::function<std::string()> recording;
};
}  // namespace

void Games::SetRunRecording(std::function<std::string()> recording) {
  World& world = World::Current();
  if (!recording && !world.GetModule<RunRecordingHook>()) return;
  world.GetOrCreateModule<RunRecordingHook>().recording = std::move(recording);
}

namespace {
struct WatchHook : Module {
  Games::WatchHandler handler;
};
}  // namespace

void Games::SetWatchHandler(WatchHandler handler) {
  World& world = World::Current();
  if (!handler && !world.GetModule<WatchHook>()) return;
  world.GetOrCreateModule<WatchHook>().handler = std::move(handler);
}

bool Games::Watch(const std::string& replay, const std::string& name, int64_t score) {
  auto* hook = World::Current().GetModule<WatchHook>();
  if (!hook || !hook->handler) return false;
  hook->handler(replay, name, score);
  return true;
}

std::string Games::PlayerName() {
  LocalGamesClient& local = LocalGames();
  return local.signedIn() ? local.profile().name : std::string();
}

void Games::Rename(const std::string& name, RenameDone done) {
  if (names::CheckName(name) != names::NameFault::kNone) {
    const std::string why = names::Describe(names::CheckName(name));
    if (done) World::Current().Post([done, why] { done(false, why); });
    return;
  }
  if (&Client() != static_cast<GamesClient*>(&LocalGames())) return OnlineGames().Rename(name, std::move(done));
  LocalGames().Rename(name, true, std::move(done));
}

void Games::NoteMatchFor(const std::string& board, int64_t score, const std::map<std::string, int64_t>& evidence) {
  auto* online = World::Current().GetModule<OnlineGamesClient>();
  if (!online) return;
  auto* hook = World::Current().GetModule<RunRecordingHook>();
  online->NoteBoardMatch(board, score, evidence, hook && hook->recording ? hook->recording() : std::string());
}

void Games::NoteMatch(int64_t score, const std::map<std::string, int64_t>& evidence) {
  auto* online = World::Current().GetModule<OnlineGamesClient>();
  if (!online) return;
  auto* hook = World::Current().GetModule<RunRecordingHook>();
  online->NoteMatch(score, evidence, hook && hook->recording ? hook->recording() : std::string());
}

}  // namespace eng
