// The UI's drawing and tap order (parents before children, siblings by sorting
// order then creation) is worked out once per change and kept; it must stay
// exactly what a full walk of every object tree gives, through random changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_module.h"

using namespace eng;

namespace {

int OrderOf(const GameObject* o) {
  const UIRect* r = o->GetComponent<UIRect>();
  return r ? r->sortingOrder : 0;
}
bool Live(const GameObject* o) { return o->activeInHierarchy() && !o->destroyPending(); }

// The walk the UI made before it kept its order: every root, every child list sorted.
void Walk(GameObject* o, float alpha, std::vector<std::string>& out) {
  if (!Live(o)) return;
  if (UIRect* r = o->GetComponent<UIRect>(); r && r->isActiveAndEnabled()) {
    alpha *= r->alpha;
    out.push_back(o->name + "@" + std::to_string(alpha));
  }
  std::vector<GameObject*> kids(o->children().begin(), o->children().end());
  std::stable_sort(kids.begin(), kids.end(), [](GameObject* a, GameObject* b) { return OrderOf(a) < OrderOf(b); });
  for (GameObject* k : kids) Walk(k, alpha, out);
}

std::vector<std::string> FullWalk(World& w) {
  std::vector<GameObject*> roots;
  for (GameObject* o : w.Objects())
    if (!o->parent() && Live(o)) roots.push_back(o);
  std::stable_sort(roots.begin(), roots.end(), [](GameObject* a, GameObject* b) { return OrderOf(a) < OrderOf(b); });
  std::vector<std::string> out;
  for (GameObject* r : roots) Walk(r, 1.f, out);
  return out;
}

// What the UI module keeps, with the alpha each element is drawn with.
std::vector<std::string> Kept(const UIModule& ui) {
  std::vector<std::string> out;
  for (UIRect* r : ui.DrawingOrder()) {
    float alpha = 1;
    for (const GameObject* o = r->gameObject(); o; o = o->parent())
      if (const UIRect* u = o->GetComponent<UIRect>(); u && u->isActiveAndEnabled()) alpha *= u->alpha;
    out.push_back(r->gameObject()->name + "@" + std::to_string(alpha));
  }
  return out;
}

TEST(UIOrder, KeptOrderIsTheFullWalksThroughRandomChanges) {
  World w;
  UIModule& ui = w.GetOrCreateModule<UIModule>();
  Random::Seed(5);
  std::vector<Ref<GameObject>> objects;
  auto pick = [&]() -> GameObject* {
    for (int tries = 0; tries < 8 && !objects.empty(); ++tries)
      if (GameObject* o = objects[Random::RangeInt(0, static_cast<int>(objects.size()))].get()) return o;
    return nullptr;
  };
  for (int step = 0; step < 500; ++step) {
    GameObject* o = pick();
    GameObject* other = pick();
    switch (Random::RangeInt(0, 9)) {
      case 0:
      case 1:
      case 2: {
        std::string name = "n";
        name += std::to_string(step);
        GameObject* n = w.CreateObject(name, Random::RangeInt(0, 3) ? o : nullptr);
        objects.push_back(n);
        if (Random::RangeInt(0, 3)) {
          UIRect* r = n->AddComponent<UIRect>();
          r->sortingOrder = Random::RangeInt(-2, 3);
          r->alpha = Random::RangeInt(0, 2) ? 1.f : 0.5f;
        }
        break;
      }
      case 3:
        if (o) o->SetActive(!o->activeSelf());
        break;
      case 4:
        if (o && Random::RangeInt(0, 3) == 0) Destroy(o);
        break;
      case 5:
        if (o && o != other) o->SetParent(Random::RangeInt(0, 3) ? other : nullptr);
        break;
      case 6:
        if (o)
          if (auto* r = o->GetComponent<UIRect>()) r->sortingOrder = Random::RangeInt(-2, 3);  // no notice given
        break;
      case 7:
        if (o)
          if (auto* r = o->GetComponent<UIRect>()) r->enabled = !r->enabled;
        break;
      default:
        if (o) objects.push_back(w.Instantiate(o, {0, 0, 0}, 0));
        break;
    }
    ASSERT_EQ(Kept(ui), FullWalk(w)) << "after step " << step;
    if (step % 7 == 0) w.Frame(1.f / 60);
  }
}

}  // namespace
