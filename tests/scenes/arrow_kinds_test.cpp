// The four arrow kinds of the duel, shot through the pointer at the first bot's
// head: each must fly nose-first, land, and do its own thing. And stored values
// the shop never writes must not break the scene.
#include <cmath>

#include "engine/physics/physics.h"
#include "engine/storage/settings.h"
#include "game/archery/arrow.h"
#include "game/archery/arrow_head.h"
#include "game/archery/bow_script.h"
#include "game/archery/explosion_force.h"
#include "game/bots/bot_stats.h"
#include "game/bots/leg_left1.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_arrow_set.h"
#include "game/player/player_stats.h"
#include "scene_fixture.h"
#include "scenes/tuning.h"

namespace scenetest {
namespace {

using eng::GameObject;
using eng::Vec2;

// Each accessor searches the world again, so it stays usable after another Load. bot() returns
// null when no bot is found; player() and bow() go on without a check and need a loaded scene.
struct Kinds : DuelFixture {
  game::PlayerStats* player() { return world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>(); }
  game::BowScript* bow() { return player()->BowScript.get(); }
  game::BotStats* bot() {
    GameObject* o = world.Find(game::Names::kBot);
    return o ? o->GetComponent<game::BotStats>() : nullptr;
  }

  // Draw from the string to the point that arcs onto `target`, let go.
  void ShootAt(Vec2 target) {
    // The low root of the ballistic equation gives the launch angle. With speed 20, a target 10
    // away and level gives atan((400 - 387.8) / 98.1), about 7 degrees. The start point itself
    // depends on the angle, so three passes let the two settle. The target must lie to the right
    // and within reach: out of reach the square root turns NaN.
    game::BowScript& b = *bow();
    Vec2 s = b.BowShaft->position().xy(), mn = b.MinDrawAnchor->position().xy();
    float full = (b.MaxDrawAnchor->position().xy() - mn).Length();
    float radius = (mn - s).Length() + 1.15f * full, speed = 1.15f * b.FireSpeed, g = 9.81f, theta = 0;
    for (int i = 0; i < 3; ++i) {
      Vec2 dir{std::cos(theta), std::sin(theta)};
      Vec2 from = s - dir * radius + dir * 1.f;
      float dx = target.x - from.x, dy = target.y - from.y, v2 = speed * speed;
      theta = std::atan((v2 - std::sqrt(v2 * v2 - g * (g * dx * dx + 2 * dy * v2))) / (g * dx));
    }
    // The string is pulled to the side of the shaft opposite the flight, and TouchForDraw gives
    // the touch that puts it there.
    Vec2 aim = b.TouchForDraw(s - Vec2{std::cos(theta), std::sin(theta)} * radius);
    input().Down(Screen(mn));
    Run(kFrame);
    // The touch slides over in twelve frames, as a thumb would, instead of jumping to the full
    // pull.
    for (int i = 1; i <= 12; ++i) {
      input().Move(Screen(mn + (aim - mn) * (i / 12.f)));
      Run(kFrame);
    }
    input().Up();
    Run(kFrame);
  }
};

struct KindCase {
  int kind;
  const char* templateName;
  float headShotDamage;  // three times the kind's damage
};

TEST_F(Kinds, EachKindFliesNoseFirstAndStrikes) {
  namespace ta = scenes::tuning::arrows;
  const KindCase cases[] = {{0, "arrowPlain", 3 * ta::kPlainDamage},
                            {1, "arrowFire", 3 * ta::kFireDamage},
                            {2, "arrowScatter", 3 * ta::kScatterDamage},
                            {3, "arrowHeavy", 3 * ta::kHeavyDamage}};
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.templateName);
    eng::Settings::UseMemoryOnly();
    // The kind has to be stored before Load; the template name checked below shows that the bow
    // took it up.
    eng::Settings::SetInt(game::Keys::kPlayerArrowSet, c.kind);
    Load();
    Run(0.5f);
    ASSERT_EQ(bow()->Arrow->name, c.templateName);
    game::BotStats* b = bot();
    b->hp = 100;  // keep it standing so each effect can be seen
    // Raised together with hp, because the bot's ratios are taken against hpStart.
    b->hpStart = 100;
    ShootAt(b->head->position().xy());
    GameObject* arrow = bow()->currentArrow.get();
    ASSERT_NE(arrow, nullptr);
    auto* body = arrow->GetComponent<eng::Rigidbody2D>();
    // In flight: the shaft points where it goes (the head leads along the shaft's -x).
    float worst = 0;
    int samples = 0;
    // Watches at most 20 frames and stops once launch is cleared. Speeds of 5 or less are skipped,
    // as a slow arrow has no clear direction to compare with.
    for (int i = 0; i < 20 && arrow->GetComponent<game::Arrow>()->launch; ++i) {
      Vec2 v = body->velocity();
      if (v.Length() > 5) {
        ++samples;
        // An arrow flying right has rotation 180, which turns (-1, 0) into (1, 0). The clamp
        // matters because rounding can push the dot product past 1: acos would then give NaN, and
        // std::max would silently keep the old worst.
        Vec2 nose = eng::Rotate({-1, 0}, arrow->rotation());
        worst = std::max(worst, std::acos(eng::Clamp(eng::Dot(nose, v.Normalized()), -1, 1)) * eng::kRad2Deg);
      }
      Run(kFrame);
    }
    EXPECT_GE(samples, 3) << "the arrow was hardly seen in flight: the nose check proved nothing";
    EXPECT_LT(worst, 12.f) << "degrees between the nose and the flight";
    Run(1.5f);
    // Fire has to exceed the head shot by more than a point. The other kinds must match it
    // exactly, so a second wound from the same arrow would fail too.
    if (c.kind == 1)
      EXPECT_GT(100 - b->hp, c.headShotDamage + 1) << "the fire burns on after the hit";
    else
      EXPECT_NEAR(100 - b->hp, c.headShotDamage, 1e-3f);
    GameObject* head = b->head.get();
    if (c.kind == 1) {
      EXPECT_TRUE(b->burningBool);
    }
    if (c.kind == 2) {
      EXPECT_NE(head->GetComponent<game::ExplosionForce>(), nullptr) << "the scatter head throws the part";
    }
    // Stuck means an enabled hinge tied to the very head that was hit; a missing hinge counts as
    // not stuck.
    auto* hinge = arrow->FindChild(game::Names::kArrowHead)->GetComponent<eng::HingeJoint2D>();
    const bool stuck = hinge && hinge->isEnabled() && hinge->connectedBody() == head->GetComponent<eng::Rigidbody2D>();
    EXPECT_EQ(stuck, c.kind != 2) << "every head but the scatter head stays in the wound";
  }
}

// Tries a value below the table, the first one past its end (kinds run from 0 to 3) and one far
// beyond. Which kind the bow falls back to is left open: the arrow must only exist, cost stamina
// and be shootable.
TEST_F(Kinds, StoredArrowKindOutsideTheTableStillArmsTheBow) {
  for (int stored : {-3, 4, 77}) {
    SCOPED_TRACE(stored);
    eng::Settings::UseMemoryOnly();
    eng::Settings::SetInt(game::Keys::kPlayerArrowSet, stored);
    Load();
    Run(0.2f);
    GameObject* arrow = bow()->Arrow.get();
    ASSERT_NE(arrow, nullptr);
    EXPECT_NE(arrow->GetComponent<game::Arrow>(), nullptr);
    EXPECT_GT(player()->staminaNeed, 0.f);
    ShootAt(bot()->head->position().xy());
    EXPECT_NE(bow()->currentArrow.get(), nullptr);
  }
}

TEST_F(Kinds, BotWithNoHitPointsAtStartHandsPhysicsNoNaN) {
  Load();
  game::BotStats* b = bot();
  b->hp = 0;  // captured as hpStart before the first frame: every ratio is 0/0
  Run(0.5f);
  EXPECT_TRUE(b->deadBool);
  auto* legBody = b->legLeft1->GetComponent<eng::Rigidbody2D>();
  EXPECT_TRUE(std::isfinite(legBody->mass()));
  // A NaN fails this comparison as well, and the floor of 2 must hold even when the ratio behind
  // the mass is meaningless.
  EXPECT_GE(legBody->mass(), 2.f);
  for (GameObject* part : {b->torso0.get(), b->torso2.get(), b->legLeft0.get()})
    if (auto* h = part->GetComponent<eng::HingeJoint2D>()) {
      EXPECT_TRUE(std::isfinite(h->breakForce()));
    }
  // A NaN in a mass or joint limit would spread through the solver into positions, so the head's
  // height is checked last.
  EXPECT_TRUE(std::isfinite(b->head->position().y));
}

}  // namespace
}  // namespace scenetest
