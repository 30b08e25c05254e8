#include "game/ui/play_tap.h"

namespace game {

void PlayTap::OnStart() {
  Invoke("Tap", 1.f, [this] { Tap(); });
}

// Each line names the gesture that works, in the order the thumb does them.
void PlayTap::Tap() {
  Invoke("Shoot", 1.f, [this] { Shoot(); });
  SetText(kPress);
}

void PlayTap::Shoot() {
  Invoke("Play", 1.f, [this] { Play(); });
  SetText(kPull);
}

void PlayTap::Play() {
  Invoke("Tap", 1.f, [this] { Tap(); });
  SetText(kRelease);
}

void PlayTap::SetText(const char* text) {
  if (auto* label = PlayTapUIText.get()) label->text = text;
}

}  // namespace game
