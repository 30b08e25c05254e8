/*
 * Builds the upgrade and arrow shop headless and checks it from the outside, through label texts,
 * button colours, the active scene and the values left in Settings. A test first writes coins,
 * levels or scores to Settings, then enters the scene, which shows them, and finds objects by
 * name. Taps go in through the input module, and their effect is read back from Settings, the
 * labels or the scene name. The world belongs to the fixture, so each test starts with its own.
 */
#include <gtest/gtest.h>

#include "engine/input/input_module.h"
#include "engine/services/house_ads.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui_module.h"
#include "game/match/names.h"
#include "game/services/ad_mob.h"
#include "game/services/gpg.h"
#include "scenes/scenes.h"
#include "support/service_fixtures.h"

using namespace eng;
using service_test::Frames;
using service_test::Inject;

namespace {

class SettingScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHeadless(true);
    Settings::UseMemoryOnly();
    world.GetOrCreateModule<InputModule>();
    world.GetOrCreateModule<UIModule>();
    world.RegisterScene(game::Scenes::kSettingScreen, scenes::BuildSettingScreen);
    // One plain object is enough for the duel here: the tests only check that this scene's name
    // became the active one.
    world.RegisterScene(game::Scenes::kMainScreen, [](World& w) { w.CreateObject("duelStandIn"); });
  }
  // Headless is set outside the world, so it has to be turned off again or it would outlast the
  // fixture.
  void TearDown() override { SetHeadless(false); }
  // Settings a test wants shown must be written before this call. It may be called again in the
  // same test, which loads the shop anew into the same world.
  void Enter() {
    world.LoadSceneNow(game::Scenes::kSettingScreen);
    world.Frame(1.f / 60);
  }
  // A missing object or label gives a readable marker instead of a null dereference, so a text
  // comparison fails with the name in its message. Passed to std::stoi, the marker throws.
  std::string Text(const std::string& name) {
    GameObject* o = world.Find(name);
    return o && o->GetComponent<Label>() ? o->GetComponent<Label>()->text : "<missing " + name + ">";
  }
  void Tap(const std::string& name) {
    Inject(world, "0 tap " + name + "\n");
    Frames(world, 3);
  }
  World world;
};

}  // namespace

TEST_F(SettingScreenTest, HoldsTheShopTheServicesAndEveryButton) {
  Settings::SetInt(game::Keys::kCoin, 100);
  Enter();
  EXPECT_NE(world.Find(game::Names::kAdMob), nullptr);
  EXPECT_NE(world.Find(game::Names::kGPG), nullptr);
  EXPECT_EQ(game::AdMob::instance->gameObject(), world.Find(game::Names::kAdMob));
  for (const char* name : {"hpButt", "staminaPointButt", "staminaPointReButt", "damagePointButt", "massPointButt",
                           "helmetPointButt", "arrow0Butt", "arrow1Butt", "arrow2Butt", "arrow3Butt", "backButt"}) {
    GameObject* o = world.Find(name);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_NE(o->GetComponent<Button>(), nullptr) << name;
  }
  EXPECT_EQ(Text("hpPointText"), "HP +0");
  EXPECT_EQ(Text("staminaRePointText"), "Stamina refresh +0");
  EXPECT_EQ(Text("coinText"), "coins 100");
  EXPECT_EQ(Text("bestScoreText"), "best score 0");
  EXPECT_EQ(Text("arrow1ButtCaption"), "Fire");
  EXPECT_EQ(Text("arrow1ButtDetail"), "locked: best score 20");
}

TEST_F(SettingScreenTest, TappingABuyButtonBuysOneLevel) {
  Settings::SetInt(game::Keys::kCoin, 100);
  Enter();
  // Read before the tap, because the expected balance is built from the price paid: at a price of
  // 3, 100 coins become 97.
  const int price = std::stoi(Text("hpPriceText"));
  EXPECT_GT(price, 0);
  EXPECT_LE(price, 10);  // a first upgrade costs a few kills
  Tap("hpButt");
  EXPECT_EQ(Settings::GetInt(game::Keys::kHpPoint), 1);
  EXPECT_EQ(Settings::GetInt(game::Keys::kCoin), 100 - price);
  EXPECT_EQ(Text("hpPointText"), "HP +1");
  EXPECT_EQ(Text("coinText"), "coins " + std::to_string(100 - price));
}

TEST_F(SettingScreenTest, TopLevelsCostALongCareer) {
  Settings::SetInt(game::Keys::kHpPoint, 29);
  Settings::SetInt(game::Keys::kHelmetPoint, 5);
  Enter();
  EXPECT_GE(std::stoi(Text("hpPriceText")), 60);      // the 30th level alone is many matches' pay
  EXPECT_EQ(world.Find("helmetPointButt"), nullptr);  // at the top: hidden
  EXPECT_EQ(Text("helmetPointText"), "Helmet +5");
}

TEST_F(SettingScreenTest, ArrowButtonsByBestScoreAndTheWayBack) {
  // 25 sits exactly on the second kind's threshold and above the first's 20, so both are open,
  // while the third still needs 35.
  Settings::SetInt(game::Keys::kScoreBest, 25);
  Enter();
  EXPECT_EQ(Text("arrow1ButtDetail"), "sets alight: 2.4 stamina");
  EXPECT_EQ(Text("arrow2ButtDetail"), "throws limbs: 1.5 stamina");
  EXPECT_EQ(Text("arrow3ButtDetail"), "locked: best score 35");
  Tap("arrow3Butt");  // locked: nothing
  EXPECT_EQ(world.activeScene().name, game::Scenes::kSettingScreen);
  Tap("arrow2Butt");
  EXPECT_EQ(world.activeScene().name, game::Scenes::kMainScreen);
  EXPECT_EQ(Settings::GetInt(game::Keys::kPlayerArrowSet), 2);

  Enter();
  Tap("backButt");
  EXPECT_EQ(world.activeScene().name, game::Scenes::kMainScreen);
  EXPECT_EQ(Settings::GetInt(game::Keys::kPlayerArrowSet), 2);  // leaving does not choose
}

TEST_F(SettingScreenTest, ServiceObjectsSurviveAndLaterCopiesStayOrdinary) {
  Enter();
  GameObject* ad = world.Find(game::Names::kAdMob);
  GameObject* gpg = world.Find(game::Names::kGPG);
  // The second load builds the shop's service objects again while the first ones live on. The
  // instances must still point at the first, and the later copy stays in the world, hence two
  // objects of that name.
  Enter();
  EXPECT_EQ(game::AdMob::instance->gameObject(), ad);
  EXPECT_EQ(game::GPG::instance->gameObject(), gpg);
  int adMobs = 0;
  for (GameObject* o : world.Objects()) adMobs += o->name == game::Names::kAdMob;
  EXPECT_EQ(adMobs, 2);
}

// With too few coins a Buy button looks unavailable and its price turns red; a
// locked arrow kind looks it, and the chosen kind wears the gold frame.
TEST_F(SettingScreenTest, ButtonsShowWhatTheCoinsCoverWhatIsLockedAndWhatIsChosen) {
  // 5 coins equal the damage price exactly, so this also checks that an exact match counts as
  // covered.
  Settings::SetInt(game::Keys::kCoin, 5);
  // 22 lies between the thresholds 20 and 25: fire is open, scatter is not.
  Settings::SetInt(game::Keys::kScoreBest, 22);
  Settings::SetInt(game::Keys::kPlayerArrowSet, 1);
  Enter();
  // Both helpers look the object up at every call, so they also see the colours after the purchase
  // below.
  auto fill = [&](const char* name) { return world.Find(name)->GetComponent<Image>()->color; };
  auto colour = [&](const char* name) { return world.Find(name)->GetComponent<Label>()->color; };
  // hp costs 3, stamina 4, damage 5: covered; refresh 25, mass 6, helmet 15: not.
  for (const char* covered : {"hpButt", "staminaPointButt", "damagePointButt"})
    for (const char* short_ : {"staminaPointReButt", "massPointButt", "helmetPointButt"})
      EXPECT_NE(fill(covered), fill(short_)) << covered << " against " << short_;
  // Equal fills within each group show that the colour follows what the coins cover, not the
  // particular button.
  EXPECT_EQ(fill("hpButt"), fill("damagePointButt"));
  EXPECT_EQ(fill("massPointButt"), fill("helmetPointButt"));
  EXPECT_NE(colour("hpPriceText"), colour("massPriceText"));
  EXPECT_EQ(colour("massPriceText"), colour("helmetPriceText"));

  EXPECT_EQ(fill("arrow0Butt"), fill("arrow1Butt")) << "both open";
  EXPECT_NE(fill("arrow1Butt"), fill("arrow2Butt")) << "scatter is locked below 25";
  EXPECT_EQ(fill("arrow2Butt"), fill("arrow3Butt"));
  // The gold frame is an object of its own, named after the button, and exists only for the chosen
  // kind.
  EXPECT_EQ(world.Find("arrow0ButtChosen"), nullptr);
  EXPECT_NE(world.Find("arrow1ButtChosen"), nullptr) << "fire is the chosen kind";
  EXPECT_EQ(world.Find("arrow2ButtChosen"), nullptr);

  // Buying changes what the rest of the coins cover.
  Tap("damagePointButt");
  // The damage level took all 5 coins, so hp at 3, covered a moment ago, must now look like mass,
  // which was short from the start.
  EXPECT_EQ(Settings::GetInt(game::Keys::kCoin), 0);
  EXPECT_EQ(fill("hpButt"), fill("massPointButt")) << "nothing is covered at 0 coins";
}
