#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace eng {

class World;
class GameObject;

// The per-frame hooks a component's class overrides. The world and the contact
// dispatch skip components whose class leaves a hook empty: most components
// (sprites, colliders, bodies) override none, and calling them all each step
// costs more than the few that do any work.
namespace HookBit {
enum : uint32_t {
  kFrame = 1u << 0,
  kPhysicsStep = 1u << 1,
  kCollisionBegin = 1u << 2,
  kTriggerStay = 1u << 3,
  kTriggerExit = 1u << 4,
  kGui = 1u << 5,
  kAll = ~0u,
};
}  // namespace HookBit

// Anything attached to a scene object: engine components (bodies, colliders,
// renderers, UI) and game behaviours. Override only the hooks you need.
class Component : public Entity {
 public:
  Component() = default;
  Component(const Component& o) : Entity(o), enabled(o.enabled) {}
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  GameObject* gameObject() const { return owner_; }
  bool enabled = true;
  bool isActiveAndEnabled() const;

  // Hooks, called by the world on its one thread.
  virtual void OnCreate() {}                           // at creation (first activation)
  virtual void OnStart() {}                            // once, before its first frame
  virtual void OnFrame() {}                            // each rendered frame
  virtual void OnPhysicsStep() {}                      // each fixed physics step, before the world steps
  virtual void OnCollisionBegin(GameObject* other) {}  // a collision with `other` began
  virtual void OnTriggerStay(GameObject* other) {}     // every physics step while `other` overlaps a trigger
  virtual void OnTriggerExit(GameObject* other) {}     // `other` left a trigger (or went away)
  virtual void OnGui() {}                              // immediate-mode GUI pass

  // Engine-side hooks: the object became active / inactive in the hierarchy,
  // the component is about to be deleted, the object's layer changed.
  virtual void OnActivated() {}
  virtual void OnDeactivated() {}
  virtual void OnDestroyed() {}
  virtual void OnLayerChanged() {}
  // Teardown order inside one destroyed tree: lower first (joints 0, colliders 1,
  // bodies 2 keeps Box2D from deleting a joint behind its component's back).
  virtual int DestroyOrder() const { return -1; }

  // Hook bits (HookBit::) this class overrides; Behaviour<> works them out, any
  // other class counts as overriding all.
  virtual uint32_t OverriddenHooks() const { return HookBit::kAll; }
  bool Overrides(uint32_t hook) const { return (hooks_ & hook) != 0; }

  // Copy for a clone; every link field must be listed in Links().
  virtual std::unique_ptr<Component> Clone() const = 0;
  virtual void Links(LinkVisitor& visit) {}

  // Delayed calls by name on scaled time; they lapse with the component.
  void Invoke(const std::string& name, float delaySeconds, std::function<void()> fn);
  void CancelInvoke(const std::string& name);
  bool IsInvoking(const std::string& name) const;

  bool created() const { return created_; }
  bool started() const { return started_; }
  bool destroyPending() const { return destroyPending_; }
  // Rises with every component attached in this world: creation order.
  uint64_t attachIndex() const { return attachIndex_; }

 private:
  friend class World;
  friend class GameObject;
  GameObject* owner_ = nullptr;
  uint64_t attachIndex_ = 0;
  bool created_ = false;
  bool started_ = false;
  bool activated_ = false;  // OnActivated ran without a matching OnDeactivated
  bool destroyPending_ = false;
  uint32_t hooks_ = HookBit::kAll;  // OverriddenHooks(), read once at attachment
};

namespace detail {
// &T::OnFrame has the type "pointer to member of the class that declares it":
// Component's own when no class in between overrides it. An override that cannot
// be named from here (private, ambiguous) counts as present.
#define ENG_HOOK_PROBE(Hook, Signature)                      \
  template <class T, class = void>                           \
  struct Overrides##Hook : std::true_type {};                \
  template <class T>                                         \
  struct Overrides##Hook<T, std::void_t<decltype(&T::Hook)>> \
      : std::bool_constant<!std::is_same_v<decltype(&T::Hook), Signature>> {};
ENG_HOOK_PROBE(OnFrame, void (Component::*)())
ENG_HOOK_PROBE(OnPhysicsStep, void (Component::*)())
ENG_HOOK_PROBE(OnCollisionBegin, void (Component::*)(GameObject*))
ENG_HOOK_PROBE(OnTriggerStay, void (Component::*)(GameObject*))
ENG_HOOK_PROBE(OnTriggerExit, void (Component::*)(GameObject*))
ENG_HOOK_PROBE(OnGui, void (Component::*)())
#undef ENG_HOOK_PROBE

template <class T>
constexpr uint32_t HookMask() {
  return (OverridesOnFrame<T>::value ? HookBit::kFrame : 0u) |
         (OverridesOnPhysicsStep<T>::value ? HookBit::kPhysicsStep : 0u) |
         (OverridesOnCollisionBegin<T>::value ? HookBit::kCollisionBegin : 0u) |
         (OverridesOnTriggerStay<T>::value ? HookBit::kTriggerStay : 0u) |
         (OverridesOnTriggerExit<T>::value ? HookBit::kTriggerExit : 0u) |
         (OverridesOnGui<T>::value ? HookBit::kGui : 0u);
}
}  // namespace detail

// Base for game behaviours and engine components: supplies Clone() by copy and
// the list of hooks the class overrides.
template <class Derived, class Base = Component>
class Behaviour : public Base {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  uint32_t OverriddenHooks() const override { return detail::HookMask<Derived>(); }
};

// A scene object: name, tag, layer, active flag, parent and ordered children,
// a local transform (x, y, depth z, rotation in degrees about the depth axis)
// and ordered components.
class GameObject : public Entity {
 public:
  std::string name;
  std::string tag;

  World& world() const { return *world_; }

  // Layers 0-31; a change is passed to the object's components at once.
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* Child(int index) const;                    // nullptr when out of range
  GameObject* FindChild(const std::string& name) const;  // direct child, whole name
  void SetParent(GameObject* parent, bool keepWorldPose = true);
  bool IsDescendantOf(const GameObject* ancestor) const;

  // Transform. Local values are relative to the parent.
  Vec3 localPosition() const { return localPos_; }
  float localRotation() const { return localRot_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(float deg);
  // World pose, kept until this object's or an ancestor's pose or parent changes.
  Vec3 position() const {
    if (worldDirty_) UpdateWorld();
    return worldPos_;
  }
  float rotation() const {  // world, degrees, not wrapped
    if (worldDirty_) UpdateWorld();
    return worldRot_;
  }
  float eulerZ() const { return WrapDeg360(rotation()); }  // world, 0..360
  void SetPosition(Vec3 p);                                // world
  void SetPosition(Vec2 p) { SetPosition(Vec3(p, position().z)); }
  void SetRotation(float deg);     // world
  SinCosPair worldSinCos() const;  // of rotation(), kept with it
  Vec2 right() const { return RotateBy({1, 0}, worldSinCos()); }
  Vec2 up() const { return RotateBy({0, 1}, worldSinCos()); }
  // z of the local rotation as a unit quaternion: sin(local angle / 2).
  float localQuatZ() const { return QuatZ(localRot_); }
  Vec2 TransformPoint(Vec2 local) const;         // local -> world
  Vec2 InverseTransformPoint(Vec2 world) const;  // world -> local
  // Bumped by every pose change of this object (not of its ancestors).
  uint32_t poseVersion() const { return poseVersion_; }
  // Rises whenever the world pose may have changed (a pose set on this object or
  // an ancestor, a new parent): an equal stamp means the same world pose.
  uint64_t worldPoseStamp() const {
    if (worldDirty_) UpdateWorld();
    return worldStamp_;
  }

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* Attach(std::unique_ptr<Component> c);

  bool destroyPending() const { return destroyPending_; }
  bool keepOnLoad() const { return keepOnLoad_; }
  // Rises with every object made in this world: the order of World::Objects().
  uint64_t creationIndex() const { return creationIndex_; }

 private:
  friend class World;
  explicit GameObject(World* w) : world_(w) {}
  void RefreshActiveInHierarchy(std::vector<GameObject*>* changed);
  // The cached world pose: computed with the same arithmetic, in the same order,
  // as walking up the parents each time (so the same bits), once per change.
  // A dirty object's descendants are all dirty too, so marking stops at the
  // first one that already is.
  void UpdateWorld() const;
  void MarkPoseDirty();

  World* world_;
  uint64_t creationIndex_ = 0;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool keepOnLoad_ = false;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vec3 localPos_;
  float localRot_ = 0;
  uint32_t poseVersion_ = 0;
  mutable bool worldDirty_ = true;
  uint64_t worldStamp_ = 0;  // bumped as the kept pose goes stale
  mutable bool trigKnown_ = false;
  mutable Vec3 worldPos_;
  mutable float worldRot_ = 0;
  mutable SinCosPair worldTrig_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Inline: the frame's hook walks ask it of every listed component.
inline bool Component::isActiveAndEnabled() const {
  return enabled && owner_ && owner_->activeInHierarchy() && !destroyPending_;
}

}  // namespace eng
