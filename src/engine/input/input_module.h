#pragma once
// Collects the pointer and the back key for a frame. Every source (SDL's mouse and
// touch events, an input script, a test) goes through the same PointerDown /
// PointerMove / PointerUp / KeyDown calls, so a script exercises the same path as
// a finger.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/input/input_script.h"

union SDL_Event;

namespace eng {

struct PointerEvent {
  enum class Kind { Down, Move, Up };
  Kind kind;
  Vec2 position;  // screen pixels
  int button;
};

class InputModule : public Module {
 public:
  static constexpr int kButtons = 3;  // 0 primary (and first touch), 1 right, 2 middle

  InputModule();
  int Order() const override { return -100; }  // after the renderer has the screen size
  // Clears last frame's edges, reads SDL's events (when SDL video runs), then the
  // script's events for this frame.
  void BeginFrame() override;

  // --- the one path every source takes ---------------------------------------
  void PointerDown(Vec2 screen, int button = 0);
  void PointerMove(Vec2 screen);
  void PointerUp(int button = 0);  // where the pointer is
  void KeyDown(int keyCode);
  void TextTyped(const std::string& utf8);  // SDL_TEXTINPUT, a script's `text`, a replay
  void FocusLost();                         // lets go of every button: a release elsewhere never reaches us

  // --- state of this frame ---------------------------------------------------
  bool ButtonDown(int b) const { return Valid(b) && down_[b]; }
  bool ButtonHeld(int b) const { return Valid(b) && held_[b]; }
  bool ButtonUp(int b) const { return Valid(b) && up_[b]; }
  Vec2 position() const { return position_; }
  bool KeyWentDown(int keyCode) const;
  const std::vector<int>& keys() const { return keys_; }  // went down this frame, in order
  bool ConsumeKey(int keyCode);                           // true if it went down this frame; then it is gone
  bool focusLost() const { return focusLost_; }
  const std::string& typed() const { return typed_; }              // this frame
  const std::string& composition() const { return composition_; }  // kept until the input method changes it
  void ClearComposition() { composition_.clear(); }
  // Pointer events of this frame in the order they came (the UI finds clicks here).
  const std::vector<PointerEvent>& events() const { return events_; }

  // --- sources and hooks -----------------------------------------------------
  void SetScript(InputScript script);
  const InputScript& script() const { return script_; }
  // Finds the screen centre of a UI element by object name, for `tap` (the UI
  // module installs it).
  using TapResolver = std::function<bool(const std::string& name, Vec2* screenCentre)>;
  void SetTapResolver(TapResolver resolver) { tapResolver_ = std::move(resolver); }
  // Sees every SDL event after the input module (the app: going to the background).
  using EventHook = std::function<void(const SDL_Event&)>;
  void SetEventHook(EventHook hook) { eventHook_ = std::move(hook); }
  int scriptMisses() const { return scriptMisses_; }  // taps whose target was not there
  // Off: the mouse, touches and keys of the window are dropped (a replay feeds the
  // recorded ones); quitting and the event hook still work.
  void SetLiveInput(bool on) { liveInput_ = on; }
  // While live input is off, what the person at the window did this frame, kept
  // apart from the game's input (a watched run's own controls read it): where
  // they let go of a tap, in screen pixels, and whether they pressed back. The
  // input script's `tap` and `back` land here too then.
  struct Spectator {
    std::vector<Vec2> taps;
    bool back = false;
  };
  const Spectator& spectator() const { return spectator_; }

 private:
  static bool Valid(int b) { return b >= 0 && b < kButtons; }
  static void SetSdlHints();
  void PollSdl();
  void Handle(const SDL_Event& e);
  void PlayScript(uint64_t frame);

  bool down_[kButtons] = {};
  bool held_[kButtons] = {};
  bool up_[kButtons] = {};
  Vec2 position_;
  std::vector<int> keys_;   // went down this frame
  bool focusLost_ = false;  // this frame
  std::string typed_;       // this frame
  std::string composition_;
  std::vector<PointerEvent> events_;
  int64_t finger_ = -1;  // the touch that acts as button 0, or -1
  bool fingerActive_ = false;
  InputScript script_;
  size_t scriptCursor_ = 0;
  std::vector<uint64_t> tapReleases_;  // frames at which a tap's press is let go
  TapResolver tapResolver_;
  EventHook eventHook_;
  int scriptMisses_ = 0;
  bool sdlHintsSet_ = false;
  bool liveInput_ = true;
  Spectator spectator_;
  void Spectate(const SDL_Event& e);
};

}  // namespace eng
