#pragma once
// A full-screen service screen (an interstitial, a leaderboard) built from engine UI
// objects kept across scene loads. While it shows, the game behind it is frozen:
// the time scale is held at 0 and restored when the player closes it, to whatever
// the game itself asked for meanwhile. A tap (press and release while it shows) or
// the back key closes it; with no display it closes itself after a while of
// unscaled time, since nobody could tap it.
#include <functional>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace eng {

// Sits on the overlay's full-screen button, so a tap on it lands here instead of
// on the buttons underneath.
class OverlayTap : public Behaviour<OverlayTap> {
 public:
  void Tapped() { tapped = true; }
  bool tapped = false;
};

class ScreenOverlay {
 public:
  static constexpr int kSortingOrder = 30000;  // above every scene UI

  // `build` fills a fresh root (already carrying its backdrop); it runs again if
  // the root was ever destroyed.
  ScreenOverlay(std::string objectName, Color backdrop, std::function<void(GameObject& root)> build);

  GameObject* Root();  // created on first use, kept across loads, inactive when hidden
  // autoCloseSeconds <= 0 waits for the player.
  void Show(float autoCloseSeconds);
  void Close();
  bool showing() const { return showing_; }
  // Call once per frame before the behaviours run (Module::BeginFrame, after
  // input): the back key that closes the screen is its own, the game never sees it.
  void BeginFrame();
  // Call once per frame after the behaviours ran (Module::EndFrame).
  void EndFrame();
  std::function<void()> onClosed;
  // Off: a tap closes nothing (a screen with its own buttons); the back key still does.
  bool closeOnTap = true;

 private:
  std::string name_;
  Color backdrop_;
  std::function<void(GameObject&)> build_;
  Ref<GameObject> root_;
  Ref<OverlayTap> tap_;
  bool showing_ = false;
  bool frozen_ = false;    // the time scale has been taken over
  float resumeScale_ = 1;  // what the game wants once the screen is gone
  uint64_t shownFrame_ = 0;
  bool pressSeen_ = false;  // a press began while showing
  bool backTaken_ = false;  // the back key went down while showing
  float autoClose_ = 0;
  float shownFor_ = 0;  // unscaled seconds
};

// UI helpers for service screens: a child with a rectangle placed from the centre
// of its parent and a label or an image on it.
GameObject* AddUIChild(GameObject& parent, const std::string& name, Vec2 centreOffset, Vec2 size);
Label* AddUILabel(GameObject& parent, const std::string& name, const std::string& text, Vec2 centreOffset, Vec2 size,
                  int fontSize, Color color, TextAlign align = TextAlign::MiddleCenter);

// True when nobody can see or tap the screen: no video, or SDL's offscreen/dummy
// drivers. SetHeadless overrides the guess (the program knows best).
bool IsHeadless();
void SetHeadless(bool headless);

}  // namespace eng
