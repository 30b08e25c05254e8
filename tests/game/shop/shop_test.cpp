/*
 * Checks the upgrade shop: prices, captions, purchases, arrow choices and the coin label. Tests
 * write levels, coins or a best score into the in-memory settings, then call Enter, which builds a
 * new shop scene from them and runs a frame. Buy and arrow methods are called directly, and
 * results are read from the labels, the manager's coins, the settings and the active scene. The
 * six upgrade lines share one table of member pointers, so the same checks can run over different
 * lines.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "engine/storage/settings.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/shop/coin_ui.h"
#include "game/shop/shop.h"

using namespace eng;
using game::Shop;

namespace {

constexpr float kFrame = 1.f / 60;

// The six lines as the shop and the store see them.
struct LineInfo {
  // Settings key of the stored level, and also the stem of the object names that BuildShop gives
  // this line's labels and button.
  const char* key;
  // These are pointers to members, not to objects, because each Enter builds a new Shop; they are
  // applied to whatever scene.shop is current.
  void (Shop::*buy)();
  Ref<Label> Shop::*level;
  Ref<Label> Shop::*price;
  Ref<GameObject> Shop::*button;
  // Price of the first level. Level n costs n times this, so hp with base 3 costs 3, 6, 9 and so
  // on.
  int32_t Shop::*basePrice;
};
const LineInfo kHp{"hpPoint",     &Shop::HpPointBuy,  &Shop::hpPointUIText, &Shop::hpPointUIPriceText,
                   &Shop::hpButt, &Shop::hpPointPrice};
const LineInfo kStamina{
    "staminaPoint",          &Shop::StaminaPointBuy,  &Shop::staminaPointUIText, &Shop::staminaPointUIPriceText,
    &Shop::staminaPointButt, &Shop::staminaPointPrice};
const LineInfo kStaminaRe{
    "staminaRePoint",          &Shop::StaminaRePointBuy,  &Shop::staminaRePointUIText, &Shop::staminaRePointUIPriceText,
    &Shop::staminaPointReButt, &Shop::staminaRePointPrice};
const LineInfo kDamage{
    "damagePoint",          &Shop::DamagePointBuy,  &Shop::damagePointUIText, &Shop::damagePointUIPriceText,
    &Shop::damagePointButt, &Shop::damagePointPrice};
const LineInfo kMass{"massPoint",          &Shop::MassPointBuy,  &Shop::massPointUIText, &Shop::massPointUIPriceText,
                     &Shop::massPointButt, &Shop::massPointPrice};
const LineInfo kHelmet{
    "helmetPoint",          &Shop::HelmetPointBuy,  &Shop::helmetPointUIText, &Shop::helmetPointUIPriceText,
    &Shop::helmetPointButt, &Shop::helmetPointPrice};
// The order matters: the prices in BuildShop and the expected texts in the new-player test are
// matched to these entries by index.
const LineInfo kLines[] = {kHp, kStamina, kStaminaRe, kDamage, kMass, kHelmet};

// Fixture scene: the shop's manager first, then the shop with labels, buttons and
// base prices 3, 4, 25, 5, 6, 15.
struct ShopScene {
  game::Manager* manager = nullptr;
  Shop* shop = nullptr;
};
// The scene builder is a plain function that receives only the World, so it reaches the running
// test's ShopScene through this pointer. SetUp must set it before a scene loads, and TearDown
// clears it because the fixture is about to go.
ShopScene* gScene = nullptr;

Ref<Label> NewLabel(World& w, const std::string& name, const std::string& text = "") {
  auto* l = w.CreateObject(name)->AddComponent<Label>();
  l->text = text;
  return l;
}

// Runs on each load of the shop scene and overwrites the pointers in gScene, so tests read
// scene.shop and scene.manager again after Enter instead of keeping old ones.
void BuildShop(World& w) {
  ShopScene& s = *gScene;
  s.manager = w.CreateObject(game::Names::kTotal)->AddComponent<game::Manager>();
  s.shop = w.CreateObject("shop")->AddComponent<Shop>();
  Shop& shop = *s.shop;
  shop.Manager = s.manager;
  // One base price per entry of kLines, in the same order.
  const int prices[] = {3, 4, 25, 5, 6, 15};
  for (int k = 0; k < 6; ++k) {
    const LineInfo& line = kLines[k];
    shop.*line.level = NewLabel(w, std::string(line.key) + "Text");
    shop.*line.price = NewLabel(w, std::string(line.key) + "Price");
    shop.*line.button = w.CreateObject(std::string(line.key) + "Butt");
    shop.*line.basePrice = prices[k];
  }
  // The arrow captions start out locked; the shop replaces one only when the best score reaches
  // its threshold, so a caption left alone still shows this text.
  shop.arrow1UIText = NewLabel(w, "arrow1", "locked 20");
  shop.arrow2UIText = NewLabel(w, "arrow2", "locked 25");
  shop.arrow3UIText = NewLabel(w, "arrow3", "locked 35");
}

// Gives each test its own world with both scenes registered but none loaded, so a test can prepare
// the settings before it calls Enter.
class ShopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings::UseMemoryOnly();
    gScene = &scene;
    world.RegisterScene(game::Scenes::kSettingScreen, BuildShop);
    // A single object is enough here, because the tests only ask whether this scene became the
    // active one.
    world.RegisterScene(game::Scenes::kMainScreen, [](World& w) { w.CreateObject("duel"); });
  }
  void TearDown() override { gScene = nullptr; }
  // Loads the shop and runs one frame so that its components can set themselves up. Values the
  // shop should start from have to be in the settings before this call.
  void Enter() {
    world.LoadSceneNow(game::Scenes::kSettingScreen);
    world.Frame(kFrame);
  }
  // The parentheses are needed: ->* binds more loosely than ->, so without them ->text would be
  // applied to the member pointer.
  std::string LevelText(const LineInfo& l) { return (scene.shop->*l.level)->text; }
  std::string PriceText(const LineInfo& l) { return (scene.shop->*l.price)->text; }
  bool ButtonShown(const LineInfo& l) { return (scene.shop->*l.button)->activeSelf(); }

  World world;
  ShopScene scene;
};

}  // namespace

// With nothing stored, each level reads as 0 and the price shown is for level 1, which is the base
// price itself.
TEST_F(ShopTest, NewPlayerSeesLevelZeroAndBasePrices) {
  Enter();
  const char* texts[] = {"HP +0", "Stamina +0", "Stamina refresh +0", "Damage +0", "Mass +0", "Helmet +0"};
  const char* prices[] = {"3", "4", "25", "5", "6", "15"};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(LevelText(kLines[k]), texts[k]);
    EXPECT_EQ(PriceText(kLines[k]), prices[k]);
    EXPECT_TRUE(ButtonShown(kLines[k]));
  }
  EXPECT_EQ(scene.manager->coin, 0);
}

TEST_F(ShopTest, PurchasesAsATable) {
  const struct {
    // A purchase costs the base price times the new level. Stamina refresh from level 2 costs 25 x
    // 3 = 75, which takes 75 coins to 0, and the label then shows the next price, 25 x 4 = 100.
    const LineInfo* line;
    int levelBefore, coinsBefore;
    int levelAfter, coinsAfter;
    // Refresh and damage captions show 0.05 per level and mass 0.1 per level, so damage 7 reads
    // +0.35 and mass 2 reads +0.2. The other lines show the level itself.
    const char* levelText;
    const char* priceText;
    // False once the level reaches the line's top: hp 30, stamina 20, refresh 4, damage 20, mass
    // 10, helmet 5. The price label still moves on to the level beyond, as with 3 x 31 = 93 for
    // hp.
    bool buttonShown;
  } cases[] = {
      {&kHp, 0, 3, 1, 0, "HP +1", "6", true},        // exactly the price: 0 left
      {&kHp, 0, 2, 0, 2, "HP +0", "3", true},        // too few coins: nothing happens
      {&kHp, 4, 100, 5, 85, "HP +5", "18", true},    // level 5 costs 3 x 5
      {&kHp, 29, 90, 30, 0, "HP +30", "93", false},  // top level hides the button at once
      {&kStamina, 0, 10, 1, 6, "Stamina +1", "8", true},
      {&kStamina, 19, 80, 20, 0, "Stamina +20", "84", false},
      {&kStaminaRe, 2, 75, 3, 0, "Stamina refresh +0.15", "100", true},
      {&kStaminaRe, 3, 100, 4, 0, "Stamina refresh +0.2", "125", false},
      {&kDamage, 6, 35, 7, 0, "Damage +0.35", "40", true},
      {&kDamage, 19, 100, 20, 0, "Damage +1", "105", false},
      {&kMass, 9, 60, 10, 0, "Mass +1", "66", false},
      {&kMass, 2, 17, 2, 17, "Mass +0.2", "18", true},  // one coin short
      {&kHelmet, 4, 80, 5, 5, "Helmet +5", "90", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line->key) + " from level " + std::to_string(c.levelBefore));
    // Drops the level and coins left by the previous case before the new ones are stored.
    Settings::UseMemoryOnly();
    Settings::SetInt(c.line->key, c.levelBefore);
    Settings::SetInt(game::Keys::kCoin, c.coinsBefore);
    Enter();
    std::invoke(c.line->buy, scene.shop);
    EXPECT_EQ(Settings::GetInt(c.line->key), c.levelAfter);
    EXPECT_EQ(Settings::GetInt(game::Keys::kCoin), c.coinsAfter);
    // The manager's running count and the stored count must agree, or the next scene would start
    // with a different number of coins.
    EXPECT_EQ(scene.manager->coin, c.coinsAfter);
    EXPECT_EQ(LevelText(*c.line), c.levelText);
    EXPECT_EQ(PriceText(*c.line), c.priceText);
    EXPECT_EQ(ButtonShown(*c.line), c.buttonShown);
  }
}

TEST_F(ShopTest, RepeatedBuysClimbThePriceLadder) {
  // Exactly the first three prices, 18 coins in all, so each purchase must charge the price raised
  // by the one before it.
  Settings::SetInt(game::Keys::kCoin, 3 + 6 + 9);
  Enter();
  scene.shop->HpPointBuy();
  scene.shop->HpPointBuy();
  scene.shop->HpPointBuy();
  scene.shop->HpPointBuy();  // the fourth (12) is more than is left
  EXPECT_EQ(Settings::GetInt(game::Keys::kHpPoint), 3);
  EXPECT_EQ(scene.manager->coin, 0);
  EXPECT_EQ(PriceText(kHp), "12");
}

TEST_F(ShopTest, StoredLevelAtOrAboveTheTopHidesTheButtonOnEntry) {
  Settings::SetInt(game::Keys::kHpPoint, 31);
  Settings::SetInt(game::Keys::kStaminaRePoint, 4);
  Settings::SetInt(game::Keys::kHelmetPoint, 99);
  // One below the top level of 10, so this button has to stay.
  Settings::SetInt(game::Keys::kMassPoint, 9);
  Enter();
  EXPECT_FALSE(ButtonShown(kHp));
  EXPECT_FALSE(ButtonShown(kStaminaRe));
  EXPECT_FALSE(ButtonShown(kHelmet));
  EXPECT_TRUE(ButtonShown(kMass));
  EXPECT_TRUE(ButtonShown(kStamina));
  EXPECT_EQ(LevelText(kHp), "HP +31");
  EXPECT_EQ(LevelText(kHelmet), "Helmet +99");
  // The buy operation itself has no upper bound.
  Settings::SetInt(game::Keys::kCoin, 1000);
  // The manager is already running with the count from entry, so its own coins are raised along
  // with the stored ones.
  scene.manager->coin = 1000;
  scene.shop->HpPointBuy();
  EXPECT_EQ(Settings::GetInt(game::Keys::kHpPoint), 32);
  // Going from level 31 to 32 costs 3 x 32 = 96, which leaves 904.
  EXPECT_EQ(scene.manager->coin, 1000 - 3 * 32);
}

TEST_F(ShopTest, StoredLevelsFromOutsideNeverOverflowOrPayOut) {
  Settings::SetInt(game::Keys::kHpPoint, INT_MAX);
  Settings::SetInt(game::Keys::kDamagePoint, -5);
  Settings::SetInt(game::Keys::kCoin, 10);
  Enter();
  // The next price, 3 x (INT_MAX + 1), does not fit in an int, so it is held at INT_MAX. With 10
  // coins the purchase is then refused and the level stays.
  EXPECT_EQ(PriceText(kHp), std::to_string(INT_MAX));
  scene.shop->HpPointBuy();
  EXPECT_EQ(Settings::GetInt(game::Keys::kHpPoint), INT_MAX);
  scene.shop->DamagePointBuy();  // a negative level would cost a negative price
  // Unbounded, the price would be 5 x (-5 + 1) = -20 and the purchase would add 20 coins. Nothing
  // is charged instead, while the level still rises by one to -4.
  EXPECT_EQ(scene.manager->coin, 10);
  EXPECT_EQ(Settings::GetInt(game::Keys::kDamagePoint), -4);
}

// Arrow 0 is open from the start; arrows 1, 2 and 3 need a best score of 20, 25 and 35. The cases
// sit on or next to those limits, such as 24 and 25 for arrow 2.
TEST_F(ShopTest, ArrowChoicesByBestScore) {
  const struct {
    int best;
    void (Shop::*set)();
    bool leaves;
    int stored;
  } cases[] = {
      {0, &Shop::Arrow0Set, true, 0},    {24, &Shop::Arrow1Set, true, 1}, {19, &Shop::Arrow1Set, false, -1},
      {24, &Shop::Arrow2Set, false, -1}, {25, &Shop::Arrow2Set, true, 2}, {34, &Shop::Arrow3Set, false, -1},
      {35, &Shop::Arrow3Set, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("best score " + std::to_string(c.best));
    Settings::UseMemoryOnly();
    // No arrow has the number -1, so a refused choice that still wrote something would show, even
    // if it wrote 0.
    Settings::SetInt(game::Keys::kPlayerArrowSet, -1);
    Settings::SetInt(game::Keys::kScoreBest, c.best);
    Enter();
    // Counted after Enter, so the difference below covers only loads caused by the choice.
    const int loads = world.sceneLoads();
    std::invoke(c.set, scene.shop);
    // The scene change is checked after a frame has run, which gives the requested load its chance
    // to happen.
    world.Frame(kFrame);
    EXPECT_EQ(Settings::GetInt(game::Keys::kPlayerArrowSet), c.stored);
    EXPECT_EQ(world.activeScene().name, c.leaves ? game::Scenes::kMainScreen : game::Scenes::kSettingScreen);
    EXPECT_EQ(world.sceneLoads(), loads + (c.leaves ? 1 : 0));
  }
}

TEST_F(ShopTest, ArrowCaptionsUnlockByBestScore) {
  const struct {
    int best;
    const char *a1, *a2, *a3;
  } cases[] = {
      {19, "locked 20", "locked 25", "locked 35"},
      {24, "Arrow 1", "locked 25", "locked 35"},
      {25, "Arrow 1", "Arrow 2", "locked 35"},
      {35, "Arrow 1", "Arrow 2", "Arrow 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("best score " + std::to_string(c.best));
    Settings::SetInt(game::Keys::kScoreBest, c.best);
    // Each entry creates new labels with the locked texts, so an unlocked caption cannot carry
    // over from the previous case.
    Enter();
    EXPECT_EQ(scene.shop->arrow1UIText->text, c.a1);
    EXPECT_EQ(scene.shop->arrow2UIText->text, c.a2);
    EXPECT_EQ(scene.shop->arrow3UIText->text, c.a3);
  }
}

// The stored arrow already equals the choice, so this guards against treating an unchanged value
// as nothing to do and staying in the shop.
TEST_F(ShopTest, ChoosingTheStoredArrowStillLeaves) {
  Settings::SetInt(game::Keys::kPlayerArrowSet, 0);
  Enter();
  scene.shop->Arrow0Set();
  world.Frame(kFrame);
  EXPECT_EQ(world.activeScene().name, game::Scenes::kMainScreen);
}

TEST_F(ShopTest, CoinLabelFollowsPurchases) {
  Settings::SetInt(game::Keys::kCoin, 20);
  // Registered under the same name as in SetUp, so Enter now uses this builder. BuildShop has to
  // run first, because it sets the manager that the coin label is given.
  world.RegisterScene(game::Scenes::kSettingScreen, [](World& w) {
    BuildShop(w);
    auto* coins = w.CreateObject("coins")->AddComponent<game::CoinUI>();
    coins->Manager = gScene->manager;
    coins->coinUIText = NewLabel(w, "coinText");
  });
  Enter();
  Label* label = world.Find("coinText")->GetComponent<Label>();
  EXPECT_EQ(label->text, "coins 20");
  scene.shop->HpPointBuy();
  // The label catches up with the manager's coins when a frame runs: 20 - 3 = 17.
  world.Frame(kFrame);
  EXPECT_EQ(label->text, "coins 17");
}
