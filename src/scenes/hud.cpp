#include "scenes/hud.h"

#include <string>

#include "game/match/manager.h"
#include "game/ui/bot_hud.h"
#include "game/ui/button_panel.h"
#include "game/ui/daily_ui.h"
#include "game/ui/fps_display.h"
#include "game/ui/help_ui.h"
#include "game/ui/leaderboard_ui.h"
#include "game/ui/pause_button.h"
#include "game/ui/play_tap.h"
#include "game/ui/player_hud.h"
#include "game/ui/quit_confirm.h"
#include "game/ui/rate_ui.h"
#include "game/ui/result_card.h"
#include "game/ui/sound_ui.h"
#include "scenes/art.h"
#include "scenes/effects.h"
#include "scenes/ui_kit.h"

namespace scenes {
namespace {

using eng::Color;
using eng::GameObject;
using eng::TextAlign;
using eng::Vec2;

const Color kPanelFill{0.08f, 0.07f, 0.1f, 0.72f};
const Color kCardFill{0.08f, 0.07f, 0.1f, 0.92f};
const Color kAskFill{0.1f, 0.09f, 0.13f, 1};
const Color kBarBack{0.06f, 0.05f, 0.08f, 0.85f};
const Color kHealth{0.88f, 0.24f, 0.2f, 1};
constexpr int kStaminaSlots = 25;  // the quiver at its last shop level: 5 + 20
constexpr float kPauseButtonSize = 100, kPauseButtonInset = 20;

// Text straight over the duel: outlined, so it reads on any sky.
TextStyle Over(TextStyle s) {
  s.outline = kTextOutline;
  return s;
}

// A bar: a dark plate with a fill that starts at its left end.
eng::UIRect* Bar(GameObject* parent, const std::string& name, const Place& at, Color fill) {
  GameObject* back = Element(parent, name, at);
  Fill(back, kBarBack, Art().panel, false);
  GameObject* bar =
      Element(back, name + "Fill", {.anchor = {0, 0.5f}, .pos = {3, 0}, .size = {at.size.x - 6, at.size.y - 6}});
  Fill(bar, fill, nullptr, false);
  return bar->GetComponent<eng::UIRect>();
}

// A menu button: square, on the shared button picture.
ButtonDef MenuButton(const std::string& caption, float x) {
  return {.caption = caption, .at = {.pos = {x, 0}, .size = {82, 84}, .order = 1}, .sprite = Art().button};
}

// Best score always in the corner; the match's score slides in at the first draw;
// the title slides away.
void BuildScores(Hud& h) {
  h.bestScore = Text(Element(h.canvas, "bestScoreText", {.anchor = {1, 1}, .pos = {-24, -16}, .size = {360, 44}}),
                     "best score 0", Over({.fontSize = 28, .align = TextAlign::MiddleRight}));
  GameObject* scoreBox = Element(h.canvas, "scoreDisplay", {.anchor = {0.5f, 1}, .pos = {0, 120}, .size = {360, 70}});
  scoreBox->GetComponent<eng::UIRect>()->alpha = 0;
  h.score = Text(Element(scoreBox, "scoreText", {.size = {360, 70}}), "score 0",
                 Over({.fontSize = 48, .color = kGold, .bold = true}));
  h.scoreDisplay = scoreBox->AddComponent<eng::Animator>();
  h.scoreDisplay->tweens.push_back({"isScore", {0, 120}, {0, -14}, 0, 1, 5});

  GameObject* logoBox = Element(h.canvas, "logo", {.anchor = {0.5f, 1}, .pos = {0, -40}, .size = {560, 130}});
  Fill(logoBox, {1, 1, 1, 1}, Art().logo, false);
  Text(Element(logoBox, "logoText", {.pos = {0, 8}, .size = {560, 100}}), "TALLOWMOOR",
       Over({.fontSize = 68, .color = kGold, .bold = true}));
  h.logo = logoBox->AddComponent<eng::Animator>();
  h.logo->tweens.push_back({"isLogo", {0, 200}, {0, -40}, 0, 1, 4});
}

// Bottom left, the player's vitals: health, then stamina as arrows and in words.
// Top right under the best score, the current bot's health.
void BuildVitals(eng::World& w, Hud& h, game::Manager* manager) {
  Text(Element(h.canvas, "hpCaption", {.anchor = {0, 0}, .pos = {24, 92}, .size = {44, 22}}), "HP",
       Over({.fontSize = 24, .align = TextAlign::MiddleLeft, .bold = true}));
  auto* player = h.canvas->AddComponent<game::PlayerHud>();
  player->healthFill = Bar(h.canvas, "hpBar", {.anchor = {0, 0}, .pos = {68, 92}, .size = {232, 22}}, kHealth);
  player->healthWidth = player->healthFill->size.x;
  for (int i = 0; i < kStaminaSlots; ++i) {
    GameObject* icon =
        Element(h.canvas, "staminaIcon", {.anchor = {0, 0}, .pos = {22.f + 13 * i, 48}, .size = {15, 40}});
    player->staminaIcons.emplace_back(Fill(icon, {1, 1, 1, 1}, Art().arrowIcon, false));
  }
  h.stamina = Text(Element(h.canvas, "staminaText", {.anchor = {0, 0}, .pos = {24, 12}, .size = {300, 36}}), "5 arrows",
                   Over({.fontSize = 26, .align = TextAlign::MiddleLeft}));
  GameObject* flash = Element(h.overlay, "hitFlash", {.order = 15});
  flash->GetComponent<eng::UIRect>()->stretch = true;
  flash->GetComponent<eng::UIRect>()->alpha = 0;
  Fill(flash, {1, 1, 1, 1}, Art().edgeGlow, false);
  player->hitFlash = flash->GetComponent<eng::UIRect>();
  h.playerHud = player;

  auto* bots = h.canvas->AddComponent<game::BotHud>();
  bots->Manager = manager;
  GameObject* barBox = Element(h.canvas, "botHealth", {.anchor = {1, 1}, .pos = {-24, -66}, .size = {300, 22}});
  Text(Element(barBox, "botCaption", {.anchor = {0, 0.5f}, .size = {64, 22}}), "bot",
       Over({.fontSize = 24, .align = TextAlign::MiddleLeft, .bold = true}));
  bots->healthBar = barBox->GetComponent<eng::UIRect>();
  bots->healthFill = Bar(barBox, "botHpBar", {.anchor = {1, 0.5f}, .size = {232, 22}}, kHealth);
  bots->healthWidth = bots->healthFill->size.x;

  // Callouts float up from where they happen; BotHud places them.
  auto callout = [&](const char* name, int size, Color color) {
    GameObject* o =
        Element(h.overlay, name,
                {.anchor = {0, 0}, .size = {game::BotHud::kCalloutWidth, game::BotHud::kCalloutHeight}, .order = 12});
    o->GetComponent<eng::UIRect>()->pivot = {0.5f, 0.5f};
    return Text(o, "", Over({.fontSize = size, .color = color, .bold = true}));
  };
  bots->coinPop = callout("coinPop", 40, kGold);
  bots->headShot = callout("headShotText", 36, Color{1.f, 0.5f, 0.36f, 1});
  bots->headShot->text = "HEAD SHOT!";
  bots->puff = MakeDust(w.CreateObject("entrance"));
}

// In the second before the reload: the match's result.
game::ResultCard* BuildResultCard(Hud& h, game::Manager* manager) {
  auto* result = h.canvas->AddComponent<game::ResultCard>();
  result->Manager = manager;
  GameObject* card = Element(h.overlay, "resultCard", {.pos = {0, 40}, .size = {460, 236}, .order = 18});
  Fill(card, kCardFill, Art().panel, false);
  result->causeText =
      Text(Element(card, "resultTitle", {.pos = {0, 82}, .size = {420, 40}}), "you were shot", {.fontSize = 28});
  result->scoreText = Text(Element(card, "resultScore", {.pos = {0, 28}, .size = {420, 64}}), "score 0",
                           {.fontSize = 52, .color = kGold, .bold = true});
  result->bestText =
      Text(Element(card, "resultBest", {.pos = {0, -32}, .size = {420, 40}}), "best 0", {.fontSize = 30});
  result->coinsText = Text(Element(card, "resultCoins", {.pos = {0, -80}, .size = {420, 40}}), "+0 coins",
                           {.fontSize = 30, .color = kGold});
  result->card = card;
  return result;
}

// Start prompts, centred above the menu.
void BuildPrompts(Hud& h) {
  h.playTap = Element(h.canvas, "playTapUI", {.pos = {0, 160}, .size = {500, 60}});
  auto* prompt = Text(h.playTap, game::PlayTap::kPress, Over({.fontSize = 44, .bold = true}));
  h.playTap->AddComponent<game::PlayTap>()->PlayTapUIText = prompt;
  h.tapTap = Element(h.canvas, "tapTap", {.pos = {0, 112}, .size = {760, 36}});
  Text(h.tapTap, "press inside the ring at your bow, pull back to aim, let go to shoot", Over({}));
  // The last match's result rides on the prompt, so the first draw takes both away.
  h.resultCard->lastMatchText = Text(Element(h.playTap, "lastMatchText", {.pos = {0, -96}, .size = {760, 34}}), "",
                                     Over({.fontSize = 24, .color = kGold}));
}

// The menu panel rises to 230 above the bottom; it stays clear of the draw zone
// around the bow on the left. The help overlay rides on it, below it: low in the
// pit between the ground and the bots' pillars, under both archers' feet and out
// of the arrows' lane; shown before the match (if switched on), gone with the
// menu at the first draw.
void BuildMenu(eng::World& w, Hud& h, game::Manager* manager) {
  GameObject* panel =
      Element(h.canvas, "buttonPanel", {.anchor = {0.5f, 0}, .pos = {0, -120}, .size = {560, 104}, .order = 5});
  panel->GetComponent<eng::UIRect>()->pivot = {0.5f, 0.5f};
  Fill(panel, kPanelFill, Art().panel, true);
  h.buttonPanel = panel->AddComponent<game::ButtonPanel>();
  h.buttonPanel->rectTran = panel->GetComponent<eng::UIRect>();
  h.help = Element(panel, "helpSqure", {.pos = {0, -134}, .size = {560, 150}});
  Fill(h.help, kPanelFill, Art().panel, false);
  eng::Label* helpText = Text(Element(h.help, "helpText", {.size = {540, 140}}),
                              "Every draw costs one arrow of stamina,\n"
                              "which comes back over time.\n"
                              "Head shots hit three times as hard.\n"
                              "Bots grow stronger with your score.",
                              Over({.fontSize = 24}));

  MakeButton(panel, "shopButton", MenuButton("shop", -225), manager, &game::Manager::Shop);
  auto* help = w.CreateObject("helpControl", panel)->AddComponent<game::HelpUI>();
  help->helpSqure = h.help;
  MakeButton(panel, "helpButton", MenuButton("help", -135), help, &game::HelpUI::HelpUIButtonTap);
  auto* sound = w.CreateObject("soundControl", panel)->AddComponent<game::SoundUI>();
  MakeButton(panel, "soundButton", MenuButton("", -45), sound, &game::SoundUI::SoundUIButtonTap);
  GameObject* icon = Element(panel->FindChild("soundButton"), "soundIcon", {.size = {56, 56}, .order = 2});
  sound->iconImage = Fill(icon, {1, 1, 1, 1}, Art().soundOn, false);
  sound->soundOnSpite = Art().soundOn;
  sound->soundOffSprite = Art().soundOff;
  auto* rate = w.CreateObject("rateControl", panel)->AddComponent<game::RateUI>();
  MakeButton(panel, "rateButton", MenuButton("rate", 45), rate, &game::RateUI::RateUITap);
  auto* board = w.CreateObject("leaderboardControl", panel)->AddComponent<game::LeaderboardUI>();
  MakeButton(panel, "leaderboardButton", MenuButton("top", 135), board, &game::LeaderboardUI::LeaderboardUITap);
  auto* daily = w.CreateObject("dailyControl", panel)->AddComponent<game::DailyUI>();
  daily->caption =
      MakeButton(panel, "dailyButton", MenuButton(game::DailyUI::kStart, 225), daily, &game::DailyUI::DailyUITap);
  daily->shop = panel->FindChild("shopButton");
  daily->helpText = helpText;
}

// The on-screen pause, top left: the one corner with nothing of the HUD, far from
// the draw zone. 100 reference pixels are 9.4 mm on a 6.5" 20:9 phone.
// It rides on its own inset layer above the overlay: the pause panel dims the
// screen but leaves the button tappable, so a second tap resumes, as the back key does.
void BuildPauseButton(eng::World& w, Hud& h, game::Manager* manager) {
  GameObject* layer = w.CreateObject("PauseLayer");
  auto* safe = layer->AddComponent<eng::UIRect>();
  safe->stretch = true;
  safe->safeArea = true;
  safe->sortingOrder = 20;  // above the overlay (10) and so above the pause panel
  const eng::Sprite button = Art().button;
  MakeButton(layer, "pauseButton",
             {.at = {.anchor = {0, 1},
                     .pos = {kPauseButtonInset, -kPauseButtonInset},
                     .size = {kPauseButtonSize, kPauseButtonSize},
                     .order = 6},
              .sprite = button},
             manager, &game::Manager::Pause);
  GameObject* b = layer->FindChild("pauseButton");
  for (float x : {-13.f, 13.f})
    Fill(Element(b, "pauseBar", {.pos = {x, 0}, .size = {14, 44}, .order = 2}), kPale, nullptr, false);
  h.pauseButton = h.canvas->AddComponent<game::PauseButton>();
  h.pauseButton->Manager = manager;
  h.pauseButton->button = b;
  b->SetActive(false);
}

// The pause panel over everything, shown by the back key once a match runs.
void BuildPausePanel(Hud& h, game::Manager* manager) {
  h.pausePanel = Element(h.overlay, "panelPause", {.order = 20});
  h.pausePanel->GetComponent<eng::UIRect>()->stretch = true;
  Fill(h.pausePanel, {0, 0, 0, 0.6f}, nullptr, true);
  Text(Element(h.pausePanel, "pausedText", {.pos = {0, 110}, .size = {600, 90}}), "Paused",
       Over({.fontSize = 64, .color = kGold, .bold = true}));
  const eng::Sprite button = Art().button;
  MakeButton(h.pausePanel, "resumeButton",
             {.caption = "resume", .at = {.pos = {-110, -20}, .size = {180, 80}, .order = 1}, .sprite = button},
             manager, &game::Manager::Pause);
  // Quit asks first: a stray tap must not close the game.
  auto* confirm = h.pausePanel->AddComponent<game::QuitConfirm>();
  confirm->Manager = manager;
  MakeButton(h.pausePanel, "quitButton",
             {.caption = "quit", .at = {.pos = {110, -20}, .size = {180, 80}, .order = 1}, .sprite = button}, confirm,
             &game::QuitConfirm::Ask);
  // The question covers the two buttons (opaque: they must not show through) and
  // leaves the title above it.
  GameObject* ask = Element(h.pausePanel, "quitAsk", {.pos = {0, -45}, .size = {560, 210}, .order = 5});
  Fill(ask, kAskFill, Art().panel, true);
  Text(Element(ask, "quitAskText", {.pos = {0, 48}, .size = {520, 80}}), "Quit the game?\nYour progress is saved.",
       {.fontSize = 28});
  MakeButton(ask, "quitYesButton",
             {.caption = "quit", .at = {.pos = {-110, -48}, .size = {180, 80}, .order = 1}, .sprite = button}, confirm,
             &game::QuitConfirm::Yes);
  MakeButton(ask, "quitNoButton",
             {.caption = "stay", .at = {.pos = {110, -48}, .size = {180, 80}, .order = 1}, .sprite = button}, confirm,
             &game::QuitConfirm::No);
  confirm->ask = ask;
  ask->SetActive(false);
  h.pausePanel->SetActive(false);
}

}  // namespace

Hud BuildHud(eng::World& w, game::Manager* manager) {
  Hud h;
  // The HUD and its buttons keep inside the screen's safe area; what covers the
  // whole screen or is placed over the figures (the flash, the pause panel, the
  // card, the callouts) rides on a full-screen overlay above it.
  h.canvas = w.CreateObject("Canvas");
  auto* safe = h.canvas->AddComponent<eng::UIRect>();
  safe->stretch = true;
  safe->safeArea = true;
  h.overlay = w.CreateObject("Overlay");
  auto* full = h.overlay->AddComponent<eng::UIRect>();
  full->stretch = true;  // corners are the real screen's corners
  full->sortingOrder = 10;
  BuildScores(h);
  BuildVitals(w, h, manager);
  h.resultCard = BuildResultCard(h, manager);
  BuildPrompts(h);
  BuildMenu(w, h, manager);
  BuildPauseButton(w, h, manager);
  BuildPausePanel(h, manager);
  w.CreateObject("fps")->AddComponent<game::FPSDisplay>();
  return h;
}

}  // namespace scenes
