#include "game/ui/background.h"

#include "engine/core/random.h"
#include "engine/render/components.h"

namespace game {

int Background::PickIndex(int n) {
  if (n <= 0) return -1;  // an empty list is a scene fault: leave the renderer alone
  if (n == 1) return 0;
  return eng::Random::RangeInt(0, n - 1);  // 0 to n - 2
}

void Background::OnStart() {
  const int index = PickIndex(static_cast<int>(images.size()));
  if (index < 0) return;
  if (auto* renderer = gameObject()->GetComponent<eng::SpriteRenderer>()) renderer->sprite = images[index];
}

}  // namespace game
