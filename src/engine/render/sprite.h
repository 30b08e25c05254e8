#pragma once
// Procedural sprites: white-based pictures painted once into textures, so a tint
// multiplies as expected. A sprite is only a description until it is first drawn,
// so headless runs that never render pay nothing for art.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace eng {

struct SpriteData {
  std::string name;
  int width = 1, height = 1;  // texture pixels
  // Fills width*height RGBA pixels (0xRRGGBBAA as bytes R,G,B,A in memory order).
  std::function<void(uint8_t* rgba, int width, int height)> paint;
  Vec2 pivot{0.5f, 0.5f};  // centre of rotation, 0..1 of the picture
};
using Sprite = std::shared_ptr<const SpriteData>;

// Art helpers; sizes in texture pixels. Colours default to white for tinting.
namespace Art {
Sprite RoundedBox(int w, int h, int radius, Color fill = {}, Color outline = {0, 0, 0, 0}, int outlineWidth = 0);
Sprite Circle(int diameter, Color fill = {}, Color outline = {0, 0, 0, 0}, int outlineWidth = 0);
Sprite VerticalGradient(int w, int h, Color top, Color bottom);
Sprite Custom(std::string name, int w, int h, std::function<void(uint8_t*, int, int)> paint);
}  // namespace Art

}  // namespace eng
