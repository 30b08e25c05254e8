#pragma once
// The online games service client: the same six operations as the local one,
// over HTTP+JSON to the service at the `games_service_url` setting.
//
// - Sign-in first signs in the local profile (player.ini), then registers the
//   installation once with the service and keeps its player_id and secret in
//   player.ini (mode 0600, beside the local id, with the address they belong to),
//   opens a session and sends the display name. A failure (no network, server
//   down) reports false; the game goes on and reports still queue.
// - A score report also goes to this device's board, then into the outbox file
//   (on a thread of its own that does nothing but write files, so it is on disk
//   before any network wait) and is sent from a background thread, retried with
//   exponential backoff and jitter until the service takes it (2xx) or refuses it
//   for good (400, 404, 409, 413, 422); a Retry-After is honoured. The callback
//   tells whether the first attempt got through.
// - The leaderboard screen opens at once and fills itself when the service
//   answers: the top ten with the player's own rank, or "offline: scores on this
//   device" with the local board. Nothing here waits on the network in a frame,
//   except the board read of a headless run (nobody watches its frames).
// - Every request ends within its deadline and takes at most 64 KB of answer; no
//   lock a frame takes is held across network or disk work; at exit, requests
//   under way are called off within about a second and the outbox keeps the rest.
// Network and file work runs on three background threads (file writes; sign-in
// and reads; reports); results come back through World::Post.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/games.h"
#include "engine/services/games_http.h"
#include "engine/services/leaderboard_screen.h"
#include "engine/services/local_games.h"
#include "engine/services/score_outbox.h"
#include "engine/services/worker.h"

namespace eng {

// A leaderboard answer of the service, read field by field: rows in its order,
// the player's own rank and best (0 when the answer has none).
struct BoardAnswer {
  std::vector<LeaderboardRow> rows;  // `unverified` set where the answer says the score was not replayed
  int64_t myRank = 0, myScore = 0;
  bool myVerified = false;
  bool verifiesRuns = false;  // the service replays runs: its verified board comes first
};
// False with `why` when any part is missing or of the wrong kind: the screen then
// shows the offline board rather than half an answer.
bool ParseBoardAnswer(const nlohmann::json& body, BoardAnswer* out, std::string* why);
// What the screen shows when the service verifies runs: the verified board's rows
// in its order, then the plain board's unverified scores, marked and unranked,
// up to `limit` rows.
std::vector<LeaderboardRow> VerifiedFirst(const BoardAnswer& verified, const BoardAnswer& plain, size_t limit);

class OnlineGamesClient : public Module, public GamesClient {
 public:
  static constexpr const char* kUrlSetting = "games_service_url";
  // "1": the screen ranks scores the service verified by replay, and no others.
  static constexpr const char* kVerifiedOnlySetting = "games_verified_only";

  OnlineGamesClient();  // reads the address setting
  ~OnlineGamesClient() override;

  bool usable() const { return api_.valid(); }
  void Initialize(const GamesClientConfig& config) override;
  void Activate() override;
  void Authenticate(Done done) override;
  void ReportScore(int64_t score, const std::string& leaderboardId, Done done) override;
  void ShowLeaderboardUI(const std::string& leaderboardId) override;
  void NoteMatch(int64_t score, const MatchEvidence& evidence, std::string replay = "");
  // A new display name: into the local profile at once, into player.ini (with
  // the service's keys, on the thread that signs in, so neither write loses the
  // other's) and to the service (PUT /v1/players/me) when it can be reached;
  // else the next sign-in sends it.
  void Rename(const std::string& name, Games::RenameDone done);
  // Downloads the kept run of a board row (off the world's thread, within
  // kWatchBytes and the request deadline) and hands it to Games::Watch; a failure
  // is one line in the log and no run.
  void Watch(const LeaderboardRow& row);
  static constexpr size_t kWatchBytes = 512 * 1024;  // twice the largest replay the service takes
  // A match of a board whose reports each carry their own (Games::NoteMatchFor).
  void NoteBoardMatch(const std::string& board, int64_t score, const MatchEvidence& evidence, std::string replay);

  // How long a request may take in all and how much answer it may read; before
  // the first request only (tests shorten them).
  void SetRequestLimits(double totalSeconds, size_t maxBodyBytes) {
    api_.totalSeconds = totalSeconds;
    api_.maxBodyBytes = maxBodyBytes;
  }
  bool signedIn() const { return signedIn_; }
  // The service answered that it checks no replays; later reports of this run carry none.
  bool replaysRefused() const { return replaysRefused_; }
  ScoreOutbox& outbox() { return *outbox_; }
  // Waits for sign-in, board reads and file writes in flight (tests); reports keep retrying.
  void Drain() {
    writer_.Drain();
    net_.Drain();
  }
  int delivered() const { return delivered_; }
  // Backoff between attempts: base * 2^attempt, capped, times a random 0.5-1.5.
  float backoffBaseSeconds = 0.5f, backoffMaxSeconds = 30.f;
  int Order() const override { return 902; }

 private:
  // Identity and session, shared by the threads. `mutex` guards the data and is
  // never held across a request; `signIn` lets one background thread at a time
  // register or open a session (the world thread never takes it).
  struct Session {
    std::mutex mutex;
    std::mutex signIn;
    std::string dir;        // data folder ("" = memory only)
    PlayerProfile profile;  // the local profile, with the service's keys in extra
    bool haveProfile = false;
    std::string token;
    std::string lastName;  // the name the service has
  };
  // Signs in if there is no token yet; "" with `why` when that fails.
  static std::string Token(const GamesServiceApi& api, Session& s, std::string& why);
  void StartSender();
  void SendLoop(const std::function<bool(float)>& sleep);
  void FetchBoard(const std::string& board, int request);

  GamesServiceApi api_;
  std::shared_ptr<Session> session_ = std::make_shared<Session>();
  std::shared_ptr<ScoreOutbox> outbox_ = std::make_shared<ScoreOutbox>();
  bool initialized_ = false, signedIn_ = false, outboxLoaded_ = false;
  std::vector<Done> waiting_;
  bool signingIn_ = false;
  std::map<std::string, Done> reportDone_;  // by report id, until the first attempt ends
  struct BoardMatch {
    int64_t score = -1;
    MatchEvidence evidence;
    std::string replay;
  };
  std::map<std::string, BoardMatch> boardMatches_;  // main thread: the last noted match of each such board
  std::mutex sendMutex_;
  bool sending_ = false;                     // a send loop is running or queued
  std::atomic<bool> backingOff_{false};      // the loop waits out a failed attempt
  std::atomic<bool> replaysRefused_{false};  // the service verifies no replays: reports go without
  std::atomic<bool> loading_{false};         // the outbox file is being read
  std::atomic<bool> signInBusy_{false};      // a sign-in is under way
  int boardRequest_ = 0;
  int delivered_ = 0;
  World* const world_;  // the world this module belongs to; results are posted to it
  std::shared_ptr<std::atomic<bool>> quitting_ = std::make_shared<std::atomic<bool>>(false);
  Worker sender_;  // the outbox's reports
  Worker writer_;  // outbox file work only: never waits on the network
  Worker net_;     // sign-in, board reads
};

// The online client of the current world (created on first use).
OnlineGamesClient& OnlineGames();

}  // namespace eng
