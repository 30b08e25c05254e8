#include "engine/core/world.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/log.h"

namespace eng {
namespace {
thread_local World* gCurrent = nullptr;  // one thread runs one world at a time
// The worlds alive on this thread, oldest first: when the current one ends, the
// newest still alive takes over, whatever order they end in.
thread_local std::vector<World*> gLive;

bool IsLive(World* w) { return w && std::find(gLive.begin(), gLive.end(), w) != gLive.end(); }

// Remaps links that point into the source tree onto the copy; others stay.
class RemapVisitor : public LinkVisitor {
 public:
  explicit RemapVisitor(const std::map<uint64_t, Handle>& m) : map_(m) {}
  void Visit(Handle& h) override {
    auto it = map_.find(PackHandle(h));
    if (it != map_.end()) h = it->second;
  }

 private:
  const std::map<uint64_t, Handle>& map_;
};
}  // namespace

// --- registry ---------------------------------------------------------------

Registry::Registry() {
  static std::atomic<uint32_t> next{0};  // unique across threads: a handle never resolves in another world
  serial_ = ++next;
}

Handle Registry::Add(Entity* e) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
  }
  slots_[index].ptr = e;
  e->handle_ = {index, slots_[index].gen, serial_};
  return e->handle_;
}

void Registry::Remove(Entity* e) {
  Handle h = e->handle_;
  if (Get(h) != e) return;
  Slot& s = slots_[h.index];
  s.ptr = nullptr;
  if (++s.gen == 0) s.gen = 1;  // generation 0 is reserved for "no target"
  free_.push_back(h.index);
}

Entity* detail::Resolve(Handle h) { return gCurrent ? gCurrent->registry().Get(h) : nullptr; }

// --- world --------------------------------------------------------------------

class World::Scope {
 public:
  explicit Scope(World* w) : saved_(gCurrent) { gCurrent = w; }
  // The saved world may have ended meanwhile (a frame that destroyed it).
  ~Scope() { gCurrent = IsLive(saved_) ? saved_ : (gLive.empty() ? nullptr : gLive.back()); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  World* saved_;
};

World::World() {
  gLive.push_back(this);
  gCurrent = this;
}

World::~World() {
  World* const before = gCurrent;
  gCurrent = this;  // teardown hooks resolve links through this world
  for (auto& o : objects_)
    if (!o->parent_) Destroy(o.get());
  FlushDestroyed();
  while (!modules_.empty()) modules_.pop_back();  // last added goes first
  moduleSlots_.clear();
  gLive.erase(std::remove(gLive.begin(), gLive.end(), this), gLive.end());
  // Another world that was current stays so; else the newest one still alive.
  gCurrent = before != this && IsLive(before) ? before : (gLive.empty() ? nullptr : gLive.back());
}

World& World::Current() {
  if (!gCurrent) {
    // Not a null dereference in any build: say what went wrong and stop.
    std::fputs("tallowmoor: no world exists on this thread: create an eng::World before using the engine\n", stderr);
    std::abort();
  }
  return *gCurrent;
}
World* World::CurrentOrNull() { return gCurrent; }

size_t World::NextModuleSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

void World::AddModule(size_t slot, std::unique_ptr<Module> m) {
  if (slot >= moduleSlots_.size()) moduleSlots_.resize(slot + 1, nullptr);
  moduleSlots_[slot] = m.get();
  modules_.push_back(std::move(m));
  std::stable_sort(modules_.begin(), modules_.end(),
                   [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
}

GameObject* World::CreateObject(const std::string& name, GameObject* parent) {
  auto owned = std::unique_ptr<GameObject>(new GameObject(this));
  GameObject* o = owned.get();
  o->name = name;
  o->creationIndex_ = ++objectsMade_;
  ++structureVersion_;
  registry_.Add(o);
  objects_.push_back(std::move(owned));
  if (parent) {
    o->parent_ = parent;
    parent->children_.push_back(o);
    o->activeInHierarchy_ = parent->activeInHierarchy_;
  }
  return o;
}

void World::OnAttached(Component* c) {
  c->hooks_ = c->OverriddenHooks();
  c->attachIndex_ = ++componentsAttached_;
  ++structureVersion_;
  registry_.Add(c);
  order_.push_back(c->handle());
  if (c->Overrides(HookBit::kFrame)) frameOrder_.push_back(c->handle());
  if (c->Overrides(HookBit::kPhysicsStep)) physicsOrder_.push_back(c->handle());
  if (c->Overrides(HookBit::kGui)) guiOrder_.push_back(c->handle());
  if (building_ == 0 && c->owner_->activeInHierarchy_) Activate({c->owner_});
}

void World::OnActiveChanged(GameObject* root) {
  ++structureVersion_;
  std::vector<GameObject*> changed;
  root->RefreshActiveInHierarchy(&changed);
  if (building_ > 0) return;  // the builder's end activates what is active then
  std::vector<GameObject*> activated;
  for (GameObject* o : changed) {
    if (o->activeInHierarchy_) {
      activated.push_back(o);
      continue;
    }
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->activated_) {
        c->activated_ = false;
        c->OnDeactivated();
      }
    }
  }
  if (!activated.empty()) Activate(activated);
}

// Engine components first (bodies, colliders...), then the creation hooks, so a
// behaviour's OnCreate already finds its physics in place.
void World::Activate(const std::vector<GameObject*>& objects) {
  // Careful: OnCreate may add components to the object being walked, or
  // deactivate or destroy it; components added meanwhile are activated too.
  auto walk = [](GameObject* o, auto&& fn) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      if (!o->activeInHierarchy_ || o->destroyPending_) return;
      Component* c = o->components_[i].get();
      if (!c->destroyPending_) fn(c);
    }
  };
  auto activate = [](Component* c) {
    if (c->activated_) return;
    c->activated_ = true;
    c->OnActivated();
  };
  for (GameObject* o : objects) walk(o, activate);
  for (GameObject* o : objects) {
    walk(o, [&](Component* c) {
      activate(c);
      if (c->created_) return;
      c->created_ = true;
      pendingStart_.push_back(c->handle());
      c->OnCreate();
    });
  }
}

GameObject* World::CloneTree(const GameObject* src, GameObject* parent, std::map<uint64_t, Handle>& map,
                             std::vector<Component*>& comps, std::vector<GameObject*>& objs) {
  GameObject* o = CreateObject(parent ? src->name : src->name + "(Clone)", parent);
  o->tag = src->tag;
  o->layer_ = src->layer_;
  o->activeSelf_ = src->activeSelf_;
  o->activeInHierarchy_ = src->activeSelf_ && (!parent || parent->activeInHierarchy_);
  o->localPos_ = src->localPos_;
  o->localRot_ = src->localRot_;
  map[PackHandle(src->handle())] = o->handle();
  objs.push_back(o);
  for (auto& c : src->components_) {
    if (c->destroyPending_) continue;
    Component* copy = o->Attach(c->Clone());
    map[PackHandle(c->handle())] = copy->handle();
    comps.push_back(copy);
  }
  for (GameObject* child : src->children_)
    if (!child->destroyPending_) CloneTree(child, o, map, comps, objs);
  return o;
}

GameObject* World::Instantiate(const GameObject* source, Vec3 position, float rotationDeg) {
  assert(source && "Instantiate needs a template object");
  std::map<uint64_t, Handle> map;
  std::vector<Component*> comps;
  std::vector<GameObject*> objs;
  ++building_;
  GameObject* root = CloneTree(source, nullptr, map, comps, objs);
  RemapVisitor remap(map);
  for (Component* c : comps) c->Links(remap);
  root->SetLocalPosition(position);
  root->SetLocalRotation(rotationDeg);
  --building_;
  if (building_ == 0 && root->activeInHierarchy_) Activate(objs);
  return root;
}

void World::Destroy(GameObject* o) {
  if (!o || o->destroyPending_) return;
  ++structureVersion_;
  std::vector<GameObject*> stack{o};
  while (!stack.empty()) {
    GameObject* x = stack.back();
    stack.pop_back();
    x->destroyPending_ = true;
    for (auto& c : x->components_) c->destroyPending_ = true;
    for (GameObject* ch : x->children_) stack.push_back(ch);
  }
  destroyObjects_.push_back(o->handle());
}

void World::Destroy(Component* c) {
  if (!c || c->destroyPending_) return;
  ++structureVersion_;
  c->destroyPending_ = true;
  destroyComponents_.push_back(c->handle());
}

void World::KeepOnLoad(GameObject* o) {
  while (o && o->parent_) o = o->parent_;
  if (o) o->keepOnLoad_ = true;
}

GameObject* World::Find(const std::string& name) const {
  for (auto& o : objects_)
    if (o->activeInHierarchy_ && !o->destroyPending_ && o->name == name) return o.get();
  return nullptr;
}

// Objects are made, destroyed and given another parent only with a structure
// change, so the list made at the last change is still the one.
const std::vector<GameObject*>& World::Roots() const {
  if (rootsKnown_ && rootsVersion_ == structureVersion_) return roots_;
  roots_.clear();
  for (const auto& o : objects_)
    if (!o->parent_) roots_.push_back(o.get());
  rootsVersion_ = structureVersion_;
  rootsKnown_ = true;
  return roots_;
}

std::vector<GameObject*> World::Objects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (auto& o : objects_) out.push_back(o.get());
  return out;
}

void World::DestroyComponentNow(Component* c) {
  c->OnDestroyed();
  GameObject* owner = c->owner_;
  registry_.Remove(c);
  auto& list = owner->components_;
  list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }), list.end());
}

void World::DestroyNow(GameObject* root) {
  std::vector<GameObject*> tree{root};
  for (size_t i = 0; i < tree.size(); ++i)
    for (GameObject* ch : tree[i]->children_) tree.push_back(ch);
  std::vector<Component*> comps;
  for (GameObject* o : tree)
    for (auto& c : o->components_) comps.push_back(c.get());
  std::stable_sort(comps.begin(), comps.end(),
                   [](Component* a, Component* b) { return a->DestroyOrder() < b->DestroyOrder(); });
  for (Component* c : comps) c->OnDestroyed();
  if (root->parent_) std::erase(root->parent_->children_, root);
  for (Component* c : comps) registry_.Remove(c);
  for (GameObject* o : tree) registry_.Remove(o);
}

void World::FlushDestroyed() {
  bool any = false;
  while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
    any = true;
    std::vector<Handle> comps, objs;
    comps.swap(destroyComponents_);
    objs.swap(destroyObjects_);
    for (Handle h : comps)
      if (auto* c = static_cast<Component*>(registry_.Get(h))) DestroyComponentNow(c);
    for (Handle h : objs)
      if (auto* o = static_cast<GameObject*>(registry_.Get(h))) DestroyNow(o);
  }
  if (!any) return;
  ++structureVersion_;
  // Deleting owners deletes their components too; drop every stale entry.
  std::erase_if(objects_, [this](const auto& o) { return registry_.Get(o->handle()) != o.get(); });
  for (std::vector<Handle>* list : {&order_, &frameOrder_, &physicsOrder_, &guiOrder_})
    std::erase_if(*list, [this](Handle h) { return !registry_.Get(h); });
  std::erase_if(pendingStart_, [this](Handle h) { return !registry_.Get(h); });
  std::erase_if(invokes_, [this](const Pending& p) { return !registry_.Get(p.owner); });
}

// --- scenes -----------------------------------------------------------------------

void World::RegisterScene(const std::string& name, SceneBuilder builder) { builders_[name] = std::move(builder); }

void World::LoadScene(const std::string& name) { requestedScene_ = name; }

void World::UnloadScene() {
  for (auto& o : objects_)
    if (!o->parent_ && !o->keepOnLoad_) Destroy(o.get());
  FlushDestroyed();
}

void World::LoadSceneNow(const std::string& name) {
  Scope scope(this);
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    Log("Scene \"" + name +
        "\" is not registered; staying in the current scene. Register it with World::RegisterScene.");
    return;
  }
  UnloadScene();
  activeScene_ = {name, sceneLoads_++};
  size_t firstNew = objects_.size();
  ++building_;
  it->second(*this);
  --building_;
  std::vector<GameObject*> fresh;
  for (size_t i = 0; i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (i >= firstNew || !o->components_.empty()) fresh.push_back(o);
  }
  Activate(fresh);
}

void World::LoadRequestedScene() {
  if (requestedScene_.empty()) return;
  std::string name;
  name.swap(requestedScene_);
  LoadSceneNow(name);
}

// --- delayed calls ------------------------------------------------------------------

void World::Invoke(Component* owner, const std::string& name, float delay, std::function<void()> fn) {
  Pending p{owner->handle(), name, time_.time + std::max(0.f, delay), invokeSeq_++, std::move(fn)};
  auto at = std::upper_bound(invokes_.begin(), invokes_.end(), p, [](const Pending& a, const Pending& b) {
    return a.due < b.due || (a.due == b.due && a.seq < b.seq);
  });
  invokes_.insert(at, std::move(p));
}

void World::CancelInvoke(const Component* owner, const std::string& name) {
  Handle h = owner->handle();
  std::erase_if(invokes_, [&](const Pending& p) { return p.owner == h && p.name == name; });
}

bool World::IsInvoking(const Component* owner, const std::string& name) const {
  Handle h = owner->handle();
  return std::any_of(invokes_.begin(), invokes_.end(),
                     [&](const Pending& p) { return p.owner == h && p.name == name; });
}

// Runs calls due by now in due order (ties in scheduling order). Calls scheduled
// while this runs wait for the next frame, even with no delay.
void World::RunDueInvokes() {
  const uint64_t limit = invokeSeq_;
  for (;;) {
    auto it = std::find_if(invokes_.begin(), invokes_.end(),
                           [&](const Pending& p) { return p.due > time_.time || p.seq < limit; });
    if (it == invokes_.end() || it->due > time_.time) return;
    Pending p = std::move(*it);
    invokes_.erase(it);
    auto* c = static_cast<Component*>(registry_.Get(p.owner));
    if (c && !c->destroyPending_) p.fn();
  }
}

// --- frame ------------------------------------------------------------------------------

void World::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(postMutex_);
  posted_.push_back(std::move(fn));
}

void World::DrainPosted() {
  std::vector<std::function<void()>> run;
  {
    std::lock_guard<std::mutex> lock(postMutex_);
    run.swap(posted_);
  }
  for (auto& fn : run) fn();
}

namespace {
// The first n entries of `list` that are live and under an active object, as
// `kept` remembers them for the structure at `structure`.
template <class Kept>
void KeepUnderActive(const Registry& registry, const std::vector<Handle>& list, size_t n, uint64_t structure,
                     Kept& kept) {
  kept.at.clear();
  for (size_t i = 0; i < n; ++i) {
    auto* c = static_cast<Component*>(registry.Get(list[i]));
    if (c && c->gameObject() && c->gameObject()->activeInHierarchy()) kept.at.push_back(i);
  }
  kept.structure = structure;
  kept.size = n;
  kept.known = true;
}
}  // namespace

void World::RunPendingStarts() {
  // The queue gains entries, and an entry's object its activity, only with a
  // structure change: while the structure holds still since the last run, only
  // the entries under active objects (disabled ones) can have become ready, and
  // if none has, the queue stays as it is.
  if (startKept_.known && startKept_.structure == structureVersion_ && startKept_.size == pendingStart_.size()) {
    bool ready = false;
    for (size_t i : startKept_.at) {
      auto* c = static_cast<Component*>(registry_.Get(pendingStart_[i]));
      if (c && !c->started_ && c->isActiveAndEnabled()) {
        ready = true;
        break;
      }
    }
    if (!ready) return;
  }
  // Two reused buffers: this runs twice a step, and an inactive template's
  // components wait here for as long as the template lives.
  startWaiting_.clear();  // created but inactive or disabled: start later
  while (!pendingStart_.empty()) {
    startBatch_.clear();
    startBatch_.swap(pendingStart_);
    for (Handle h : startBatch_) {
      auto* c = static_cast<Component*>(registry_.Get(h));
      if (!c || c->started_) continue;
      if (!c->isActiveAndEnabled()) {
        startWaiting_.push_back(h);
        continue;
      }
      c->started_ = true;
      c->OnStart();
    }
  }
  pendingStart_.swap(startWaiting_);
  KeepUnderActive(registry_, pendingStart_, pendingStart_.size(), structureVersion_, startKept_);
}

// A component leaves the registry, and an object's activity changes, only with a
// structure change; so while the structure holds still the entries that were
// gone or under an inactive object when the walk list was made are skipped by
// the full check anyway (about half of a duel's: the templates' components). If
// a hook changes the structure, the rest of the walk is the full check again.
template <class Fn>
void World::ForEachLive(std::vector<Handle>& list, KeptWalk& kept, Fn&& fn) {
  const size_t n = list.size();  // components added meanwhile wait for their start
  auto live = [this](Handle h) -> Component* {
    auto* c = static_cast<Component*>(registry_.Get(h));
    return c && c->started_ && c->isActiveAndEnabled() ? c : nullptr;
  };
  if (!kept.known || kept.structure != structureVersion_ || kept.size != n)
    KeepUnderActive(registry_, list, n, structureVersion_, kept);
  const uint64_t structure = structureVersion_;
  for (size_t k = 0; k < kept.at.size(); ++k) {
    const size_t i = kept.at[k];
    if (Component* c = live(list[i])) fn(c);
    if (structureVersion_ != structure) {
      for (size_t j = i + 1; j < n && j < list.size(); ++j)
        if (Component* c = live(list[j])) fn(c);
      return;
    }
  }
}

void World::CallGui() {
  ForEachLive(guiOrder_, guiKept_, [](Component* c) { c->OnGui(); });
}

void World::Frame(float realDeltaSeconds) {
  Scope scope(this);
  // Careful: a module made during a module call (the first sound started in a
  // collision callback) would reallocate the list being walked; walk a copy,
  // kept in one reused buffer (each phase refills it before walking it).
  auto modules = [this]() -> const std::vector<Module*>& {
    moduleWalk_.clear();
    for (auto& m : modules_) moduleWalk_.push_back(m.get());
    return moduleWalk_;
  };
  DrainPosted();
  for (Module* m : modules()) m->BeginFrame();  // 1. input

  float dt = std::clamp(realDeltaSeconds, 0.f, time_.maximumDeltaTime);  // 2. time
  time_.unscaledDeltaTime = dt;
  time_.deltaTime = dt * time_.timeScale;
  time_.unscaledTime += dt;
  time_.time += time_.deltaTime;

  physicsAccumulator_ += time_.deltaTime;  // 3. physics on scaled time
  const float frameDelta = time_.deltaTime;
  while (physicsAccumulator_ >= time_.fixedDeltaTime - 1e-7) {
    physicsAccumulator_ -= time_.fixedDeltaTime;
    time_.deltaTime = time_.fixedDeltaTime;
    time_.inPhysicsStep = true;
    RunPendingStarts();
    ForEachLive(physicsOrder_, physicsKept_, [](Component* c) { c->OnPhysicsStep(); });
    for (Module* m : modules()) m->PhysicsStep(time_.fixedDeltaTime);
    time_.inPhysicsStep = false;
    ++time_.physicsSteps;
  }
  time_.deltaTime = frameDelta;

  RunPendingStarts();  // 4. behaviours
  ForEachLive(frameOrder_, frameKept_, [](Component* c) { c->OnFrame(); });

  RunDueInvokes();  // 5. delayed calls

  FlushDestroyed();  // 6. destruction, then a requested scene load
  LoadRequestedScene();
  for (Module* m : modules()) m->EndFrame();

  for (Module* m : modules()) m->Render();  // 7. render
  ++time_.frameCount;
}

}  // namespace eng
