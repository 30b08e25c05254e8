#pragma once
// The leaderboard screen shared by the games clients: a card over the frozen
// game with a title, a status line, ten rows of rank, name and score, a line for
// the player's own rank and a closing hint. Names and scores shrink, then cut
// with an ellipsis, to stay inside their columns whatever their length.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/screen_overlay.h"

namespace eng {

struct LeaderboardRow {
  int64_t rank = 0;
  std::string name;
  int64_t score = 0;
  bool mine = false;  // drawn in gold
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

 private:
  ScreenOverlay overlay_;
  Ref<Label> title_, status_, own_, hint_;
  std::vector<Ref<Label>> rank_, name_, score_;
};

}  // namespace eng
