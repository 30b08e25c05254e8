/*
 * Sells upgrade levels for coins and stores the chosen arrow kind. Levels live in eng::Settings:
 * LoadPoint copies them into the fields, and PointBuy writes a bought level to the settings, then
 * calls LoadPoint so the fields follow. The same PointBuy fills the labels at scene start, with
 * startCheck set so that nothing is bought. Arrow kinds cost no coins; ArrowSet checks the best
 * score, saves the kind and restarts through the manager.
 */
#include "game/shop/shop.h"

#include <climits>

#include "engine/storage/settings.h"
#include "game/match/format.h"
#include "game/match/manager.h"
#include "game/match/names.h"

namespace game {

int32_t Shop::NextPrice(int32_t pointPrice, int32_t point) {
  // In 64 bits and clamped: a level stored from outside (huge or negative) must
  // neither overflow nor turn a purchase into a payout.
  const int64_t next = static_cast<int64_t>(point) + 1;
  // The price grows with the level being bought: base 10 at level 2 gives 10 x 3 = 30. A stored
  // level of -5 gives 10 x -4 = -40, which becomes 0.
  const int64_t price = static_cast<int64_t>(pointPrice) * next;
  if (price < 0) return 0;
  return price > INT32_MAX ? INT32_MAX : static_cast<int32_t>(price);
}

void Shop::OnStart() {
  // Levels must be loaded before the calls below, which take them by value for the label texts.
  LoadPoint();
  PointBuy(hpPointPrice, hpPoint, Keys::kHpPoint, hpPointUIText, "HP +", hpPointUIPriceText, 1, true);
  PointBuy(staminaPointPrice, staminaPoint, Keys::kStaminaPoint, staminaPointUIText, "Stamina +",
           staminaPointUIPriceText, 1, true);
  PointBuy(staminaRePointPrice, staminaRePoint, Keys::kStaminaRePoint, staminaRePointUIText, "Stamina refresh +",
           staminaRePointUIPriceText, 0.05f, true);
  PointBuy(damagePointPrice, damagePoint, Keys::kDamagePoint, damagePointUIText, "Damage +", damagePointUIPriceText,
           0.05f, true);
  PointBuy(massPointPrice, massPoint, Keys::kMassPoint, massPointUIText, "Mass +", massPointUIPriceText, 0.1f, true);
  PointBuy(helmetPointPrice, helmetPoint, Keys::kHelmetPoint, helmetPointUIText, "Helmet +", helmetPointUIPriceText, 1,
           true);
  // Without a manager the best score counts as 0, so the arrow labels keep their scene text. A
  // best of 25 names arrows 1 and 2 but not 3.
  const int best = Manager ? Manager->scoreBest : 0;
  if (best >= kArrow1Best)
    if (auto* l = arrow1UIText.get()) l->text = "Arrow 1";
  if (best >= kArrow2Best)
    if (auto* l = arrow2UIText.get()) l->text = "Arrow 2";
  if (best >= kArrow3Best)
    if (auto* l = arrow3UIText.get()) l->text = "Arrow 3";
}

void Shop::LoadPoint() {
  hpPoint = eng::Settings::GetInt(Keys::kHpPoint);
  staminaPoint = eng::Settings::GetInt(Keys::kStaminaPoint);
  staminaRePoint = eng::Settings::GetInt(Keys::kStaminaRePoint);
  damagePoint = eng::Settings::GetInt(Keys::kDamagePoint);
  massPoint = eng::Settings::GetInt(Keys::kMassPoint);
  helmetPoint = eng::Settings::GetInt(Keys::kHelmetPoint);
  const struct {
    int32_t level, top;
    eng::GameObject* button;
  } lines[] = {{hpPoint, kHpTop, hpButt.get()},
               {staminaPoint, kStaminaTop, staminaPointButt.get()},
               {staminaRePoint, kStaminaReTop, staminaPointReButt.get()},
               {damagePoint, kDamageTop, damagePointButt.get()},
               {massPoint, kMassTop, massPointButt.get()},
               {helmetPoint, kHelmetTop, helmetPointButt.get()}};
  // PointBuy ends by calling this method, so a button disappears on the purchase that reaches the
  // top: hpPoint 30 hides hpButt. Buttons are never switched back on here.
  for (const auto& line : lines)
    if (line.level >= line.top && line.button) line.button->SetActive(false);
}

void Shop::PointBuy(int32_t pointPrice, int32_t point, const std::string& key, eng::Ref<eng::Label> pointUIText,
                    const std::string& text, eng::Ref<eng::Label> pointUIPriceText, float x, bool startCheck) {
  // Stops at INT32_MAX, because adding 1 there would overflow a signed int.
  const int32_t next = point < INT32_MAX ? point + 1 : INT32_MAX;
  const int32_t price = NextPrice(pointPrice, point);
  game::Manager* manager = Manager.get();
  // Coins equal to the price are enough. At scene start, with too few coins or without a manager,
  // this block is skipped and the labels show the unchanged level.
  if (manager && manager->coin >= price && !startCheck) {
    manager->CoinMinus(price);
    eng::Settings::SetInt(key, next);
    point = next;
  }
  // Shows the total bonus, not the level: level 3 at 0.05 a step is about 0.15. After a purchase,
  // point is already the new level, so the price below is that of the one after it.
  if (auto* l = pointUIText.get()) l->text = text + FormatGeneral(static_cast<float>(point) * x);
  if (auto* l = pointUIPriceText.get()) l->text = std::to_string(NextPrice(pointPrice, point));
  // Here point is a copy, so the member field gets the new level from the settings.
  LoadPoint();
}

void Shop::HpPointBuy() {
  PointBuy(hpPointPrice, hpPoint, Keys::kHpPoint, hpPointUIText, "HP +", hpPointUIPriceText, 1, false);
}
void Shop::StaminaPointBuy() {
  PointBuy(staminaPointPrice, staminaPoint, Keys::kStaminaPoint, staminaPointUIText, "Stamina +",
           staminaPointUIPriceText, 1, false);
}
void Shop::StaminaRePointBuy() {
  PointBuy(staminaRePointPrice, staminaRePoint, Keys::kStaminaRePoint, staminaRePointUIText, "Stamina refresh +",
           staminaRePointUIPriceText, 0.05f, false);
}
void Shop::DamagePointBuy() {
  PointBuy(damagePointPrice, damagePoint, Keys::kDamagePoint, damagePointUIText, "Damage +", damagePointUIPriceText,
           0.05f, false);
}
void Shop::MassPointBuy() {
  PointBuy(massPointPrice, massPoint, Keys::kMassPoint, massPointUIText, "Mass +", massPointUIPriceText, 0.1f, false);
}
void Shop::HelmetPointBuy() {
  PointBuy(helmetPointPrice, helmetPoint, Keys::kHelmetPoint, helmetPointUIText, "Helmet +", helmetPointUIPriceText, 1,
           false);
}

// Below the needed score nothing is saved and no restart happens. The kind is stored before
// Restart, so it is already in the settings when the restart begins.
void Shop::ArrowSet(int needed, int kind) {
  game::Manager* manager = Manager.get();
  if (!manager || manager->scoreBest < needed) return;
  eng::Settings::SetInt(Keys::kPlayerArrowSet, kind);
  manager->Restart();
}

void Shop::Arrow0Set() { ArrowSet(0, 0); }
void Shop::Arrow1Set() { ArrowSet(kArrow1Best, 1); }
void Shop::Arrow2Set() { ArrowSet(kArrow2Best, 2); }
void Shop::Arrow3Set() { ArrowSet(kArrow3Best, 3); }

}  // namespace game
