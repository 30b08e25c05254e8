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
#include "game/shop/shop_look.h"
#include "scenes/scenes.h"
#include "scenes/service_objects.h"
#include "scenes/ui_kit.h"

namespace scenes {
namespace {

using eng::Color;
using eng::GameObject;
using eng::TextAlign;
using eng::Vec2;

// Base prices: level n of a line costs base x n coins. A kill pays 1 coin below
// score 10 and 5 per ten of score above, so a first match earns a handful of
// coins and a good one (15 kills) about 40.
constexpr int kHpPrice = 3;          // first level 3 kills; all 30 levels 1395 coins, a long career
constexpr int kStaminaPrice = 4;     // first level 4; all 20 levels 840
constexpr int kStaminaRePrice = 25;  // only 4 levels, each a big step in refresh: 25 to 100, 250 in all
constexpr int kDamagePrice = 5;      // first level 5; all 20 levels 1050
constexpr int kMassPrice = 6;        // first level 6; all 10 levels 330
constexpr int kHelmetPrice = 15;     // a spare helmet saves a life: 15 to 75, 225 for all 5

const Color kDim{0.62f, 0.65f, 0.7f, 1};
const Color kRowFill{0.16f, 0.15f, 0.19f, 1};
const Color kBuyFill{0.24f, 0.52f, 0.3f, 1};
const Color kArrowFill{0.3f, 0.33f, 0.46f, 1};
const Color kBackFill{0.62f, 0.36f, 0.2f, 1};

// A plate painted at the element's own size, so the corners stay round.
eng::Image* Plate(GameObject* o, Color fill) {
  const Vec2 size = o->GetComponent<eng::UIRect>()->size;
  return Fill(o, fill, eng::Art::RoundedBox(static_cast<int>(size.x), static_cast<int>(size.y), 12), true);
}

// The shop's parts, each a 1280x720 frame pinned to one side or corner of the
// screen's safe area (at most 1280x720 of it, centred), so the layout stays as
// drawn on a plain 16:9 screen and moves in from the edges by what the insets
// take: the columns close up on a narrow safe area, the top row drops under a
// notch, the back button rises over a home bar.
struct ShopFrames {
  GameObject *top, *topLeft, *topRight, *left, *right, *bottomRight;
};

ShopFrames MakeFrames(GameObject* canvas) {
  GameObject* area = canvas->world().CreateObject("shopArea", canvas);
  auto* safe = area->AddComponent<eng::UIRect>();
  safe->stretch = true;
  safe->safeArea = true;
  safe->maxSize = {eng::kReferenceWidth, eng::kReferenceHeight};  // a wide screen keeps the 16:9 layout, centred
  auto frame = [&](const char* name, Vec2 corner) {
    GameObject* f = canvas->world().CreateObject(name, area);
    auto* r = f->AddComponent<eng::UIRect>();
    r->anchor = corner;
    r->pivot = corner;
    r->size = {eng::kReferenceWidth, eng::kReferenceHeight};
    return f;
  };
  return {frame("shopTop", {0.5f, 1}),  frame("shopTopLeft", {0, 1}),  frame("shopTopRight", {1, 1}),
          frame("shopLeft", {0, 0.5f}), frame("shopRight", {1, 0.5f}), frame("shopBottomRight", {1, 0})};
}

// Element and caption in one: the shop's labels sit on their own small objects.
eng::Label* Caption(GameObject* parent, const std::string& name, const std::string& text, const Place& at,
                    const TextStyle& style) {
  Place p = at;
  p.order = 1;
  return Text(Element(parent, name, p), text, style);
}

struct UpgradeLine {
  const char* name;  // prefix of the row's objects
  const char* buttonName;
  eng::Ref<eng::Label> game::Shop::*levelLabel;
  eng::Ref<eng::Label> game::Shop::*priceLabel;
  eng::Ref<GameObject> game::Shop::*button;
  void (game::Shop::*buy)();
  int32_t game::Shop::*level;
  int32_t game::Shop::*basePrice;
};

constexpr UpgradeLine kUpgrades[] = {
    {"hp", "hpButt", &game::Shop::hpPointUIText, &game::Shop::hpPointUIPriceText, &game::Shop::hpButt,
     &game::Shop::HpPointBuy, &game::Shop::hpPoint, &game::Shop::hpPointPrice},
    {"stamina", "staminaPointButt", &game::Shop::staminaPointUIText, &game::Shop::staminaPointUIPriceText,
     &game::Shop::staminaPointButt, &game::Shop::StaminaPointBuy, &game::Shop::staminaPoint,
     &game::Shop::staminaPointPrice},
    {"staminaRe", "staminaPointReButt", &game::Shop::staminaRePointUIText, &game::Shop::staminaRePointUIPriceText,
     &game::Shop::staminaPointReButt, &game::Shop::StaminaRePointBuy, &game::Shop::staminaRePoint,
     &game::Shop::staminaRePointPrice},
    {"damage", "damagePointButt", &game::Shop::damagePointUIText, &game::Shop::damagePointUIPriceText,
     &game::Shop::damagePointButt, &game::Shop::DamagePointBuy, &game::Shop::damagePoint,
     &game::Shop::damagePointPrice},
    {"mass", "massPointButt", &game::Shop::massPointUIText, &game::Shop::massPointUIPriceText,
     &game::Shop::massPointButt, &game::Shop::MassPointBuy, &game::Shop::massPoint, &game::Shop::massPointPrice},
    {"helmet", "helmetPointButt", &game::Shop::helmetPointUIText, &game::Shop::helmetPointUIPriceText,
     &game::Shop::helmetPointButt, &game::Shop::HelmetPointBuy, &game::Shop::helmetPoint,
     &game::Shop::helmetPointPrice},
};

// Upgrades: level label, price with a coin, buy button.
void BuildUpgrades(GameObject* canvas, game::Shop* shop, game::ShopLook* look) {
  Caption(canvas, "upgradesHeading", "Upgrades", {.pos = {-250, 240}, .size = {640, 40}},
          {.fontSize = 28, .color = kDim, .align = TextAlign::MiddleLeft});
  Caption(canvas, "priceHeading", "next level", {.pos = {-170, 240}, .size = {160, 40}},
          {.fontSize = 24, .color = kDim, .align = TextAlign::MiddleRight});
  for (int k = 0; k < 6; ++k) {
    const UpgradeLine& line = kUpgrades[k];
    const std::string prefix = line.name;
    GameObject* row = Element(canvas, prefix + "Row", {.pos = {-250, 180.f - k * 72.f}, .size = {660, 62}});
    Plate(row, kRowFill);
    shop->*line.levelLabel = Caption(row, prefix + "PointText", "", {.pos = {-160, 0}, .size = {300, 50}},
                                     {.fontSize = 28, .align = TextAlign::MiddleLeft});
    eng::Label* caption = MakeButton(
        row, line.buttonName,
        {.caption = "Buy", .at = {.pos = {262, 0}, .size = {120, 48}, .order = 2}, .fill = kBuyFill, .fontSize = 26},
        shop, line.buy);
    GameObject* button = row->FindChild(line.buttonName);
    shop->*line.button = button;
    // The price rides on the button, so a line at its top level shows no price.
    shop->*line.priceLabel = Caption(button, prefix + "PriceText", "", {.pos = {-170, 0}, .size = {110, 50}},
                                     {.fontSize = 28, .color = kGold, .align = TextAlign::MiddleRight});
    GameObject* coin = Element(button, prefix + "PriceCoin", {.pos = {-94, 0}, .size = {26, 26}, .order = 1});
    Fill(coin, kGold, eng::Art::Circle(32, Color{}, Color{0.55f, 0.4f, 0.1f, 1}, 3), false);
    look->upgrades.push_back({.fill = button->GetComponent<eng::Image>(),
                              .caption = caption,
                              .price = (shop->*line.priceLabel).get(),
                              .level = line.level,
                              .basePrice = line.basePrice});
  }
}

// Arrow kinds: each says its name and what it does, or what unlocks it; the
// chosen one wears a gold frame (ShopLook keeps all of it up to date).
struct ArrowLine {
  const char* button;
  void (game::Shop::*set)();
  int bestNeeded;
  const char* title;
  const char* effect;
};

constexpr ArrowLine kArrowLines[] = {
    {"arrow0Butt", &game::Shop::Arrow0Set, 0, "Plain", "steady: 1 stamina a shot"},
    {"arrow1Butt", &game::Shop::Arrow1Set, game::Shop::kArrow1Best, "Fire", "sets alight: 2.4 stamina"},
    {"arrow2Butt", &game::Shop::Arrow2Set, game::Shop::kArrow2Best, "Scatter", "throws limbs: 1.5 stamina"},
    {"arrow3Butt", &game::Shop::Arrow3Set, game::Shop::kArrow3Best, "Heavy", "hits 3x as hard: 2.6 stamina"},
};

void BuildArrowChoices(GameObject* canvas, game::Shop* shop, game::ShopLook* look) {
  // `canvas`: the right-hand frame.
  Caption(canvas, "arrowsHeading", "Arrows", {.pos = {400, 240}, .size = {340, 40}}, {.fontSize = 28, .color = kDim});
  for (int k = 0; k < 4; ++k) {
    const ArrowLine& line = kArrowLines[k];
    const Vec2 at{400, 180.f - 74 * k};
    GameObject* mark = Element(canvas, std::string(line.button) + "Chosen", {.pos = at, .size = {352, 70}, .order = 1});
    Fill(mark, kGold, eng::Art::RoundedBox(352, 70, 15), false);
    eng::Label* name = MakeButton(
        canvas, line.button,
        {.caption = line.title, .at = {.pos = at, .size = {340, 62}, .order = 2}, .fill = kArrowFill, .fontSize = 25},
        shop, line.set);
    GameObject* button = canvas->FindChild(line.button);
    name->gameObject()->GetComponent<eng::UIRect>()->anchoredPosition = {0, 12};
    name->gameObject()->GetComponent<eng::UIRect>()->size = {330, 32};
    name->bold = true;
    eng::Label* detail = Caption(button, std::string(line.button) + "Detail", line.effect,
                                 {.pos = {0, -14}, .size = {330, 26}}, {.fontSize = 24});
    look->arrows.push_back({.fill = button->GetComponent<eng::Image>(),
                            .name = name,
                            .detail = detail,
                            .chosenMark = mark,
                            .kind = k,
                            .bestNeeded = line.bestNeeded,
                            .title = line.title,
                            .effect = line.effect});
  }
  Caption(canvas, "arrowsNote", "Choosing an arrow starts the duel", {.pos = {400, -120}, .size = {340, 30}},
          {.fontSize = 24, .color = kDim});
}

}  // namespace

void BuildSettingScreen(eng::World& world) {
  AddServiceObjects(world);

  GameObject* cameraObject = world.CreateObject("Main Camera");
  cameraObject->AddComponent<eng::Camera>()->background = Color{0.09f, 0.08f, 0.11f, 1};

  // The manager first: it reads coins and best score before the shop judges them.
  GameObject* total = world.CreateObject(game::Names::kTotal);
  auto* manager = total->AddComponent<game::Manager>();

  GameObject* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<eng::UIRect>()->stretch = true;  // corners are the real screen's corners
  const ShopFrames frames = MakeFrames(canvas);

  Caption(frames.top, "title", "Shop", {.pos = {0, 305}, .size = {400, 70}}, {.fontSize = 56, .color = kGold});
  eng::Label* coins = Caption(frames.topLeft, "coinText", "coins 0", {.pos = {-440, 305}, .size = {360, 50}},
                              {.fontSize = 32, .color = kGold, .align = TextAlign::MiddleLeft});
  manager->scoreUIText =
      Caption(frames.topRight, "bestScoreText", "best score 0", {.pos = {440, 305}, .size = {360, 50}},
              {.fontSize = 32, .align = TextAlign::MiddleRight});
  auto* coinUI = total->AddComponent<game::CoinUI>();
  coinUI->Manager = manager;
  coinUI->coinUIText = coins;

  auto* shop = world.CreateObject("shop")->AddComponent<game::Shop>();
  shop->Manager = manager;
  shop->hpPointPrice = kHpPrice;
  shop->staminaPointPrice = kStaminaPrice;
  shop->staminaRePointPrice = kStaminaRePrice;
  shop->damagePointPrice = kDamagePrice;
  shop->massPointPrice = kMassPrice;
  shop->helmetPointPrice = kHelmetPrice;
  auto* look = shop->gameObject()->AddComponent<game::ShopLook>();
  look->Manager = manager;
  look->Shop = shop;
  BuildUpgrades(frames.left, shop, look);
  BuildArrowChoices(frames.right, shop, look);

  MakeButton(frames.bottomRight, "backButt",
             {.caption = "Back to the duel",
              .at = {.pos = {400, -250}, .size = {340, 66}, .order = 2},
              .fill = kBackFill,
              .fontSize = 30},
             manager, &game::Manager::Restart);
}

}  // namespace scenes
