// "SettingScreen": the shop. Upgrades on the left, arrow kinds on the right, coins
// and best score along the top, and a button back to the duel.
#include <string>

#include "engine/render/components.h"
#include "engine/render/sprite.h"
#include "engine/ui/ui.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/shop/coin_ui.h"
#include "game/shop/shop.h"
#include "scenes/scenes.h"
#include "scenes/service_objects.h"

using eng::Color;
using eng::GameObject;
using eng::Vec2;

namespace {

// Base prices: level n of a line costs base x n coins. A kill pays 1 coin below
// score 10 and 5 per ten of score above, so a first match earns a handful of
// coins and a good one (15 kills) about 40.
constexpr int kHpPrice = 3;          // first level 3 kills; all 30 levels 1395 coins, a long career
constexpr int kStaminaPrice = 4;     // first level 4; all 20 levels 840
constexpr int kStaminaRePrice = 25;  // only 4 levels, each a big step in refresh: 25 to 100, 250 in all
constexpr int kDamagePrice = 5;      // first level 5; all 20 levels 1050
constexpr int kMassPrice = 6;        // first level 6; all 10 levels 330
constexpr int kHelmetPrice = 15;     // a spare helmet saves a life: 15 to 75, 225 for all 5

const Color kGold{0.96f, 0.78f, 0.32f, 1};
const Color kPale{0.9f, 0.91f, 0.93f, 1};
const Color kDim{0.62f, 0.65f, 0.7f, 1};
const Color kRowFill{0.16f, 0.15f, 0.19f, 1};
const Color kBuyFill{0.24f, 0.52f, 0.3f, 1};
const Color kArrowFill{0.3f, 0.33f, 0.46f, 1};
const Color kBackFill{0.62f, 0.36f, 0.2f, 1};

// A UI element placed from the centre of its parent.
GameObject* Element(GameObject* parent, const std::string& name, Vec2 offset, Vec2 size, int order = 0) {
  GameObject* o = parent->world().CreateObject(name, parent);
  auto* rect = o->AddComponent<eng::UIRect>();
  rect->anchoredPosition = offset;
  rect->size = size;
  rect->sortingOrder = order;
  return o;
}

eng::Label* Text(GameObject* parent, const std::string& name, const std::string& text, Vec2 offset, Vec2 size,
                 int fontSize, Color color, eng::TextAlign align = eng::TextAlign::MiddleCenter) {
  auto* label = Element(parent, name, offset, size, 1)->AddComponent<eng::Label>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = color;
  label->align = align;
  label->raycastTarget = false;  // captions never hide the button under them
  return label;
}

// Painted at the element's own size, so the corners stay round.
eng::Image* Panel(GameObject* o, Color fill, int radius = 12) {
  const eng::Vec2 size = o->GetComponent<eng::UIRect>()->size;
  auto* image = o->AddComponent<eng::Image>();
  image->sprite = eng::Art::RoundedBox(static_cast<int>(size.x), static_cast<int>(size.y), radius);
  image->color = fill;
  return image;
}

// A button with a caption; returns its caption so the shop can rewrite it.
template <class T>
eng::Label* MakeButton(GameObject* parent, const std::string& name, const std::string& caption, Vec2 offset,
                       Vec2 size, Color fill, T* target, void (T::*method)(), int fontSize = 26) {
  GameObject* o = Element(parent, name, offset, size, 2);
  Panel(o, fill);
  o->AddComponent<eng::Button>()->Bind(target, method);
  return Text(o, name + "Caption", caption, {0, 0}, size, fontSize, kPale);
}

struct Line {
  const char* name;  // prefix of the row's objects
  const char* buttonName;
  eng::Ref<eng::Label>* levelLabel;
  eng::Ref<eng::Label>* priceLabel;
  eng::Ref<GameObject>* button;
  void (game::Shop::*buy)();
};

}  // namespace

void BuildSettingScreen(eng::World& world) {
  AddServiceObjects(world);

  GameObject* cameraObject = world.CreateObject("Main Camera");
  cameraObject->AddComponent<eng::Camera>()->background = Color{0.09f, 0.08f, 0.11f, 1};

  // The manager first: it reads coins and best score before the shop judges them.
  GameObject* total = world.CreateObject(game::Names::kTotal);
  auto* manager = total->AddComponent<game::Manager>();

  GameObject* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<eng::UIRect>()->size = {1280, 720};

  Text(canvas, "title", "Shop", {0, 305}, {400, 70}, 56, kGold);
  eng::Label* coins = Text(canvas, "coinText", "coins 0", {-440, 305}, {360, 50}, 32, kGold,
                           eng::TextAlign::MiddleLeft);
  manager->scoreUIText = Text(canvas, "bestScoreText", "best score 0", {440, 305}, {360, 50}, 32, kPale,
                              eng::TextAlign::MiddleRight);
  auto* coinUI = total->AddComponent<game::CoinUI>();
  coinUI->Manager = manager;
  coinUI->coinUIText = coins;

  GameObject* shopObject = world.CreateObject("shop");
  auto* shop = shopObject->AddComponent<game::Shop>();
  shop->Manager = manager;
  shop->hpPointPrice = kHpPrice;
  shop->staminaPointPrice = kStaminaPrice;
  shop->staminaRePointPrice = kStaminaRePrice;
  shop->damagePointPrice = kDamagePrice;
  shop->massPointPrice = kMassPrice;
  shop->helmetPointPrice = kHelmetPrice;

  // Upgrades: level label, price with a coin, buy button.
  Text(canvas, "upgradesHeading", "Upgrades", {-250, 240}, {640, 40}, 28, kDim, eng::TextAlign::MiddleLeft);
  Text(canvas, "priceHeading", "next level", {-170, 240}, {160, 40}, 20, kDim, eng::TextAlign::MiddleRight);
  const Line lines[] = {
      {"hp", "hpButt", &shop->hpPointUIText, &shop->hpPointUIPriceText, &shop->hpButt, &game::Shop::HpPointBuy},
      {"stamina", "staminaPointButt", &shop->staminaPointUIText, &shop->staminaPointUIPriceText,
       &shop->staminaPointButt, &game::Shop::StaminaPointBuy},
      {"staminaRe", "staminaPointReButt", &shop->staminaRePointUIText, &shop->staminaRePointUIPriceText,
       &shop->staminaPointReButt, &game::Shop::StaminaRePointBuy},
      {"damage", "damagePointButt", &shop->damagePointUIText, &shop->damagePointUIPriceText,
       &shop->damagePointButt, &game::Shop::DamagePointBuy},
      {"mass", "massPointButt", &shop->massPointUIText, &shop->massPointUIPriceText, &shop->massPointButt,
       &game::Shop::MassPointBuy},
      {"helmet", "helmetPointButt", &shop->helmetPointUIText, &shop->helmetPointUIPriceText,
       &shop->helmetPointButt, &game::Shop::HelmetPointBuy},
  };
  for (int k = 0; k < 6; ++k) {
    const Line& line = lines[k];
    const std::string prefix = line.name;
    GameObject* row = Element(canvas, prefix + "Row", {-250, 180.f - k * 72.f}, {660, 62});
    Panel(row, kRowFill);
    *line.levelLabel = Text(row, prefix + "PointText", "", {-160, 0}, {300, 50}, 28, kPale,
                            eng::TextAlign::MiddleLeft);
    MakeButton(row, line.buttonName, "Buy", {262, 0}, {120, 48}, kBuyFill, shop, line.buy);
    GameObject* button = row->FindChild(line.buttonName);
    *line.button = button;
    // The price rides on the button, so a line at its top level shows no price.
    *line.priceLabel = Text(button, prefix + "PriceText", "", {-170, 0}, {110, 50}, 28, kGold,
                            eng::TextAlign::MiddleRight);
    GameObject* coin = Element(button, prefix + "PriceCoin", {-94, 0}, {26, 26}, 1);
    auto* coinImage = coin->AddComponent<eng::Image>();
    coinImage->sprite = eng::Art::Circle(32, Color{}, Color{0.55f, 0.4f, 0.1f, 1}, 3);
    coinImage->color = kGold;
    coinImage->raycastTarget = false;
  }

  // Arrow kinds: locked ones say what unlocks them until the shop rewrites them.
  Text(canvas, "arrowsHeading", "Arrows", {400, 240}, {340, 40}, 28, kDim);
  MakeButton(canvas, "arrow0Butt", "Arrow 0", {400, 180}, {340, 58}, kArrowFill, shop, &game::Shop::Arrow0Set);
  shop->arrow1UIText = MakeButton(canvas, "arrow1Butt", "Arrow 1: best score 20", {400, 108}, {340, 58},
                                  kArrowFill, shop, &game::Shop::Arrow1Set, 24);
  shop->arrow2UIText = MakeButton(canvas, "arrow2Butt", "Arrow 2: best score 25", {400, 36}, {340, 58},
                                  kArrowFill, shop, &game::Shop::Arrow2Set, 24);
  shop->arrow3UIText = MakeButton(canvas, "arrow3Butt", "Arrow 3: best score 35", {400, -36}, {340, 58},
                                  kArrowFill, shop, &game::Shop::Arrow3Set, 24);
  Text(canvas, "arrowsNote", "Choosing an arrow starts the duel", {400, -90}, {340, 30}, 20, kDim);

  MakeButton(canvas, "backButt", "Back to the duel", {400, -250}, {340, 66}, kBackFill, manager,
             &game::Manager::Restart, 30);
}
