#pragma once
// The local games service. Sign-in uses a player profile created once and kept in
// the data folder (player.ini); scores go to a local leaderboard file beside
// settings.ini (leaderboards.ini), written like the settings store: temp file,
// fsync, rename, fsync of the folder, so a crash leaves the old table or the new.
// File work runs on the client's background thread; results come back through
// World::Post. The leaderboard screen shows the top scores over the frozen game
// and closes on a tap or the back key (by itself after a few seconds headless).
// With no data folder (memory-only settings) profile and scores live in memory.
// A leaderboards.ini that exists but cannot be read is never written over (scores
// stay in memory that run); a damaged or hand-edited one that would not come back
// as written is kept beside as .corrupt-<time> once and rewritten clean. player.ini
// keeps keys it does not know, and its id is found after lines of any length.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/games.h"
#include "engine/services/leaderboard_file.h"
#include "engine/services/leaderboard_screen.h"
#include "engine/services/screen_overlay.h"
#include "engine/services/worker.h"

namespace eng {

struct PlayerProfile {
  std::string id;    // 16 lower-case hex digits, made once
  std::string name;  // shown on the leaderboard
  // Other keys of player.ini (other services' own), carried through every rewrite.
  std::map<std::string, std::string> extra;
};

// player.ini's text: a comment, id first, the extra keys, the name last.
std::string FormatProfile(const PlayerProfile& profile);

class LocalGamesClient : public Module, public GamesClient {
 public:
  static constexpr const char* kProfileFile = "player.ini";
  static constexpr const char* kLeaderboardFile = "leaderboards.ini";
  static constexpr int kRows = 10;

  LocalGamesClient();
  ~LocalGamesClient() override;

  void Initialize(const GamesClientConfig& config) override;
  void Activate() override;
  void Authenticate(Done done) override;
  void ReportScore(int64_t score, const std::string& leaderboardId, Done done) override;
  void ShowLeaderboardUI(const std::string& leaderboardId) override;
  // The profile's new name (checked by the caller): in memory at once, and with
  // `write` into player.ini on the worker. Refused before sign-in.
  void Rename(const std::string& name, bool write, Games::RenameDone done);

  bool initialized() const { return initialized_; }
  bool signedIn() const { return auth_ == Auth::kSignedIn; }
  const PlayerProfile& profile() const { return profile_; }
  const LeaderboardTable& table() {
    EnsureTable();
    return table_;
  }
  bool showing() const { return screen_.showing(); }
  int screensShown() const { return screensShown_; }
  ScreenOverlay& overlay() { return screen_.overlay(); }
  LeaderboardScreen& screen() { return screen_; }
  // Fills the screen with this device's board; an empty status picks the usual one.
  void FillScreen(const std::string& board, const std::string& status = "");
  // Waits for file work in flight; its results arrive with the next frame.
  void Drain() { worker_.Drain(); }
  float headlessCloseSeconds = 3.f;

  void BeginFrame() override { screen_.BeginFrame(); }
  void EndFrame() override { screen_.EndFrame(); }
  int Order() const override { return 901; }

 private:
  enum class Auth { kNone, kPending, kSignedIn, kFailed };
  struct Report {
    int64_t score;
    std::string board;
    Done done;
  };
  void EnsureTable();
  void Finish(Done done, bool ok);  // the callback runs on the next frame, never inside the call
  void SignedIn(bool ok, PlayerProfile profile, std::string logLine);
  void Save(Done done);
  void SettleIfHeadless();

  bool initialized_ = false;
  Auth auth_ = Auth::kNone;
  PlayerProfile profile_;
  std::vector<Done> waiting_;  // sign-in callbacks while it is under way
  std::vector<Report> held_;   // score reports made during sign-in
  LeaderboardTable table_;
  bool tableLoaded_ = false;
  std::string tableDir_;       // data folder the table belongs to
  bool tableWritable_ = true;  // false when the file could not be read or kept aside
  bool badIdLogged_ = false;
  LeaderboardScreen screen_;
  int screensShown_ = 0;
  Worker worker_;  // last: joins first
};

// The local games client of the current world.
LocalGamesClient& LocalGames();

}  // namespace eng
