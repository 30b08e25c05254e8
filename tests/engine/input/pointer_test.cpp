// The pointer across frames: went down / held / went up, from a script and from
// SDL's own events (mouse, first touch, back key), through the one input path.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/input/input_module.h"
#include "engine/render/render_module.h"

using namespace eng;

namespace {

struct FrameState {
  bool down, held, up;
  Vec2 pos;
  bool operator==(const FrameState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const FrameState& s) {
  return os << "{down " << s.down << " held " << s.held << " up " << s.up << " at " << s.pos.x << "," << s.pos.y << "}";
}

// What a behaviour sees during a frame.
class Watcher : public Behaviour<Watcher> {
 public:
  std::vector<FrameState> seen;
  std::vector<bool> back;
  void OnFrame() override {
    seen.push_back(
        {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0), Input::mousePosition()});
    back.push_back(Input::GetKeyDown(kKeyBack));
  }
};

InputScript Script(const std::string& text) {
  InputScript s;
  std::string err;
  EXPECT_TRUE(s.Parse(text, "test", &err)) << err;
  return s;
}

TEST(ScriptedPointer, DownHeldUpAcrossFrames) {
  Screen::Set(1280, 720);
  World w;
  auto& in = w.GetOrCreateModule<InputModule>();
  in.SetScript(Script("1 down 100 200\n3 move 300 400\n4 up\n6 key back\n"));
  auto* watch = w.CreateObject("watch")->AddComponent<Watcher>();
  for (int i = 0; i < 7; ++i) w.Frame(1.f / 60);
  const std::vector<FrameState> want = {
      {false, false, false, {0, 0}},     {true, true, false, {100, 200}},  {false, true, false, {100, 200}},
      {false, true, false, {300, 400}},  {false, false, true, {300, 400}}, {false, false, false, {300, 400}},
      {false, false, false, {300, 400}},
  };
  EXPECT_EQ(watch->seen, want);
  EXPECT_EQ(watch->back, (std::vector<bool>{false, false, false, false, false, false, true}));
}

// The reference space is the letterboxed view: on a wider screen a scripted
// point moves right by the bar, on a HiDPI screen it scales.
TEST(ScriptedPointer, ReferencePointsLandInTheView) {
  struct Case {
    int w, h;
    Vec2 expect;
  };
  for (Case c : {Case{1600, 720, {160 + 640, 360}}, Case{2560, 1440, {1280, 720}}, Case{1280, 960, {640, 480}}}) {
    Screen::Set(c.w, c.h);
    World w;
    auto& in = w.GetOrCreateModule<InputModule>();
    in.SetScript(Script("0 down 640 360\n"));
    w.Frame(1.f / 60);
    EXPECT_EQ(in.position(), c.expect) << c.w << "x" << c.h;
  }
  Screen::Set(1280, 720);
}

// SDL's events need SDL's event queue (a window brings it up; headless, nothing
// does until a picture is drawn, so the fixture starts it itself).
class SdlPointer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    RenderOptions o;
    o.headless = true;
    auto& r = world.GetOrCreateModule<RenderModule>(o);
    ASSERT_TRUE(r.Start());
    input = &world.GetOrCreateModule<InputModule>();
    watch = world.CreateObject("watch")->AddComponent<Watcher>();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  }
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  void Key(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
  }
  void Frame() { world.Frame(1.f / 60); }
  int Downs() const {
    int n = 0;
    for (auto& s : watch->seen) n += s.down;
    return n;
  }

  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  World world;
  InputModule* input = nullptr;
  Watcher* watch = nullptr;
};

TEST_F(SdlPointer, MouseGoesTheSameWayAsTheScript) {
  Frame();
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  Frame();
  Frame();
  Mouse(SDL_MOUSEMOTION, 300, 400);
  Frame();
  Mouse(SDL_MOUSEBUTTONUP, 300, 400);
  Frame();
  Frame();
  Frame();
  const std::vector<FrameState> want = {
      {false, false, false, {0, 0}},     {true, true, false, {100, 200}},  {false, true, false, {100, 200}},
      {false, true, false, {300, 400}},  {false, false, true, {300, 400}}, {false, false, false, {300, 400}},
      {false, false, false, {300, 400}},
  };
  EXPECT_EQ(watch->seen, want);
}

// SDL turns a touch into a touch and a mouse event; only one press may come of it.
TEST_F(SdlPointer, FirstTouchIsButtonZeroOnce) {
  Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  Mouse(SDL_MOUSEBUTTONDOWN, 640, 180, SDL_TOUCH_MOUSEID);
  Frame();
  ASSERT_EQ(input->events().size(), 2u) << "one move, one press";
  EXPECT_EQ(watch->seen.back(), (FrameState{true, true, false, {640, 180}}));
  Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);  // a second finger is not the pointer
  Finger(SDL_FINGERUP, 8, 0.9f, 0.9f);
  Frame();
  EXPECT_EQ(watch->seen.back(), (FrameState{false, true, false, {640, 180}}));
  Finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f);
  Mouse(SDL_MOUSEMOTION, 320, 360, SDL_TOUCH_MOUSEID);
  Frame();
  EXPECT_EQ(watch->seen.back(), (FrameState{false, true, false, {320, 360}}));
  Finger(SDL_FINGERUP, 7, 0.25f, 0.5f);
  Mouse(SDL_MOUSEBUTTONUP, 320, 360, SDL_TOUCH_MOUSEID);
  Frame();
  EXPECT_EQ(watch->seen.back(), (FrameState{false, false, true, {320, 360}}));
  EXPECT_EQ(Downs(), 1);
}

TEST_F(SdlPointer, EscapeAndDeviceBackAreKey27) {
  struct Case {
    SDL_Keycode sym;
    bool repeat;
    bool back;
  };
  for (Case c : {Case{SDLK_ESCAPE, false, true}, Case{SDLK_AC_BACK, false, true}, Case{SDLK_ESCAPE, true, false},
                 Case{SDLK_SPACE, false, false}}) {
    Key(c.sym, c.repeat);
    Frame();
    EXPECT_EQ(watch->back.back(), c.back) << SDL_GetKeyName(c.sym) << (c.repeat ? " repeat" : "");
  }
  Frame();
  EXPECT_FALSE(watch->back.back()) << "went down this frame only";
}

TEST_F(SdlPointer, LosingFocusLetsGoOfAHeldPress) {
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
  Frame();
  EXPECT_FALSE(Input::FocusLost());
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  Frame();
  EXPECT_EQ(watch->seen.back(), (FrameState{false, false, true, {100, 100}}));
  EXPECT_TRUE(Input::FocusLost());
  Mouse(SDL_MOUSEBUTTONUP, 100, 100);  // the late release, once back: nothing more
  Frame();
  EXPECT_EQ(watch->seen.back(), (FrameState{false, false, false, {100, 100}}));
  EXPECT_FALSE(Input::FocusLost()) << "lost during one frame only";
  e = SDL_Event{};
  e.type = SDL_APP_WILLENTERBACKGROUND;  // a phone's home key counts the same
  SDL_PushEvent(&e);
  Frame();
  EXPECT_TRUE(Input::FocusLost());
}

TEST_F(SdlPointer, ATakenKeyIsGoneForEveryoneAfter) {
  Key(SDLK_ESCAPE, false);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(kKeyBack));
  EXPECT_FALSE(Input::ConsumeKeyDown(SDLK_SPACE));
  EXPECT_TRUE(Input::ConsumeKeyDown(kKeyBack));
  EXPECT_FALSE(Input::GetKeyDown(kKeyBack));
  EXPECT_FALSE(Input::ConsumeKeyDown(kKeyBack)) << "taken once";
}

TEST_F(SdlPointer, ClosingTheWindowAsksToQuit) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  Frame();
  EXPECT_TRUE(world.quitRequested());
}

// A replay plays the recorded pointer alone: the window's mouse, touches and keys
// are dropped, but closing the window still quits.
TEST_F(SdlPointer, LiveInputOffDropsTheWindowsPointerAndKeysButNotQuit) {
  input->SetLiveInput(false);
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  Key(SDLK_ESCAPE);
  Frame();
  EXPECT_EQ(watch->seen.back(), (FrameState{false, false, false, {0, 0}}));
  EXPECT_FALSE(watch->back.back());
  EXPECT_TRUE(input->events().empty());
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  Frame();
  EXPECT_TRUE(world.quitRequested());
}

// A second press of a held button from another source changes nothing but where
// the pointer is, and that is an event like any move (a recording sees it).
TEST_F(SdlPointer, PressingAHeldButtonAgainOnlyMovesThePointer) {
  input->PointerDown({10, 20}, 0);
  Frame();
  input->PointerDown({30, 40}, 0);
  ASSERT_EQ(input->events().size(), 1u);
  EXPECT_EQ(input->events()[0].kind, PointerEvent::Kind::Move);
  EXPECT_EQ(input->position(), (Vec2{30, 40}));
  EXPECT_FALSE(input->ButtonDown(0)) << "no second press";
  EXPECT_TRUE(input->ButtonHeld(0));
}

TEST(NoInputModule, ReadsAsNothingPressed) {
  World w;
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetKeyDown(kKeyBack));
  EXPECT_EQ(Input::mousePosition(), Vec2{});
}

}  // namespace
