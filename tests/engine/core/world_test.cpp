/*
 * Drives a World by hand, frame by frame, and checks hook order, links, cloning, destruction,
 * delayed calls, scene loads and transforms. Most tests of order attach a Recorder, whose hooks
 * write "label.hook" into one journal shared by the whole process; Take returns that journal and
 * empties it. A test therefore calls Take once after its set-up, to drop what earlier tests and
 * the set-up itself wrote, and again after the step it checks. Time passes only through Frame, so
 * a delay is reached by running enough frames. The transform and root list tests compare what the
 * world keeps with the same answer worked out afresh.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/core/bits.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "recorder.h"

using namespace eng;
using coretest::Recorder;
using coretest::Take;
using Strings = std::vector<std::string>;

namespace {

// Frames of this length make the loops below easy to read as time: 60 of them are one second at a
// time scale of 1.
constexpr float kFrame = 1.f / 60;

// The label is set only after AddComponent returns. On an active object outside a scene build,
// OnCreate has run by then and has written ".create" with no label; in a scene builder, or on an
// inactive object, the create comes later and carries the label.
Recorder* AddRecorder(GameObject* o, const std::string& label) {
  auto* r = o->AddComponent<Recorder>();
  r->label = label;
  return r;
}

// Fixture scene: two objects, the second with a child; hooks journal their order.
void BuildHookScene(World& w) {
  auto* a = w.CreateObject("a");
  auto* b = w.CreateObject("b");
  auto* bChild = w.CreateObject("b.child", b);
  AddRecorder(a, "a");
  AddRecorder(b, "b");
  AddRecorder(bChild, "bc");
  // Switched off before the recorder is added; the other way round, its create would no longer be
  // held back by the inactive object.
  auto* hidden = w.CreateObject("hidden");
  hidden->SetActive(false);
  AddRecorder(hidden, "hidden");
}

}  // namespace

TEST(World, SceneLoadRunsCreateThenStartInCreationOrder) {
  World w;
  Take();
  w.RegisterScene("hooks", BuildHookScene);
  w.LoadSceneNow("hooks");
  // The labels are there, so these creates ran after the builder had returned and not inside each
  // AddComponent.
  EXPECT_EQ(Take(), (Strings{"a.create", "b.create", "bc.create"}));  // inactive one waits
  w.Frame(kFrame);
  auto j = Take();
  // Starts run before the first physics step of the frame, then the frame hooks.
  ASSERT_GE(j.size(), 6u);
  // Only the first three and last three entries are compared, and the size check above keeps these
  // iterators in range.
  EXPECT_EQ(Strings(j.begin(), j.begin() + 3), (Strings{"a.start", "b.start", "bc.start"}));
  EXPECT_EQ(Strings(j.end() - 3, j.end()), (Strings{"a.frame", "b.frame", "bc.frame"}));
}

TEST(World, CloneOfInactiveTemplateWaitsForActivationAndCapturesRaisedValues) {
  World w;
  auto* tmpl = w.CreateObject("tmpl");
  // The template is switched off before it gets its recorder, so its own create never reaches the
  // journal, and its clone starts out inactive too.
  tmpl->SetActive(false);
  auto* r = AddRecorder(tmpl, "t");
  w.CreateObject("part", tmpl);
  r->value = 1;
  Take();

  // The clone carries copies of the template's fields: its create below is written as "t.create",
  // with the label that was set on the template.
  GameObject* clone = w.Instantiate(tmpl, {3, 4, 5}, 30);
  EXPECT_FALSE(clone->activeSelf());
  EXPECT_TRUE(Take().empty());                 // nothing runs for an inactive clone
  // Create must see 7 and not the template's 1, which shows that a spawner can change a clone's
  // values between Instantiate and SetActive.
  clone->GetComponent<Recorder>()->value = 7;  // the spawner's raise
  clone->SetActive(true);
  EXPECT_EQ(Take(), (Strings{"t.create"}));
  EXPECT_EQ(clone->GetComponent<Recorder>()->createdWithValue, 7);
  // Only the root of the clone gets the suffix; the child below is still called "part".
  EXPECT_EQ(clone->name, "tmpl(Clone)");
  EXPECT_EQ(clone->position(), (Vec3{3, 4, 5}));
  EXPECT_FLOAT_EQ(clone->rotation(), 30);
  EXPECT_EQ(clone->childCount(), 1);
  EXPECT_EQ(clone->Child(0)->name, "part");

  w.Frame(kFrame);
  auto j = Take();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0], "t.start");  // before the clone's first frame
  EXPECT_EQ(j[1], "t.frame");
  EXPECT_EQ(r->frames, 0);  // the template itself never runs
}

TEST(World, CloneRemapsLinksInsideTheTreeAndLeavesOutsideLinksAlone) {
  World w;
  auto* outside = w.CreateObject("outside");
  auto* tmpl = w.CreateObject("tmpl");
  auto* child = w.CreateObject("child", tmpl);
  auto* rootRec = AddRecorder(tmpl, "root");
  auto* childRec = AddRecorder(child, "child");
  rootRec->target = child;
  rootRec->peer = childRec;
  // One link of each kind: to an object inside the tree, to one outside it, and to the root being
  // cloned. In the clone they must become the clone's child, the same outside object, and the
  // clone itself. Recorder::Links passes target, peer and list to the visitor, which is how the
  // world reaches them.
  rootRec->list = {Ref<GameObject>(child), Ref<GameObject>(outside), Ref<GameObject>(tmpl)};
  childRec->target = outside;

  GameObject* clone = w.Instantiate(tmpl, {}, 0);
  auto* cr = clone->GetComponent<Recorder>();
  GameObject* cchild = clone->Child(0);
  EXPECT_EQ(cr->target.get(), cchild);
  EXPECT_EQ(cr->peer.get(), cchild->GetComponent<Recorder>());
  ASSERT_EQ(cr->list.size(), 3u);
  EXPECT_EQ(cr->list[0].get(), cchild);
  EXPECT_EQ(cr->list[1].get(), outside);
  EXPECT_EQ(cr->list[2].get(), clone);
  // The child's recorder has an outside link of its own, so links are checked below the root as
  // well.
  EXPECT_EQ(cchild->GetComponent<Recorder>()->target.get(), outside);
  // The source keeps its own links.
  EXPECT_EQ(rootRec->target.get(), child);
}

TEST(World, DestroyIsDeferredToTheEndOfTheFrameAndLinksThenReadEmpty) {
  World w;
  auto* o = w.CreateObject("doomed");
  auto* child = w.CreateObject("child", o);
  auto* rec = AddRecorder(child, "c");
  // Links to the object, to its child and to the child's component: destroying the root must empty
  // all three, though only the root is named in the call.
  Ref<GameObject> link(o);
  Ref<GameObject> childLink(child);
  Ref<Recorder> recLink(rec);

  class Destroyer : public Behaviour<Destroyer> {
   public:
    Ref<GameObject> victim;
    bool sawAliveAfterDestroy = false;
    void OnFrame() override {
      if (GameObject* v = victim.get()) {
        Destroy(v);
        // Read inside the hook, right after the call: the link still resolves, so code later in
        // the same frame can go on using the object.
        sawAliveAfterDestroy = victim.get() != nullptr;
      }
    }
    void Links(LinkVisitor& v) override { v(victim); }
  };
  auto* d = w.CreateObject("destroyer")->AddComponent<Destroyer>();
  d->victim = o;
  w.Frame(kFrame);
  EXPECT_TRUE(d->sawAliveAfterDestroy);
  EXPECT_FALSE(link);
  EXPECT_FALSE(childLink);
  EXPECT_FALSE(recLink);
  EXPECT_EQ(w.Find("doomed"), nullptr);
  // A slot reused by a new object must not revive the old link.
  w.CreateObject("newcomer");
  // Two objects went, so two new ones are made, enough to fill both freed slots.
  w.CreateObject("newcomer2");
  EXPECT_FALSE(link);
  EXPECT_FALSE(childLink);
}

TEST(World, DestroyOneComponentLeavesTheObject) {
  World w;
  auto* o = w.CreateObject("o");
  auto* a = AddRecorder(o, "a");
  auto* b = AddRecorder(o, "b");
  // Two components of one class, with the doomed one added first, so that a lookup which did not
  // skip it would return a instead of b.
  Ref<Recorder> la(a), lb(b);
  Destroy(a);
  EXPECT_EQ(o->GetComponent<Recorder>(), b);  // a pending destroy is not found
  w.Frame(kFrame);
  EXPECT_FALSE(la);
  EXPECT_TRUE(lb);
  EXPECT_EQ(o->components().size(), 1u);
}

TEST(World, RuntimeAddGetsCreateInsideTheCall) {
  World w;
  auto* o = w.CreateObject("o");
  Take();
  AddRecorder(o, "late");  // label is set after OnCreate, so the label is empty here
  EXPECT_EQ(Take(), (Strings{".create"}));
}

TEST(World, DelayedCallsRunInDueOrderOnScaledTimeAndCancelByName) {
  World w;
  auto* r = AddRecorder(w.CreateObject("o"), "r");
  Strings calls;
  // Scheduled out of due order on purpose: Late is first in but must run last. Early and Tie are
  // due at the same time and must run in the order they were scheduled.
  r->Invoke("Late", 0.5f, [&] { calls.push_back("Late"); });
  r->Invoke("Early", 0.1f, [&] { calls.push_back("Early"); });
  r->Invoke("Tie", 0.1f, [&] { calls.push_back("Tie"); });
  r->Invoke("Cancelled", 0.2f, [&] { calls.push_back("Cancelled"); });
  r->Invoke("Cancelled", 0.3f, [&] { calls.push_back("Cancelled"); });
  EXPECT_TRUE(r->IsInvoking("Cancelled"));
  // Two calls of this name are pending, and one cancel has to remove both.
  r->CancelInvoke("Cancelled");
  EXPECT_FALSE(r->IsInvoking("Cancelled"));

  w.time().timeScale = 0;  // paused: nothing becomes due
  // Two seconds of real frames, far past the longest delay of 0.5 s, so a delay counted in
  // unscaled time would show up here.
  for (int i = 0; i < 120; ++i) w.Frame(kFrame);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(r->steps, 0);  // and no physics step runs

  w.time().timeScale = 1;
  // One second of scaled time, enough for Late at 0.5 s and also past the 0.2 s and 0.3 s at which
  // the cancelled calls would have run.
  for (int i = 0; i < 60; ++i) w.Frame(kFrame);
  EXPECT_EQ(calls, (Strings{"Early", "Tie", "Late"}));
}

TEST(World, DelayedCallsLapseWithTheirBehaviourAndZeroDelayWaitsForNextPhase) {
  World w;
  auto* o = w.CreateObject("o");
  auto* r = AddRecorder(o, "r");
  int runs = 0;
  // The outer call schedules another with no delay while delayed calls are being run. If the new
  // one joined the same pass, runs would be 2 after the first frame, and a call that always
  // rescheduled itself would never let the frame end.
  r->Invoke("Chain", 0, [&] {
    ++runs;
    r->Invoke("Chain", 0, [&] { ++runs; });  // scheduled while running: next frame
  });
  w.Frame(kFrame);
  EXPECT_EQ(runs, 1);
  w.Frame(kFrame);
  EXPECT_EQ(runs, 2);

  // It adds 100 so that a stray run could not be taken for one more link of the chain. The 20
  // frames below last about 0.33 s, past the delay of 0.1 s.
  r->Invoke("Never", 0.1f, [&] { runs += 100; });
  Destroy(r);
  for (int i = 0; i < 20; ++i) w.Frame(kFrame);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(w.PendingInvokes(), 0u);
}

TEST(World, FrameTimeIsCappedAndScaled) {
  World w;
  w.Frame(2.0f);
  // A frame of 2 s is cut to a third of a second, so one long stall cannot ask for a flood of
  // physics steps.
  EXPECT_FLOAT_EQ(w.time().unscaledDeltaTime, 1.f / 3.f);
  w.time().timeScale = 0.5f;
  w.Frame(0.1f);
  EXPECT_FLOAT_EQ(w.time().deltaTime, 0.05f);
  w.time().timeScale = 1;
  // Steps have already run in the two frames above, so the test counts the difference and not the
  // total.
  uint64_t before = w.time().physicsSteps;
  w.Frame(0.1f);  // 0.1 s holds five 0.02 s steps (plus the leftover from before)
  EXPECT_GE(w.time().physicsSteps - before, 5u);
  EXPECT_LE(w.time().physicsSteps - before, 6u);
}

// The single-surviving-instance pattern: the first instance is kept across loads;
// a later one stays an ordinary object of its scene and still runs its own set-up.
class Survivor : public Behaviour<Survivor> {
 public:
  // The link is static and outlives the worlds that use it, so the test empties it before it
  // starts and again when it is done.
  static Ref<Survivor> instance;
  int setups = 0;
  // The first instance claims the link and has its object kept. A later one returns early: it is
  // neither kept nor destroyed, so it lives as long as its scene. A link whose object has gone
  // reads empty, so a new instance could then take the place.
  void OnCreate() override {
    if (instance) return;
    instance = this;
    World::Current().KeepOnLoad(gameObject());
  }
  void OnStart() override { ++setups; }
};
Ref<Survivor> Survivor::instance;

TEST(World, SceneLoadKeepsSurvivorsAndASecondInstanceStaysOrdinary) {
  World w;
  Survivor::instance = nullptr;
  int builds = 0;
  auto builder = [&](World& world) {
    ++builds;
    world.CreateObject("service")->AddComponent<Survivor>();
    // Scenery has no Survivor and is never kept, so counting it shows whether the load really
    // cleared the old scene.
    world.CreateObject("scenery");
  };
  w.RegisterScene("Duel", builder);
  w.LoadSceneNow("Duel");
  Survivor* first = Survivor::instance.get();
  ASSERT_NE(first, nullptr);
  w.Frame(kFrame);
  EXPECT_EQ(first->setups, 1);

  w.LoadScene("Duel");  // at the end of this frame
  // LoadScene only asks for the load; the builder has not run again until the frame below ends.
  // LoadSceneNow builds inside the call.
  EXPECT_EQ(builds, 1);
  w.Frame(kFrame);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(w.activeScene().name, "Duel");
  // This is the second load, so the index counts from 0.
  EXPECT_EQ(w.activeScene().loadIndex, 1);
  EXPECT_EQ(Survivor::instance.get(), first);  // not replaced
  int services = 0, sceneries = 0;
  Survivor* second = nullptr;
  for (GameObject* o : w.Objects()) {
    services += o->name == "service";
    sceneries += o->name == "scenery";
    if (auto* s = o->GetComponent<Survivor>(); s && s != first) second = s;
  }
  // The kept first service and the one the new scene built.
  EXPECT_EQ(services, 2);
  EXPECT_EQ(sceneries, 1);  // the old scenery was destroyed
  ASSERT_NE(second, nullptr);
  // The load came at the end of the last frame, so the new scene's starts wait for this one.
  w.Frame(kFrame);
  EXPECT_EQ(second->setups, 1);  // its own set-up ran

  // From here on the pointer second must not be used, since its object goes with this load.
  w.LoadSceneNow("Duel");  // the ordinary second one goes with its scene
  services = 0;
  for (GameObject* o : w.Objects()) services += o->name == "service";
  // Again the kept one and the newest scene's own; three would mean that the second had stayed.
  EXPECT_EQ(services, 2);
  Survivor::instance = nullptr;
}

TEST(World, FindMatchesWholeNamesOfActiveObjectsOnly) {
  World w;
  auto* head = w.CreateObject("head");
  // Catches a lookup that matches only the start of a name; "hea" below tries the same from the
  // other side.
  w.CreateObject("headband");
  auto* root = w.CreateObject("root");
  auto* c0 = w.CreateObject("arm", root);
  auto* c1 = w.CreateObject("head", root);
  EXPECT_EQ(w.Find("head"), head);
  EXPECT_EQ(w.Find("hea"), nullptr);
  head->SetActive(false);
  // With the first match inactive the search goes on, and it finds an object that is a child, not
  // only roots.
  EXPECT_EQ(w.Find("head"), c1);
  root->SetActive(false);
  // The child's own flag is still on; it is left out because its parent is inactive.
  EXPECT_EQ(w.Find("head"), nullptr);
  EXPECT_EQ(root->FindChild("head"), c1);  // child lookup ignores the active flag
  EXPECT_EQ(root->Child(0), c0);
  // An index past the end or below zero gives null, so a caller can ask without checking the count
  // first.
  EXPECT_EQ(root->Child(2), nullptr);
  EXPECT_EQ(root->Child(-1), nullptr);
}

TEST(World, InactiveParentHoldsChildrenAndReactivationDoesNotCreateTwice) {
  World w;
  auto* parent = w.CreateObject("p");
  auto* child = w.CreateObject("c", parent);
  auto* r = AddRecorder(child, "c");
  // Drops the create that ran inside AddRecorder and was written without a label. Were create to
  // run a second time, it would now read "c.create", which is what the count at the end looks for.
  Take();
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  // Deactivating the parent leaves the child's own flag alone, which is why switching the parent
  // on again is enough to bring the child back.
  EXPECT_TRUE(child->activeSelf());
  w.Frame(kFrame);
  EXPECT_EQ(r->frames, 0);
  parent->SetActive(true);
  w.Frame(kFrame);
  EXPECT_EQ(r->frames, 1);
  auto j = Take();
  EXPECT_EQ(std::count(j.begin(), j.end(), "c.create"), 0);
}

TEST(Transform, WorldPoseComposesThroughParents) {
  World w;
  auto* p = w.CreateObject("p");
  p->SetLocalPosition({10, 0, 1});
  p->SetLocalRotation(90);
  auto* c = w.CreateObject("c", p);
  c->SetLocalPosition({1, 0, 2});
  c->SetLocalRotation(10);
  // The parent's turn of 90 degrees takes the local (1, 0) to (0, 1), so the child stands at (10 +
  // 0, 0 + 1). Depth is only added, 1 + 2 = 3, and the angles add up to 90 + 10 = 100.
  Vec3 wp = c->position();
  EXPECT_NEAR(wp.x, 10, 1e-5);
  EXPECT_NEAR(wp.y, 1, 1e-5);
  EXPECT_NEAR(wp.z, 3, 1e-5);
  EXPECT_NEAR(c->rotation(), 100, 1e-4);
  EXPECT_NEAR(c->right().x, std::cos(100 * kDeg2Rad), 1e-5);
  // The way back: (12, 3) less the parent's (10, 0) is (2, 3), and turning that by -90 degrees
  // gives the local (3, -2).
  c->SetPosition(Vec3{12, 3, 0});
  EXPECT_NEAR(c->localPosition().x, 3, 1e-4);
  EXPECT_NEAR(c->localPosition().y, -2, 1e-4);
  // eulerZ brings -80 into the range of a full turn, 280, while the local angle is the plain
  // difference, -80 - 90 = -170.
  c->SetRotation(-80);
  EXPECT_NEAR(c->eulerZ(), 280, 1e-3);
  EXPECT_NEAR(c->localRotation(), -170, 1e-3);
}

namespace {
// The world pose walked up the parents each time: what the kept pose must equal.
Vec3 WalkedPosition(const GameObject* o);
// Adds the angles from the root downwards. Float sums depend on their order, and the test below
// compares bits, so a different order here could fail on a correct pose.
float WalkedRotation(const GameObject* o) {
  return o->parent() ? WalkedRotation(o->parent()) + o->localRotation() : o->localRotation();
}
// Each parent turns the child's x and y by its whole world angle before adding its own position; z
// is added without turning.
Vec3 WalkedPosition(const GameObject* o) {
  if (!o->parent()) return o->localPosition();
  const Vec3 pp = WalkedPosition(o->parent());
  const Vec2 r = Rotate(o->localPosition().xy(), WalkedRotation(o->parent()));
  return {pp.x + r.x, pp.y + r.y, pp.z + o->localPosition().z};
}
}  // namespace

// Each object keeps its world pose until something above it changes: after every
// change in the table (a pose set anywhere in the chain, a new parent with and
// without keeping the pose, an object made under another), read in an order that
// leaves stale values behind if a change does not reach the objects below it,
// every pose equals the one walked up the chain, to the bit.
TEST(Transform, AKeptWorldPoseFollowsEveryChangeAboveIt) {
  World w;
  GameObject* a = w.CreateObject("a");
  GameObject* b = w.CreateObject("b", a);
  GameObject* c = w.CreateObject("c", b);
  GameObject* d = w.CreateObject("d", c);
  GameObject* other = w.CreateObject("other");
  a->SetLocalPosition({1, 2, 3});
  b->SetLocalPosition({0.5f, -1, 1});
  b->SetLocalRotation(33);
  c->SetLocalPosition({2, 0.25f, 0});
  c->SetLocalRotation(-71);
  d->SetLocalPosition({-0.3f, 1.7f, 2});
  other->SetLocalPosition({-4, 5, 0});
  other->SetLocalRotation(120);
  // Stays null until the step that makes it. The steps capture these variables by reference, so
  // that step can fill it in.
  GameObject* late = nullptr;
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  // The steps run in this order on the same objects and each starts from what the last one left,
  // so moving or removing one changes what the later ones test.
  const Step steps[] = {
      {"root moved",
       [&] {
         a->SetLocalPosition({3, -1, 0});
       }},
      {"root turned", [&] { a->SetLocalRotation(47); }},
      {"middle turned", [&] { b->SetLocalRotation(-12.5f); }},
      {"middle placed in the world",
       [&] {
         b->SetPosition(Vec3{7, 8, 1});
       }},
      {"middle turned in the world", [&] { b->SetRotation(200); }},
      {"leaf placed in the world",
       [&] {
         d->SetPosition(Vec2{-2, 9});
       }},
      {"middle under another, pose kept", [&] { c->SetParent(other); }},
      {"its new parent moved",
       [&] {
         other->SetLocalPosition({6, 6, 1});
       }},
      {"middle back, pose not kept", [&] { c->SetParent(b, false); }},
      {"made under the leaf",
       [&] {
         late = w.CreateObject("late", d);
         late->SetLocalPosition({1, 1, 1});
       }},
      {"root turned again", [&] { a->SetLocalRotation(-300); }},
      {"middle made a root", [&] { c->SetParent(nullptr); }},
      {"old root moved",
       [&] {
         a->SetLocalPosition({0, 0, 0});
       }},
      {"new root turned", [&] { c->SetLocalRotation(5); }},
  };
  std::vector<GameObject*> all{a, b, c, d, other};
  // Values are compared as bit patterns, which also tells -0 from 0 and allows no drift in the
  // last place. The kept pose is used in several ways here, by direct reads, right, and points
  // turned into and out of the object's space, so each of these is held to the walked pose.
  auto expectWalked = [&](const char* what) {
    for (GameObject* o : all) {
      const Vec3 p = o->position(), want = WalkedPosition(o);
      EXPECT_EQ(BitCast<uint32_t>(p.x), BitCast<uint32_t>(want.x)) << what << ": " << o->name;
      EXPECT_EQ(BitCast<uint32_t>(p.y), BitCast<uint32_t>(want.y)) << what << ": " << o->name;
      EXPECT_EQ(BitCast<uint32_t>(p.z), BitCast<uint32_t>(want.z)) << what << ": " << o->name;
      EXPECT_EQ(BitCast<uint32_t>(o->rotation()), BitCast<uint32_t>(WalkedRotation(o))) << what << ": " << o->name;
      const Vec2 right = Rotate({1, 0}, WalkedRotation(o));
      EXPECT_EQ(BitCast<uint32_t>(o->right().x), BitCast<uint32_t>(right.x)) << what << ": " << o->name;
      const Vec2 local{0.4f, -2.5f}, there = o->TransformPoint(local);
      const Vec2 wantThere = WalkedPosition(o).xy() + Rotate(local, WalkedRotation(o));
      EXPECT_EQ(BitCast<uint32_t>(there.y), BitCast<uint32_t>(wantThere.y)) << what << ": " << o->name;
      const Vec2 back = o->InverseTransformPoint({3, 4});
      const Vec2 wantBack = Rotate(Vec2{3, 4} - WalkedPosition(o).xy(), -WalkedRotation(o));
      EXPECT_EQ(BitCast<uint32_t>(back.x), BitCast<uint32_t>(wantBack.x)) << what << ": " << o->name;
    }
  };
  // The stamp moves with every change that moves the pose, and only then.
  struct Seen {
    uint64_t stamp;
    Vec3 p;
    float rot;
  };
  // The pose stored beside each stamp is the walked one, not the kept one; a kept pose that failed
  // to update would otherwise look as if nothing had moved.
  auto seen = [&] {
    std::vector<Seen> out;
    for (GameObject* o : all) out.push_back({o->worldPoseStamp(), WalkedPosition(o), WalkedRotation(o)});
    return out;
  };
  auto same = [](const Seen& a, const Seen& b) {
    return BitCast<uint32_t>(a.p.x) == BitCast<uint32_t>(b.p.x) &&
           BitCast<uint32_t>(a.p.y) == BitCast<uint32_t>(b.p.y) &&
           BitCast<uint32_t>(a.p.z) == BitCast<uint32_t>(b.p.z) && BitCast<uint32_t>(a.rot) == BitCast<uint32_t>(b.rot);
  };
  expectWalked("start");
  for (const Step& s : steps) {
    const std::vector<Seen> before = seen();
    // With no change in between, a second reading must give the same stamp, so asking for it does
    // not move it.
    EXPECT_EQ(seen()[0].stamp, before[0].stamp) << "read twice before " << s.what;
    s.run();
    const std::vector<Seen> after = seen();
    // Both lists hold the objects in the order of all, so one index fits all three.
    for (size_t i = 0; i < before.size(); ++i)
      if (!same(before[i], after[i])) {
        EXPECT_NE(before[i].stamp, after[i].stamp) << s.what << ": " << all[i]->name << " moved, same stamp";
      }
    // Added only after the stamps were compared, since there is no earlier reading of the new
    // object. The size check lets it in just once, though later steps still find late set.
    if (late && all.size() == 5) all.push_back(late);
    expectWalked(s.what);
  }
}

TEST(Transform, LocalQuaternionZIsSineOfHalfTheAngle) {
  struct Case {
    float deg, z;
  };
  // The angle is brought to the short way round before it is halved: 270 counts as -90, so z is
  // sin(-45) = -0.7071 and not sin(135) = +0.7071. For 43.4 it is the sine of 21.7 degrees, about
  // 0.37.
  for (Case k : {Case{0, 0}, Case{90, 0.7071068f}, Case{-90, -0.7071068f}, Case{270, -0.7071068f}, Case{43.4f, 0.3696f},
                 Case{180, 1}}) {
    World w;
    auto* o = w.CreateObject("o");
    o->SetLocalRotation(k.deg);
    EXPECT_NEAR(o->localQuatZ(), k.z, 1e-3) << k.deg;
  }
}

TEST(Math, NormalisedRotationInterpolationTakesTheShortWay) {
  // From 350 to 10 the short way is 20 degrees through zero, so halfway is 0; a plain average
  // would give 180.
  EXPECT_NEAR(NlerpAngleDeg(350, 10, 0.5f), 0, 1e-3);
  EXPECT_NEAR(NlerpAngleDeg(10, 90, 1), 90, 1e-3);
  EXPECT_NEAR(NlerpAngleDeg(10, 90, 0), 10, 1e-3);
  // Only the ends and the middle are tested: there a normalised blend agrees with an even turn,
  // and in between it runs slightly off it.
  EXPECT_NEAR(NlerpAngleDeg(0, 90, 0.5f), 45, 1e-3);
}

TEST(RandomNumbers, RangesIncludeBothEndsForFloatsAndExcludeTheTopForIntegers) {
  Random::Seed(7);
  bool sawTop = false, sawBottom = false;
  for (int i = 0; i < 200000; ++i) {
    float f = Random::Range(0.f, 1.f);
    ASSERT_GE(f, 0.f);
    ASSERT_LE(f, 1.f);
    int n = Random::RangeInt(0, 3);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 3);
    // Each end band is 0.00001 wide, so about two of 200000 even draws land in it. The test
    // therefore leans on its fixed seed: another seed, or another number of draws in each pass,
    // could miss a band. The other half checks that a float range with equal ends gives that
    // value.
    sawTop |= Random::Range(2.f, 2.f) == 2.f && f >= 0.99999f;
    sawBottom |= f <= 0.00001f;
  }
  EXPECT_TRUE(sawTop);
  EXPECT_TRUE(sawBottom);
  // An empty integer range gives its lower end, although the top is otherwise left out.
  EXPECT_EQ(Random::RangeInt(5, 5), 5);
  Random::Seed(99);
  float a = Random::Range(-4.f, 7.f);
  Random::Seed(99);
  EXPECT_EQ(a, Random::Range(-4.f, 7.f));  // same seed, same numbers
}

TEST(World, PostedWorkRunsOnTheMainThreadAtTheNextFrame) {
  World w;
  int ran = 0;
  std::thread t([&] { w.Post([&] { ++ran; }); });
  // Joined before ran is read, so the two threads never touch it at once, and a zero afterwards
  // shows that the posting thread did not run the work itself.
  t.join();
  EXPECT_EQ(ran, 0);
  w.Frame(kFrame);
  EXPECT_EQ(ran, 1);
}

TEST(World, ALinkKeptPastItsWorldNeverResolvesInTheNextOne) {
  // Declared outside the block, so it is still there after the world it points into has ended.
  Ref<GameObject> stale;
  {
    World first;
    stale = first.CreateObject("old");
  }
  World second;
  second.CreateObject("new");  // same slot and generation as the old object
  // With slot and generation the same, the link can read empty only if it also tells one world
  // from another.
  EXPECT_FALSE(stale);
}

namespace {

// ForEachRoot reads a kept list: after every kind of change to the tree it must
// still give exactly the parentless objects of ForEachObject, in the same order.
TEST(World, RootsFollowEveryChangeOfTheTree) {
  World w;
  w.RegisterScene("fresh", [](World& world) {
    GameObject* r = world.CreateObject("scene root");
    world.CreateObject("scene child", r);
  });
  GameObject* a = w.CreateObject("a");
  GameObject* b = w.CreateObject("b");
  GameObject* c = w.CreateObject("c", a);
  GameObject* tmpl = w.CreateObject("template");
  w.CreateObject("template child", tmpl);
  // Names are compared first for a readable failure; the pointers are what decides, since the two
  // clones of the template share one name.
  auto names = [](const std::vector<GameObject*>& list) {
    std::vector<std::string> out;
    for (GameObject* o : list) out.push_back(o->name);
    return out;
  };
  auto check = [&](const char* after) {
    std::vector<GameObject*> want, got;
    // The expected list is built afresh after each change, from all objects and their parents, so
    // it cannot be out of date in the way a kept list can.
    w.ForEachObject([&](GameObject* o) {
      if (!o->parent()) want.push_back(o);
    });
    w.ForEachRoot([&](GameObject* o) { got.push_back(o); });
    EXPECT_EQ(names(got), names(want)) << "after " << after;
    EXPECT_EQ(got, want) << "after " << after;
  };
  struct Change {
    const char* name;
    std::function<void()> run;
  };
  // The changes add up on one world and are checked after each. A destroyed root is checked twice,
  // while it waits for the frame's end and once it has gone; after that no later change may use a.
  const std::vector<Change> changes = {
      {"the start", [] {}},
      {"a new root", [&] { w.CreateObject("d"); }},
      {"a new child", [&] { w.CreateObject("e", b); }},
      {"a child made a root", [&] { c->SetParent(nullptr); }},
      {"a root put under another", [&] { b->SetParent(c); }},
      {"a root deactivated", [&] { a->SetActive(false); }},
      {"a root destroyed, before the frame ends", [&] { w.Destroy(a); }},
      {"the frame's end", [&] { w.Frame(kFrame); }},
      {"a clone of a tree",
       [&] {
         w.Instantiate(tmpl, {1, 2, 0}, 0);
       }},
      {"a clone's root put under another", [&] { w.Instantiate(tmpl, {}, 0)->SetParent(tmpl); }},
      {"a scene load", [&] { w.LoadSceneNow("fresh"); }},
      {"after the load, a new root", [&] { w.CreateObject("late"); }},
  };
  for (const Change& change : changes) {
    change.run();
    check(change.name);
  }
}

}  // namespace

namespace {

// The start queue is read again only where something can have become ready: a
// component enabled (no structure change) or an object activated must still get
// its start before its first frame hook, and not before both hold.
TEST(World, AWaitingStartComesOnceItsComponentAndObjectAreOn) {
  struct Case {
    const char* name;
    bool startEnabled, startActive;
    // One change before each frame after the first. For "enabled later" the first of these frames
    // writes nothing, the second writes start and frame, and the third writes only frame.
    std::vector<std::function<void(Recorder* x)>> betweenFrames;
    Strings journal;  // x's calls over the frames after the first
  };
  // Enabling is an assignment on the component and not a call on the world, so the world has to
  // notice it without being told.
  auto enable = [](Recorder* x) { x->enabled = true; };
  auto activate = [](Recorder* x) { x->gameObject()->SetActive(true); };
  auto nothing = [](Recorder*) {};
  const std::vector<Case> cases = {
      {"enabled later", false, true, {nothing, enable, nothing}, {"x.start", "x.frame", "x.frame"}},
      {"activated later", true, false, {nothing, activate, nothing}, {"x.start", "x.frame", "x.frame"}},
      {"enabled, then activated", false, false, {enable, nothing, activate}, {"x.start", "x.frame"}},
      {"activated, then enabled", false, false, {activate, nothing, enable}, {"x.start", "x.frame"}},
      {"never both", false, false, {enable, nothing, nothing}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    // Its start is done in the first frame, so the later frames have a running component beside
    // the one still waiting.
    AddRecorder(w.CreateObject("busy"), "busy");  // a started neighbour with its own frames
    GameObject* o = w.CreateObject("x");
    Recorder* x = AddRecorder(o, "x");
    // Both switches are set after the recorder was added, so its create has already run, and only
    // the start is left waiting. The Take below drops that create along with the neighbour's
    // calls.
    x->enabled = c.startEnabled;
    o->SetActive(c.startActive);
    w.Frame(kFrame);
    Take();
    Strings mine;
    for (const auto& change : c.betweenFrames) {
      change(x);
      w.Frame(kFrame);
      // Take also returns the neighbour's entries; the test for the prefix "x." keeps only those
      // of the component being watched.
      for (const std::string& s : Take())
        if (s.rfind("x.", 0) == 0) mine.push_back(s);
    }
    EXPECT_EQ(mine, c.journal);
  }
}

}  // namespace
