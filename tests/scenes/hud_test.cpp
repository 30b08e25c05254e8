// The duel's interface as a player reads it: health bars for the player and the
// current bot, stamina as arrows, the red flash of a hit, the result card and
// the prompt that carries it, the quit question, the help box out of the lane,
// hit feedback that moves only the picture, and the frame-rate overlay off by
// default.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render_module.h"
#include "engine/render/view.h"
#include "engine/storage/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui.h"
#include "game/archery/body_hit_color.h"
#include "game/archery/bow_script.h"
#include "game/bots/bot_stats.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "game/ui/bot_hud.h"
#include "game/ui/fps_display.h"
#include "game/ui/player_hud.h"
#include "game/ui/result_card.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

using eng::GameObject;
using eng::Vec2;

struct Hud : DuelFixture {
  game::Manager* manager() { return world.Find(game::Names::kTotal)->GetComponent<game::Manager>(); }
  game::PlayerStats* player() { return world.Find(game::Names::kPlayer)->GetComponent<game::PlayerStats>(); }
  game::BotStats* bot() { return game::BotHud::FindCurrent(world); }
  eng::UIRect* Rect(const std::string& name) {
    GameObject* o = world.Find(name);
    return o ? o->GetComponent<eng::UIRect>() : nullptr;
  }
  std::string Text(const std::string& name) {
    GameObject* o = world.Find(name);
    eng::Label* l = o ? o->GetComponent<eng::Label>() : nullptr;
    return l ? l->text : "<missing " + name + ">";
  }
  void Tap(const std::string& name) {
    eng::UIRect* r = Rect(name);
    ASSERT_NE(r, nullptr) << name;
    input().Down(r->ScreenCenter());
    Run(kFrame);
    input().Up();
    Run(kFrame);
  }
  float Width(const std::string& name) { return Rect(name) ? Rect(name)->size.x : -1; }
  // A figure and everything under it that is shown, but not the arrows: on the
  // string or stuck, they fly on their own.
  static std::vector<GameObject*> FigureParts(GameObject* root) {
    std::vector<GameObject*> parts{root};
    for (size_t i = 0; i < parts.size(); ++i)
      for (GameObject* child : parts[i]->children())
        if (child->name.rfind("Arrow", 0) != 0 && child->activeInHierarchy()) parts.push_back(child);
    return parts;
  }
  // The first body part of any figure (its bow too) within half a limb of the
  // screen rectangle `r`, or "" when none is.
  std::string PartUnder(const eng::Rect& r) {
    for (GameObject* root : world.Objects()) {
      if (root->parent() || (root->name != game::Names::kPlayer && root->name != game::Names::kBot)) continue;
      const std::vector<GameObject*> parts = FigureParts(root);
      for (GameObject* part : parts) {
        if (!part->GetComponent<eng::Rigidbody2D>()) continue;
        const Vec2 s = Screen(part->position().xy());
        const float reach = Screen(part->position().xy() + Vec2{0.55f, 0}).x - s.x;
        if (eng::Rect{r.x - reach, r.y - reach, r.w + 2 * reach, r.h + 2 * reach}.Contains(s))
          return root->name + "/" + part->name;
      }
    }
    return "";
  }
};

TEST_F(Hud, HealthBarsFollowHitPointsOverTheirStart) {
  Load();
  Run(0.1f);
  const float full = Width("hpBarFill");
  ASSERT_GT(full, 100);
  EXPECT_FLOAT_EQ(Width("botHpBarFill"), full) << "a fresh bot at full health";
  game::PlayerStats* p = player();
  game::BotStats* b = bot();
  ASSERT_NE(b, nullptr);
  struct Case {
    float player, bot;
  } cases[] = {{0.5f, 0.25f}, {0.f, 1.f}, {-3.f, 0.1f}, {1.f, 0.f}};
  for (const Case& c : cases) {
    p->hp = p->hpStart * c.player;
    b->hp = b->hpStart * c.bot;
    Run(kFrame);
    EXPECT_NEAR(Width("hpBarFill"), full * std::max(0.f, c.player), 0.01f) << c.player;
    if (!b->deadBool) {
      EXPECT_NEAR(Width("botHpBarFill"), full * c.bot, 0.01f) << c.bot;
    }
  }
}

TEST_F(Hud, StaminaShowsAsArrowsAndAHitFlashesTheEdges) {
  Load();
  Run(0.1f);
  game::PlayerStats* p = player();
  auto* hud = world.Find("Canvas")->GetComponent<game::PlayerHud>();
  ASSERT_NE(hud, nullptr);
  p->staminaRe = 0;
  p->stamina = 3.4f;
  Run(kFrame);
  std::vector<float> alphas;
  for (auto& icon : hud->staminaIcons) alphas.push_back(icon->color.a);
  ASSERT_GE(alphas.size(), 6u);
  EXPECT_EQ(alphas[0], 1.f);
  EXPECT_EQ(alphas[2], 1.f);
  EXPECT_GT(alphas[3], 0.f);
  EXPECT_LT(alphas[3], 1.f) << "the arrow coming back shows faint";
  EXPECT_EQ(alphas[4], 0.18f) << "an empty slot of the quiver still shows";
  EXPECT_EQ(alphas[5], 0.f) << "past what the quiver holds (5): nothing";
  EXPECT_EQ(Text("staminaText"), "3 arrows");

  eng::UIRect* flash = Rect("hitFlash");
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->alpha, 0.f);
  p->hp -= 0.4f;
  Run(kFrame);
  EXPECT_GT(flash->alpha, 0.6f) << "a hit flashes the screen's edges";
  Run(0.5f);
  EXPECT_EQ(flash->alpha, 0.f) << "and the flash is short";
}

TEST_F(Hud, ResultCardInTheLastSecondThenThePromptCarriesItUntilTheFirstDraw) {
  eng::Settings::SetInt(game::Keys::kScoreBest, 2);
  eng::Settings::SetInt(game::Keys::kCoin, 10);
  Load();
  Run(0.1f);
  EXPECT_EQ(Text("lastMatchText"), "") << "no match played yet";
  GameObject* card = world.Find("resultCard");
  ASSERT_EQ(card, nullptr) << "the card stays hidden while the match runs";
  manager()->isGameStart = true;                       // the match runs
  for (int i = 0; i < 3; ++i) manager()->ScorePlus();  // three kills, a coin each
  player()->hp = 0;
  Run(2 * kFrame);
  card = world.Find("resultCard");
  ASSERT_NE(card, nullptr) << "shown at the death";
  EXPECT_EQ(Text("resultScore"), "score 3");
  EXPECT_EQ(Text("resultBest"), "new best!");
  EXPECT_EQ(Text("resultCoins"), "+3 coins");
  const int loads = world.sceneLoads();
  Run(1.1f);
  ASSERT_EQ(world.sceneLoads(), loads + 1) << "the reload still comes a second after the death";
  Run(kFrame);
  EXPECT_EQ(Text("lastMatchText"), "last match: score 3 (new best!), +3 coins");

  // The first draw starts the next match: prompt and result go together.
  game::BowScript* bow = player()->BowScript.get();
  const Vec2 rest = bow->MinDrawAnchor->position().xy();
  input().Down(Screen(rest));
  Run(kFrame);
  input().Move(Screen(rest + Vec2{-1, 0}));
  Run(kFrame);
  input().Up();
  Run(0.1f);
  ASSERT_TRUE(manager()->isGameStart);
  EXPECT_EQ(world.Find("lastMatchText"), nullptr);
  world.LoadSceneNow("MainScreen");
  Run(kFrame);
  EXPECT_EQ(Text("lastMatchText"), "") << "a later load shows no stale result";
}

// The card names what ended the match and sits where it hides neither the fallen
// archer nor the bot that won, on every screen shape, a bot standing high or low.
TEST_F(Hud, ResultCardNamesTheCauseAndHidesNeitherFigure) {
  struct Case {
    int w, h;
    Vec2 botSpot;  // where the bot stands (the spawner's spots span y -4..7)
    const char* cause;
  } cases[] = {{1280, 720, {7, 1}, "shot"}, {2400, 1080, {12, 7}, "head"}, {1024, 768, {10, -4}, "fell"},
               {1024, 768, {7, 3}, "shot"}, {2048, 1536, {8, 5}, "head"},  {2520, 1080, {9, -3}, "fell"},
               {1024, 768, {12, 7}, "shot"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.cause);
    eng::Screen::Set(c.w, c.h);
    Load();
    Run(0.2f);
    game::BotStats* b = bot();
    ASSERT_NE(b, nullptr);
    b->gameObject()->SetPosition({c.botSpot, 0});  // the figure moves whole: only the picture matters here
    manager()->isGameStart = true;
    game::PlayerStats* p = player();
    const std::string cause = c.cause;
    if (cause == "fell") {
      p->head->SetPosition({p->head->position().xy() + Vec2{0, -30}, 0});
    } else {
      p->lastHitHead = cause == "head";
      p->hp = 0;
    }
    Run(kFrame);
    ASSERT_TRUE(p->deadBool);
    Run(kFrame);
    ASSERT_NE(world.Find("resultCard"), nullptr);
    const char* expected = cause == "fell" ? "you fell" : cause == "head" ? "head shot" : "you were shot";
    EXPECT_EQ(Text("resultTitle"), expected);
    const eng::Rect card = Rect("resultCard")->ScreenRect();
    EXPECT_GE(card.x, 0);
    EXPECT_LE(card.x + card.w, c.w);
    for (const char* name : {game::Names::kPlayer, game::Names::kBot}) {
      GameObject* root = world.Find(name);
      ASSERT_NE(root, nullptr);
      // Every body of the figure and its bow; arrows (on the string, stuck) fly on their own.
      const std::vector<GameObject*> parts = FigureParts(root);
      for (GameObject* part : parts) {
        if (!part->GetComponent<eng::Rigidbody2D>()) continue;
        // A part reaches about half a limb (0.55 units) beyond its centre.
        const Vec2 s = Screen(part->position().xy());
        const float reach = Screen(part->position().xy() + Vec2{0.55f, 0}).x - s.x;
        const eng::Rect near{card.x - reach, card.y - reach, card.w + 2 * reach, card.h + 2 * reach};
        EXPECT_FALSE(near.Contains(s)) << name << " part " << part->name << " at " << s.x << "," << s.y;
      }
    }
  }
  eng::Screen::Set(1280, 720);
}

TEST_F(Hud, ResultCardSaysTheBestWhenNotBeaten) {
  eng::Settings::SetInt(game::Keys::kScoreBest, 9);
  Load();
  Run(0.1f);
  manager()->ScorePlus();
  player()->hp = 0;
  Run(2 * kFrame);
  EXPECT_EQ(Text("resultScore"), "score 1");
  EXPECT_EQ(Text("resultBest"), "best 9");
  EXPECT_EQ(Text("resultCoins"), "+1 coin");
}

TEST_F(Hud, PauseQuitAsksBeforeClosing) {
  Load();
  Run(0.1f);
  manager()->isGameStart = true;
  input().Key(eng::kKeyBack);
  Run(kFrame);
  ASSERT_EQ(world.time().timeScale, 0.f);
  Tap("quitButton");
  EXPECT_FALSE(world.quitRequested()) << "one tap on quit only asks";
  ASSERT_NE(world.Find("quitAsk"), nullptr);
  Tap("quitNoButton");
  EXPECT_EQ(world.Find("quitAsk"), nullptr);
  EXPECT_FALSE(world.quitRequested());
  EXPECT_EQ(world.time().timeScale, 0.f) << "still paused";
  Tap("quitButton");
  Tap("quitYesButton");
  EXPECT_TRUE(world.quitRequested());
}

// Phones without a back key pause with a button: 9 mm or more on a 6.5" 20:9
// phone (720 reference pixels on its 67.7 mm short side), in a corner clear of
// the HUD and the draw zone, shown only while a match runs, and doing what the
// back key does.
TEST_F(Hud, PauseButtonShowsDuringTheMatchAndPausesLikeTheBackKey) {
  Load();
  Run(0.2f);
  EXPECT_EQ(world.Find("pauseButton"), nullptr) << "no pause before the match";
  manager()->isGameStart = true;
  Run(kFrame);
  GameObject* button = world.Find("pauseButton");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->activeInHierarchy());
  const eng::Rect r = Rect("pauseButton")->ScreenRect();
  const double mmPerPixel = 6.5 * 25.4 * 9 / 21.9317 / 720;
  EXPECT_GE(std::min(r.w, r.h) * mmPerPixel, 9.0) << r.w << "x" << r.h << " px";
  auto apart = [](const eng::Rect& a, const eng::Rect& b) {
    return a.x > b.x + b.w || b.x > a.x + a.w || a.y > b.y + b.h || b.y > a.y + a.h;
  };
  for (const char* name : {"bestScoreText", "botHealth", "hpBar", "staminaText", "scoreDisplay", "logo"})
    if (eng::UIRect* other = Rect(name)) {
      EXPECT_TRUE(apart(r, other->ScreenRect())) << name;
    }
  auto* zone = static_cast<eng::CircleCollider2D*>(player()->BowScript->DrawStartArea.get());
  const Vec2 c = Screen(zone->gameObject()->position().xy());
  const float zr = Screen(zone->gameObject()->position().xy() + Vec2{zone->radius(), 0}).x - c.x;
  EXPECT_TRUE(apart(r, {c.x - zr, c.y - zr, 2 * zr, 2 * zr})) << "clear of the draw zone";

  GameObject* panel = manager()->panelPause.get();
  Tap("pauseButton");
  EXPECT_EQ(world.time().timeScale, 0.f);
  EXPECT_TRUE(panel->activeSelf());
  Tap("resumeButton");
  EXPECT_EQ(world.time().timeScale, 1.f);
  EXPECT_FALSE(panel->activeSelf());
  // The panel dims the screen, not the button: a second tap on it resumes.
  Tap("pauseButton");
  EXPECT_EQ(world.time().timeScale, 0.f);
  Tap("pauseButton");
  EXPECT_EQ(world.time().timeScale, 1.f) << "a second tap on the pause button resumes";
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(player()->BowScript->missedTouches, 0) << "a press on the button is no miss of the ring";

  player()->hp = 0;
  Run(2 * kFrame);
  EXPECT_FALSE(button->activeInHierarchy()) << "gone with the game over";
}

// The help box hides neither archer nor an arrow flying between them: it
// overlaps no figure and lies below both bows, under the arrows' lane.
TEST_F(Hud, HelpBoxStaysClearOfTheLaneAndTheFigures) {
  eng::Settings::SetInt(game::Keys::kHelpOnOff, 0);
  Load();
  const float margin = 20;               // part centres; a part reaches about this far beyond its centre
  for (float t = 0; t < 3; t += 0.5f) {  // while the menu rises and once it is up
    Run(0.5f);
    eng::UIRect* help = Rect("helpSqure");
    ASSERT_NE(help, nullptr);
    const eng::Rect box = help->ScreenRect();
    for (const char* name : {game::Names::kPlayer, game::Names::kBot}) {
      GameObject* root = world.Find(name);
      ASSERT_NE(root, nullptr);
      float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
      std::vector<GameObject*> parts(root->children().begin(), root->children().end());
      if (GameObject* fist = root->FindChild(game::Names::kFistLeft))
        parts.push_back(fist->FindChild(game::Names::kBow0));
      for (GameObject* part : parts) {
        if (!part) continue;
        const Vec2 s = Screen(part->position().xy());
        top = std::min(top, s.y - margin);
        bottom = std::max(bottom, s.y + margin);
        left = std::min(left, s.x - margin);
        right = std::max(right, s.x + margin);
      }
      const bool apart = box.x > right || box.x + box.w < left || box.y > bottom || box.y + box.h < top;
      EXPECT_TRUE(apart) << name << " " << left << ".." << right << " x " << top << ".." << bottom << " at " << t;
    }
    game::PlayerStats* p = player();
    const float playerBow = Screen(p->BowScript->BowShaft->position().xy()).y;
    GameObject* botBow =
        world.Find(game::Names::kBot)->FindChild(game::Names::kFistLeft)->FindChild(game::Names::kBow0);
    const float theirBow = Screen(botBow->position().xy()).y;
    EXPECT_GT(box.y, std::max(playerBow, theirBow) + 60) << "below both bows at " << t << " s";
  }
}

TEST_F(Hud, TextOverTheDuelHasAnOutlineOrAPlateOfEnoughContrast) {
  Load();
  Run(0.1f);
  auto lin = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
  auto lum = [&](eng::Color c) { return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b); };
  auto ratio = [&](eng::Color a, eng::Color b) {
    float x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05f) / (std::min(x, y) + 0.05f);
  };
  auto over = [](eng::Color plate, eng::Color under) {
    return eng::Color{plate.r * plate.a + under.r * (1 - plate.a), plate.g * plate.a + under.g * (1 - plate.a),
                      plate.b * plate.a + under.b * (1 - plate.a), 1};
  };
  int checked = 0;
  for (GameObject* o : world.Objects()) {
    eng::Label* l = o->GetComponent<eng::Label>();
    if (!l || l->text.empty()) continue;
    ++checked;
    float best = 0;
    if (l->outline.a >= 0.99f) best = ratio(l->color, l->outline);
    // Or the nearest plate behind it, laid over the worst of a white and a black sky.
    for (GameObject* p = o; p; p = p->parent())
      if (eng::Image* img = p->GetComponent<eng::Image>()) {
        const eng::Color c = img->color;
        best = std::max(best, std::min(ratio(l->color, over(c, {1, 1, 1, 1})), ratio(l->color, over(c, {0, 0, 0, 1}))));
        break;
      }
    EXPECT_GE(best, 4.5f) << o->name << ": " << l->text;
  }
  EXPECT_GT(checked, 15);
}

TEST_F(Hud, FrameRateOverlayIsOffByDefaultAndTheSettingTurnsItOn) {
  Load();
  Run(0.1f);
  auto* fps = world.Find("fps")->GetComponent<game::FPSDisplay>();
  ASSERT_NE(fps, nullptr);
  EXPECT_FALSE(fps->shown);
  eng::Settings::SetInt(game::Keys::kFpsOnOff, 1);
  world.LoadSceneNow("MainScreen");
  Run(0.1f);
  EXPECT_TRUE(world.Find("fps")->GetComponent<game::FPSDisplay>()->shown);
}

TEST_F(Hud, AKillPopsItsCoinsAndJoltsOnlyThePicture) {
  Load();
  Run(0.5f);
  game::BotStats* b = bot();
  ASSERT_NE(b, nullptr);
  eng::Camera* cam = eng::Camera::main();
  const Vec2 before = cam->WorldToScreen({0, 0});
  b->hp = 0;
  Run(kFrame);
  Run(kFrame);
  EXPECT_EQ(Text("coinPop"), "+1");
  EXPECT_GT(Rect("coinPop")->alpha, 0.5f);
  EXPECT_GT(cam->shake.Length(), 0.f) << "the camera jolts at a kill";
  EXPECT_EQ(cam->WorldToScreen({0, 0}).x, before.x) << "what a touch hits stays put";

  // The successor arrives fading in, then stands in full view.
  game::BotStats* next = nullptr;
  for (int i = 0; i < 240 && !next; ++i) {
    Run(kFrame);
    next = bot();
  }
  ASSERT_NE(next, nullptr) << "no successor";
  ASSERT_NE(next, b);
  Run(kFrame);
  auto* head = next->head->GetComponent<eng::SpriteRenderer>();
  EXPECT_LT(head->color.a, 0.5f) << "it arrives faded";
  GameObject* dust = world.Find("dust");
  ASSERT_NE(dust, nullptr) << "a puff of dust where it stands";
  EXPECT_LT((dust->position().xy() - next->legLeft1->position().xy()).Length(), 0.01f);
  Run(1.5f);
  EXPECT_EQ(head->color.a, 1.f);
  EXPECT_EQ(cam->shake.Length(), 0.f);
  EXPECT_EQ(Rect("coinPop")->alpha, 0.f);
}

// A head shot or a kill holds the picture for a tenth of a second (80-120 ms):
// no frame is drawn, the world runs on meanwhile.
TEST_F(Hud, AHeadShotOrAKillHoldsThePictureATenthOfASecondWhileTheWorldRunsOn) {
  eng::RenderOptions o;
  o.headless = true;
  auto& render = world.GetOrCreateModule<eng::RenderModule>(o);
  std::string why;
  ASSERT_TRUE(render.Start(&why)) << why;
  for (bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "kill" : "head shot");
    Load();
    Run(0.5f);
    game::BotStats* b = bot();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(render.pictureHeld()) << "no hit yet";
    if (kill) {
      b->hp = 0;
    } else {
      b->hpStart = b->hp = 50;  // survives the blow
      Run(kFrame);
      b->head->AddComponent<game::BodyHitColor>();
      b->hp -= 4.5f;
    }
    for (int i = 0; i < 3 && !render.pictureHeld(); ++i) Run(kFrame);  // a death shows a frame later
    ASSERT_TRUE(render.pictureHeld());
    const uint64_t held0 = render.framesHeld();
    const Vec2 head0 = b->head->position().xy();
    int frames = 0;
    while (render.pictureHeld() && frames < 60) {
      Run(kFrame);
      ++frames;
    }
    const int heldFrames = static_cast<int>(render.framesHeld() - held0);
    EXPECT_GE(heldFrames, 5) << "80 ms at least";
    EXPECT_LE(heldFrames, 7) << "120 ms at most";
    if (kill) {
      EXPECT_GT((b->head->position().xy() - head0).Length(), 1e-4f) << "the dying bot falls on meanwhile";
    }
  }
}

TEST_F(Hud, AHeadShotCallsItselfOut) {
  Load();
  Run(0.5f);
  game::BotStats* b = bot();
  ASSERT_NE(b, nullptr);
  b->hpStart = b->hp = 50;  // survives the blow
  Run(kFrame);
  EXPECT_EQ(Rect("headShotText")->alpha, 0.f);
  // What an arrow head does at a head shot: a fresh hit tint and three times the damage at once.
  b->head->AddComponent<game::BodyHitColor>();
  b->hp -= 4.5f;
  Run(kFrame);
  EXPECT_GT(Rect("headShotText")->alpha, 0.5f);
  EXPECT_GT(eng::Camera::main()->shake.Length(), 0.f);
  Run(1.5f);
  // A hit tint from burning with a trickle of hit points is no head shot.
  b->head->AddComponent<game::BodyHitColor>();
  b->hp -= 0.01f;
  Run(kFrame);
  EXPECT_EQ(Rect("headShotText")->alpha, 0.f);
}

// "HEAD SHOT!" and the coins of a kill show beside the body, never over the bot
// or the player, wherever the bot stands.
TEST_F(Hud, CalloutsShowBesideTheBodyNeverOverAFigure) {
  const Vec2 spots[] = {{11, 1.5f}, {7, 7}, {12, -4}, {9, 3}, {7, -2}};
  for (const Vec2 spot : spots) {
    SCOPED_TRACE(std::to_string(spot.x) + "," + std::to_string(spot.y));
    Load();
    Run(0.3f);
    game::BotStats* b = bot();
    ASSERT_NE(b, nullptr);
    b->gameObject()->SetPosition({spot, 0});
    Run(kFrame);
    b->hpStart = b->hp = 50;  // survives the head shot
    Run(kFrame);
    b->head->AddComponent<game::BodyHitColor>();
    b->hp -= 4.5f;
    Run(kFrame);
    ASSERT_GT(Rect("headShotText")->alpha, 0.5f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(PartUnder(Rect("headShotText")->ScreenRect()), "") << "callout, frame " << i * 15;
      Run(15 * kFrame);
    }
    b->hp = 0;
    Run(2 * kFrame);
    ASSERT_GT(Rect("coinPop")->alpha, 0.5f);
    EXPECT_EQ(PartUnder(Rect("coinPop")->ScreenRect()), "") << "coins at the kill";
  }
}

TEST_F(Hud, AHeadShotKillHighUpKeepsItsCalloutsApartAndUnderTheScore) {
  Load();
  Run(0.5f);
  game::BotStats* b = bot();
  ASSERT_NE(b, nullptr);
  // The head right under the top edge, where the callouts would climb into the score.
  const Vec2 top = eng::Camera::main()->ScreenToWorld({eng::Screen::width() * 0.6f, 8});
  b->head->SetPosition({top, 0});
  b->head->AddComponent<game::BodyHitColor>();
  b->hp = 0;
  Run(kFrame);
  Run(kFrame);
  ASSERT_GT(Rect("headShotText")->alpha, 0.5f);
  ASSERT_GT(Rect("coinPop")->alpha, 0.5f);
  const float ceiling = eng::CanvasSize().y - game::BotHud::kTopBand;
  for (int i = 0; i < 60; ++i) {
    const float callout = Rect("headShotText")->anchoredPosition.y, pop = Rect("coinPop")->anchoredPosition.y;
    EXPECT_LE(callout, ceiling) << "frame " << i;
    EXPECT_GE(callout - pop, game::BotHud::kCalloutGap - 0.01f) << "frame " << i;
    Run(kFrame);
  }
}

}  // namespace
}  // namespace scenetest
