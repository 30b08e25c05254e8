/*
 * Shows a banner over a watched run and lets the spectator end it. The first BeginFrame builds the
 * objects in the current world; that call and the later ones then poll the spectator's input. A
 * back press or a tap on the leave button asks the world to quit, once.
 */
#include "app/watch.h"

#include "engine/core/log.h"
#include "engine/input/input_module.h"
#include "engine/render/sprite.h"
#include "engine/services/screen_overlay.h"

namespace app {

std::string WatchBannerText(const std::string& name, int64_t score) {
  return "watching " + name + ", score " + std::to_string(score);
}

void WatchBanner::BeginFrame() {
  eng::World& w = eng::World::Current();
  if (!built_) {
    built_ = true;
    const eng::Color gold{0.96f, 0.78f, 0.32f, 1};
    eng::GameObject* root = w.CreateObject("watchBanner");
    // built_ is never reset here, so the banner is not built again after a scene load; the root
    // has to be kept through it.
    w.KeepOnLoad(root);
    auto* rect = root->AddComponent<eng::UIRect>();
    rect->anchor = {0.5f, 1.f};
    rect->pivot = {0.5f, 1.f};
    rect->anchoredPosition = {0, -96};  // under the score and the bot's bar, over open sky
    rect->size = {1280, 64};
    // One above the overlay's order, so the banner sorts in front of it.
    rect->sortingOrder = eng::ScreenOverlay::kSortingOrder + 1;
    auto* band = root->AddComponent<eng::Image>();
    band->sprite = eng::Art::RoundedBox(4, 4, 0);
    band->color = eng::Color{0.04f, 0.05f, 0.08f, 0.8f};
    band->raycastTarget = false;
    eng::Label* label = eng::AddUILabel(*root, "watchBannerText", text_, {-90, 0}, {960, 48}, 28, gold);
    label->fit = eng::TextFit::ShrinkThenCut;
    eng::GameObject* leave = eng::AddUIChild(*root, "watchLeave", {530, 0}, {150, 48});
    auto* face = leave->AddComponent<eng::Image>();
    face->sprite = eng::Art::RoundedBox(150, 48, 10, eng::Color{}, gold, 2);
    face->color = eng::Color{0.2f, 0.24f, 0.34f, 1};
    eng::AddUILabel(*leave, "watchLeaveLabel", "Leave", {0, 0}, {140, 44}, 26, gold);
    leave_ = leave->GetComponent<eng::UIRect>();
    eng::Log("Watch: " + text_ + " (Leave or the back key ends it).");
  }
  // The person watching speaks to the banner only (the replay drives the game).
  auto* input = w.GetModule<eng::InputModule>();
  // left_ stops the polling after the first request, so holding back or tapping again cannot
  // repeat the quit or its log line.
  if (!input || left_) return;
  bool leave = input->spectator().back;
  // The button is looked up through leave_ on each poll; if it is gone, the back key still works.
  if (eng::UIRect* r = leave_.get())
    for (eng::Vec2 p : input->spectator().taps) leave = leave || r->ScreenRect().Contains(p);
  if (leave) {
    left_ = true;
    eng::Log("Watch: left.");
    w.RequestQuit();
  }
}

}  // namespace app
