#include "scenes/art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/math.h"

namespace scenes {
namespace {

using eng::Color;
using eng::Sprite;

// A tiny painter over an RGBA buffer: shapes with a soft one-pixel edge, drawn
// over what is already there. y grows downward, as in the texture.
class Canvas {
 public:
  Canvas(uint8_t* px, int w, int h) : px_(px), w_(w), h_(h) { std::fill(px_, px_ + 4 * w * h, uint8_t{0}); }
  int w() const { return w_; }
  int h() const { return h_; }

  void Blend(int x, int y, Color c, float cover) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || cover <= 0) return;
    uint8_t* p = px_ + 4 * (y * w_ + x);
    float a = eng::Clamp01(c.a * cover);
    float da = p[3] / 255.f;
    float oa = a + da * (1 - a);
    if (oa <= 0) return;
    auto mix = [&](int i, float s) {
      float d = p[i] / 255.f;
      p[i] = Byte((s * a + d * da * (1 - a)) / oa);
    };
    mix(0, c.r);
    mix(1, c.g);
    mix(2, c.b);
    p[3] = Byte(oa);
  }
  // Any shape given by a signed distance (negative inside), in pixels.
  void Shape(const std::function<float(float, float)>& dist, Color c) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) Blend(x, y, c, eng::Clamp01(0.5f - dist(x + 0.5f, y + 0.5f)));
  }
  void Circle(float cx, float cy, float r, Color c) {
    Shape([=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, c);
  }
  void Box(float x0, float y0, float x1, float y1, float radius, Color c) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
    radius = std::min({radius, hx, hy});
    Shape(
        [=](float x, float y) {
          float qx = std::fabs(x - cx) - (hx - radius), qy = std::fabs(y - cy) - (hy - radius);
          float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
          return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - radius;
        },
        c);
  }
  // A thick segment with round ends.
  void Segment(float ax, float ay, float bx, float by, float r, Color c) {
    Shape(
        [=](float x, float y) {
          float vx = bx - ax, vy = by - ay, wx = x - ax, wy = y - ay;
          float t = eng::Clamp01((wx * vx + wy * vy) / std::max(1e-6f, vx * vx + vy * vy));
          return std::hypot(wx - vx * t, wy - vy * t) - r;
        },
        c);
  }
  void Triangle(float ax, float ay, float bx, float by, float cx, float cy, Color c) {
    Shape(
        [=](float x, float y) {
          auto edge = [&](float px, float py, float qx, float qy) {
            float ex = qx - px, ey = qy - py, len = std::max(1e-6f, std::hypot(ex, ey));
            return ((x - px) * ey - (y - py) * ex) / len;
          };
          // Inside, every edge function has the sign of the winding: make it negative.
          float s = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0 ? 1.f : -1.f;
          return std::max({edge(ax, ay, bx, by) * s, edge(bx, by, cx, cy) * s, edge(cx, cy, ax, ay) * s});
        },
        c);
  }

 private:
  static uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(eng::Clamp01(v) * 255.f)); }
  uint8_t* px_;
  int w_, h_;
};

Sprite Paint(const std::string& name, int w, int h, std::function<void(Canvas&)> fn) {
  return eng::Art::Custom("scene/" + name, w, h, [fn](uint8_t* rgba, int pw, int ph) {
    Canvas c(rgba, pw, ph);
    fn(c);
  });
}

Color Shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// A limb drawn lengthwise along x (the parts' long axis), rounded, inside the
// edge every figure part has: a pale halo, then a dark outline. One of the two
// stands out against any sky, light or dark, and the parts read apart where
// they overlap.
Sprite Limb(const std::string& name, Color fill, Color band) {
  return Paint(name, 96, 28, [=](Canvas& c) {
    c.Box(0, 0, 96, 28, 14, kHalo);
    c.Box(2, 2, 94, 26, 12, kOutline);
    c.Box(5, 5, 91, 23, 9, fill);
    c.Box(60, 5, 72, 23, 0, band);
  });
}

FigureArt PlayerArt() {
  const Color skin{0.96f, 0.8f, 0.64f, 1}, hood{0.22f, 0.5f, 0.3f, 1}, tunic{0.27f, 0.58f, 0.36f, 1};
  const Color belt{0.45f, 0.3f, 0.16f, 1}, boot{0.5f, 0.34f, 0.2f, 1};
  FigureArt a;
  a.head = Paint("player head", 64, 64, [=](Canvas& c) {
    c.Circle(32, 32, 31.5f, kHalo);
    c.Circle(32, 32, 29, kOutline);
    c.Circle(32, 32, 26, hood);
    c.Circle(41, 35, 17, skin);  // face toward +x: the player looks right
    c.Circle(49, 31, 3, kOutline);
  });
  a.torso = Paint("player torso", 64, 48, [=](Canvas& c) {
    c.Box(0, 0, 64, 48, 11, kHalo);
    c.Box(3, 3, 61, 45, 9, kOutline);
    c.Box(7, 7, 57, 41, 6, tunic);
    c.Box(7, 33, 57, 39, 0, belt);
  });
  a.upperLimb = Limb("player upper", tunic, Shade(tunic, 0.8f));
  a.lowerLimb = Limb("player lower", boot, Shade(boot, 0.75f));
  a.fist = Paint("player fist", 32, 32, [=](Canvas& c) {
    c.Circle(16, 16, 15.5f, kHalo);
    c.Circle(16, 16, 13, kOutline);
    c.Circle(16, 16, 9.5f, skin);
  });
  return a;
}

FigureArt BotArt() {
  const Color wax{0.72f, 0.68f, 0.78f, 1}, dark{0.34f, 0.3f, 0.42f, 1}, eye{1.f, 0.55f, 0.1f, 1};
  FigureArt a;
  a.head = Paint("bot head", 64, 64, [=](Canvas& c) {
    // Horns: a silhouette no one mistakes for the archer.
    c.Triangle(6, 16, 1, 0, 22, 11, kHalo);
    c.Triangle(58, 16, 63, 0, 42, 11, kHalo);
    c.Box(1, 4, 63, 64, 14, kHalo);
    c.Triangle(8, 14, 4, 2, 20, 10, kOutline);
    c.Triangle(56, 14, 60, 2, 44, 10, kOutline);
    c.Box(4, 7, 60, 61, 12, kOutline);
    c.Box(8, 11, 56, 57, 9, wax);
    c.Box(9, 26, 29, 34, 3, eye);  // eyes toward -x: bots look left
    c.Box(9, 44, 30, 48, 2, dark);
  });
  a.torso = Paint("bot torso", 64, 48, [=](Canvas& c) {
    c.Box(0, 0, 64, 48, 8, kHalo);
    c.Box(3, 3, 61, 45, 6, kOutline);
    c.Box(7, 7, 57, 41, 3, wax);
    c.Box(27, 7, 37, 41, 0, Shade(wax, 0.82f));
  });
  a.upperLimb = Limb("bot upper", wax, dark);
  a.lowerLimb = Limb("bot lower", Shade(wax, 0.85f), dark);
  a.fist = Paint("bot fist", 32, 32, [=](Canvas& c) {
    c.Box(0, 0, 32, 32, 8, kHalo);
    c.Box(3, 3, 29, 29, 6, kOutline);
    c.Box(7, 7, 25, 25, 3, wax);
  });
  return a;
}

// A bow in the shaft's frame: grip toward -x (where the arrow leaves), tips at
// the string's ends. The picture spans x -0.5..0.5 and y -1..1 of its size.
Sprite Bow(const std::string& name, Color wood) {
  return Paint(name, 48, 128, [=](Canvas& c) {
    // Points along an arc from the top tip (x 40) through the grip (x 8).
    const int n = 24;
    for (int i = 0; i < n; ++i) {
      float t0 = static_cast<float>(i) / n, t1 = static_cast<float>(i + 1) / n;
      auto at = [](float t) {
        float a = (t - 0.5f) * 2.6f;
        return std::pair<float, float>{44 - 34 * std::cos(a * 0.6f), 64 + 58 * std::sin(a * 0.6f) / std::sin(0.78f)};
      };
      auto [ax, ay] = at(t0);
      auto [bx, by] = at(t1);
      float thick = 3.5f + 2.5f * (1 - std::fabs(t0 - 0.5f) * 2);
      c.Segment(ax, ay, bx, by, thick, wood);
    }
    c.Box(6, 54, 18, 74, 3, Shade(wood, 0.6f));  // grip wrap
  });
}

Sprite ArrowHeadArt(const std::string& name, Color metal, Color accent) {
  return Paint(name, 32, 32, [=](Canvas& c) {
    c.Triangle(0, 16, 26, 1, 26, 31, kOutline);  // point toward -x
    c.Triangle(4, 16, 23, 6, 23, 26, metal);
    c.Box(21, 11, 32, 21, 2, kOutline);
    c.Box(23, 13, 32, 19, 1, accent);
  });
}

// The sky as painted: 432x252 pixels over kSkyWidth x kSkyHeight world units,
// centred on the view. The gradient and the hills are laid out in world units,
// so the 16:9 view looks as it always did and a wider or taller screen shows more
// of the same moor.
Sprite Background(const Sky& sky) {
  constexpr int kW = 432, kH = 252;
  return Paint(std::string("bg ") + sky.name, kW, kH, [sky](Canvas& c) {
    const float ppuX = kW / kSkyWidth, ppuY = kH / kSkyHeight;
    auto worldX = [=](float px) { return px / ppuX - kSkyWidth / 2; };
    auto pixelY = [=](float wy) { return (kSkyHeight / 2 - wy) * ppuY; };
    for (int y = 0; y < c.h(); ++y) {
      const float wy = kSkyHeight / 2 - (y + 0.5f) / ppuY;
      const float t = eng::Clamp01((10 - wy) / 20);  // top to low across the 16:9 view's height
      Color row{sky.top.r + (sky.low.r - sky.top.r) * t, sky.top.g + (sky.low.g - sky.top.g) * t,
                sky.top.b + (sky.low.b - sky.top.b) * t, 1};
      for (int x = 0; x < c.w(); ++x) c.Blend(x, y, row, 1);
    }
    c.Circle((sky.sunAt.x + kSkyWidth / 2) * ppuX, pixelY(sky.sunAt.y), sky.sunRadius * ppuX, sky.sun);
    // Two bands of rolling moor; `along` is the distance in the old 320-pixel picture.
    auto band = [=](float x, float base, auto wave) {
      const float along = (worldX(x) + 17.4f) * (320 / 34.8f);
      return pixelY(10 - (base + wave(along)) * (20 / 180.f));
    };
    c.Shape(
        [=](float x, float y) {
          return band(x, 118, [](float a) { return 10 * std::sin(a * 0.03f) + 6 * std::sin(a * 0.071f + 1); }) - y;
        },
        Shade(sky.hills, 1.25f));
    c.Shape([=](float x, float y) { return band(x, 140, [](float a) { return 8 * std::sin(a * 0.045f + 2); }) - y; },
            sky.hills);
  });
}

ArtSet Build() {
  ArtSet s;
  s.player = PlayerArt();
  s.bot = BotArt();
  s.bow = Bow("player bow", Color{0.62f, 0.4f, 0.2f, 1});
  s.botBow = Bow("bot bow", Color{0.3f, 0.26f, 0.34f, 1});
  // A light core between dark edges: one of the two reads against any sky.
  s.shaft = Paint("arrow shaft", 96, 10, [](Canvas& c) {
    c.Box(0, 0, 96, 10, 4, kOutline);
    c.Box(1, 3, 95, 7, 2, Color{0.92f, 0.8f, 0.58f, 1});
  });
  s.tail = Paint("arrow tail", 32, 24, [](Canvas& c) {
    c.Triangle(2, 12, 32, -1, 23, 12, kOutline);
    c.Triangle(2, 12, 32, 25, 23, 12, kOutline);
    c.Triangle(6, 12, 29, 2, 21, 12, Color{0.95f, 0.95f, 0.95f, 1});
    c.Triangle(6, 12, 29, 22, 21, 12, Color{0.85f, 0.85f, 0.88f, 1});
  });
  s.headPlain = ArrowHeadArt("head plain", Color{0.75f, 0.78f, 0.82f, 1}, Color{0.4f, 0.4f, 0.45f, 1});
  s.headFire = ArrowHeadArt("head fire", Color{1.f, 0.74f, 0.32f, 1}, Color{0.85f, 0.25f, 0.1f, 1});
  s.headScatter = Paint("head scatter", 32, 32, [](Canvas& c) {
    c.Triangle(-2, 8, 22, 0, 22, 16, kOutline);
    c.Triangle(-2, 24, 22, 16, 22, 32, kOutline);
    c.Box(18, 8, 32, 24, 3, kOutline);
    c.Triangle(1, 8, 20, 2, 20, 14, Color{0.55f, 0.8f, 1.f, 1});
    c.Triangle(1, 24, 20, 18, 20, 30, Color{0.55f, 0.8f, 1.f, 1});
    c.Triangle(4, 16, 22, 10, 22, 22, Color{0.75f, 0.9f, 1.f, 1});
    c.Box(20, 10, 32, 22, 2, Color{0.25f, 0.35f, 0.55f, 1});
  });
  s.headHeavy = Paint("head heavy", 32, 32, [](Canvas& c) {
    // Dark iron: a pale halo marks it on a dark sky, the outline on a light one.
    c.Circle(13, 16, 13, kHalo);
    c.Box(16, 8, 32, 24, 3, kHalo);
    c.Circle(13, 16, 11, kOutline);
    c.Box(18, 10, 32, 22, 2, kOutline);
    c.Circle(13, 16, 8, Color{0.38f, 0.38f, 0.43f, 1});
    c.Triangle(2, 16, 14, 9, 14, 23, Color{0.5f, 0.5f, 0.55f, 1});
  });
  const Color steel{0.7f, 0.72f, 0.78f, 1}, brass{0.85f, 0.68f, 0.3f, 1}, iron{0.45f, 0.46f, 0.5f, 1};
  for (Color metal : {steel, brass, iron}) {
    s.helmets.push_back(Paint("helmet", 64, 40, [metal](Canvas& c) {
      c.Shape([](float x, float y) { return std::hypot((x - 32) / 32.f, (y - 37) / 37.f) * 32 - 32; }, kHalo);
      c.Box(0, 31, 64, 40, 4, kHalo);
      c.Shape([](float x, float y) { return std::hypot((x - 32) / 30.f, (y - 37) / 34.f) * 30 - 30; }, kOutline);
      c.Shape([](float x, float y) { return std::hypot((x - 32) / 26.f, (y - 37) / 30.f) * 26 - 26; }, metal);
      c.Box(2, 32, 62, 38, 3, kOutline);
    }));
  }
  for (const Sky& sky : Skies()) s.backgrounds.push_back(Background(sky));
  // 18 x 8 world units: the ground's collider and, to its left, what a 21:9 screen shows.
  s.ground = Paint("ground", 330, 96, [](Canvas& c) {
    c.Box(0, 0, 330, 96, 0, Color{0.28f, 0.22f, 0.16f, 1});
    c.Box(0, 0, 330, 14, 0, Color{0.3f, 0.48f, 0.22f, 1});
    for (int i = 0; i < 18; ++i) c.Circle(10.f + i * 18.f, 40.f + (i * 37) % 40, 4, Color{0.22f, 0.17f, 0.12f, 1});
  });
  s.pillar = Paint("pillar", 48, 256, [](Canvas& c) {
    c.Box(0, 0, 48, 256, 4, Color{0.25f, 0.24f, 0.27f, 1});
    c.Box(4, 0, 44, 256, 2, Color{0.42f, 0.4f, 0.44f, 1});
    for (int y = 24; y < 256; y += 32) c.Box(4, static_cast<float>(y), 44, y + 3.f, 0, Color{0.3f, 0.29f, 0.32f, 1});
  });
  s.stand = Paint("stand", 96, 16, [](Canvas& c) {
    c.Box(0, 0, 96, 16, 4, Color{0.36f, 0.3f, 0.24f, 1});
    c.Box(2, 2, 94, 8, 2, Color{0.52f, 0.44f, 0.34f, 1});
  });
  s.logo = Paint("logo", 512, 128, [](Canvas& c) {
    c.Box(0, 0, 512, 128, 28, Color{0.08f, 0.07f, 0.1f, 0.65f});
    c.Segment(40, 96, 472, 96, 4, Color{0.96f, 0.78f, 0.32f, 1});
  });
  s.soundOn = Paint("sound on", 48, 48, [](Canvas& c) {
    const Color w{1, 1, 1, 1};
    c.Box(6, 18, 16, 30, 2, w);
    c.Triangle(14, 24, 28, 8, 28, 40, w);
    c.Segment(34, 16, 38, 24, 2.5f, w);
    c.Segment(38, 24, 34, 32, 2.5f, w);
  });
  s.soundOff = Paint("sound off", 48, 48, [](Canvas& c) {
    const Color w{1, 1, 1, 1};
    c.Box(6, 18, 16, 30, 2, w);
    c.Triangle(14, 24, 28, 8, 28, 40, w);
    c.Segment(32, 16, 44, 32, 2.5f, Color{1, 0.35f, 0.3f, 1});
    c.Segment(44, 16, 32, 32, 2.5f, Color{1, 0.35f, 0.3f, 1});
  });
  s.arrowIcon = Paint("arrow icon", 24, 64, [](Canvas& c) {
    c.Box(8, 12, 16, 60, 3, kOutline);
    c.Triangle(12, 0, 23, 20, 1, 20, kOutline);
    c.Triangle(12, 44, 23, 64, 1, 64, kOutline);
    c.Box(10, 14, 14, 56, 1, Color{0.92f, 0.8f, 0.58f, 1});
    c.Triangle(12, 4, 19, 17, 5, 17, Color{0.8f, 0.82f, 0.86f, 1});
    c.Triangle(12, 48, 20, 62, 4, 62, Color{0.95f, 0.95f, 0.95f, 1});
  });
  s.edgeGlow = Paint("edge glow", 64, 36, [](Canvas& c) {
    for (int y = 0; y < c.h(); ++y)
      for (int x = 0; x < c.w(); ++x) {
        // Distance to the nearest edge, 0 at the edge, 1 a sixth of the way in.
        const float dx = std::min(x + 0.5f, c.w() - x - 0.5f) / (c.w() / 6.f);
        const float dy = std::min(y + 0.5f, c.h() - y - 0.5f) / (c.h() / 6.f);
        const float k = 1 - eng::Clamp01(std::min(dx, dy));
        c.Blend(x, y, Color{0.85f, 0.05f, 0.05f, 1}, k * k);
      }
  });
  s.panel = eng::Art::RoundedBox(128, 64, 16);
  s.button = eng::Art::RoundedBox(96, 96, 22, Color{}, Color{0, 0, 0, 0.35f}, 3);
  return s;
}

}  // namespace

// Suns sit high and well off the middle, clear of the title and the prompts at
// every screen shape.
const std::vector<Sky>& Skies() {
  static const std::vector<Sky> skies = {
      {"dusk",
       {0.16f, 0.14f, 0.3f, 1},
       {0.75f, 0.45f, 0.4f, 1},
       {0.18f, 0.2f, 0.16f, 1},
       {1.f, 0.92f, 0.7f, 1},
       {9.8f, 5.3f},
       1.74f},
      {"night",
       {0.03f, 0.05f, 0.12f, 1},
       {0.2f, 0.25f, 0.35f, 1},
       {0.1f, 0.12f, 0.14f, 1},
       {0.9f, 0.93f, 1.f, 1},
       {-9.8f, 5.3f},
       1.74f},
      {"sunrise",
       {0.45f, 0.6f, 0.8f, 1},
       {0.98f, 0.8f, 0.55f, 1},
       {0.3f, 0.36f, 0.22f, 1},
       {1.f, 0.98f, 0.85f, 1},
       {12.2f, 5.3f},
       1.74f},
      {"storm",
       {0.2f, 0.22f, 0.25f, 1},
       {0.42f, 0.44f, 0.46f, 1},
       {0.2f, 0.22f, 0.2f, 1},
       {0.7f, 0.7f, 0.7f, 1},
       {13.f, 5.3f},
       1.74f},
  };
  return skies;
}

const ArtSet& Art() {
  static const ArtSet set = Build();
  return set;
}

}  // namespace scenes
