#pragma once
// The drawables of one world in creation order (object made, then component
// attached), kept by registration as the physics module keeps its bodies: a
// drawable joins when its object becomes active and leaves when the object goes
// inactive or the drawable is destroyed. The world pass draws from here and
// never scans the objects.
#include <cstdint>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/components.h"

namespace eng {

class DrawList : public Module {
 public:
  explicit DrawList(World& world) : world_(&world) {}
  static DrawList& Of(World& world) { return world.GetOrCreateModule<DrawList>(world); }

  void Add(Drawable* d);
  void Remove(Drawable* d);
  // The active, enabled drawables by sorting order, then creation order.
  void Sorted(std::vector<Drawable*>& out) const;
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    uint64_t object, component;  // creation order
    Handle handle;
    bool operator<(const Entry& o) const { return object != o.object ? object < o.object : component < o.component; }
  };
  static Entry KeyOf(const Drawable* d);

  World* world_;
  std::vector<Entry> entries_;  // sorted by creation order
};

}  // namespace eng
