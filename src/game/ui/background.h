#pragma once
#include <vector>

#include "engine/core/world.h"
#include "engine/render/sprite.h"

namespace game {

// The background picture: one of `images` chosen at random for the sprite
// renderer on this object. The last picture of the list is never chosen (with a
// single picture, that one).
class Background : public eng::Behaviour<Background> {
 public:
  std::vector<eng::Sprite> images;  // at least one

  void OnStart() override;
  // Index drawn for a list of n pictures (-1 for none).
  static int PickIndex(int n);
};

}  // namespace game
