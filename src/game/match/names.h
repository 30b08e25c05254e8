#pragma once
// The fixed names and numbers through which the game's behaviours find each other
// and remember the player's progress. Every subsystem takes them from here, so a
// name is spelled in one place only.

namespace game {

// Settings-store keys (integers; a key never written reads 0).
namespace Keys {
inline constexpr const char* kScoreBest = "scoreBest";            // most bots killed in one match
inline constexpr const char* kCoin = "coin";                      // coin balance
inline constexpr const char* kHpPoint = "hpPoint";                // +1 player hit point per level
inline constexpr const char* kStaminaPoint = "staminaPoint";      // +1 stamina and maximum per level
inline constexpr const char* kStaminaRePoint = "staminaRePoint";  // +0.05 stamina per second per level
inline constexpr const char* kDamagePoint = "damagePoint";        // +0.05 damage of the chosen arrow per level
inline constexpr const char* kMassPoint = "massPoint";            // +0.1 mass of each lower leg per level
inline constexpr const char* kHelmetPoint = "helmetPoint";        // spare helmets
inline constexpr const char* kPlayerArrowSet = "playerArrowSet";  // arrow kind 0..3
inline constexpr const char* kHelpOnOff = "helpOnOff";            // 0 shown, 1 hidden
inline constexpr const char* kSoundOnOff = "soundOnOff";          // 0 on, 1 off
inline constexpr const char* kFpsOnOff = "fpsOnOff";              // 1 shows the frame-rate overlay, else hidden
}  // namespace Keys

// Scene names.
namespace Scenes {
inline constexpr const char* kMainScreen = "MainScreen";        // the duel
inline constexpr const char* kSettingScreen = "SettingScreen";  // the shop
}  // namespace Scenes

// Object names: looked up with Find, given at run time, or compared whole.
namespace Names {
inline constexpr const char* kTotal = "total";    // carries Manager and BotSpawn
inline constexpr const char* kAdMob = "adMob";    // carries AdMob, survives loads
inline constexpr const char* kGPG = "GPG";        // carries GPG, survives loads
inline constexpr const char* kPlayer = "player";  // root of the player's figure
inline constexpr const char* kBot = "bot";        // root of every bot figure (given by the spawner)
inline constexpr const char* kHead = "head";      // head body part of every figure
inline constexpr const char* kTorso0 = "torso (0)";
inline constexpr const char* kTorso2 = "torso (2)";
inline constexpr const char* kHandRight0 = "handRight (0)";
inline constexpr const char* kLegLeft0 = "legLeft (0)";
inline constexpr const char* kLegRight0 = "legRight (0)";
inline constexpr const char* kLegLeft1 = "legLeft (1)";
inline constexpr const char* kLegRight1 = "legRight (1)";
inline constexpr const char* kFistLeft = "fistLeft";    // a bot's left fist
inline constexpr const char* kBow0 = "Bow (0)";         // a bot's bow, child of fistLeft
inline constexpr const char* kArrow0 = "Arrow (0)";     // a bot's arrow template, child of Bow (0)
inline constexpr const char* kArrowHead = "ArrowHead";  // head piece of every arrow
inline constexpr const char* kArrowTail = "ArrowTail";  // tail piece of every arrow
inline constexpr const char* kBotStand = "bot_stand";   // standing surface of a bot's block
}  // namespace Names

// Tags, compared on a figure's root.
namespace Tags {
inline constexpr const char* kPlayer = "player";
inline constexpr const char* kBot = "bot";
}  // namespace Tags

// Physics layers the game sets or compares.
inline constexpr int kLayerDefault = 0;           // launched arrows, dead heads and legs
inline constexpr int kLayerBody = 8;              // body parts of every figure
inline constexpr int kLayerPlayerArrowOnBow = 9;  // the player's arrow pieces while on the bow
inline constexpr int kLayerBotArrowOnBow = 10;    // a bot's arrow pieces while on the bow
inline constexpr int kLayerHelmet = 15;           // helmets

// Animation flags of the manager's two controllers.
namespace Flags {
inline constexpr const char* kIsLogo = "isLogo";    // title logo
inline constexpr const char* kIsScore = "isScore";  // score display
}  // namespace Flags

}  // namespace game
