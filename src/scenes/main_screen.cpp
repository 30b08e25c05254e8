// "MainScreen": the duel. The archer on the left on solid ground, the first bot
// on its block on the right, the spawner and its templates on "total", the
// interface over it all.
#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "game/archery/bow_script.h"
#include "game/bots/bot_spawn.h"
#include "game/bots/check_box.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_stats.h"
#include "game/ui/background.h"
#include "game/ui/button_panel.h"
#include "game/ui/duel_framing.h"
#include "game/ui/pause_button.h"
#include "game/ui/player_hud.h"
#include "game/ui/result_card.h"
#include "scenes/art.h"
#include "scenes/bot.h"
#include "scenes/hud.h"
#include "scenes/layers.h"
#include "scenes/player.h"
#include "scenes/scenes.h"
#include "scenes/service_objects.h"
#include "scenes/sounds.h"
#include "scenes/tuning.h"

namespace scenes {
namespace {

namespace ts = tuning::stage;
namespace tb = tuning::bot;
using eng::GameObject;

game::DuelFraming* BuildStage(eng::World& w) {
  const ArtSet& art = Art();
  GameObject* cam = w.CreateObject("Main Camera");
  cam->SetPosition(eng::Vec3{ts::kCameraCentre, -10});
  auto* camera = cam->AddComponent<eng::Camera>();
  camera->orthographicSize = ts::kCameraHalfHeight;
  camera->background = {0.1f, 0.1f, 0.14f, 1};
  auto* framing = cam->AddComponent<game::DuelFraming>();
  framing->playerRoot = ts::kPlayerRoot;
  namespace tf = tuning::figure;
  // From behind the head to the far end of the bow held out; from a stand's top
  // well under the feet to over the head, where a bow raised high reaches.
  framing->figure = {-1.f, tf::kFeetY - 0.7f, 3.f, 1.f - (tf::kFeetY - 0.7f)};

  GameObject* bg = w.CreateObject("background");
  bg->SetPosition(eng::Vec3{ts::kCameraCentre, 50});
  auto* picture = bg->AddComponent<eng::SpriteRenderer>();
  picture->sprite = art.backgrounds.front();
  picture->size = {kSkyWidth, kSkyHeight};  // the 16:9 view and more: no bars on wide or tall screens
  picture->sortingOrder = -100;
  bg->AddComponent<game::Background>()->images = art.backgrounds;
  framing->backdrop = picture;
  // Wind and a far bird under the duel, quiet; the sound switch silences it too.
  auto* ambience = w.CreateObject("ambience")->AddComponent<eng::AudioSource>();
  ambience->volume = 0.6f;
  ambience->loopClip = Sounds().ambience;

  // The archer's ground: a static collider reaching below the view.
  GameObject* ground = w.CreateObject("ground");
  const float width = ts::kGroundRight - ts::kGroundLeft, depth = 8;
  ground->SetPosition(eng::Vec3{(ts::kGroundLeft + ts::kGroundRight) / 2, ts::kGroundTop - depth / 2, 0});
  auto* box = ground->AddComponent<eng::BoxCollider2D>();
  box->SetSize({width, depth});
  box->SetFriction(1);
  // The picture reaches further left and down than the collider, to the sky's
  // edges: a wide screen shows more ground, the physics stays the same.
  const float left = ts::kCameraCentre.x - kSkyWidth / 2, bottom = ts::kCameraCentre.y - kSkyHeight / 2;
  const float shownWidth = ts::kGroundRight - left;
  const float shownDepth = std::max(depth, ts::kGroundTop - bottom);
  auto* turf = ground->AddComponent<eng::SpriteRenderer>();
  turf->sprite = art.ground;
  turf->size = {shownWidth, shownDepth};
  turf->offset = {(width - shownWidth) / 2, (depth - shownDepth) / 2};
  turf->sortingOrder = 1;
  return framing;
}

GameObject* BuildCheckBox(eng::World& w, game::BotSpawn* spawn) {
  GameObject* o = w.CreateObject("checkBox");
  o->SetLayer(kLayerSpawnCheck);
  auto* trigger = o->AddComponent<eng::BoxCollider2D>();
  trigger->SetSize(tb::kCheckSize);
  trigger->SetOffset(tb::kCheckCentre);
  trigger->SetTrigger(true);
  o->AddComponent<game::CheckBox>()->BotSpawn = spawn;
  o->SetActive(false);
  return o;
}

}  // namespace

void BuildMainScreen(eng::World& w) {
  ApplyCollisionMatrix();
  AddServiceObjects(w);
  game::DuelFraming* framing = BuildStage(w);

  // "total" first: every bot finds it at its creation.
  GameObject* total = w.CreateObject(game::Names::kTotal);
  auto* manager = total->AddComponent<game::Manager>();
  auto* spawn = total->AddComponent<game::BotSpawn>();
  spawn->Manager = manager;
  spawn->chislo = 1;

  Hud hud = BuildHud(w, manager);
  manager->scoreUIText = hud.bestScore;
  manager->_scoreUIText = hud.score;
  manager->logoAmin = hud.logo;
  manager->scoreAmin = hud.scoreDisplay;
  manager->panelPause = hud.pausePanel;

  // The player before any bot: a bot's aim looks the player's head up at creation.
  PlayerRig player = BuildPlayer(w, ts::kPlayerRoot);
  player.stats->Manager = manager;
  player.stats->staminaUIText = hud.stamina;
  hud.playerHud->PlayerStats = player.stats;
  hud.resultCard->PlayerStats = player.stats;
  hud.pauseButton->PlayerStats = player.stats;
  player.bowScript->Manager = manager;
  player.bowScript->ButtonPanel = hud.buttonPanel;
  player.bowScript->playTapUI = hud.playTap;
  player.bowScript->tapTap = hud.tapTap;
  framing->bow = player.bowScript;

  BotTemplates templates = BuildBotTemplates(w);
  spawn->botTemplate = templates.bot;
  spawn->blockTemplate = templates.block;
  spawn->helmetTemplate = templates.helmet;
  spawn->checkBox = BuildCheckBox(w, spawn);
  PlaceBot(w, templates, ts::kFirstBotSpot);
}

}  // namespace scenes
