// Buttons: a press and a release on the same button call its bound method;
// `tap <name>` in an input script does exactly that.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/input/input_module.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_module.h"

using namespace eng;

namespace {

class Menu : public Behaviour<Menu> {
 public:
  int shop = 0, help = 0;
  void Shop() { ++shop; }
  void Help() { ++help; }
};

struct UiWorld {
  World world;
  InputModule* input;
  UIModule* ui;
  Menu* menu;
  UiWorld() {
    Screen::Set(1280, 720);
    input = &world.GetOrCreateModule<InputModule>();
    ui = &world.GetOrCreateModule<UIModule>();
    menu = world.CreateObject("menu")->AddComponent<Menu>();
  }
  Button* AddButton(const std::string& name, Vec2 pos, void (Menu::*method)(), GameObject* parent = nullptr) {
    GameObject* o = world.CreateObject(name, parent);
    UIRect* r = o->AddComponent<UIRect>();
    r->anchoredPosition = pos;
    r->size = {200, 80};
    o->AddComponent<Image>();
    Button* b = o->AddComponent<Button>();
    b->Bind(menu, method);
    return b;
  }
  void Play(const std::string& script, int frames) {
    InputScript s;
    std::string err;
    ASSERT_TRUE(s.Parse(script, "ui.txt", &err)) << err;
    input->SetScript(std::move(s));
    for (int i = 0; i < frames; ++i) world.Frame(1.f / 60);
  }
};

TEST(Tap, PressesAndReleasesOnTheNamedElementAndCallsItsMethod) {
  UiWorld u;
  u.AddButton("ShopButton", {-300, 0}, &Menu::Shop);
  u.AddButton("HelpButton", {300, 0}, &Menu::Help);
  u.Play("2 tap ShopButton\n", 3);
  EXPECT_EQ(u.menu->shop, 0) << "the release comes a frame after the press";
  u.world.Frame(1.f / 60);
  EXPECT_EQ(u.menu->shop, 1);
  EXPECT_EQ(u.menu->help, 0);
  EXPECT_EQ(u.input->scriptMisses(), 0);
}

TEST(Tap, AMissingNameIsLoggedAndSkipped) {
  UiWorld u;
  std::vector<std::string> lines;
  LogSink old = SetLogSink([&](const std::string& l) { lines.push_back(l); }, true);
  u.Play("0 tap NoSuchButton\n", 2);
  SetLogSink(old);
  EXPECT_EQ(u.input->scriptMisses(), 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("ui.txt:1"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("NoSuchButton"), std::string::npos) << lines[0];
}

struct PressCase {
  const char* what;
  const char* script;  // screen space equals reference space at 1280x720
  int shop, help;
};
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.what; }

class Presses : public ::testing::TestWithParam<PressCase> {};

TEST_P(Presses, ClickNeedsPressAndReleaseOnTheSameButton) {
  const PressCase& c = GetParam();
  UiWorld u;
  u.AddButton("shop", {-300, 0}, &Menu::Shop);  // screen centre (340, 360)
  u.AddButton("help", {300, 0}, &Menu::Help);   // screen centre (940, 360)
  u.Play(c.script, 6);
  EXPECT_EQ(u.menu->shop, c.shop) << c.what;
  EXPECT_EQ(u.menu->help, c.help) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Presses,
    ::testing::Values(PressCase{"press and release on shop", "0 down 340 360\n2 up\n", 1, 0},
                      PressCase{"drag within the button", "0 down 300 340\n1 move 420 380\n2 up\n", 1, 0},
                      PressCase{"press shop, release on help", "0 down 340 360\n1 move 940 360\n2 up\n", 0, 0},
                      PressCase{"press outside, release on help", "0 down 640 100\n1 move 940 360\n2 up\n", 0, 0},
                      PressCase{"press and release on nothing", "0 down 640 100\n1 up\n", 0, 0},
                      PressCase{"two taps", "0 down 940 360\n1 up\n3 down 940 360\n4 up\n", 0, 2}));

// A button that slides while the finger is down (a menu easing in): a finger
// that comes up where it went down taps it; one that travelled, or comes up on
// an overlay that opened over it or on another button, does not.
struct SlideCase {
  const char* what;
  float finger;    // how far the finger travels between down and up, screen pixels
  bool overlay;    // an overlay opens over the button while the finger is down
  bool neighbour;  // another button slides under the finger meanwhile
  int shop, help;
};
void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.what; }

class Slides : public ::testing::TestWithParam<SlideCase> {};

TEST_P(Slides, AStillFingerTapsTheButtonThatSlidFromUnderIt) {
  const SlideCase& c = GetParam();
  UiWorld u;
  // On a panel that catches taps, as the menu's buttons sit on theirs.
  GameObject* panel = u.world.CreateObject("panel");
  UIRect* pr = panel->AddComponent<UIRect>();
  pr->size = {1280, 400};
  panel->AddComponent<Image>();
  Button* shop = u.AddButton("shop", {0, 0}, &Menu::Shop, panel);  // 200x80 at the screen centre (640, 360)
  Button* help = u.AddButton("help", {0, 300}, &Menu::Help, panel);
  u.Play("0 down 640 390\n", 1);                                           // near the button's lower edge
  shop->gameObject()->GetComponent<UIRect>()->anchoredPosition = {0, 60};  // slid up: the finger is below it now
  if (c.neighbour) help->gameObject()->GetComponent<UIRect>()->anchoredPosition = {0, -20};
  if (c.overlay) {
    GameObject* overlay = u.world.CreateObject("overlay");
    UIRect* r = overlay->AddComponent<UIRect>();
    r->size = {1280, 720};
    r->sortingOrder = 10;
    overlay->AddComponent<Image>();
  }
  u.Play("0 move " + std::to_string(640 + c.finger) + " 390\n1 up\n", 3);
  EXPECT_EQ(u.menu->shop, c.shop) << c.what;
  EXPECT_EQ(u.menu->help, c.help) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, Slides,
                         ::testing::Values(SlideCase{"a still finger", 0, false, false, 1, 0},
                                           SlideCase{"a finger that trembles a little", 8, false, false, 1, 0},
                                           SlideCase{"a finger that travelled", 120, false, false, 0, 0},
                                           SlideCase{"an overlay opened over it", 0, true, false, 0, 0},
                                           SlideCase{"another button slid under the finger", 0, false, true, 0, 0}));

TEST(Buttons, ALabelOnAButtonPassesItsTapAndAnOverlayBlocks) {
  UiWorld u;
  Button* b = u.AddButton("shop", {0, 0}, &Menu::Shop);
  GameObject* caption = u.world.CreateObject("caption", b->gameObject());
  caption->AddComponent<UIRect>()->size = {150, 40};
  caption->AddComponent<Label>()->text = "Shop";
  u.Play("0 tap caption\n", 2);
  EXPECT_EQ(u.menu->shop, 1) << "the caption's button takes the tap";

  GameObject* overlay = u.world.CreateObject("helpOverlay");
  UIRect* r = overlay->AddComponent<UIRect>();
  r->size = {1280, 720};
  r->sortingOrder = 10;
  overlay->AddComponent<Image>()->color = {0, 0, 0, 0.5f};
  u.Play("0 tap shop\n", 2);
  EXPECT_EQ(u.menu->shop, 1) << "an image on top catches the tap";
  overlay->GetComponent<Image>()->raycastTarget = false;
  u.Play("0 tap shop\n", 2);
  EXPECT_EQ(u.menu->shop, 2) << "unless it lets taps through";
}

TEST(Buttons, NotInteractableOrInactiveOrTargetGoneDoNothing) {
  UiWorld u;
  Button* b = u.AddButton("shop", {0, 0}, &Menu::Shop);
  b->interactable = false;
  u.Play("0 tap shop\n", 2);
  EXPECT_EQ(u.menu->shop, 0);
  b->interactable = true;
  b->gameObject()->SetActive(false);
  u.Play("0 down 640 360\n1 up\n", 2);
  EXPECT_EQ(u.menu->shop, 0);
  b->gameObject()->SetActive(true);
  u.world.Destroy(u.menu->gameObject());
  u.world.Frame(1.f / 60);
  u.Play("0 tap shop\n", 2);
  EXPECT_EQ(b->clicks(), 1) << "tapped";  // and nothing called: the target is gone
}

// The clone's button calls the clone's behaviour: Button lists its link.
TEST(Buttons, ACloneCallsItsOwnCopyOfTheTarget) {
  UiWorld u;
  GameObject* tpl = u.world.CreateObject("row");
  Menu* own = tpl->AddComponent<Menu>();
  GameObject* bo = u.world.CreateObject("buy", tpl);
  bo->AddComponent<UIRect>();
  bo->AddComponent<Button>()->Bind(own, &Menu::Shop);
  tpl->SetActive(false);
  GameObject* copy = u.world.Instantiate(tpl, {0, 0, 0}, 0);
  copy->SetActive(true);
  copy->FindChild("buy")->GetComponent<Button>()->Click();
  EXPECT_EQ(copy->GetComponent<Menu>()->shop, 1);
  EXPECT_EQ(own->shop, 0);
}

}  // namespace
