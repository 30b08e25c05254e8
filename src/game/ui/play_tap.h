#pragma once
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {

// The start prompt: after its first second it cycles "Tap !", "Shoot !", "Play !",
// a second each, until its object is destroyed.
class PlayTap : public eng::Behaviour<PlayTap> {
 public:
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
