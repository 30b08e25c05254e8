// Animator flags ease the rectangle and its alpha toward the flag's pose.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/ui/ui.h"

using namespace eng;

namespace {

// Steps a world at a fixed 60 frames a second so that one tween can be read part-way and once
// settled. SetBool only picks the target pose: y 200 with alpha 1 when on, y 500 with alpha 0 when
// off. The movement comes from the frames run afterwards.
struct Logo {
  World world;
  UIRect* rect;
  Animator* anim;
  Logo() {
    GameObject* o = world.CreateObject("logo");
    rect = o->AddComponent<UIRect>();
    anim = o->AddComponent<Animator>();
    anim->tweens.push_back({"isLogo", {0, 500}, {0, 200}, 0, 1, 6});
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) world.Frame(1.f / 60);
  }
};

TEST(Animator, FlagOnEasesToTheOnPoseAndOffBackAgain) {
  Logo l;
  l.anim->SetBool("isLogo", true);
  EXPECT_TRUE(l.anim->GetBool("isLogo"));
  l.Run(0.1f);
  float y = l.rect->anchoredPosition.y;
  // These bounds need a start below 200: easing down from the off pose at 500 would stay above
  // 200.
  EXPECT_GT(y, 0);
  EXPECT_LT(y, 200) << "eases, does not jump";
  l.Run(2);
  EXPECT_NEAR(l.rect->anchoredPosition.y, 200, 0.5f);
  EXPECT_NEAR(l.rect->alpha, 1, 0.01f);
  l.anim->SetBool("isLogo", false);
  l.Run(2);
  EXPECT_NEAR(l.rect->anchoredPosition.y, 500, 0.5f);
  EXPECT_NEAR(l.rect->alpha, 0, 0.01f);
}

TEST(Animator, UnsetFlagReadsFalseAndPausedTimeHolds) {
  Logo l;
  EXPECT_FALSE(l.anim->GetBool("isScore"));
  l.Run(0.5f);
  Vec2 before = l.rect->anchoredPosition;
  Time::SetScale(0);
  l.anim->SetBool("isLogo", true);
  l.Run(1);
  EXPECT_EQ(l.rect->anchoredPosition, before) << "a paused game holds its animations";
  Time::SetScale(1);
}

}  // namespace
