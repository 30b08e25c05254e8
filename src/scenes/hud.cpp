#include "scenes/hud.h"

#include <string>

#include "game/match/manager.h"
#include "game/ui/button_panel.h"
#include "game/ui/fps_display.h"
#include "game/ui/help_ui.h"
#include "game/ui/leaderboard_ui.h"
#include "game/ui/play_tap.h"
#include "game/ui/rate_ui.h"
#include "game/ui/sound_ui.h"
#include "scenes/art.h"
#include "scenes/ui_kit.h"

namespace scenes {
namespace {

using eng::Color;
using eng::GameObject;
using eng::TextAlign;
using eng::Vec2;

const Color kPanelFill{0.08f, 0.07f, 0.1f, 0.72f};

// A menu button: square, on the shared button picture.
ButtonDef MenuButton(const std::string& caption, float x) {
  return {.caption = caption, .at = {.pos = {x, 0}, .size = {88, 84}, .order = 1}, .sprite = Art().button};
}

// Best score always in the corner; the match's score slides in at the first draw;
// the title slides away.
void BuildScores(Hud& h) {
  h.bestScore = Text(Element(h.canvas, "bestScoreText", {.anchor = {1, 1}, .pos = {-24, -16}, .size = {360, 44}}),
                     "best score 0", {.fontSize = 28, .align = TextAlign::MiddleRight});
  GameObject* scoreBox = Element(h.canvas, "scoreDisplay", {.anchor = {0.5f, 1}, .pos = {0, 120}, .size = {360, 70}});
  scoreBox->GetComponent<eng::UIRect>()->alpha = 0;
  h.score = Text(Element(scoreBox, "scoreText", {.size = {360, 70}}), "score 0",
                 {.fontSize = 48, .color = kGold, .bold = true});
  h.scoreDisplay = scoreBox->AddComponent<eng::Animator>();
  h.scoreDisplay->tweens.push_back({"isScore", {0, 120}, {0, -14}, 0, 1, 5});

  GameObject* logoBox = Element(h.canvas, "logo", {.anchor = {0.5f, 1}, .pos = {0, -40}, .size = {520, 130}});
  Fill(logoBox, {1, 1, 1, 1}, Art().logo, false);
  Text(Element(logoBox, "logoText", {.pos = {0, 8}, .size = {520, 100}}), "TALLOWMOOR",
       {.fontSize = 76, .color = kGold, .bold = true});
  h.logo = logoBox->AddComponent<eng::Animator>();
  h.logo->tweens.push_back({"isLogo", {0, 200}, {0, -40}, 0, 1, 4});

  h.stamina = Text(Element(h.canvas, "staminaText", {.anchor = {0, 0}, .pos = {130, 40}, .size = {260, 40}}),
                   "5 arrows", {.fontSize = 26, .align = TextAlign::MiddleLeft});
}

// Start prompts, centred above the menu.
void BuildPrompts(Hud& h) {
  h.playTap = Element(h.canvas, "playTapUI", {.pos = {0, 160}, .size = {500, 60}});
  auto* prompt = Text(h.playTap, "Draw !", {.fontSize = 44, .bold = true});
  h.playTap->AddComponent<game::PlayTap>()->PlayTapUIText = prompt;
  h.tapTap = Element(h.canvas, "tapTap", {.pos = {0, 112}, .size = {760, 36}});
  Text(h.tapTap, "touch the string, drag back to aim, let go to shoot");
}

// The menu panel rises to 230 above the bottom; it stays clear of the draw zone
// around the bow on the left. The help overlay rides on it: shown before the
// match (if switched on), gone with the menu at the first draw, so it never
// hides the duel.
void BuildMenu(eng::World& w, Hud& h, game::Manager* manager) {
  GameObject* panel = Element(h.canvas, "buttonPanel", {.anchor = {0.5f, 0}, .pos = {0, -120}, .size = {520, 104},
                                                        .order = 5});
  panel->GetComponent<eng::UIRect>()->pivot = {0.5f, 0.5f};
  Fill(panel, kPanelFill, Art().panel, true);
  h.buttonPanel = panel->AddComponent<game::ButtonPanel>();
  h.buttonPanel->rectTran = panel->GetComponent<eng::UIRect>();
  h.help = Element(panel, "helpSqure", {.pos = {0, 142}, .size = {540, 150}});
  Fill(h.help, kPanelFill, Art().panel, false);
  Text(Element(h.help, "helpText", {.size = {510, 140}}),
       "Every draw costs one arrow of stamina,\n"
       "which comes back over time.\n"
       "Head shots hit three times as hard.\n"
       "Bots grow stronger with your score.",
       {.fontSize = 20});

  MakeButton(panel, "shopButton", MenuButton("shop", -200), manager, &game::Manager::Shop);
  auto* help = w.CreateObject("helpControl", panel)->AddComponent<game::HelpUI>();
  help->helpSqure = h.help;
  MakeButton(panel, "helpButton", MenuButton("help", -100), help, &game::HelpUI::HelpUIButtonTap);
  auto* sound = w.CreateObject("soundControl", panel)->AddComponent<game::SoundUI>();
  MakeButton(panel, "soundButton", MenuButton("", 0), sound, &game::SoundUI::SoundUIButtonTap);
  GameObject* icon = Element(panel->FindChild("soundButton"), "soundIcon", {.size = {56, 56}, .order = 2});
  sound->iconImage = Fill(icon, {1, 1, 1, 1}, Art().soundOn, false);
  sound->soundOnSpite = Art().soundOn;
  sound->soundOffSprite = Art().soundOff;
  auto* rate = w.CreateObject("rateControl", panel)->AddComponent<game::RateUI>();
  MakeButton(panel, "rateButton", MenuButton("rate", 100), rate, &game::RateUI::RateUITap);
  auto* board = w.CreateObject("leaderboardControl", panel)->AddComponent<game::LeaderboardUI>();
  MakeButton(panel, "leaderboardButton", MenuButton("top", 200), board, &game::LeaderboardUI::LeaderboardUITap);
}

// The pause panel over everything, shown by the back key once a match runs.
void BuildPausePanel(Hud& h, game::Manager* manager) {
  h.pausePanel = Element(h.canvas, "panelPause", {.order = 20});
  h.pausePanel->GetComponent<eng::UIRect>()->stretch = true;
  Fill(h.pausePanel, {0, 0, 0, 0.6f}, nullptr, true);
  Text(Element(h.pausePanel, "pausedText", {.pos = {0, 110}, .size = {600, 90}}), "Paused",
       {.fontSize = 64, .color = kGold, .bold = true});
  const eng::Sprite button = Art().button;
  MakeButton(h.pausePanel, "resumeButton",
             {.caption = "resume", .at = {.pos = {-110, -20}, .size = {180, 80}, .order = 1}, .sprite = button},
             manager, &game::Manager::Pause);
  MakeButton(h.pausePanel, "quitButton",
             {.caption = "quit", .at = {.pos = {110, -20}, .size = {180, 80}, .order = 1}, .sprite = button},
             manager, &game::Manager::Quit);
  h.pausePanel->SetActive(false);
}

}  // namespace

Hud BuildHud(eng::World& w, game::Manager* manager) {
  Hud h;
  h.canvas = w.CreateObject("Canvas");
  h.canvas->AddComponent<eng::UIRect>()->stretch = true;  // corners are the real screen's corners
  BuildScores(h);
  BuildPrompts(h);
  BuildMenu(w, h, manager);
  BuildPausePanel(h, manager);
  w.CreateObject("fps")->AddComponent<game::FPSDisplay>();
  return h;
}

}  // namespace scenes
