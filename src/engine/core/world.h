#pragma once
#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace eng {

// Engine modules (physics, input, rendering, audio...) plug into the frame here.
// The core calls them at fixed points of the frame and knows nothing else of them.
class Module {
 public:
  virtual ~Module() = default;
  virtual void BeginFrame() {}             // phase 1: input
  virtual void PhysicsStep(float dt) {}    // phase 3: after OnPhysicsStep of behaviours
  virtual void EndFrame() {}               // after destruction and scene load
  virtual void Render() {}                 // phase 7
  virtual int Order() const { return 0; }  // modules run in ascending order
};

struct TimeState {
  double time = 0;  // scaled seconds since start
  double unscaledTime = 0;
  float deltaTime = 0;  // scaled duration of the last frame (fixed step inside physics)
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.f / 3.f;
  int targetFrameRate = 60;
  uint64_t frameCount = 0;
  uint64_t physicsSteps = 0;
  bool inPhysicsStep = false;
};

// The scene that was active at some moment; equal handles mean the same load.
struct SceneHandle {
  std::string name;
  int loadIndex = -1;
  bool operator==(const SceneHandle&) const = default;
};

using SceneBuilder = std::function<void(World&)>;

// Owns every scene object, runs the frame, the delayed calls and scene loads.
// Each thread has its own current world (the newest alive on it, and the one
// running a frame or a scene load); engine services reach it through
// World::Current(). Worlds on different threads share no mutable state, so
// several can run at once.
class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  static World& Current();
  static World* CurrentOrNull();

  // --- objects -------------------------------------------------------------
  GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
  // Deep copy of `source` and its subtree at a world position and rotation; links
  // inside the tree are remapped to the copy. The copy keeps the source's own
  // active flag: a clone of an inactive template waits for SetActive(true).
  GameObject* Instantiate(const GameObject* source, Vec3 position, float rotationDeg);
  void Destroy(GameObject* object);                 // with its subtree, at the end of the frame
  void Destroy(Component* component);               // one component, at the end of the frame
  void KeepOnLoad(GameObject* object);              // the object's root survives scene loads
  GameObject* Find(const std::string& name) const;  // active object, whole name
  std::vector<GameObject*> Objects() const;         // every live object, creation order
  // The same objects in the same order, without a copy: fn must not make objects.
  template <class Fn>
  void ForEachObject(Fn&& fn) const {
    for (const auto& o : objects_) fn(o.get());
  }
  // The objects with no parent, in creation order (ForEachObject's order), from a
  // list kept while the structure holds still: fn must not change the structure.
  template <class Fn>
  void ForEachRoot(Fn&& fn) const {
    const std::vector<GameObject*>& roots = Roots();
    [[maybe_unused]] const uint64_t before = structureVersion_;
    for (GameObject* o : roots) fn(o);
    assert(structureVersion_ == before && "ForEachRoot's fn changed the tree it walks");
  }
  size_t ObjectCount() const { return objects_.size(); }
  size_t ComponentCount() const { return order_.size(); }
  // Changes whenever an object is made, destroyed, moved in the hierarchy or
  // (de)activated, or a component is attached or removed: caches of the tree's
  // order (the UI's drawing order) stay valid while it holds still.
  uint64_t structureVersion() const { return structureVersion_; }
  Registry& registry() { return registry_; }

  // --- scenes --------------------------------------------------------------
  void RegisterScene(const std::string& name, SceneBuilder builder);
  bool HasScene(const std::string& name) const { return builders_.count(name) > 0; }
  void LoadScene(const std::string& name);     // at the end of the current frame
  void LoadSceneNow(const std::string& name);  // between frames (start-up, tests)
  const SceneHandle& activeScene() const { return activeScene_; }
  int sceneLoads() const { return sceneLoads_; }

  // --- time ----------------------------------------------------------------
  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }

  // --- frame ---------------------------------------------------------------
  void Frame(float realDeltaSeconds);
  void CallGui();  // the render module calls this inside its GUI pass
  bool quitRequested() const { return quitRequested_; }
  void RequestQuit() { quitRequested_ = true; }

  // --- delayed calls -------------------------------------------------------
  void Invoke(Component* owner, const std::string& name, float delay, std::function<void()> fn);
  void CancelInvoke(const Component* owner, const std::string& name);
  bool IsInvoking(const Component* owner, const std::string& name) const;
  size_t PendingInvokes() const { return invokes_.size(); }

  // --- modules -------------------------------------------------------------
  // Engine calls look modules up many times a step: by a slot number per module
  // class, not by a search.
  template <class T>
  T* GetModule() const {
    const size_t slot = ModuleSlot<T>();
    return slot < moduleSlots_.size() ? static_cast<T*>(moduleSlots_[slot]) : nullptr;
  }
  template <class T, class... Args>
  T& GetOrCreateModule(Args&&... args) {
    if (T* m = GetModule<T>()) return *m;
    auto m = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *m;
    AddModule(ModuleSlot<T>(), std::move(m));
    return ref;
  }

  // Thread-safe: background work hands results to the main thread through here;
  // they run at the start of the next frame.
  void Post(std::function<void()> fn);

  // Internal: used by GameObject and Component.
  void OnAttached(Component* c);
  void OnActiveChanged(GameObject* root);

 private:
  struct Pending {
    Handle owner;
    std::string name;
    double due;
    uint64_t seq;
    std::function<void()> fn;
  };
  class Scope;  // makes this world current for a call, then restores the previous one
  // A number of its own for each module class, the same in every world and thread.
  static size_t NextModuleSlot();
  template <class T>
  static size_t ModuleSlot() {
    static const size_t slot = NextModuleSlot();
    return slot;
  }
  void AddModule(size_t slot, std::unique_ptr<Module> m);
  void Activate(const std::vector<GameObject*>& objects);
  void RunPendingStarts();
  // Which entries of a hook list a walk visits: those live and under an active
  // object when the structure was as it is now.
  struct KeptWalk {
    std::vector<size_t> at;
    uint64_t structure = 0;
    size_t size = 0;
    bool known = false;
  };
  template <class Fn>
  void ForEachLive(std::vector<Handle>& list, KeptWalk& kept, Fn&& fn);
  void RunDueInvokes();
  void DrainPosted();
  void FlushDestroyed();
  void DestroyNow(GameObject* o);
  void DestroyComponentNow(Component* c);
  void LoadRequestedScene();
  void UnloadScene();
  GameObject* CloneTree(const GameObject* src, GameObject* parent, std::map<uint64_t, Handle>& map,
                        std::vector<Component*>& comps, std::vector<GameObject*>& objs);

  Registry registry_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Handle> order_;  // components in creation order
  // The components whose class overrides OnFrame, OnPhysicsStep, OnGui, in
  // creation order: the frame walks these, not every component.
  std::vector<Handle> frameOrder_, physicsOrder_, guiOrder_;
  KeptWalk frameKept_, physicsKept_, guiKept_;
  KeptWalk startKept_;  // the start queue's entries under active objects, after the last run
  std::vector<Handle> pendingStart_;
  std::vector<Handle> startBatch_, startWaiting_;  // RunPendingStarts' buffers
  std::vector<Handle> destroyObjects_;
  std::vector<Handle> destroyComponents_;
  std::vector<Pending> invokes_;
  uint64_t invokeSeq_ = 0;
  uint64_t objectsMade_ = 0, componentsAttached_ = 0;  // creation and attachment indices
  uint64_t structureVersion_ = 0;
  const std::vector<GameObject*>& Roots() const;
  mutable std::vector<GameObject*> roots_;  // ForEachRoot's list, made at rootsVersion_
  mutable uint64_t rootsVersion_ = 0;
  mutable bool rootsKnown_ = false;
  int building_ = 0;  // > 0 while a scene builder or a clone is being put together
  std::map<std::string, SceneBuilder> builders_;
  std::string requestedScene_;
  SceneHandle activeScene_;
  int sceneLoads_ = 0;
  TimeState time_;
  double physicsAccumulator_ = 0;
  bool quitRequested_ = false;
  std::vector<std::unique_ptr<Module>> modules_;
  std::vector<Module*> moduleSlots_;
  std::vector<Module*>
      moduleWalk_;  // Frame's copy of modules_ for one phase  // by ModuleSlot<T>(); null where this world has none
  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;
};

// Engine state that belongs to one world (the random generator, the screen size,
// the physics settings...), kept in a module of its own and made on first use.
// With no world current on the thread the state is the thread's `loose` copy;
// a world takes that copy as its start, so what a program sets up before its
// world exists (the seed, the app id) carries into it.
template <class T>
T& PerWorld(World& world, const T& loose) {
  struct Holder : Module {
    explicit Holder(const T& v) : value(v) {}
    T value;
  };
  return world.GetOrCreateModule<Holder>(loose).value;
}
template <class T>
T& PerWorld(T& loose) {
  World* w = World::CurrentOrNull();
  return w ? PerWorld(*w, loose) : loose;
}

// Short names for what behaviours ask of the engine.
namespace Time {
inline float delta() { return World::Current().time().deltaTime; }
inline float unscaledDelta() { return World::Current().time().unscaledDeltaTime; }
inline float fixedDelta() { return World::Current().time().fixedDeltaTime; }
inline float scale() { return World::Current().time().timeScale; }
inline void SetScale(float s) { World::Current().time().timeScale = s < 0 ? 0 : s; }
inline double now() { return World::Current().time().time; }
inline uint64_t frameCount() { return World::Current().time().frameCount; }
inline void SetTargetFrameRate(int fps) { World::Current().time().targetFrameRate = fps; }
inline int targetFrameRate() { return World::Current().time().targetFrameRate; }
}  // namespace Time

inline GameObject* Find(const std::string& name) { return World::Current().Find(name); }
inline void Destroy(GameObject* o) {
  if (o) World::Current().Destroy(o);
}
inline void Destroy(Component* c) {
  if (c) World::Current().Destroy(c);
}
inline GameObject* Instantiate(const GameObject* src, Vec3 pos, float rotDeg) {
  return World::Current().Instantiate(src, pos, rotDeg);
}

}  // namespace eng
