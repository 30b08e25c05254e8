/*
 * Checks when a falling helmet is caught, when it is destroyed, which look it gets and which way a
 * push sends it. A scene struct builds a world with a head and a helmet, and the tests put the
 * helmet at a height, run one frame and look at what is left. The spare count comes from the
 * stored helmetPoint, so settings are switched to memory and filled before a scene is built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/storage/settings.h"
#include "game/player/helmet.h"

using eng::GameObject;
using eng::Vec3;

namespace {

constexpr float kFrame = 1.f / 60;

// A head and a floating helmet over it; the helmet's depth is kept on a catch.
struct HelmetScene {
  eng::World w;
  GameObject* head;
  GameObject* helmetObj;
  game::Helmet* helmet;
  std::vector<eng::Sprite> looks;
  explicit HelmetScene(bool player, int lookCount = 3) {
    head = w.CreateObject("head");
    head->SetPosition(Vec3{-8, 3, 0});
    helmetObj = w.CreateObject("helmet");
    // Kept inactive until headTf, player, images and the renderer are set, so that the component
    // starts with all of them in place.
    helmetObj->SetActive(false);
    helmetObj->SetLayer(15);
    helmetObj->SetPosition(Vec3{-8, 3.5f, 0.3f});
    auto* rb = helmetObj->AddComponent<eng::Rigidbody2D>();
    // Without gravity the helmet stays at the height a test gives it, which the check at exactly
    // -20 relies on.
    rb->SetGravityScale(0);
    helmetObj->AddComponent<eng::BoxCollider2D>();
    helmet = helmetObj->AddComponent<game::Helmet>();
    helmet->headTf = head;
    helmet->player = player;
    for (int i = 0; i < lookCount; ++i) looks.push_back(eng::Art::Circle(8 + i));
    helmet->images = looks;
    helmet->spriteHemet = helmetObj->AddComponent<eng::SpriteRenderer>();
    helmetObj->SetActive(true);
    // One frame runs here so that tests find the helmet already started, with its count loaded and
    // its look picked.
    w.Frame(kFrame);
  }
  bool Alive() const { return w.Find("helmet") != nullptr; }
  // Changes the height only. In the catch test x therefore still holds the old place, -8 in the
  // first round, until the catch moves the helmet to the head.
  void Drop(float y) { helmetObj->SetPosition(Vec3{helmetObj->position().x, y, helmetObj->position().z}); }
};

}  // namespace

// The limit is strict: at -20 neither the player nor a bot loses the helmet, and no spare is
// spent.
TEST(Helmet, ExactlyMinus20Stays) {
  for (bool player : {true, false}) {
    eng::Settings::UseMemoryOnly();
    eng::Settings::SetInt("helmetPoint", 2);
    HelmetScene s(player);
    s.Drop(-20);
    s.w.Frame(kFrame);
    EXPECT_TRUE(s.Alive());
    EXPECT_FLOAT_EQ(s.helmet->helmets, 2);
    EXPECT_NEAR(s.helmetObj->position().y, -20, 1e-4);
  }
}

TEST(Helmet, FiveSparesCatchFiveTimesThenTheSixthFallDestroys) {
  eng::Settings::UseMemoryOnly();
  eng::Settings::SetInt("helmetPoint", 5);
  std::vector<std::string> lines;
  auto old = eng::SetLogSink([&](const std::string& l) { lines.push_back(l); }, true);
  HelmetScene s(true);
  EXPECT_FLOAT_EQ(s.helmet->helmets, 5);
  for (int catchNo = 1; catchNo <= 5; ++catchNo) {
    SCOPED_TRACE("catch " + std::to_string(catchNo));
    s.head->SetPosition(Vec3{-8.f + static_cast<float>(catchNo), 3, 0});  // the head has moved
    // Speed and tilt are set so that the catch has something to undo: 70 degrees must become 15
    // and the velocity zero.
    s.helmetObj->GetComponent<eng::Rigidbody2D>()->SetVelocity({3, -20});
    s.helmetObj->SetRotation(70);
    s.Drop(-20.5f);
    s.w.Frame(kFrame);
    ASSERT_TRUE(s.Alive());
    EXPECT_FLOAT_EQ(s.helmet->helmets, 5.f - static_cast<float>(catchNo));
    EXPECT_NEAR(s.helmetObj->position().x, s.head->position().x, 1e-4);
    // The head stays at height 3 in every round, so the caught height is the same each time while
    // x follows the head, to -7 in round one.
    EXPECT_NEAR(s.helmetObj->position().y, 7.8f, 1e-4);
    EXPECT_NEAR(s.helmetObj->position().z, 0.3f, 1e-6);
    EXPECT_NEAR(s.helmetObj->eulerZ(), 15, 1e-3);
    const eng::Vec2 v = s.helmetObj->GetComponent<eng::Rigidbody2D>()->velocity();
    EXPECT_NEAR(v.x, 0, 1e-4);  // stopped
    EXPECT_NEAR(v.y, 0, 1e-4);
  }
  s.Drop(-21);
  s.w.Frame(kFrame);
  EXPECT_FALSE(s.Alive());
  eng::SetLogSink(old);
  // Each catch logs the height it was caught at, a number below -20.
  int heights = 0;
  // Only lines made of number characters reach stof, which throws on plain text.
  for (const std::string& l : lines)
    if (!l.empty() && l.find_first_not_of("-.0123456789") == std::string::npos && std::stof(l) < -20) ++heights;
  EXPECT_EQ(heights, 5);
}

TEST(Helmet, NoSparesMeansTheFirstFallDestroys) {
  eng::Settings::UseMemoryOnly();
  HelmetScene s(true);
  EXPECT_FLOAT_EQ(s.helmet->helmets, 0);
  s.Drop(-20.01f);
  s.w.Frame(kFrame);
  EXPECT_FALSE(s.Alive());
}

// The same fall with five spares stored is caught for the player; here only the player flag
// differs.
TEST(Helmet, BotHelmetIsNeverCaught) {
  eng::Settings::UseMemoryOnly();
  eng::Settings::SetInt("helmetPoint", 5);
  HelmetScene s(false);
  EXPECT_FLOAT_EQ(s.helmet->helmets, 5);  // loaded but never used
  s.Drop(-20.5f);
  s.w.Frame(kFrame);
  EXPECT_FALSE(s.Alive());
}

TEST(Helmet, LookIsNeverTheLastOfTheList) {
  // An empty list gives -1 and a single look gives 0. Longer lists give 0 up to count - 2, so four
  // looks allow 0, 1 and 2.
  EXPECT_EQ(game::Helmet::PickLook(0), -1);
  EXPECT_EQ(game::Helmet::PickLook(1), 0);
  EXPECT_EQ(game::Helmet::PickLook(2), 0);
  std::set<int> seen;
  for (int i = 0; i < 300; ++i) seen.insert(game::Helmet::PickLook(4));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));

  eng::Settings::UseMemoryOnly();
  std::set<int> shown;
  for (int i = 0; i < 40; ++i) {
    eng::Random::Seed(i);  // each world draws from its own generator, started from this seed
    HelmetScene s(true, 3);
    const auto& sprite = s.helmet->spriteHemet->sprite;
    // Turns the shown sprite back into its index; -1 would mean a sprite outside the list and fail
    // the comparison below.
    shown.insert(sprite == s.looks[0] ? 0 : sprite == s.looks[1] ? 1 : sprite == s.looks[2] ? 2 : -1);
  }
  EXPECT_EQ(shown, (std::set<int>{0, 1}));
  HelmetScene one(true, 1);
  EXPECT_EQ(one.helmet->spriteHemet->sprite, one.looks[0]);
  HelmetScene none(true, 0);  // an empty list leaves the renderer as it was
  EXPECT_EQ(none.helmet->spriteHemet->sprite, nullptr);
}

TEST(Helmet, PushUpAlongItsOwnUp) {
  eng::Settings::UseMemoryOnly();
  HelmetScene s(true);
  s.helmetObj->SetRotation(90);  // own up points to -x
  s.w.Frame(kFrame);
  s.helmet->PushUp();
  s.w.Frame(0.02f);
  const eng::Vec2 v = s.helmetObj->GetComponent<eng::Rigidbody2D>()->velocity();
  // A push along the world's up would show in y instead, so both parts of the velocity are
  // checked.
  EXPECT_LT(v.x, -1);
  EXPECT_NEAR(v.y, 0, 1e-3);
}
