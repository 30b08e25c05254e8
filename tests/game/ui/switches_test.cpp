/*
 * Runs the help and sound switches through one shared table and checks the state on waking, the
 * state after one tap, and the value the tap stores. Each row starts from memory-only settings and
 * a fresh world, and the stored value goes in before the button wakes. For both switches 0 means
 * shown or audible and 1 means hidden or silent, so a new row must hold for both.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/audio/audio.h"
#include "engine/storage/settings.h"
#include "game/match/names.h"
#include "game/ui/help_ui.h"
#include "game/ui/sound_ui.h"

using namespace eng;

namespace {

// Stored switch values: missing, 0, 1 and others. `sceneShown` is how the scene
// has the overlay (or the sound) before the switch wakes.
struct SwitchCase {
  std::optional<int> stored;
  bool sceneShown;
  bool shownAtCreation;
  bool shownAfterTap;
  int storedAfterTap;
};
// The first three rows start the scene opposite to what waking must give, so a switch that did
// nothing would fail. Stored 1 with the scene on, for example, must hide on waking, then show and
// store 0 on the tap.
const SwitchCase kCases[] = {
    {std::nullopt, false, true, false, 1},  // first run: shown, first tap stores 1
    {0, false, true, false, 1},
    {1, true, false, true, 0},
    {2, true, true, true, 2},  // other values: left as the scene has it, tap does nothing
    {2, false, false, false, 2},
    {-1, true, true, true, -1},
};

std::string Describe(const SwitchCase& c) {
  return "stored " + (c.stored ? std::to_string(*c.stored) : std::string("none")) + ", scene " +
         (c.sceneShown ? "on" : "off");
}

}  // namespace

TEST(HelpUI, SwitchOverStoredValues) {
  for (const SwitchCase& c : kCases) {
    SCOPED_TRACE(Describe(c));
    Settings::UseMemoryOnly();
    if (c.stored) Settings::SetInt(game::Keys::kHelpOnOff, *c.stored);
    World w;
    GameObject* overlay = w.CreateObject("helpSqure");
    overlay->SetActive(c.sceneShown);
    GameObject* button = w.CreateObject("helpButton");
    button->SetActive(false);  // set up first, woken like a scene object
    auto* help = button->AddComponent<game::HelpUI>();
    help->helpSqure = overlay;
    button->SetActive(true);  // at creation
    EXPECT_EQ(overlay->activeSelf(), c.shownAtCreation);
    help->HelpUIButtonTap();
    EXPECT_EQ(overlay->activeSelf(), c.shownAfterTap);
    EXPECT_EQ(Settings::GetInt(game::Keys::kHelpOnOff), c.storedAfterTap);
  }
}

TEST(HelpUI, SecondTapTogglesBack) {
  Settings::UseMemoryOnly();
  World w;
  GameObject* overlay = w.CreateObject("helpSqure");
  auto* help = w.CreateObject("helpButton")->AddComponent<game::HelpUI>();
  help->helpSqure = overlay;
  help->HelpUIButtonTap();
  help->HelpUIButtonTap();
  EXPECT_TRUE(overlay->activeSelf());
  EXPECT_EQ(Settings::GetInt(game::Keys::kHelpOnOff), 0);
}

TEST(SoundUI, SwitchOverStoredValues) {
  // Three different radii, so an icon left untouched can be told from one the switch has set.
  const Sprite on = Art::Circle(8), off = Art::Circle(9), scene = Art::Circle(10);
  for (const SwitchCase& c : kCases) {
    SCOPED_TRACE(Describe(c));
    Settings::UseMemoryOnly();
    if (c.stored) Settings::SetInt(game::Keys::kSoundOnOff, *c.stored);
    AudioListener::SetVolume(c.sceneShown ? 1.f : 0.f);
    World w;
    GameObject* button = w.CreateObject("soundButton");
    button->SetActive(false);
    auto* icon = button->AddComponent<Image>();
    icon->sprite = scene;
    auto* sound = button->AddComponent<game::SoundUI>();
    sound->soundOnSpite = on;
    sound->soundOffSprite = off;
    sound->iconImage = icon;
    button->SetActive(true);
    // A missing value counts as a first run, not as left alone, so the icon must then change.
    const bool leftAlone = c.stored && *c.stored != 0 && *c.stored != 1;
    EXPECT_EQ(AudioListener::volume(), c.shownAtCreation ? 1.f : 0.f);
    EXPECT_EQ(icon->sprite, leftAlone ? scene : (c.shownAtCreation ? on : off));
    sound->SoundUIButtonTap();
    EXPECT_EQ(AudioListener::volume(), c.shownAfterTap ? 1.f : 0.f);
    EXPECT_EQ(icon->sprite, leftAlone ? scene : (c.shownAfterTap ? on : off));
    EXPECT_EQ(Settings::GetInt(game::Keys::kSoundOnOff), c.storedAfterTap);
  }
  // The volume is static and outlives every World, so it is put back for later tests.
  AudioListener::SetVolume(1);
}
