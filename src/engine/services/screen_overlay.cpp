#include "engine/services/screen_overlay.h"

#include <SDL.h>

#include <cstring>
#include <optional>

#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/sprite.h"

namespace eng {
namespace {
// Per world, like the rest of the engine's state (see PerWorld).
struct HeadlessFlag {
  std::optional<bool> value;
};
thread_local HeadlessFlag tLoose;
std::optional<bool>& Headless() { return PerWorld(tLoose).value; }
}  // namespace

bool IsHeadless() {
  if (const std::optional<bool>& set = Headless()) return *set;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

void SetHeadless(bool headless) { Headless() = headless; }

GameObject* AddUIChild(GameObject& parent, const std::string& name, Vec2 centreOffset, Vec2 size) {
  GameObject* o = parent.world().CreateObject(name, &parent);
  auto* rect = o->AddComponent<UIRect>();
  rect->anchor = {0.5f, 0.5f};
  rect->pivot = {0.5f, 0.5f};
  rect->anchoredPosition = centreOffset;
  rect->size = size;
  return o;
}

Label* AddUILabel(GameObject& parent, const std::string& name, const std::string& text, Vec2 centreOffset, Vec2 size,
                  int fontSize, Color color, TextAlign align) {
  GameObject* o = AddUIChild(parent, name, centreOffset, size);
  auto* label = o->AddComponent<Label>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = color;
  label->align = align;
  return label;
}

ScreenOverlay::ScreenOverlay(std::string objectName, Color backdrop, std::function<void(GameObject&)> build)
    : name_(std::move(objectName)), backdrop_(backdrop), build_(std::move(build)) {}

GameObject* ScreenOverlay::Root() {
  if (GameObject* r = root_.get()) return r;
  World& w = World::Current();
  GameObject* root = w.CreateObject(name_);
  w.KeepOnLoad(root);
  auto* rect = root->AddComponent<UIRect>();
  // Three canvases wide and high: covers the window whatever its shape.
  rect->size = {kReferenceWidth * 3, kReferenceHeight * 3};
  rect->sortingOrder = kSortingOrder;
  auto* image = root->AddComponent<Image>();
  image->sprite = Art::RoundedBox(4, 4, 0);
  image->color = backdrop_;
  tap_ = root->AddComponent<OverlayTap>();
  root->AddComponent<Button>()->Bind(tap_.get(), &OverlayTap::Tapped);
  if (build_) build_(*root);
  root->SetActive(false);
  root_ = root;
  return root;
}

void ScreenOverlay::Show(float autoCloseSeconds) {
  GameObject* root = Root();
  if (auto* t = tap_.get()) t->tapped = false;
  root->SetActive(true);
  if (!showing_) {
    showing_ = true;
    frozen_ = false;
    shownFrame_ = World::Current().time().frameCount;
  }
  pressSeen_ = false;
  backTaken_ = false;
  autoClose_ = autoCloseSeconds;
  shownFor_ = 0;
}

void ScreenOverlay::Close() {
  if (!showing_) return;
  showing_ = false;
  if (frozen_) Time::SetScale(resumeScale_);
  frozen_ = false;
  if (GameObject* r = root_.get()) r->SetActive(false);
  if (onClosed) onClosed();
}

void ScreenOverlay::BeginFrame() {
  // Before the behaviours: a pause toggled by the same key would otherwise resume
  // the game the moment the screen closes.
  if (showing_ && Input::ConsumeKeyDown(kKeyBack)) backTaken_ = true;
}

void ScreenOverlay::EndFrame() {
  if (!showing_) return;
  TimeState& t = World::Current().time();
  // The game may have changed its pace in the frame the screen opened (a pause
  // right after the ad) or since (the back key toggles the pause): that is the
  // pace it gets back. Until then nothing moves behind the screen.
  if (!frozen_ || t.timeScale != 0) resumeScale_ = t.timeScale;
  frozen_ = true;
  t.timeScale = 0;
  OverlayTap* tap = tap_.get();
  if (t.frameCount == shownFrame_) {  // the tap that opened it must not close it
    if (tap) tap->tapped = false;
    return;
  }
  shownFor_ += t.unscaledDeltaTime;
  if (Input::GetMouseButtonDown(0)) pressSeen_ = true;
  const bool tapped = closeOnTap && ((tap && tap->tapped) || (pressSeen_ && Input::GetMouseButtonUp(0)));
  const bool timedOut = autoClose_ > 0 && shownFor_ >= autoClose_;
  if (tapped || backTaken_ || timedOut || !root_) Close();
}

}  // namespace eng
