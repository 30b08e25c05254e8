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

namespace scenes {
namespace {

using eng::Color;
using eng::GameObject;
using eng::Vec2;

const Color kGold{0.96f, 0.78f, 0.32f, 1};
const Color kPale{0.93f, 0.93f, 0.95f, 1};
const Color kPanelFill{0.08f, 0.07f, 0.1f, 0.72f};
const Color kButtonFill{0.3f, 0.33f, 0.46f, 1};

GameObject* Element(GameObject* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, int order = 0) {
  GameObject* o = parent->world().CreateObject(name, parent);
  auto* r = o->AddComponent<eng::UIRect>();
  r->anchor = anchor;
  r->pivot = anchor;
  r->anchoredPosition = pos;
  r->size = size;
  r->sortingOrder = order;
  return o;
}

eng::Label* Text(GameObject* o, const std::string& text, int fontSize, Color color,
                 eng::TextAlign align = eng::TextAlign::MiddleCenter, bool bold = false) {
  auto* l = o->AddComponent<eng::Label>();
  l->text = text;
  l->fontSize = fontSize;
  l->color = color;
  l->align = align;
  l->bold = bold;
  l->raycastTarget = false;  // captions never catch taps meant for the game or a button
  return l;
}

eng::Image* Fill(GameObject* o, Color color, const eng::Sprite& sprite, bool catchesTaps) {
  auto* i = o->AddComponent<eng::Image>();
  i->color = color;
  i->sprite = sprite;
  i->raycastTarget = catchesTaps;
  return i;
}

template <class T>
GameObject* MakeButton(GameObject* parent, const std::string& name, const std::string& caption, Vec2 pos,
                       Vec2 size, T* target, void (T::*method)()) {
  GameObject* o = Element(parent, name, {0.5f, 0.5f}, pos, size, 1);
  Fill(o, kButtonFill, Art().button, true);
  o->AddComponent<eng::Button>()->Bind(target, method);
  Text(Element(o, name + "Caption", {0.5f, 0.5f}, {0, 0}, size, 1), caption, 22, kPale);
  return o;
}

}  // namespace

Hud BuildHud(eng::World& w, game::Manager* manager) {
  const ArtSet& art = Art();
  Hud h;
  h.canvas = w.CreateObject("Canvas");
  h.canvas->AddComponent<eng::UIRect>()->size = {1280, 720};

  // Best score always in the corner; the match's score slides in at the first draw.
  h.bestScore = Text(Element(h.canvas, "bestScoreText", {1, 1}, {-24, -16}, {360, 44}), "best score 0", 28,
                     kPale, eng::TextAlign::MiddleRight);
  GameObject* scoreBox = Element(h.canvas, "scoreDisplay", {0.5f, 1}, {0, 120}, {360, 70});
  scoreBox->GetComponent<eng::UIRect>()->alpha = 0;
  h.score = Text(Element(scoreBox, "scoreText", {0.5f, 0.5f}, {0, 0}, {360, 70}), "score 0", 48, kGold,
                 eng::TextAlign::MiddleCenter, true);
  h.scoreDisplay = scoreBox->AddComponent<eng::Animator>();
  h.scoreDisplay->tweens.push_back({"isScore", {0, 120}, {0, -14}, 0, 1, 5});

  GameObject* logoBox = Element(h.canvas, "logo", {0.5f, 1}, {0, -40}, {520, 130});
  Fill(logoBox, {1, 1, 1, 1}, art.logo, false);
  Text(Element(logoBox, "logoText", {0.5f, 0.5f}, {0, 8}, {520, 100}), "TALLOWMOOR", 76, kGold,
       eng::TextAlign::MiddleCenter, true);
  h.logo = logoBox->AddComponent<eng::Animator>();
  h.logo->tweens.push_back({"isLogo", {0, 200}, {0, -40}, 0, 1, 4});

  h.stamina = Text(Element(h.canvas, "staminaText", {0, 0}, {130, 40}, {260, 40}), "5 arrows", 26, kPale,
                   eng::TextAlign::MiddleLeft);

  // Start prompts, centred above the menu.
  h.playTap = Element(h.canvas, "playTapUI", {0.5f, 0.5f}, {0, 160}, {500, 60});
  auto* prompt = Text(h.playTap, "Draw !", 44, kPale, eng::TextAlign::MiddleCenter, true);
  h.playTap->AddComponent<game::PlayTap>()->PlayTapUIText = prompt;
  h.tapTap = Element(h.canvas, "tapTap", {0.5f, 0.5f}, {0, 112}, {760, 36});
  Text(h.tapTap, "touch the string, drag back to aim, let go to shoot", 24, kPale);

  // The menu panel rises to 230 above the bottom; it stays clear of the draw zone
  // around the bow on the left.
  GameObject* panel = Element(h.canvas, "buttonPanel", {0.5f, 0}, {0, -120}, {520, 104}, 5);
  panel->GetComponent<eng::UIRect>()->pivot = {0.5f, 0.5f};
  Fill(panel, kPanelFill, art.panel, true);
  h.buttonPanel = panel->AddComponent<game::ButtonPanel>();
  h.buttonPanel->rectTran = panel->GetComponent<eng::UIRect>();
  // The help overlay rides on the menu: shown before the match (if switched on),
  // gone with the menu at the first draw, so it never hides the duel.
  h.help = Element(panel, "helpSqure", {0.5f, 0.5f}, {0, 142}, {540, 150});
  Fill(h.help, kPanelFill, art.panel, false);
  Text(Element(h.help, "helpText", {0.5f, 0.5f}, {0, 0}, {510, 140}),
       "Every draw costs one arrow of stamina,\n"
       "which comes back over time.\n"
       "Head shots hit three times as hard.\n"
       "Bots grow stronger with your score.",
       20, kPale);
  const Vec2 size{88, 84};
  MakeButton(panel, "shopButton", "shop", {-200, 0}, size, manager, &game::Manager::Shop);
  GameObject* helpButton = w.CreateObject("helpControl", panel);
  auto* help = helpButton->AddComponent<game::HelpUI>();
  help->helpSqure = h.help;
  MakeButton(panel, "helpButton", "help", {-100, 0}, size, help, &game::HelpUI::HelpUIButtonTap);
  GameObject* soundControl = w.CreateObject("soundControl", panel);
  auto* sound = soundControl->AddComponent<game::SoundUI>();
  GameObject* soundButton = MakeButton(panel, "soundButton", "", {0, 0}, size, sound, &game::SoundUI::SoundUIButtonTap);
  GameObject* icon = Element(soundButton, "soundIcon", {0.5f, 0.5f}, {0, 0}, {56, 56}, 2);
  sound->iconImage = Fill(icon, {1, 1, 1, 1}, art.soundOn, false);
  sound->soundOnSpite = art.soundOn;
  sound->soundOffSprite = art.soundOff;
  GameObject* rateControl = w.CreateObject("rateControl", panel);
  MakeButton(panel, "rateButton", "rate", {100, 0}, size, rateControl->AddComponent<game::RateUI>(),
             &game::RateUI::RateUITap);
  GameObject* boardControl = w.CreateObject("leaderboardControl", panel);
  MakeButton(panel, "leaderboardButton", "top", {200, 0}, size, boardControl->AddComponent<game::LeaderboardUI>(),
             &game::LeaderboardUI::LeaderboardUITap);

  // The pause panel over everything, shown by the back key once a match runs.
  h.pausePanel = Element(h.canvas, "panelPause", {0.5f, 0.5f}, {0, 0}, {1280, 720}, 20);
  Fill(h.pausePanel, {0, 0, 0, 0.6f}, nullptr, true);
  Text(Element(h.pausePanel, "pausedText", {0.5f, 0.5f}, {0, 110}, {600, 90}), "Paused", 64, kGold,
       eng::TextAlign::MiddleCenter, true);
  MakeButton(h.pausePanel, "resumeButton", "resume", {-110, -20}, {180, 80}, manager, &game::Manager::Pause);
  MakeButton(h.pausePanel, "quitButton", "quit", {110, -20}, {180, 80}, manager, &game::Manager::Quit);
  h.pausePanel->SetActive(false);

  w.CreateObject("fps")->AddComponent<game::FPSDisplay>();
  return h;
}

}  // namespace scenes
