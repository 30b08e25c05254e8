/*
 * Keeps the object tree and its world poses, which are computed only when read. A new local pose
 * or parent marks the object and its descendants dirty; the next read works the pose out again
 * from the parent's. World-space setters convert into the parent's frame and store local values
 * only. Active changes, new components and delayed calls are passed on to the World.
 */
#include "engine/core/object.h"

#include <cassert>

#include "engine/core/world.h"

namespace eng {

void Component::Invoke(const std::string& name, float delaySeconds, std::function<void()> fn) {
  assert(owner_ && "Invoke needs a component attached to an object");
  owner_->world().Invoke(this, name, delaySeconds, std::move(fn));
}
void Component::CancelInvoke(const std::string& name) {
  if (owner_) owner_->world().CancelInvoke(this, name);
}
bool Component::IsInvoking(const std::string& name) const { return owner_ && owner_->world().IsInvoking(this, name); }

void GameObject::SetLayer(int layer) {
  // Clamped before the comparison: asking for 40 on layer 31 changes nothing and notifies no one.
  layer = ClampInt(layer, 0, 31);
  if (layer == layer_) return;
  layer_ = layer;
  for (auto& c : components_) c->OnLayerChanged();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  world_->OnActiveChanged(this);
}

// Reads the parent's flag without recomputing it, so a walk must start below an up-to-date parent.
// `changed` receives parents before their children.
void GameObject::RefreshActiveInHierarchy(std::vector<GameObject*>* changed) {
  bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    if (changed) changed->push_back(this);
  }
  for (GameObject* c : children_) c->RefreshActiveInHierarchy(changed);
}

GameObject* GameObject::Child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[index];
}

GameObject* GameObject::FindChild(const std::string& n) const {
  for (GameObject* c : children_)
    if (c->name == n && !c->destroyPending_) return c;
  return nullptr;
}

bool GameObject::IsDescendantOf(const GameObject* ancestor) const {
  for (const GameObject* o = parent_; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPose) {
  // A parent from the object's own subtree would close a loop and the walks up the parents would
  // never end.
  if (parent == parent_ || parent == this || (parent && parent->IsDescendantOf(this))) return;
  // Read before relinking; afterwards the same calls would answer relative to the new parent.
  Vec3 wp = position();
  float wr = rotation();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  MarkPoseDirty();
  if (keepWorldPose) {
    SetPosition(wp);
    SetRotation(wr);
  }
  world_->OnActiveChanged(this);
}

void GameObject::SetLocalPosition(Vec3 p) {
  localPos_ = p;
  ++poseVersion_;
  MarkPoseDirty();
}
void GameObject::SetLocalRotation(float deg) {
  localRot_ = deg;
  ++poseVersion_;
  MarkPoseDirty();
}

void GameObject::UpdateWorld() const {
  if (!parent_) {
    worldPos_ = localPos_;
    worldRot_ = localRot_;
  } else {
    const Vec3 pp = parent_->position();
    // With the parent at (10, 0) turned 90 degrees, local (2, 0) becomes the offset (0, 2), so
    // world (10, 2).
    const Vec2 r = RotateBy(localPos_.xy(), parent_->worldSinCos());
    worldPos_ = {pp.x + r.x, pp.y + r.y, pp.z + localPos_.z};
    worldRot_ = parent_->worldRot_ + localRot_;
  }
  worldDirty_ = false;
  // The sine and cosine wait until worldSinCos() is asked for them.
  trigKnown_ = false;
}

SinCosPair GameObject::worldSinCos() const {
  if (worldDirty_) UpdateWorld();
  if (!trigKnown_) {
    worldTrig_ = SinCosDeg(worldRot_);
    trigKnown_ = true;
  }
  return worldTrig_;
}

void GameObject::MarkPoseDirty() {
  if (worldDirty_) return;
  worldDirty_ = true;
  ++worldStamp_;  // read only when clean: every change after a read passes here
  for (GameObject* c : children_) c->MarkPoseDirty();
}

void GameObject::SetPosition(Vec3 p) {
  if (!parent_) {
    SetLocalPosition(p);
    return;
  }
  const Vec3 pp = parent_->position();
  const float pr = parent_->rotation();
  // Undoes UpdateWorld(): under that same parent, world (10, 2) gives the offset (0, 2), turned
  // back to local (2, 0).
  const Vec2 l = RotateBy(p.xy() - pp.xy(), SinCosNegated(parent_->worldSinCos(), pr));
  SetLocalPosition({l.x, l.y, p.z - pp.z});
}

void GameObject::SetRotation(float deg) { SetLocalRotation(parent_ ? deg - parent_->rotation() : deg); }

Vec2 GameObject::TransformPoint(Vec2 local) const { return position().xy() + RotateBy(local, worldSinCos()); }
Vec2 GameObject::InverseTransformPoint(Vec2 world) const {
  return RotateBy(world - position().xy(), SinCosNegated(worldSinCos(), rotation()));
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // Owner and list entry are set before the world is told of the component.
  raw->owner_ = this;
  components_.push_back(std::move(c));
  world_->OnAttached(raw);
  return raw;
}

}  // namespace eng
