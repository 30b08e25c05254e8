#pragma once
// Watching a run downloaded from the games service's board: the world plays the
// replay (its own settings in memory, no games service), with a banner naming
// whose run it is and a way out at any time (the banner's Leave button or the
// back key). What the person at the window does reaches only the banner: the
// replay's own input drives the game.
#include <cstdint>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace app {

class WatchBanner : public eng::Module {
 public:
  explicit WatchBanner(std::string text) : text_(std::move(text)) {}
  int Order() const override { return -95; }  // after the input module and the replay player
  void BeginFrame() override;
  const std::string& text() const { return text_; }
  bool left() const { return left_; }

 private:
  std::string text_;
  eng::Ref<eng::UIRect> leave_;
  bool built_ = false, left_ = false;
};

// "watching NAME, score N" (the name cut to what a banner holds).
std::string WatchBannerText(const std::string& name, int64_t score);

}  // namespace app
