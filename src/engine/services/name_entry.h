#pragma once
// The player's name entry: a card over the frozen game with the name being
// typed, a line that says what is wrong with it, and save / cancel. The desktop
// types into it through SDL's text input (backspace deletes, held it repeats;
// Enter saves; Escape or the back key cancels); the web shows the page's own
// input over the card's field, so a phone brings up its keyboard, and the page
// hands the text back (platform::ShowTextEntry). Right after opening, the name
// shown is the current one: the first typed character or backspace replaces it
// whole, as selected text would be. A name names::CheckName refuses stays in the
// entry with the reason; a good one goes to Games::Rename and the card closes.
#include <string>

#include "engine/core/world.h"
#include "engine/services/screen_overlay.h"
#include "engine/ui/ui.h"

namespace eng {

// Sits on the entry's buttons.
class NameEntryTap : public Behaviour<NameEntryTap> {
 public:
  void Tapped() {
    if (onTap) onTap();
  }
  std::function<void()> onTap;
};

class NameEntry : public Module {
 public:
  NameEntry();
  // Opens with the profile's current name; does nothing while it shows.
  void Open();
  void Close();
  bool showing() const { return overlay_.showing(); }
  const std::string& text() const { return text_; }
  const std::string& message() const { return message_; }
  // The page's input holds the text (web) rather than the card's field.
  bool onPage() const { return onPage_; }
  // Saves the games client has answered (tests).
  int saves() const { return saves_; }
  GameObject* Root() { return overlay_.Root(); }
  // The typed name, as Enter or the save button does.
  void Save();

  void BeginFrame() override;
  void EndFrame() override;
  int Order() const override { return 903; }  // after the games clients' screens

 private:
  void Type(const std::string& typed);
  void Backspace();
  void Refresh();
  void PlaceCard();
  void ShowOnPage();

  ScreenOverlay overlay_;
  Ref<UIRect> card_, field_;
  Ref<Label> textLabel_, messageLabel_;
  std::string text_, message_;
  bool fresh_ = false;   // the current name, not yet typed over
  bool busy_ = false;    // a save is under way
  bool fault_ = false;   // the message says what is wrong with the name
  bool onPage_ = false;  // web: the page's input is up
  int saves_ = 0;
  float caretClock_ = 0;
  Rect pagePlace_{};  // where the page's input was put, in view fractions
};

// The current world's name entry; OpenNameEntry is what a "change name" control calls.
NameEntry& NameEntries();
inline void OpenNameEntry() { NameEntries().Open(); }

}  // namespace eng
