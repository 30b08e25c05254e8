/*
 * Checks three parts of the menu: the cycling prompt text, the random background picture and the
 * sliding button panel. Time is driven by hand at 60 frames a second, so expected texts and
 * positions follow from frame counts. The prompt and the panel's timers run on game time and wait
 * while the time scale is 0, but the panel's downward slide moves once per frame whatever the
 * scale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/random.h"
#include "engine/render/components.h"
#include "game/ui/background.h"
#include "game/ui/button_panel.h"
#include "game/ui/play_tap.h"

using namespace eng;

namespace {

constexpr float kFrame = 1.f / 60;

void Frames(World& w, int n) {
  for (int k = 0; k < n; ++k) w.Frame(kFrame);
}

}  // namespace

TEST(PlayTap, CyclesTheThreeTextsASecondEach) {
  World w;
  auto* label = w.CreateObject("prompt")->AddComponent<Label>();
  label->text = "scene text";
  auto* prompt = label->gameObject()->AddComponent<game::PlayTap>();
  prompt->PlayTapUIText = label;
  // Sampled half-way through each second.
  const char* expected[] = {"scene text",        "Press in the ring", "Pull back",      "Let go to shoot",
                            "Press in the ring", "Pull back",         "Let go to shoot"};
  // Half a second in, so each sample is 30 frames away from the nearest text change and rounding
  // in the clock cannot matter.
  Frames(w, 30);
  for (const char* text : expected) {
    EXPECT_EQ(label->text, text) << "at " << w.time().time << " s";
    Frames(w, 60);
  }
}

TEST(PlayTap, WaitsWhilePausedAndStopsWithItsObject) {
  World w;
  auto* label = w.CreateObject("prompt")->AddComponent<Label>();
  label->gameObject()->AddComponent<game::PlayTap>()->PlayTapUIText = label;
  Frames(w, 90);
  EXPECT_EQ(label->text, "Press in the ring");
  Time::SetScale(0);
  // Five seconds of frames with no game time passing. The clock stays at 1.5 s, so the 60 frames
  // after the pause lead to 2.5 s and the second prompt.
  Frames(w, 300);
  EXPECT_EQ(label->text, "Press in the ring");
  Time::SetScale(1);
  Frames(w, 60);
  EXPECT_EQ(label->text, "Pull back");
  Destroy(label->gameObject());
  Frames(w, 200);  // pending calls lapse with it
  EXPECT_EQ(w.PendingInvokes(), 0u);
}

// With several pictures the last index is left out, so three give 0 or 1. A single picture is
// still index 0, and no pictures give -1.
TEST(Background, NeverPicksTheLastPicture) {
  EXPECT_EQ(game::Background::PickIndex(0), -1);
  EXPECT_EQ(game::Background::PickIndex(1), 0);
  std::set<int> seen;
  // A fixed seed makes the draws repeatable, and 400 of them are ample for both allowed indices to
  // turn up.
  Random::Seed(7);
  for (int k = 0; k < 400; ++k) seen.insert(game::Background::PickIndex(3));
  EXPECT_EQ(seen, (std::set<int>{0, 1}));
}

TEST(Background, GivesTheChosenPictureToItsRenderer) {
  World w;
  GameObject* o = w.CreateObject("background");
  auto* renderer = o->AddComponent<SpriteRenderer>();
  auto* bg = o->AddComponent<game::Background>();
  const Sprite a = Art::Circle(4), b = Art::Circle(5), last = Art::Circle(6);
  bg->images = {a, b, last};
  w.Frame(kFrame);
  EXPECT_TRUE(renderer->sprite == a || renderer->sprite == b);

  World single;
  GameObject* s = single.CreateObject("background");
  auto* r2 = s->AddComponent<SpriteRenderer>();
  s->AddComponent<game::Background>()->images = {last};
  single.Frame(kFrame);
  EXPECT_EQ(r2->sprite, last);  // with one picture, that one
}

namespace {

// A world holding one panel at a chosen start position. The world owns the object, so rect and
// panel are valid only until the panel removes itself.
struct Panel {
  World w;
  UIRect* rect = nullptr;
  game::ButtonPanel* panel = nullptr;
  explicit Panel(Vec2 start) {
    GameObject* o = w.CreateObject("buttonPanel");
    rect = o->AddComponent<UIRect>();
    rect->anchoredPosition = start;
    panel = o->AddComponent<game::ButtonPanel>();
    panel->rectTran = rect;
  }
};

// The upward slide's ease, frame by frame, as the panel should do it.
Vec2 EaseUp(Vec2 from, int frames, float dt) {
  // Each frame covers 2 x dt of the distance still left, a thirtieth at 60 fps, so the steps
  // shrink and the target is approached without being passed. The clamp matters for frames longer
  // than half a second, which would otherwise overshoot.
  for (int k = 0; k < frames; ++k) from = from + (Vec2{0, 230} - from) * Clamp01(2 * dt);
  return from;
}

}  // namespace

TEST(ButtonPanel, SlidesUpEasedTowards230AndStopsAfterTwoSeconds) {
  Panel p({40, -300});
  Frames(p.w, 1);
  // The first step is 530 / 30, about 17.7 units, which takes y from -300 to about -282.3.
  EXPECT_NEAR(p.rect->anchoredPosition.y, -300 + 530 * (2 * kFrame), 1e-3);
  Frames(p.w, 59);
  const Vec2 oneSecond = EaseUp({40, -300}, 60, kFrame);
  EXPECT_NEAR(p.rect->anchoredPosition.x, oneSecond.x, 1e-2);
  EXPECT_NEAR(p.rect->anchoredPosition.y, oneSecond.y, 1e-2);
  EXPECT_LT(std::fabs(p.rect->anchoredPosition.x), 40.f);  // x is drawn toward 0 too
  Frames(p.w, 70);                                         // past 2 s: stopped wherever it got to
  EXPECT_FALSE(p.panel->moveUp);
  const Vec2 stopped = p.rect->anchoredPosition;
  // Two seconds of easing: about 121 frames at 60 fps, short of 230.
  EXPECT_GE(stopped.y, EaseUp({40, -300}, 120, kFrame).y);
  // The range of 120 to 123 frames leaves room for the exact frame in which the two-second timer
  // fires.
  EXPECT_LE(stopped.y, EaseUp({40, -300}, 123, kFrame).y);
  EXPECT_LT(stopped.y, 230.f);
  Frames(p.w, 30);
  EXPECT_EQ(p.rect->anchoredPosition, stopped);
}

TEST(ButtonPanel, SlidesDownTwoUnitsPerRenderedFrameAndGoesAfterThreeSeconds) {
  Panel p({0, 230});
  // The panel starts at the upward target, so it stays in place while the two seconds of the
  // upward slide run out.
  Frames(p.w, 150);  // rests at the top
  p.panel->MoveDown();
  Frames(p.w, 1);
  EXPECT_FLOAT_EQ(p.rect->anchoredPosition.y, 228);
  Frames(p.w, 119);  // 2 s at 60 fps: 240 units
  EXPECT_FLOAT_EQ(p.rect->anchoredPosition.y, -10);
  // 122 frames after MoveDown, just past the two-second stop.
  Frames(p.w, 2);
  EXPECT_FALSE(p.panel->moveDown);
  const float rested = p.rect->anchoredPosition.y;
  Frames(p.w, 30);
  EXPECT_EQ(p.rect->anchoredPosition.y, rested);
  EXPECT_NE(p.w.Find("buttonPanel"), nullptr);
  // This makes 182 frames since MoveDown, just past the 180 that make three seconds, so the object
  // is gone.
  Frames(p.w, 30);  // 3 s after MoveDown
  EXPECT_EQ(p.w.Find("buttonPanel"), nullptr);
}

TEST(ButtonPanel, DownSlideDependsOnFrameRateAndKeepsMovingWhilePaused) {
  Panel p({0, 0});
  // Lets the upward slide finish first, so start is a resting position.
  Frames(p.w, 130);
  const float start = p.rect->anchoredPosition.y;
  p.panel->MoveDown();
  Time::SetScale(0);
  Frames(p.w, 500);  // every rendered frame moves; the timers wait
  // 500 frames at 2 units each make 1000, although no game time has passed.
  EXPECT_FLOAT_EQ(p.rect->anchoredPosition.y, start - 1000);
  EXPECT_TRUE(p.panel->moveDown);
  EXPECT_NE(p.w.Find("buttonPanel"), nullptr);
  Time::SetScale(1);
  // More than the three seconds of game time still owed, so the removal that waited through the
  // pause now happens.
  Frames(p.w, 200);
  EXPECT_EQ(p.w.Find("buttonPanel"), nullptr);
}

TEST(ButtonPanel, MoveDownWhileSlidingUpCancelsTheUpwardStop) {
  Panel p({0, 0});
  Frames(p.w, 90);  // 1.5 s into the upward slide
  p.panel->MoveDown();
  Frames(p.w, 60);  // the upward stop would have fallen due here
  // 150 frames since the start, past the two-second mark of the upward slide. If its stop were
  // still pending, it could end the downward slide after only half a second.
  EXPECT_TRUE(p.panel->moveDown);
  // Brings the downward slide to 122 frames, so its own two-second stop has now fired.
  Frames(p.w, 62);
  EXPECT_FALSE(p.panel->moveDown);
}
