#pragma once
// The duel's screen interface: score, best score and stamina, the player's and
// the current bot's health, the hit flash, the title logo and the score display
// with their animation flags, the pause panel with its quit question, the start
// prompts (with the last match's result), the sliding menu panel with its
// buttons and the help overlay, the result card and the hit callouts.
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {
class Manager;
class ButtonPanel;
class PlayerHud;
class PauseButton;
class ResultCard;
}  // namespace game

namespace scenes {

struct Hud {
  eng::GameObject* canvas = nullptr;      // inside the safe area
  eng::GameObject* overlay = nullptr;     // the whole screen, drawn over the canvas
  eng::Label* score = nullptr;            // "score N"
  eng::Label* bestScore = nullptr;        // "best score N"
  eng::Label* stamina = nullptr;          // "N arrows"
  eng::Animator* logo = nullptr;          // flag "isLogo"
  eng::Animator* scoreDisplay = nullptr;  // flag "isScore"
  eng::GameObject* pausePanel = nullptr;
  eng::GameObject* playTap = nullptr;  // the cycling prompt
  eng::GameObject* tapTap = nullptr;   // the how-to line under it
  game::ButtonPanel* buttonPanel = nullptr;
  eng::GameObject* help = nullptr;
  game::PlayerHud* playerHud = nullptr;      // its PlayerStats link is the scene's to set
  game::ResultCard* resultCard = nullptr;    // likewise
  game::PauseButton* pauseButton = nullptr;  // likewise
};

// Builds the interface; buttons are bound to `manager` (pause panel, shop).
Hud BuildHud(eng::World& world, game::Manager* manager);

}  // namespace scenes
