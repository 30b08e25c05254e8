#pragma once
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {

// The start prompt: after its first second it cycles the three steps of a shot,
// a second each, until its object is destroyed.
class PlayTap : public eng::Behaviour<PlayTap> {
 public:
  static constexpr const char* kPress = "Press in the ring";
  static constexpr const char* kPull = "Pull back";
  static constexpr const char* kRelease = "Let go to shoot";

  eng::Ref<eng::Label> PlayTapUIText;  // the prompt's text

  void OnStart() override;
  void Links(eng::LinkVisitor& v) override { v(PlayTapUIText); }

  // run-time state
  void Tap();
  void Shoot();
  void Play();

 private:
  void SetText(const char* text);
};

}  // namespace game
