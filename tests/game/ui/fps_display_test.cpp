/*
 * Checks the frame-rate label: its text, smoothing, behaviour while paused, layout and on/off
 * rule. The tests run frames so the component can average the frame time, then call OnGui by hand,
 * since that is what fills in lastText, lastStyle and lastRect. The setting or FpsSwitch is set
 * before the component is created.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/screen.h"
#include "engine/storage/settings.h"
#include "game/match/names.h"
#include "game/ui/fps_display.h"

using namespace eng;
using game::FPSDisplay;

TEST(FPSDisplay, FormatsFrameTimeAndRate) {
  const struct {
    // Frame time in seconds. The text has milliseconds to one decimal and the rate as a whole
    // number: 0.3 s gives 300.0 ms and 3.33 rounded to 3 fps.
    float dt;
    const char* text;
  } cases[] = {
      {1.f / 60, "16.7 ms (60 fps)"},  {1.f / 30, "33.3 ms (30 fps)"},
      {1.f / 600, "1.7 ms (600 fps)"}, {0.02f, "20.0 ms (50 fps)"},
      {0.3f, "300.0 ms (3 fps)"},      {0, "0.0 ms (Infinity fps)"},  // no frame yet: no division by zero in the label
  };
  for (const auto& c : cases) EXPECT_EQ(FPSDisplay::FormatText(c.dt), c.text) << c.dt;
}

TEST(FPSDisplay, SmoothsTowardsTheFrameTime) {
  World w;
  w.GetOrCreateModule<game::FpsSwitch>().on = true;
  auto* fps = w.CreateObject("fps")->AddComponent<FPSDisplay>();
  const float t = 1.f / 60;
  w.Frame(t);
  fps->OnGui();
  // The average starts at 0 and moves a tenth of the way each frame, so one frame of 1/60 s leaves
  // 1/600 s, shown as 1.7 ms.
  EXPECT_EQ(fps->lastText, "1.7 ms (600 fps)");  // ten times the true rate after one frame
  for (int n = 2; n <= 300; ++n) w.Frame(t);
  // After n equal frames the average has reached t x (1 - 0.9^n); at 300 frames the missing part
  // is far below the tolerance.
  EXPECT_NEAR(fps->deltaTime, t * (1 - std::pow(0.9f, 300.f)), 1e-6);
  fps->OnGui();
  EXPECT_EQ(fps->lastText, "16.7 ms (60 fps)");
}

TEST(FPSDisplay, PausedItHoldsItsLastFigureAndSaysSo) {
  World w;
  w.GetOrCreateModule<game::FpsSwitch>().on = true;
  auto* fps = w.CreateObject("fps")->AddComponent<FPSDisplay>();
  for (int n = 0; n < 100; ++n) w.Frame(1.f / 60);
  const float before = fps->deltaTime;
  fps->OnGui();
  const std::string playing = fps->lastText;
  Time::SetScale(0);
  for (int n = 0; n < 600; ++n) w.Frame(1.f / 60);
  // An exact match is intended: averaging in zero-length frames would shrink the value towards 0
  // and make the shown rate climb.
  EXPECT_EQ(fps->deltaTime, before);
  fps->OnGui();
  EXPECT_EQ(fps->lastText, playing + ", paused");
  Time::SetScale(1);
  w.Frame(1.f / 60);
  fps->OnGui();
  EXPECT_EQ(fps->lastText.find("paused"), std::string::npos);
}

TEST(FPSDisplay, WhiteUpperLeftTextSizedByScreenHeight) {
  World w;
  w.GetOrCreateModule<game::FpsSwitch>().on = true;
  auto* fps = w.CreateObject("fps")->AddComponent<FPSDisplay>();
  // The font size is 2% of the screen height, cut to a whole number: 1080 gives 21.6, so 21. The
  // label is as wide as the screen and one font size high.
  const struct { int width, height, size; } screens[] = {{1080, 1920, 38}, {1920, 1080, 21}, {1280, 720, 14}};
  for (const auto& s : screens) {
    Screen::Set(s.width, s.height);
    fps->OnGui();
    EXPECT_EQ(fps->lastStyle.fontSize, s.size);
    EXPECT_EQ(fps->lastRect.w, static_cast<float>(s.width));
    EXPECT_EQ(fps->lastRect.h, static_cast<float>(s.size));
    EXPECT_EQ(fps->lastRect.x, 0.f);
    EXPECT_EQ(fps->lastRect.y, 0.f);
  }
  EXPECT_EQ(fps->lastStyle.align, TextAlign::UpperLeft);
  EXPECT_EQ(fps->lastStyle.color, (Color{1, 1, 1, 1}));
  // The screen size is shared state, so it is set back for whatever runs next.
  Screen::Set(1280, 720);
}

TEST(FPSDisplay, OffUnlessTheSettingOrTheRunSwitchAsks) {
  struct Case {
    int setting;
    bool runSwitch, shown;
  } cases[] = {{0, false, false}, {1, false, true}, {0, true, true}, {2, false, false}};
  // Only a setting of exactly 1 turns the label on, so 2 counts as off; the run switch turns it on
  // even when the setting is 0.
  for (const Case& c : cases) {
    Settings::UseMemoryOnly();
    Settings::SetInt(game::Keys::kFpsOnOff, c.setting);
    World w;
    if (c.runSwitch) w.GetOrCreateModule<game::FpsSwitch>().on = true;
    auto* fps = w.CreateObject("fps")->AddComponent<FPSDisplay>();
    w.Frame(1.f / 60);
    fps->OnGui();
    EXPECT_EQ(fps->shown, c.shown) << c.setting << " " << c.runSwitch;
    EXPECT_EQ(fps->lastText.empty(), !c.shown) << c.setting << " " << c.runSwitch;
  }
  Settings::UseMemoryOnly();
}
