/*
 * Keeps each world's list of active drawables in creation order and hands out the enabled ones in
 * drawing order. Activation adds a drawable, deactivation or destruction removes it, and Sorted
 * filters and orders the list on request.
 */
#include "engine/render/draw_list.h"

#include <algorithm>

namespace eng {

void Drawable::OnActivated() {
  if (GameObject* o = gameObject()) DrawList::Of(o->world()).Add(this);
}
void Drawable::OnDeactivated() {
  if (GameObject* o = gameObject()) DrawList::Of(o->world()).Remove(this);
}
void Drawable::OnDestroyed() {
  if (GameObject* o = gameObject()) DrawList::Of(o->world()).Remove(this);
}

// Reads the owning object unchecked, so the hooks above test gameObject() before they call Add or
// Remove.
DrawList::Entry DrawList::KeyOf(const Drawable* d) {
  return {d->gameObject()->creationIndex(), d->attachIndex(), d->handle()};
}

void DrawList::Add(Drawable* d) {
  Entry e = KeyOf(d);
  auto at = std::lower_bound(entries_.begin(), entries_.end(), e);
  if (at != entries_.end() && at->handle == e.handle) return;  // already listed
  entries_.insert(at, e);
}

void DrawList::Remove(Drawable* d) {
  Entry e = KeyOf(d);
  auto at = std::lower_bound(entries_.begin(), entries_.end(), e);
  // Removing an unlisted drawable does nothing, so destruction may follow deactivation.
  if (at != entries_.end() && at->handle == e.handle) entries_.erase(at);
}

void DrawList::Sorted(std::vector<Drawable*>& out) const {
  out.clear();
  for (const Entry& e : entries_) {
    // Entries hold handles, so each is looked up again and skipped if it yields nothing.
    auto* d = static_cast<Drawable*>(world_->registry().Get(e.handle));
    if (d && d->isActiveAndEnabled()) out.push_back(d);
  }
  // Stable: among equal sorting orders the creation order stands.
  std::stable_sort(out.begin(), out.end(),
                   [](const Drawable* a, const Drawable* b) { return a->sortingOrder < b->sortingOrder; });
}

}  // namespace eng
