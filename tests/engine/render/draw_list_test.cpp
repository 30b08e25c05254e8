// The world's draw list: what the world pass draws and in which order (sorting
// order, then creation order: object made, then component attached), kept by
// registration through activation, deactivation and destruction. And a headless
// renderer that opens nothing until a picture is wanted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/render/draw_list.h"
#include "render_fixture.h"

using namespace eng;

namespace {

std::string Label(const Drawable* d) {
  const char* kind = d->kind() == Drawable::Kind::kSprite ? "s" : d->kind() == Drawable::Kind::kLine ? "l" : "p";
  return d->gameObject()->name + "." + kind;
}

std::vector<std::string> Listed(World& w) {
  std::vector<Drawable*> items;
  DrawList::Of(w).Sorted(items);
  std::vector<std::string> out;
  for (const Drawable* d : items) out.push_back(Label(d));
  return out;
}

// What the renderer drew before it kept a list: every live object in creation
// order, its enabled drawables in component order, stably sorted by sorting order.
std::vector<std::string> Scanned(World& w) {
  std::vector<const Drawable*> items;
  for (GameObject* o : w.Objects()) {
    if (!o->activeInHierarchy() || o->destroyPending()) continue;
    for (auto& c : o->components())
      if (auto* d = dynamic_cast<const Drawable*>(c.get()); d && d->isActiveAndEnabled()) items.push_back(d);
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Drawable* a, const Drawable* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<std::string> out;
  for (const Drawable* d : items) out.push_back(Label(d));
  return out;
}

template <class T>
T* Add(World& w, const std::string& name, int order, GameObject* parent = nullptr) {
  auto* c = w.CreateObject(name, parent)->AddComponent<T>();
  c->sortingOrder = order;
  return c;
}

TEST(DrawList, SortingOrderThenCreationOrderThroughActivationAndDestruction) {
  World w;
  GameObject* late = w.CreateObject("late");  // made first, shown last
  late->SetActive(false);
  late->AddComponent<SpriteRenderer>();
  Add<SpriteRenderer>(w, "a", 0);
  Add<LineRenderer>(w, "b", -1);
  auto* c = Add<SpriteRenderer>(w, "c", 0);
  w.CreateObject("d")->AddComponent<ParticleEmitter>();  // 50 unless told otherwise
  auto* e = Add<SpriteRenderer>(w, "e", 0);
  EXPECT_EQ(Listed(w), (std::vector<std::string>{"b.l", "a.s", "c.s", "e.s", "d.p"}));

  late->SetActive(true);                      // joins in its creation place
  w.Find("a")->AddComponent<LineRenderer>();  // attached later, still a's
  c->enabled = false;                         // listed, not drawn
  e->sortingOrder = -1;                       // a change of order needs no notice
  EXPECT_EQ(Listed(w), (std::vector<std::string>{"b.l", "e.s", "late.s", "a.s", "a.l", "d.p"}));
  EXPECT_EQ(Listed(w), Scanned(w));

  const size_t before = DrawList::Of(w).size();
  Destroy(w.Find("a"));
  EXPECT_EQ(Listed(w), Scanned(w)) << "a destroyed object is not drawn in its last frame";
  w.Frame(1.f / 60);
  EXPECT_EQ(DrawList::Of(w).size(), before - 2) << "its two drawables left the list";
  late->SetActive(false);
  EXPECT_EQ(DrawList::Of(w).size(), before - 3);
  EXPECT_EQ(Listed(w), (std::vector<std::string>{"b.l", "e.s", "d.p"}));
}

// Random trees, clones, toggles and destruction: the list always draws what the
// full scan drew, in the same order.
TEST(DrawList, MatchesTheFullScanThroughRandomChanges) {
  World w;
  Random::Seed(11);
  std::vector<Ref<GameObject>> objects;
  auto pick = [&]() -> GameObject* {
    for (int tries = 0; tries < 8 && !objects.empty(); ++tries)
      if (GameObject* o = objects[Random::RangeInt(0, static_cast<int>(objects.size()))].get()) return o;
    return nullptr;
  };
  for (int step = 0; step < 400; ++step) {
    GameObject* o = pick();
    switch (Random::RangeInt(0, 7)) {
      case 0:
      case 1: {
        std::string name = "o";
        name += std::to_string(step);
        GameObject* n = w.CreateObject(name, Random::RangeInt(0, 2) ? o : nullptr);
        objects.push_back(n);
        if (Random::RangeInt(0, 2))
          n->AddComponent<SpriteRenderer>()->sortingOrder = Random::RangeInt(-2, 3);
        else
          n->AddComponent<LineRenderer>()->sortingOrder = Random::RangeInt(-2, 3);
        break;
      }
      case 2:
        if (o) o->AddComponent<ParticleEmitter>()->sortingOrder = Random::RangeInt(-2, 3);
        break;
      case 3:
        if (o) o->SetActive(!o->activeSelf());
        break;
      case 4:
        if (o) Destroy(o);
        break;
      case 5:
        if (o) objects.push_back(w.Instantiate(o, {0, 0, 0}, 0));
        break;
      default:
        if (o)
          if (auto* d = o->GetComponent<Drawable>()) d->enabled = !d->enabled;
        break;
    }
    ASSERT_EQ(Listed(w), Scanned(w)) << "after step " << step;
    if (step % 10 == 0) w.Frame(1.f / 60);
  }
}

TEST(HeadlessRenderer, OpensNothingUntilAPictureIsWanted) {
  fixture::Headless h(640, 360);
  fixture::BuildShowcase(h.world);
  for (int i = 0; i < 5; ++i) h.world.Frame(1.f / 60);
  EXPECT_FALSE(h.render->open()) << "a headless run without pictures started SDL video";
  EXPECT_TRUE(h.render->ready());
  EXPECT_EQ(h.render->pixelWidth(), 640);
  EXPECT_EQ(Screen::width(), 640) << "the screen size is known without a device";
  EXPECT_EQ(Screen::height(), 360);
  EXPECT_EQ(h.render->framesDrawn(), 0u);

  const std::filesystem::path shot =
      std::filesystem::temp_directory_path() / ("tallow_lazy_" + std::to_string(::getpid()) + ".png");
  h.render->RequestScreenshot(shot.string());
  h.world.Frame(1.f / 60);
  EXPECT_TRUE(h.render->open());
  EXPECT_EQ(h.render->framesDrawn(), 1u);
  EXPECT_EQ(h.render->screenshotsSaved(), 1) << h.render->lastScreenshotError();
  std::filesystem::remove(shot);
  FramePixels f = h.render->CaptureNow();
  EXPECT_EQ(f.width, 640);
  EXPECT_TRUE(fixture::Near(fixture::PixelAtWorld(f, {-3, 1}), 255, 128, 64));
}

}  // namespace
