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
//   and is sent from a background thread, retried with exponential backoff and
//   jitter until the service takes it (2xx) or refuses it for good (4xx). The
//   callback tells whether the first attempt got through.
// - The leaderboard screen opens at once and fills itself when the service
//   answers: the top ten with the player's own rank, or "offline: scores on this
//   device" with the local board. Nothing here waits on the network in a frame,
//   except the board read of a headless run (nobody watches its frames).
// All network and file work runs on two background threads (sign-in and reads;
// reports); results come back through World::Post.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/world.h"
#include "engine/services/games.h"
#include "engine/services/games_http.h"
#include "engine/services/local_games.h"
#include "engine/services/score_outbox.h"
#include "engine/services/worker.h"

namespace eng {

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

  bool signedIn() const { return signedIn_; }
  ScoreOutbox& outbox() { return *outbox_; }
  // Waits for sign-in and board reads in flight (tests); reports keep retrying.
  void Drain() { net_.Drain(); }
  int delivered() const { return delivered_; }
  // Backoff between attempts: base * 2^attempt, capped, times a random 0.5-1.5.
  float backoffBaseSeconds = 0.5f, backoffMaxSeconds = 30.f;
  int Order() const override { return 902; }

 private:
  // Identity and session, shared by both threads.
  struct Session {
    std::mutex mutex;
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
  std::mutex sendMutex_;
  bool sending_ = false;                 // a send loop is running or queued
  std::atomic<bool> backingOff_{false};  // the loop waits out a failed attempt
  std::atomic<bool> loading_{false};     // the outbox file is being read
  std::atomic<bool> signInBusy_{false};  // a sign-in is under way
  int boardRequest_ = 0;
  int delivered_ = 0;
  World* const world_;  // the world this module belongs to; results are posted to it
  Worker sender_;       // the outbox
  Worker net_;          // sign-in, board reads, outbox writes; last, so it joins first: its jobs start the sender
};

// The online client of the current world (created on first use).
OnlineGamesClient& OnlineGames();

}  // namespace eng
