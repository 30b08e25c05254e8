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
  Canvas(uint8_t* px, int w, int h) : px_(px), w_(w), h_(h) {
    std::fill(px_, px_ + 4 * w * h, uint8_t{0});
  }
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

// A limb drawn lengthwise along x (the parts' long axis), rounded, with a darker
// rim so the parts read apart when they overlap.
Sprite Limb(const std::string& name, Color fill, Color band) {
  return Paint(name, 96, 28, [=](Canvas& c) {
    c.Box(0, 0, 96, 28, 13, Shade(fill, 0.55f));
    c.Box(2, 2, 94, 26, 11, fill);
    c.Box(60, 2, 74, 26, 0, band);
  });
}

FigureArt PlayerArt() {
  const Color skin{0.96f, 0.8f, 0.64f, 1}, hood{0.22f, 0.5f, 0.3f, 1}, tunic{0.27f, 0.58f, 0.36f, 1};
  const Color belt{0.45f, 0.3f, 0.16f, 1}, boot{0.5f, 0.34f, 0.2f, 1};
  FigureArt a;
  a.head = Paint("player head", 64, 64, [=](Canvas& c) {
    c.Circle(32, 32, 31, Shade(hood, 0.6f));
    c.Circle(32, 32, 29, hood);
    c.Triangle(30, 2, 60, 14, 50, 30, hood);    // the hood's tip, thrown back
    c.Circle(40, 36, 19, skin);                  // face toward +x: the player looks right
    c.Circle(48, 32, 3, Color{0.1f, 0.1f, 0.12f, 1});
  });
  a.torso = Paint("player torso", 64, 48, [=](Canvas& c) {
    c.Box(0, 0, 64, 48, 10, Shade(tunic, 0.6f));
    c.Box(2, 2, 62, 46, 8, tunic);
    c.Box(2, 38, 62, 44, 0, belt);
  });
  a.upperLimb = Limb("player upper", tunic, Shade(tunic, 0.8f));
  a.lowerLimb = Limb("player lower", boot, Shade(boot, 0.75f));
  a.fist = Paint("player fist", 32, 32, [=](Canvas& c) {
    c.Circle(16, 16, 15, Shade(skin, 0.7f));
    c.Circle(16, 16, 13, skin);
  });
  return a;
}

FigureArt BotArt() {
  const Color wax{0.72f, 0.68f, 0.78f, 1}, dark{0.34f, 0.3f, 0.42f, 1}, eye{1.f, 0.55f, 0.1f, 1};
  FigureArt a;
  a.head = Paint("bot head", 64, 64, [=](Canvas& c) {
    c.Box(4, 6, 60, 62, 12, dark);
    c.Box(7, 9, 57, 59, 10, wax);
    c.Triangle(8, 14, 4, 0, 20, 10, dark);   // horns: a silhouette no one mistakes for the archer
    c.Triangle(56, 14, 60, 0, 44, 10, dark);
    c.Box(8, 26, 28, 34, 3, eye);            // eyes toward -x: bots look left
    c.Box(8, 44, 30, 48, 2, dark);
  });
  a.torso = Paint("bot torso", 64, 48, [=](Canvas& c) {
    c.Box(0, 0, 64, 48, 6, dark);
    c.Box(3, 3, 61, 45, 4, wax);
    c.Box(26, 3, 38, 45, 0, Shade(wax, 0.82f));
  });
  a.upperLimb = Limb("bot upper", wax, dark);
  a.lowerLimb = Limb("bot lower", Shade(wax, 0.85f), dark);
  a.fist = Paint("bot fist", 32, 32, [=](Canvas& c) {
    c.Box(1, 1, 31, 31, 6, dark);
    c.Box(4, 4, 28, 28, 4, wax);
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
    c.Triangle(1, 16, 24, 4, 24, 28, metal);  // point toward -x
    c.Box(22, 12, 32, 20, 2, accent);
  });
}

Sprite Background(const std::string& name, Color skyTop, Color skyLow, Color hills, Color moon, float moonX) {
  return Paint(name, 320, 180, [=](Canvas& c) {
    for (int y = 0; y < c.h(); ++y) {
      float t = static_cast<float>(y) / (c.h() - 1);
      Color row{skyTop.r + (skyLow.r - skyTop.r) * t, skyTop.g + (skyLow.g - skyTop.g) * t,
                skyTop.b + (skyLow.b - skyTop.b) * t, 1};
      for (int x = 0; x < c.w(); ++x) c.Blend(x, y, row, 1);
    }
    c.Circle(moonX, 38, 16, moon);
    // Two bands of rolling moor.
    c.Shape([](float x, float y) { return 118 + 10 * std::sin(x * 0.03f) + 6 * std::sin(x * 0.071f + 1) - y; },
            Shade(hills, 1.25f));
    c.Shape([](float x, float y) { return 140 + 8 * std::sin(x * 0.045f + 2) - y; }, hills);
  });
}

ArtSet Build() {
  ArtSet s;
  s.player = PlayerArt();
  s.bot = BotArt();
  s.bow = Bow("player bow", Color{0.62f, 0.4f, 0.2f, 1});
  s.botBow = Bow("bot bow", Color{0.3f, 0.26f, 0.34f, 1});
  s.shaft = Paint("arrow shaft", 96, 8, [](Canvas& c) { c.Box(0, 1, 96, 7, 3, Color{0.85f, 0.72f, 0.5f, 1}); });
  s.tail = Paint("arrow tail", 32, 24, [](Canvas& c) {
    c.Triangle(4, 12, 30, 0, 22, 12, Color{0.95f, 0.95f, 0.95f, 1});
    c.Triangle(4, 12, 30, 24, 22, 12, Color{0.85f, 0.85f, 0.88f, 1});
  });
  s.headPlain = ArrowHeadArt("head plain", Color{0.75f, 0.78f, 0.82f, 1}, Color{0.4f, 0.4f, 0.45f, 1});
  s.headFire = ArrowHeadArt("head fire", Color{1.f, 0.55f, 0.15f, 1}, Color{0.8f, 0.2f, 0.1f, 1});
  s.headScatter = Paint("head scatter", 32, 32, [](Canvas& c) {
    c.Triangle(1, 8, 20, 2, 20, 14, Color{0.55f, 0.8f, 1.f, 1});
    c.Triangle(1, 24, 20, 18, 20, 30, Color{0.55f, 0.8f, 1.f, 1});
    c.Triangle(4, 16, 22, 10, 22, 22, Color{0.75f, 0.9f, 1.f, 1});
    c.Box(20, 10, 32, 22, 2, Color{0.25f, 0.35f, 0.55f, 1});
  });
  s.headHeavy = Paint("head heavy", 32, 32, [](Canvas& c) {
    c.Circle(12, 16, 11, Color{0.3f, 0.3f, 0.34f, 1});
    c.Triangle(0, 16, 14, 6, 14, 26, Color{0.45f, 0.45f, 0.5f, 1});
    c.Box(18, 11, 32, 21, 2, Color{0.2f, 0.2f, 0.22f, 1});
  });
  const Color steel{0.7f, 0.72f, 0.78f, 1}, brass{0.85f, 0.68f, 0.3f, 1}, iron{0.45f, 0.46f, 0.5f, 1};
  for (Color metal : {steel, brass, iron}) {
    s.helmets.push_back(Paint("helmet", 64, 40, [metal](Canvas& c) {
      c.Shape([](float x, float y) { return std::hypot((x - 32) / 30.f, (y - 36) / 34.f) * 30 - 30; },
              Shade(metal, 0.6f));
      c.Shape([](float x, float y) { return std::hypot((x - 32) / 28.f, (y - 36) / 31.f) * 28 - 28; }, metal);
      c.Box(0, 32, 64, 40, 3, Shade(metal, 0.5f));
    }));
  }
  s.backgrounds = {
      Background("bg dusk", {0.16f, 0.14f, 0.3f, 1}, {0.75f, 0.45f, 0.4f, 1}, {0.18f, 0.2f, 0.16f, 1},
                 {1.f, 0.92f, 0.7f, 1}, 250),
      Background("bg night", {0.03f, 0.05f, 0.12f, 1}, {0.2f, 0.25f, 0.35f, 1}, {0.1f, 0.12f, 0.14f, 1},
                 {0.9f, 0.93f, 1.f, 1}, 70),
      Background("bg sunrise", {0.45f, 0.6f, 0.8f, 1}, {0.98f, 0.8f, 0.55f, 1}, {0.3f, 0.36f, 0.22f, 1},
                 {1.f, 0.98f, 0.85f, 1}, 160),
      Background("bg storm", {0.2f, 0.22f, 0.25f, 1}, {0.42f, 0.44f, 0.46f, 1}, {0.2f, 0.22f, 0.2f, 1},
                 {0.7f, 0.7f, 0.7f, 1}, 280),
  };
  s.ground = Paint("ground", 256, 96, [](Canvas& c) {
    c.Box(0, 0, 256, 96, 0, Color{0.28f, 0.22f, 0.16f, 1});
    c.Box(0, 0, 256, 14, 0, Color{0.3f, 0.48f, 0.22f, 1});
    for (int i = 0; i < 14; ++i) c.Circle(10.f + i * 18.f, 40.f + (i * 37) % 40, 4, Color{0.22f, 0.17f, 0.12f, 1});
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
  s.panel = eng::Art::RoundedBox(128, 64, 16);
  s.button = eng::Art::RoundedBox(96, 96, 22, Color{}, Color{0, 0, 0, 0.35f}, 3);
  return s;
}

}  // namespace

const ArtSet& Art() {
  static const ArtSet set = Build();
  return set;
}

}  // namespace scenes
