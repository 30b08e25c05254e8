#pragma once
// World-space drawing components: camera, sprites, lines, particles.
#include <vector>

#include "engine/core/object.h"
#include "engine/render/sprite.h"

namespace eng {

// Orthographic camera. The world view is fixed: `orthographicSize` is half the
// view height in world units and the aspect is the reference 16:9; the window is
// letterboxed around it. A closer look (`zoom` > 1 about `focus`) enlarges the
// whole view, which then reaches past the screen's edges: world points, touches
// and scripted reference points all keep mapping through that one view, so what
// a point of the reference space hits stays the same.
class Camera : public Behaviour<Camera> {
 public:
  float orthographicSize = 10;
  Color background{0.1f, 0.1f, 0.12f, 1};
  static Camera* main();                        // the first active camera
  Vec2 ScreenToWorld(Vec2 screenPixels) const;  // screen: pixels, origin top left, y down
  Vec2 WorldToScreen(Vec2 world) const;
  // Where a jolt moves the picture, in world units: drawing only, so what a
  // touch hits and every seeded run stay as they are.
  Vec2 shake;
  float zoom = 1;         // 1: the 16:9 view fits the screen
  Vec2 focus;             // world units from the camera's position to the point at the screen's centre
  Rect Viewport() const;  // the 16:9 view in screen pixels: touches and world points map through it
  Rect DrawArea() const;  // the whole screen: the world shows beyond the view on wider or taller screens
  float PixelsPerUnit() const;
  Vec2 ReferenceToScreen(Vec2 ref) const;  // a point of the 1280x720 reference space (y down) on screen
  Vec2 WorldToDrawn(Vec2 world) const { return WorldToScreen(world - shake); }
};

// What the world pass draws. A drawable is on its world's draw list (see
// draw_list.h) while its object is active, so the renderer walks that list
// instead of every object; it is drawn while also enabled.
class Drawable : public Component {
 public:
  enum class Kind { kSprite, kLine, kParticles };
  virtual Kind kind() const = 0;
  int sortingOrder = 0;  // higher draws later (on top); equals draw in creation order

  void OnActivated() override;
  void OnDeactivated() override;
  void OnDestroyed() override;
};

class SpriteRenderer : public Behaviour<SpriteRenderer, Drawable> {
 public:
  Kind kind() const override { return Kind::kSprite; }
  Sprite sprite;
  Color color;      // unclamped; clamped only when drawn
  Vec2 size{1, 1};  // world units
  Vec2 offset;      // local offset from the object's origin
  bool flipX = false;
  bool flipY = false;
};

class LineRenderer : public Behaviour<LineRenderer, Drawable> {
 public:
  Kind kind() const override { return Kind::kLine; }
  std::vector<Vec3> points{{0, 0, 0}, {0, 0, 0}};  // world space
  float width = 0.05f;
  Color color;
  int positionCount() const { return static_cast<int>(points.size()); }
  void SetPositionCount(int n) { points.resize(n < 0 ? 0 : n); }
  void SetPosition(int i, Vec3 p) {
    if (i >= 0 && i < positionCount()) points[i] = p;
  }
  Vec3 GetPosition(int i) const { return (i >= 0 && i < positionCount()) ? points[i] : Vec3{}; }
};

// A small particle emitter for blood, flame, kindling and bursts. It emits while
// its object is active; particles live in world space.
class ParticleEmitter : public Behaviour<ParticleEmitter, Drawable> {
 public:
  ParticleEmitter() { sortingOrder = 50; }
  Kind kind() const override { return Kind::kParticles; }
  float rate = 30;          // particles per second while active
  int burst = 0;            // emitted at once on activation
  float lifetime = 0.6f;    // seconds
  float speed = 2;          // world units per second
  float spreadDeg = 180;    // half-angle around `directionDeg`
  float directionDeg = 90;  // in the object's frame
  Vec2 gravity{0, -9.81f};
  float startSize = 0.15f, endSize = 0.05f;
  Color startColor{1, 0, 0, 1}, endColor{0.5f, 0, 0, 0};
  int maxParticles = 200;
  bool loop = true;  // false: stop emitting after `duration`
  float duration = 0.3f;

  struct Particle {
    Vec2 pos, vel;
    float age = 0, life = 1;
  };
  const std::vector<Particle>& particles() const { return particles_; }
  void Simulate(float dt);  // advances emission and particles by dt seconds
  // Each activation starts a fresh emission: no frozen particles from last time.
  void OnActivated() override {
    Drawable::OnActivated();
    particles_.clear();
    emitted_ = 0;
    elapsed_ = 0;
    pendingBurst_ = true;
  }
  void OnFrame() override;  // simulates on scaled frame time

 private:
  std::vector<Particle> particles_;
  float emitted_ = 0, elapsed_ = 0;
  bool pendingBurst_ = false;
};

}  // namespace eng
