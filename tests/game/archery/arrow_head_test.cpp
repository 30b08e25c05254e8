/*
 * Checks what an arrow head does to itself, to its arrow and to the struck object when its
 * collision handler runs. Each test builds a Strike, adds targets with Figure or Thing, steps the
 * world one frame and then passes a target to Hit. The outcome is read from the target's hit
 * points and added components, and from the head's hinge, sound, close flag and pending
 * BreakForceChange call. Damage, close and the hinge carry over between strikes of the same arrow,
 * so the order of Hit calls matters.
 */
#include <gtest/gtest.h>

#include "archery_fixture.h"
#include "engine/storage/settings.h"
#include "game/archery/body_hit_color.h"
#include "game/archery/explosion_force.h"
#include "game/player/helmet.h"

using namespace eng;
using namespace archerytest;

namespace {

// A launched arrow (pieces on layer 0, held still) and the things it strikes,
// each a few units away so that no real contact happens by accident.
struct Strike {
  // Holds the objects behind the raw pointers below, so those pointers are good only while this
  // world lives and the object has not been destroyed.
  World world;
  ArrowParts arrow;
  HingeJoint2D* hinge = nullptr;
  AudioSource* hitSource = nullptr;

  explicit Strike(bool fire = false, bool scatter = false, int headLayer = game::kLayerDefault) {
    Settings::UseMemoryOnly();
    Physics2D::SetGravity({0, 0});
    arrow = BuildArrow(world, "arrow", game::kLayerPlayerArrowOnBow, true);
    for (auto* o : {arrow.root, arrow.head, arrow.tail}) o->SetLayer(game::kLayerDefault);
    // Must follow the loop, which also moves the head to the default layer. A bow layer passed
    // here therefore affects the head alone, while root and tail count as released.
    arrow.head->SetLayer(headLayer);
    arrow.arrowHead->arrowFire = fire;
    arrow.arrowHead->arrowShotgun = scatter;
    hinge = arrow.head->GetComponent<HingeJoint2D>();
    hitSource = arrow.head->GetComponent<AudioSource>();
  }
  // Gravity is a static setting, not part of the world, so without this reset later tests in the
  // same process would run weightless.
  ~Strike() { Physics2D::SetGravity({0, -9.81f}); }

  // A figure root with its stats and one body part on layer 8.
  GameObject* Figure(const std::string& rootName, const std::string& tag, const std::string& part, float hp = 10) {
    auto* root = world.CreateObject(rootName);
    root->tag = tag;
    root->SetPosition(Vec3{5, 0, 0});
    // Other tags get no stats component, which is how a test makes a body part that belongs to
    // neither kind of figure.
    if (tag == game::Tags::kBot) root->AddComponent<game::BotStats>()->hp = hp;
    if (tag == game::Tags::kPlayer) root->AddComponent<game::PlayerStats>()->hp = hp;
    auto* p = world.CreateObject(part, root);
    p->SetLayer(game::kLayerBody);
    p->AddComponent<Rigidbody2D>();
    p->AddComponent<BoxCollider2D>();
    p->AddComponent<SpriteRenderer>();
    return p;
  }
  // Without a Rigidbody2D the object still has a collider, but gives the hinge no body to connect
  // to.
  GameObject* Thing(const std::string& name, int layer, bool withBody) {
    auto* o = world.CreateObject(name);
    o->SetPosition(Vec3{-5, 3, 0});
    o->SetLayer(layer);
    if (withBody) o->AddComponent<Rigidbody2D>();
    o->AddComponent<BoxCollider2D>();
    return o;
  }
  // Calls the handler directly, so the strike happens at once and does not depend on speed,
  // overlap or the physics step.
  void Hit(GameObject* struck) { arrow.arrowHead->OnCollisionBegin(struck); }
  // Reads the stats from the part's parent, trying the bot's first. The part must come from Figure
  // with the bot or player tag; otherwise neither lookup finds stats and the last line
  // dereferences null.
  float Hp(GameObject* part) {
    GameObject* root = part->parent();
    if (auto* b = root->GetComponent<game::BotStats>()) return b->hp;
    return root->GetComponent<game::PlayerStats>()->hp;
  }
};

}  // namespace

// The arrow carries 2 damage, and a part named exactly "head" takes three times that: 10 - 6
// leaves 4 hit points, against 8 for a torso. Fire does not change this immediate loss, but on a
// bot it also sets burningX to 1 for the torso or 3 for the head.
TEST(ArrowHead, DamageByPartHeadKindAndFigure) {
  struct Case {
    const char* figure;
    const char* part;
    bool fire, scatter;
    float hpLoss, burningX;
  } cases[] = {
      {"bot", "torso (1)", false, false, 2, 0}, {"bot", "head", false, false, 6, 0},
      {"bot", "headgear", false, false, 2, 0},  // names are matched whole
      {"bot", "torso (1)", true, false, 2, 1},  {"bot", "head", true, false, 6, 3},
      {"bot", "head", false, true, 6, 0},       {"player", "torso (1)", false, false, 2, 0},
      {"player", "head", false, false, 6, 0},   {"player", "head", true, false, 6, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.figure) + " " + c.part + (c.fire ? " fire" : "") + (c.scatter ? " scatter" : ""));
    Strike s(c.fire, c.scatter);
    GameObject* part = s.Figure(c.figure, c.figure, c.part);
    s.world.Frame(kFrame);
    s.Hit(part);
    EXPECT_FLOAT_EQ(10 - s.Hp(part), c.hpLoss);
    if (auto* b = part->parent()->GetComponent<game::BotStats>()) {
      EXPECT_EQ(b->burningX, c.burningX);
      EXPECT_EQ(b->burningBool, c.fire);
    }
    // The strike uses up the damage and sets close, which together mark the arrow as done with
    // bodies.
    EXPECT_EQ(s.arrow.arrow->damage, 0.f);
    EXPECT_TRUE(s.arrow.arrowHead->close);
    EXPECT_EQ(s.hitSource->playCount(), 1);
    EXPECT_NE(part->GetComponent<game::BodyHitColor>(), nullptr);
    // A scatter head does not stick: its hinge stays off, and the burst object and an
    // ExplosionForce on the struck part appear instead.
    EXPECT_EQ(s.hinge->isEnabled(), !c.scatter);
    if (!c.scatter) {
      EXPECT_EQ(s.hinge->connectedBody(), part->GetComponent<Rigidbody2D>());
    }
    EXPECT_EQ(s.arrow.burst->activeSelf(), c.scatter);
    EXPECT_EQ(part->GetComponent<game::ExplosionForce>() != nullptr, c.scatter);
    EXPECT_TRUE(s.arrow.arrowHead->IsInvoking("BreakForceChange"));
  }
}

// Both figures are struck by a burning head. On the bot it holds with break force 500 and the
// flame shifts to its new local position; on the player the break force is 0, so nothing holds the
// hinge, and the flame stays where it was.
TEST(ArrowHead, FireOnTheBotMovesTheFlameFireOnThePlayerTearsLoose) {
  {
    Strike s(true);
    GameObject* part = s.Figure("bot", "bot", "torso (1)");
    s.world.Frame(kFrame);
    s.Hit(part);
    EXPECT_EQ(s.arrow.headFire->localPosition(), Vec3(0.2f, 0, -11));
    EXPECT_TRUE(s.arrow.blood->activeSelf());
    EXPECT_EQ(s.hinge->breakForce(), 500.f);
  }
  {
    Strike s(true);
    GameObject* part = s.Figure("player", "player", "torso (1)");
    // Taken before the strike because the object is destroyed later; a Ref then tests false, where
    // a raw pointer would dangle.
    Ref<GameObject> blood = s.arrow.blood;
    s.world.Frame(kFrame);
    s.Hit(part);
    EXPECT_EQ(s.hinge->breakForce(), 0.f);
    EXPECT_EQ(s.arrow.headFire->localPosition(), Vec3(0, 0, 0));
    s.world.Frame(kFrame);
    EXPECT_FALSE(blood);
  }
}

// A head on either bow layer ignores the strike completely. The damage is still 2 afterwards, so
// the arrow can hurt something once it has left the bow.
TEST(ArrowHead, HeadStillOnTheBowsLayerPassesThrough) {
  for (int layer : {game::kLayerPlayerArrowOnBow, game::kLayerBotArrowOnBow}) {
    Strike s(false, false, layer);
    GameObject* part = s.Figure("bot", "bot", "head");
    s.world.Frame(kFrame);
    s.Hit(part);
    EXPECT_EQ(s.Hp(part), 10.f) << layer;
    EXPECT_FALSE(s.hinge->isEnabled());
    EXPECT_EQ(part->GetComponent<game::BodyHitColor>(), nullptr);
    EXPECT_FALSE(s.arrow.arrowHead->IsInvoking("BreakForceChange"));
    EXPECT_EQ(s.arrow.arrow->damage, 2.f);
  }
}

// The helmet costs a plain head its chance at the body: close is set, and the torso keeps 10 hit
// points. Fire and scatter heads leave close unset, so the same arrow then takes 2 from the torso,
// leaving 8.
TEST(ArrowHead, HelmetIsPushedUpPlainHeadIsDoneFireAndScatterGoOn) {
  struct Case {
    bool fire, scatter;
    bool sticks, closes;
  } cases[] = {{false, false, false, true}, {true, false, true, false}, {false, true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fire ? "fire" : c.scatter ? "scatter" : "plain");
    Strike s(c.fire, c.scatter);
    GameObject* helmet = s.Thing("helmet", game::kLayerHelmet, true);
    helmet->AddComponent<game::Helmet>();
    GameObject* part = s.Figure("bot", "bot", "torso (1)");
    s.world.Frame(kFrame);
    s.Hit(helmet);
    EXPECT_EQ(s.hitSource->playCount(), 1);
    EXPECT_EQ(s.hitSource->lastClip()->name, "armor");
    EXPECT_EQ(s.hinge->isEnabled(), c.sticks);
    EXPECT_EQ(s.arrow.arrowHead->close, c.closes);
    EXPECT_EQ(s.arrow.arrowHead->IsInvoking("BreakForceChange"), !c.closes);
    // The push shows up as velocity only after a physics step. Gravity is off, so upward speed can
    // come only from the strike.
    s.world.Frame(kFrame);
    if (!c.sticks) {
      EXPECT_GT(helmet->GetComponent<Rigidbody2D>()->velocity().y, 1.f) << "pushed up";
    }
    s.Hit(part);
    EXPECT_EQ(s.Hp(part), c.closes ? 10.f : 8.f);
  }
}

// Each strike schedules its own BreakForceChange, and each of those divides a normal head's 500 by
// five: one strike gives 100, ground and then body give 20. A fire head keeps 500 after two.
TEST(ArrowHead, BreakForceFallsByFivePerStrikeForNormalHeadsOnly) {
  struct Case {
    bool fire;
    int strikes;
    float force;
  } cases[] = {{false, 1, 100}, {false, 2, 20}, {true, 2, 500}};
  for (const auto& c : cases) {
    Strike s(c.fire);
    GameObject* ground = s.Thing("ground", game::kLayerDefault, false);
    GameObject* part = s.Figure("bot", "bot", "torso (1)", 1000);
    s.world.Frame(kFrame);
    if (c.strikes == 2) s.Hit(ground);
    s.Hit(part);
    RunFor(s.world, 1.1f);
    // The hinge pointer is raw and the engine removes a joint that breaks, so make sure it still
    // exists before reading its force.
    ASSERT_NE(s.arrow.head->GetComponent<HingeJoint2D>(), nullptr);
    EXPECT_FLOAT_EQ(s.hinge->breakForce(), c.force) << c.fire << " " << c.strikes;
  }
}

// The pieces are recognised by object name. The strike leaves the hinge off and close unset, yet
// BreakForceChange is still scheduled.
TEST(ArrowHead, NeverSticksToAnotherArrowsPieces) {
  for (const char* name : {game::Names::kArrowHead, game::Names::kArrowTail}) {
    Strike s;
    GameObject* other = s.Thing(name, game::kLayerDefault, true);
    s.world.Frame(kFrame);
    s.Hit(other);
    EXPECT_FALSE(s.hinge->isEnabled()) << name;
    EXPECT_EQ(s.hinge->connectedBody(), nullptr);
    EXPECT_FALSE(s.arrow.arrowHead->close);
    EXPECT_TRUE(s.arrow.arrowHead->IsInvoking("BreakForceChange"));
  }
}

// An enabled hinge with no connected body is pinned to the world. Since close stays unset, the
// next body hit still does its 2 damage and moves the hinge over to that body.
TEST(ArrowHead, GroundWithoutABodyHoldsTheHeadAtAWorldPointAndLaterBodyHitsStillCount) {
  Strike s;
  GameObject* ground = s.Thing("ground", game::kLayerDefault, false);
  GameObject* part = s.Figure("bot", "bot", "torso (1)");
  s.world.Frame(kFrame);
  s.Hit(ground);
  EXPECT_TRUE(s.hinge->isEnabled());
  EXPECT_EQ(s.hinge->connectedBody(), nullptr);
  EXPECT_FALSE(s.arrow.arrowHead->close);
  s.Hit(part);  // a body that falls onto a stuck arrow
  EXPECT_EQ(s.Hp(part), 8.f);
  EXPECT_EQ(s.hinge->connectedBody(), part->GetComponent<Rigidbody2D>());
}

TEST(ArrowHead, OneBodyHitPerArrow) {
  Strike s;
  GameObject* first = s.Figure("bot", "bot", "torso (1)");
  s.world.Frame(kFrame);
  s.Hit(first);
  GameObject* second = s.Figure("bot", "bot", "head");
  // The first hit left the damage at 0, which would hide a second hit. With 5 restored, unchanged
  // hit points prove that close blocked it.
  s.arrow.arrow->damage = 5;
  s.Hit(second);
  EXPECT_EQ(s.Hp(second), 10.f);
  EXPECT_EQ(s.hinge->connectedBody(), first->GetComponent<Rigidbody2D>());
  EXPECT_EQ(s.hitSource->playCount(), 1);
}

// The effects of a body hit do not depend on damage: three times 0 for the head is still 0, but
// the hinge, blood and tint appear.
TEST(ArrowHead, ZeroDamageStillSticksBleedsAndTints) {
  Strike s;
  s.arrow.arrow->damage = 0;
  GameObject* part = s.Figure("bot", "bot", "head");
  s.world.Frame(kFrame);
  s.Hit(part);
  EXPECT_EQ(s.Hp(part), 10.f);
  EXPECT_TRUE(s.hinge->isEnabled());
  EXPECT_TRUE(s.arrow.blood->activeSelf());
  EXPECT_NE(part->GetComponent<game::BodyHitColor>(), nullptr);
}

// Without a bot or player tag at the root, the part is treated like scenery: the arrow keeps its
// damage and close stays unset for a later body.
TEST(ArrowHead, BodyPartOfAnUntaggedRootOnlySticks) {
  Strike s;
  GameObject* part = s.Figure("dummy", "", "torso (1)");
  s.world.Frame(kFrame);
  s.Hit(part);
  EXPECT_TRUE(s.hinge->isEnabled());
  EXPECT_FALSE(s.arrow.arrowHead->close);
  EXPECT_FALSE(s.arrow.blood->activeSelf());
  EXPECT_EQ(part->GetComponent<game::BodyHitColor>(), nullptr);
  EXPECT_EQ(s.arrow.arrow->damage, 2.f);
  EXPECT_TRUE(s.arrow.arrowHead->IsInvoking("BreakForceChange"));
}

TEST(ArrowHead, ScatterThrowsThePartAlongExpTranAndTheHeadTheOtherWay) {
  Strike s(false, true);
  // BuildArrow was asked for pieces that are held still; they must be dynamic for the recoil to
  // move them.
  for (auto* o : {s.arrow.root, s.arrow.head, s.arrow.tail})
    o->GetComponent<Rigidbody2D>()->SetBodyType(BodyType::Dynamic);
  auto* frame = s.world.CreateObject("expFrame");
  // Turning the frame sets its right axis at a right angle to the arrow's, so the test can tell
  // which of the two directions each push followed.
  frame->SetRotation(90);  // right points up
  s.arrow.arrowHead->expTran = frame;
  GameObject* part = s.Figure("bot", "bot", "torso (1)", 100);
  s.world.Frame(kFrame);
  s.Hit(part);
  ASSERT_NE(part->GetComponent<game::ExplosionForce>(), nullptr);
  EXPECT_EQ(part->GetComponent<game::ExplosionForce>()->tran.get(), frame);
  RunFor(s.world, 0.05f);
  Vec2 pv = part->GetComponent<Rigidbody2D>()->velocity();
  EXPECT_GT(pv.y, 1.f);
  EXPECT_NEAR(pv.x, 0, 0.1f);
  EXPECT_LT(s.arrow.head->GetComponent<Rigidbody2D>()->velocity().x, -1.f);  // against its right (+x)
  EXPECT_FALSE(s.hinge->isEnabled());
}
