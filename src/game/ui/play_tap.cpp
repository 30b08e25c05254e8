#include "game/ui/play_tap.h"

namespace game {

void PlayTap::OnStart() {
  Invoke("Tap", 1.f, [this] { Tap(); });
}

void PlayTap::Tap() {
  Invoke("Shoot", 1.f, [this] { Shoot(); });
  SetText("Tap !");
}

void PlayTap::Shoot() {
  Invoke("Play", 1.f, [this] { Play(); });
  SetText("Shoot !");
}

void PlayTap::Play() {
  Invoke("Tap", 1.f, [this] { Tap(); });
  SetText("Play !");
}

void PlayTap::SetText(const char* text) {
  if (auto* label = PlayTapUIText.get()) label->text = text;
}

}  // namespace game
