#pragma once
// The leaderboard screen shared by the games clients: a card over the frozen
// game with a title, a status line, ten rows of rank, name and score (and a
// watch button where the service keeps the run), a line for the player's own
// rank and a closing hint. Names and scores shrink, then cut
// with an ellipsis, to stay inside their columns whatever their length.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/services/screen_overlay.h"

namespace eng {

struct LeaderboardRow {
  int64_t rank = 0;
  std::string name;
  int64_t score = 0;
  bool mine = false;        // drawn in gold
  bool unverified = false;  // shown under the verified ones, marked: the service did not replay it
  std::string replayId;     // the service keeps the run of this score: the row offers to watch it
};

// Sits on a row's watch button.
class LeaderboardWatchTap : public Behaviour<LeaderboardWatchTap> {
 public:
  void Tapped() {
    if (onTap) onTap(row);
  }
  int row = 0;
  std::function<void(int row)> onTap;
};

class LeaderboardScreen {
 public:
  static constexpr int kRows = 10;
  LeaderboardScreen();

  // Up to kRows rows (the rest are left blank); `own` is the line under them.
  void Fill(const std::string& status, const std::vector<LeaderboardRow>& rows, const std::string& own = "");
  void Show(float autoCloseSeconds);
  bool showing() const { return overlay_.showing(); }
  ScreenOverlay& overlay() { return overlay_; }
  GameObject* Root() { return overlay_.Root(); }
  void BeginFrame() { overlay_.BeginFrame(); }
  void EndFrame() { overlay_.EndFrame(); }
  // A row's watch button was tapped (the screen closes, as at any tap).
  std::function<void(const LeaderboardRow& row)> onWatch;
  // The "change name" button was tapped (the screen closes, as at any tap).
  std::function<void()> onRename;
  const std::vector<LeaderboardRow>& rows() const { return rows_; }

 private:
  ScreenOverlay overlay_;
  Ref<Label> title_, status_, own_, hint_;
  Ref<GameObject> rename_;
  std::vector<Ref<Label>> rank_, name_, score_;
  std::vector<Ref<GameObject>> watch_;
  std::vector<LeaderboardRow> rows_;
};

}  // namespace eng
