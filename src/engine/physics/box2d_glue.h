#pragma once
// Small conversions between the engine's types and Box2D's (physics internals only).
#include <box2d/box2d.h>

#include "engine/core/object.h"
#include "engine/physics/physics.h"

namespace eng {

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 ToVec(const b2Vec2& v) { return {v.x, v.y}; }

inline b2BodyType ToB2(BodyType t) {
  switch (t) {
    case BodyType::Dynamic: return b2_dynamicBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Static: return b2_staticBody;
  }
  return b2_staticBody;
}

// The object's world pose (the object keeps it cached until a pose above it changes).
inline PhysicsPose WorldPose(const GameObject* o) { return {o->position().xy(), o->rotation()}; }
inline PhysicsPose LocalPose(const GameObject* o) { return {o->localPosition().xy(), o->localRotation()}; }
inline PhysicsPose BodyPose(const b2Body* b) { return {ToVec(b->GetPosition()), b->GetAngle() * kRad2Deg}; }

// `b` expressed in the frame `a`, brought out into a's parent frame.
inline PhysicsPose Compose(PhysicsPose a, PhysicsPose b) { return {a.p + Rotate(b.p, a.deg), a.deg + b.deg}; }

// Pose of `o` in the frame of its ancestor (or itself), from the local transforms
// alone so the result does not wobble with the ancestor's world pose. False when
// `ancestor` is not above `o`.
inline bool RelativePose(const GameObject* o, const GameObject* ancestor, PhysicsPose* out) {
  PhysicsPose rel;
  for (const GameObject* x = o; x != ancestor; x = x->parent()) {
    if (!x) return false;
    rel = Compose(LocalPose(x), rel);
  }
  *out = rel;
  return true;
}

inline void Teleport(b2Body* b, PhysicsPose pose) { b->SetTransform(ToB2(pose.p), pose.deg * kDeg2Rad); }

}  // namespace eng
