#pragma once
// Games-service client: player sign-in, score reports to leaderboards and the
// leaderboard screen. A client works in the background and hands every result to
// the main thread through World::Post, so callbacks run on the game's thread.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace eng {

// Client options. The game asks for the defaults only.
struct GamesClientConfig {};

class GamesClientConfigBuilder {
 public:
  GamesClientConfig Build() const { return config_; }

 private:
  GamesClientConfig config_;
};

class GamesClient {
 public:
  using Done = std::function<void(bool success)>;
  virtual ~GamesClient() = default;
  virtual void Initialize(const GamesClientConfig& config) = 0;
  // Routes the engine's generic social operations (Social::) to this client.
  virtual void Activate() = 0;
  virtual void Authenticate(Done done) = 0;
  virtual void ReportScore(int64_t score, const std::string& leaderboardId, Done done) = 0;
  virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
};

namespace Games {
// The current world's games client: the online one (engine/services/online_games.h)
// when the games_service_url setting holds a valid address, else the local one
// (engine/services/local_games.h).
GamesClient& Client();
// What the program knows of a match that just ended, for the service's checks
// of later reports: the score it reached and named whole numbers about it (its
// length, ...). Kept only by the online client.
void NoteMatch(int64_t score, const std::map<std::string, int64_t>& evidence);
// The same for a board whose every report is a match of its own (a daily board):
// the note, with the run's recording, goes with that board's next report of this
// score, not into the player's best match.
void NoteMatchFor(const std::string& board, int64_t score, const std::map<std::string, int64_t>& evidence);
// The program's recording of the run so far (a replay file's bytes, "" when
// there is none); a noted match keeps it so the service can check its score by
// replaying it. Cleared with an empty function.
void SetRunRecording(std::function<std::string()> recording);
// Who plays a run downloaded from the board (the program: it checks the bytes as
// any replay file and plays them apart from the player's own progress). Called on
// the world's thread. Cleared with an empty function.
using WatchHandler = std::function<void(const std::string& replay, const std::string& name, int64_t score)>;
void SetWatchHandler(WatchHandler handler);
// Hands a downloaded run to the handler; false when there is none.
bool Watch(const std::string& replay, const std::string& name, int64_t score);
// The player's display name as the profile holds it ("" until sign-in).
std::string PlayerName();
// A new display name, which must pass names::CheckName: kept in the profile
// (player.ini, written whole and atomically) and sent to the service when there
// is one (now if signed in, else at the next sign-in). `done` runs on the
// world's thread: saved or not, with a line for the player ("" when all went).
using RenameDone = std::function<void(bool saved, const std::string& message)>;
void Rename(const std::string& name, RenameDone done);
}  // namespace Games

// The engine's generic social operations; they go to the activated client and
// report failure (on the next frame) while none is active.
namespace Social {
void SetActive(GamesClient* client);
GamesClient* Active();
void AuthenticateLocalUser(GamesClient::Done done);
void ReportScore(int64_t score, const std::string& leaderboardId, GamesClient::Done done);
}  // namespace Social

}  // namespace eng
