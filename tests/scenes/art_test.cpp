// The duel's pictures read at phone size: every figure part, helmet and arrow
// piece has an edge that stands at least 3:1 (luminance contrast) apart from
// every pixel of every sky it can be seen against.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "scenes/art.h"

namespace scenetest {
namespace {

struct Rgba {
  float r, g, b, a;
};

std::vector<Rgba> Painted(const eng::Sprite& s) {
  std::vector<uint8_t> px(static_cast<size_t>(4 * s->width * s->height));
  s->paint(px.data(), s->width, s->height);
  std::vector<Rgba> out;
  for (size_t i = 0; i < px.size(); i += 4)
    out.push_back({px[i] / 255.f, px[i + 1] / 255.f, px[i + 2] / 255.f, px[i + 3] / 255.f});
  return out;
}

float Luminance(const Rgba& c) {
  auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float Contrast(float la, float lb) { return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f); }

// The darkest and the lightest colour of a sprite's edge band (its outer six
// opaque pixels) walking in from the left, right, top and bottom through the
// middle: halo and outline, or outline and fill. Whichever of them stands
// further from a sky is what marks the shape against it.
std::vector<float> EdgeLuminances(const eng::Sprite& s) {
  const std::vector<Rgba> px = Painted(s);
  const int w = s->width, h = s->height;
  std::vector<float> out;
  auto walk = [&](int x, int y, int dx, int dy) {
    float lo = 2, hi = -1;
    int seen = 0;
    for (; x >= 0 && y >= 0 && x < w && y < h && seen < 6; x += dx, y += dy) {
      const Rgba& p = px[static_cast<size_t>(y * w + x)];
      if (p.a < 0.9f) continue;
      ++seen;
      lo = std::min(lo, Luminance(p));
      hi = std::max(hi, Luminance(p));
    }
    if (seen == 0) return;
    out.push_back(lo);
    out.push_back(hi);
  };
  walk(0, h / 2, 1, 0);
  walk(w - 1, h / 2, -1, 0);
  walk(w / 2, 0, 0, 1);
  walk(w / 2, h - 1, 0, -1);
  return out;
}

TEST(Art, FiguresAndArrowsStandThreeToOneApartFromEverySky) {
  const scenes::ArtSet& art = scenes::Art();
  struct Piece {
    std::string name;
    eng::Sprite sprite;
  };
  std::vector<Piece> pieces;
  for (const auto* fig : {&art.player, &art.bot}) {
    const char* who = fig == &art.player ? "player " : "bot ";
    for (auto [part, sprite] :
         {std::pair{"head", fig->head}, std::pair{"torso", fig->torso}, std::pair{"upper limb", fig->upperLimb},
          std::pair{"lower limb", fig->lowerLimb}, std::pair{"fist", fig->fist}})
      pieces.push_back({std::string(who) + part, sprite});
  }
  for (const eng::Sprite& h : art.helmets) pieces.push_back({"helmet", h});
  pieces.push_back({"arrow shaft", art.shaft});
  pieces.push_back({"arrow tail", art.tail});
  pieces.push_back({"plain head", art.headPlain});
  pieces.push_back({"fire head", art.headFire});
  pieces.push_back({"scatter head", art.headScatter});
  pieces.push_back({"heavy head", art.headHeavy});

  // The last background is never picked; every other one can be.
  ASSERT_EQ(art.backgrounds.size(), scenes::Skies().size());
  for (size_t k = 0; k + 1 < art.backgrounds.size(); ++k) {
    std::vector<float> sky;
    const std::vector<Rgba> px = Painted(art.backgrounds[k]);
    for (size_t i = 0; i < px.size(); i += 3) sky.push_back(Luminance(px[i]));
    for (const Piece& piece : pieces) {
      const std::vector<float> edge = EdgeLuminances(piece.sprite);
      ASSERT_GE(edge.size(), 2u) << piece.name;
      float worst = 1e9f;
      for (float l : sky) {
        float best = 0;
        for (float e : edge) best = std::max(best, Contrast(e, l));
        worst = std::min(worst, best);
      }
      EXPECT_GE(worst, 3.f) << piece.name << " on the " << scenes::Skies()[k].name << " sky";
      std::printf("contrast %-16s %-8s %.2f\n", piece.name.c_str(), scenes::Skies()[k].name, worst);
    }
  }
}

}  // namespace
}  // namespace scenetest

namespace {

// Alpha of one pixel of a sprite painted into memory.
int AlphaAt(const eng::Sprite& s, int x, int y) {
  std::vector<uint8_t> px(static_cast<size_t>(s->width) * s->height * 4);
  s->paint(px.data(), s->width, s->height);
  return px[(static_cast<size_t>(y) * s->width + x) * 4 + 3];
}

}  // namespace

// Triangles are the arrow points, the fletching and the hood's tip: a sign slip in
// the painter once left every one of them blank while boxes and circles drew.
TEST(Art, TrianglesAreFilledInside) {
  const scenes::ArtSet& art = scenes::Art();
  struct Case {
    const char* what;
    eng::Sprite sprite;
    int x, y;  // a point well inside a triangle of the picture
  } cases[] = {
      {"plain point", art.headPlain, 10, 16},
      {"fire point", art.headFire, 10, 16},
      {"fletching", art.tail, 20, 7},
  };
  for (const Case& c : cases) EXPECT_GT(AlphaAt(c.sprite, c.x, c.y), 200) << c.what;
}
