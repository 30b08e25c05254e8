#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace eng {

// A generation handle: slot index plus the generation the slot had when the
// target was registered. A destroyed target bumps the generation, so old handles
// resolve to nothing instead of dangling.
struct Handle {
  uint32_t index = 0;
  uint32_t gen = 0;    // 0 never names a live target
  uint32_t world = 0;  // serial of the world that issued it: a handle kept past its
                       // world (a static link in a test) never resolves in the next one
  bool operator==(const Handle&) const = default;
};

// Index and generation in one 64-bit word, for map keys and Box2D's user data. Never
// a pointer-sized integer: wasm32 pointers are 32 bits. The world serial is left
// out; whoever unpacks knows which world the word came from.
constexpr uint64_t PackHandle(Handle h) { return (static_cast<uint64_t>(h.index) << 32) | h.gen; }
constexpr Handle UnpackHandle(uint64_t bits, uint32_t world) {
  return Handle{static_cast<uint32_t>(bits >> 32), static_cast<uint32_t>(bits & 0xffffffffu), world};
}

// Base of everything a link can point at: scene objects and components.
class Entity {
 public:
  Entity() = default;
  Entity(const Entity&) {}  // a copy is a new entity: it gets its own handle
  Entity& operator=(const Entity&) { return *this; }
  virtual ~Entity() = default;
  Handle handle() const { return handle_; }

 private:
  friend class World;
  friend class Registry;
  Handle handle_;
};

// Slot table shared by objects and components of one world.
class Registry {
 public:
  Registry();
  Handle Add(Entity* e);
  void Remove(Entity* e);
  Entity* Get(Handle h) const {
    if (h.gen == 0 || h.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[h.index];
    return (s.gen == h.gen && h.world == serial_) ? s.ptr : nullptr;
  }
  size_t LiveCount() const { return slots_.size() - free_.size(); }

 private:
  struct Slot {
    Entity* ptr = nullptr;
    uint32_t gen = 1;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  uint32_t serial_;
};

namespace detail {
Entity* Resolve(Handle h);  // through the current world
}

template <class T>
class Ref;

// Visits every link field of a component; clone uses it to remap links that
// point inside the cloned tree. Each component lists its links in Links().
class LinkVisitor {
 public:
  virtual ~LinkVisitor() = default;
  virtual void Visit(Handle& h) = 0;
  template <class T>
  void operator()(Ref<T>& r) {
    Visit(r.handle_);
  }
  template <class T>
  void operator()(std::vector<Ref<T>>& list) {
    for (auto& r : list) (*this)(r);
  }
};

// A link to an object or component that reads as empty once its target is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : handle_(p ? static_cast<const Entity*>(p)->handle() : Handle{}) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Ref(const Ref<U>& o) : handle_(o.handle()) {}

  T* get() const { return static_cast<T*>(detail::Resolve(handle_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return handle_ == o.handle_; }
  Handle handle() const { return handle_; }
  void Reset() { handle_ = {}; }

 private:
  friend class LinkVisitor;
  Handle handle_;
};

}  // namespace eng
