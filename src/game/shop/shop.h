#pragma once
#include <cstdint>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace game {

class Manager;

// The shop scene: six upgrade lines bought with coins at rising prices (level n
// costs base price x n), and the arrow kind chosen by best score.
class Shop : public eng::Behaviour<Shop> {
 public:
  eng::Ref<game::Manager> Manager;  // coins, best score, CoinMinus, Restart
  eng::Ref<eng::Label> hpPointUIText, hpPointUIPriceText;
  eng::Ref<eng::Label> staminaPointUIText, staminaPointUIPriceText;
  eng::Ref<eng::Label> staminaRePointUIText, staminaRePointUIPriceText;
  eng::Ref<eng::Label> damagePointUIText, damagePointUIPriceText;
  eng::Ref<eng::Label> massPointUIText, massPointUIPriceText;
  eng::Ref<eng::Label> helmetPointUIText, helmetPointUIPriceText;
  int32_t hpPoint = 0, staminaPoint = 0, staminaRePoint = 0, damagePoint = 0, massPoint = 0, helmetPoint = 0;
  int32_t hpPointPrice = 0, staminaPointPrice = 0, staminaRePointPrice = 0, damagePointPrice = 0, massPointPrice = 0,
          helmetPointPrice = 0;  // base prices, set in the scene
  eng::Ref<eng::Label> arrow1UIText, arrow2UIText, arrow3UIText;
  eng::Ref<eng::GameObject> hpButt, staminaPointButt, staminaPointReButt, damagePointButt, massPointButt,
      helmetPointButt;  // hidden at the top level of their line

  // Levels at or above which a line's button is hidden.
  static constexpr int32_t kHpTop = 30, kStaminaTop = 20, kStaminaReTop = 4, kDamageTop = 20, kMassTop = 10,
                           kHelmetTop = 5;
  // Best scores that unlock arrow kinds 1 to 3.
  static constexpr int kArrow1Best = 20, kArrow2Best = 25, kArrow3Best = 35;

  void OnStart() override;
  void HpPointBuy();
  void StaminaPointBuy();
  void StaminaRePointBuy();
  void DamagePointBuy();
  void MassPointBuy();
  void HelmetPointBuy();
  void Arrow0Set();
  void Arrow1Set();
  void Arrow2Set();
  void Arrow3Set();

  void Links(eng::LinkVisitor& v) override {
    v(Manager);
    v(hpPointUIText);
    v(hpPointUIPriceText);
    v(staminaPointUIText);
    v(staminaPointUIPriceText);
    v(staminaRePointUIText);
    v(staminaRePointUIPriceText);
    v(damagePointUIText);
    v(damagePointUIPriceText);
    v(massPointUIText);
    v(massPointUIPriceText);
    v(helmetPointUIText);
    v(helmetPointUIPriceText);
    v(arrow1UIText);
    v(arrow2UIText);
    v(arrow3UIText);
    v(hpButt);
    v(staminaPointButt);
    v(staminaPointReButt);
    v(damagePointButt);
    v(massPointButt);
    v(helmetPointButt);
  }

  // Price of level `point + 1` at base price `pointPrice`; never below 0.
  static int32_t NextPrice(int32_t pointPrice, int32_t point);

  // run-time state
  void LoadPoint();
  void PointBuy(int32_t pointPrice, int32_t point, const std::string& key, eng::Ref<eng::Label> pointUIText,
                const std::string& text, eng::Ref<eng::Label> pointUIPriceText, float x, bool startCheck);

 private:
  void ArrowSet(int needed, int kind);
};

}  // namespace game
