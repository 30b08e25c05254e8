#include "engine/input/input_module.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/name_rules.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render_module.h"
#include "engine/render/view.h"

namespace eng {
namespace {

// A scripted point lands on the same spot of the world whatever the screen's
// shape or the camera's closer look: it maps through the camera's view.
Vec2 ScriptPoint(Vec2 ref) {
  const Camera* cam = Camera::main();
  return cam ? cam->ReferenceToScreen(ref) : ReferenceToScreen(ref);
}

InputModule* Current() {
  World* w = World::CurrentOrNull();
  return w ? w->GetModule<InputModule>() : nullptr;
}

int MouseButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

Vec2 MousePixels(int x, int y) {
  Vec2 p{static_cast<float>(x), static_cast<float>(y)};
  World* w = World::CurrentOrNull();
  RenderModule* r = w ? w->GetModule<RenderModule>() : nullptr;
  return r ? r->WindowToPixels(p) : p;  // HiDPI: window points are not pixels
}

// A touch comes as a fraction of the window; a logical screen (a replay's) may
// have bars beside the picture.
Vec2 FingerPixels(float x, float y) {
  World* w = World::CurrentOrNull();
  RenderModule* r = w ? w->GetModule<RenderModule>() : nullptr;
  return r ? r->FingerToPixels({x, y}) : Vec2{x * Screen::width(), y * Screen::height()};
}

}  // namespace

InputModule::InputModule() = default;

// Set when SDL's events are first read, not when the module is made: SDL's hints
// are process-wide and unguarded, and a world with no window (headless, or one of
// several worlds on their own threads) never touches SDL at all.
void InputModule::SetSdlHints() {
  // Touches are handled here as touches; SDL's synthetic mouse events for them
  // would press button 0 twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");  // the back key reaches the game
}

void InputModule::BeginFrame() {
  std::fill(std::begin(down_), std::end(down_), false);
  std::fill(std::begin(up_), std::end(up_), false);
  keys_.clear();
  typed_.clear();
  focusLost_ = false;
  events_.clear();
  spectator_ = {};
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    if (!sdlHintsSet_) SetSdlHints();
    sdlHintsSet_ = true;
    PollSdl();
  }
  // The page's own text input answered (web): as if the text had been typed
  // into an emptied entry and Enter pressed, or the back key.
  bool saved = false;
  std::string text;
  if (liveInput_ && platform::TakeTextEntryAnswer(&saved, &text)) {
    if (saved) {
      KeyDown(kKeyClearText);
      TextTyped(text);
      KeyDown(kKeyEnter);
    } else {
      KeyDown(kKeyBack);
    }
  }
  if (World* w = World::CurrentOrNull()) PlayScript(w->time().frameCount);
}

void InputModule::PointerDown(Vec2 screen, int button) {
  if (!Valid(button)) return;
  if (held_[button]) {  // already pressed by another source: only the pointer moves
    PointerMove(screen);
    return;
  }
  position_ = screen;
  held_[button] = true;
  down_[button] = true;
  events_.push_back({PointerEvent::Kind::Down, screen, button});
}

void InputModule::PointerMove(Vec2 screen) {
  if (screen == position_) return;
  position_ = screen;
  events_.push_back({PointerEvent::Kind::Move, screen, -1});
}

void InputModule::PointerUp(int button) {
  if (!Valid(button) || !held_[button]) return;
  held_[button] = false;
  up_[button] = true;
  events_.push_back({PointerEvent::Kind::Up, position_, button});
}

void InputModule::KeyDown(int keyCode) { keys_.push_back(keyCode); }

void InputModule::TextTyped(const std::string& utf8) {
  // Only whole, printable characters: what the game sees is what a recording
  // can hold. A frame's text is bounded: a stuck input method cannot grow it.
  for (size_t i = 0; i < utf8.size() && typed_.size() < 4096;) {
    const size_t len = names::ValidUtf8Length(std::string_view(utf8).substr(i));
    if (len == 0) {
      ++i;
      continue;
    }
    const uint32_t cp = names::DecodeUtf8(std::string_view(utf8).substr(i), len);
    if (cp >= 0x20 && !(cp >= 0x7F && cp < 0xA0)) typed_.append(utf8, i, len);
    i += len;
  }
}

bool InputModule::KeyWentDown(int keyCode) const {
  return std::find(keys_.begin(), keys_.end(), keyCode) != keys_.end();
}

bool InputModule::ConsumeKey(int keyCode) {
  const auto before = keys_.size();
  keys_.erase(std::remove(keys_.begin(), keys_.end(), keyCode), keys_.end());
  return keys_.size() != before;
}

void InputModule::FocusLost() {
  focusLost_ = true;
  for (int b = 0; b < kButtons; ++b) PointerUp(b);
  fingerActive_ = false;
}

void InputModule::SetScript(InputScript script) {
  script_ = std::move(script);
  scriptCursor_ = 0;
  tapReleases_.clear();
}

void InputModule::PollSdl() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    Handle(e);
    if (eventHook_) eventHook_(e);
  }
}

void InputModule::Handle(const SDL_Event& e) {
  if (!liveInput_ && e.type != SDL_QUIT) return Spectate(e);
  switch (e.type) {
    case SDL_QUIT:
      if (World* w = World::CurrentOrNull()) w->RequestQuit();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;  // a touch seen twice
      int b = MouseButton(e.button.button);
      PointerMove(MousePixels(e.button.x, e.button.y));
      if (e.type == SDL_MOUSEBUTTONDOWN)
        PointerDown(position_, b);
      else
        PointerUp(b);
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) PointerMove(MousePixels(e.motion.x, e.motion.y));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Only the first finger down is the pointer; others are ignored until it lifts.
      if (e.type == SDL_FINGERDOWN && !fingerActive_) {
        fingerActive_ = true;
        finger_ = e.tfinger.fingerId;
      }
      if (!fingerActive_ || e.tfinger.fingerId != finger_) break;
      Vec2 p = FingerPixels(e.tfinger.x, e.tfinger.y);
      PointerMove(p);
      if (e.type == SDL_FINGERDOWN) PointerDown(p, 0);
      if (e.type == SDL_FINGERUP) {
        PointerUp(0);
        fingerActive_ = false;
      }
      break;
    }
    case SDL_WINDOWEVENT:
      // A release that happens in another window never reaches us: let go now
      // rather than hold a bow drawn forever.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) FocusLost();
      break;
    case SDL_APP_WILLENTERBACKGROUND:  // a phone's home key or a call
      FocusLost();
      break;
    case SDL_TEXTINPUT: TextTyped(e.text.text); break;
    case SDL_TEXTEDITING: composition_ = e.edit.text; break;
    case SDL_KEYDOWN:
      // Held, backspace goes on deleting; every other key counts once.
      if (e.key.repeat && e.key.keysym.sym != SDLK_BACKSPACE) break;
      if (e.key.keysym.sym == SDLK_F11) {  // the window's business, not the game's
        platform::ToggleFullscreen(SDL_GetWindowFromID(e.key.windowID));
        break;
      }
      if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)
        KeyDown(kKeyBack);
      else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
        KeyDown(kKeyEnter);
      else
        KeyDown(static_cast<int>(e.key.keysym.sym));
      break;
    default: break;
  }
}

void InputModule::Spectate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        spectator_.taps.push_back(MousePixels(e.button.x, e.button.y));
      break;
    case SDL_FINGERUP: spectator_.taps.push_back(FingerPixels(e.tfinger.x, e.tfinger.y)); break;
    case SDL_KEYDOWN:
      if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
        spectator_.back = true;
      break;
    default: break;
  }
}

void InputModule::PlayScript(uint64_t frame) {
  // A tap's release comes first: it belongs to a press made in an earlier frame.
  for (auto it = tapReleases_.begin(); it != tapReleases_.end();) {
    if (*it <= frame) {
      PointerUp(0);
      it = tapReleases_.erase(it);
    } else {
      ++it;
    }
  }
  const auto& evs = script_.events();
  for (; scriptCursor_ < evs.size() && evs[scriptCursor_].frame <= frame; ++scriptCursor_) {
    const ScriptEvent& e = evs[scriptCursor_];
    if (!liveInput_) {  // a watched run: the script speaks for the person watching
      Vec2 centre;
      if (e.kind == ScriptEvent::Kind::Back) spectator_.back = true;
      if (e.kind == ScriptEvent::Kind::Tap && tapResolver_ && tapResolver_(e.target, &centre))
        spectator_.taps.push_back(centre);
      continue;
    }
    switch (e.kind) {
      case ScriptEvent::Kind::Down: PointerDown(ScriptPoint(e.point), 0); break;
      case ScriptEvent::Kind::Move: PointerMove(ScriptPoint(e.point)); break;
      case ScriptEvent::Kind::Up: PointerUp(0); break;
      case ScriptEvent::Kind::Back: KeyDown(kKeyBack); break;
      case ScriptEvent::Kind::Key: KeyDown(e.key); break;
      case ScriptEvent::Kind::Text: TextTyped(e.target); break;
      case ScriptEvent::Kind::FocusLost: FocusLost(); break;
      case ScriptEvent::Kind::Tap: {
        Vec2 centre;
        if (!tapResolver_ || !tapResolver_(e.target, &centre)) {
          ++scriptMisses_;
          Log(script_.source() + ":" + std::to_string(e.line) + ": tap at frame " + std::to_string(frame) +
              ": no active UI element named \"" + e.target + "\"; skipped");
          break;
        }
        PointerDown(centre, 0);
        tapReleases_.push_back(frame + 1);
        break;
      }
    }
  }
}

// --- the game's view ------------------------------------------------------------------

namespace Input {
bool GetMouseButtonDown(int button) {
  InputModule* m = Current();
  return m && m->ButtonDown(button);
}
bool GetMouseButton(int button) {
  InputModule* m = Current();
  return m && m->ButtonHeld(button);
}
bool GetMouseButtonUp(int button) {
  InputModule* m = Current();
  return m && m->ButtonUp(button);
}
Vec2 mousePosition() {
  InputModule* m = Current();
  return m ? m->position() : Vec2{};
}
bool GetKeyDown(int keyCode) {
  InputModule* m = Current();
  return m && m->KeyWentDown(keyCode);
}
bool ConsumeKeyDown(int keyCode) {
  InputModule* m = Current();
  return m && m->ConsumeKey(keyCode);
}
bool FocusLost() {
  InputModule* m = Current();
  return m && m->focusLost();
}
const std::string& TypedText() {
  static const std::string none;
  InputModule* m = Current();
  return m ? m->typed() : none;
}
const std::string& Composition() {
  static const std::string none;
  InputModule* m = Current();
  return m ? m->composition() : none;
}
void StartTextInput() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}
void StopTextInput() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
  if (InputModule* m = Current()) m->ClearComposition();
}
}  // namespace Input

}  // namespace eng
