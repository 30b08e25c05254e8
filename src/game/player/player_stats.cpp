#include "game/player/player_stats.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/storage/settings.h"
#include "game/archery/arrow.h"
#include "game/archery/bow_script.h"
#include "game/match/daily.h"
#include "game/match/format.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/crumple.h"
#include "game/player/hand_left0.h"
#include "game/player/player_arrow_set.h"
#include "game/player/shoulder_control.h"
#include "game/services/ad_mob.h"
#include "game/services/gpg.h"
#include "game/services/service_ids.h"

namespace game {

namespace {
constexpr float kStaminaRePerLevel = 0.05f;
constexpr float kDamagePerLevel = 0.05f;
constexpr float kLegMassPerLevel = 0.1f;
constexpr float kDeadBelowY = -10;

void AddMass(eng::GameObject* part, float extra) {
  if (!part) return;
  if (auto* body = part->GetComponent<eng::Rigidbody2D>()) body->SetMass(body->mass() + extra);
}
}  // namespace

void PlayerStats::OnCreate() {
  if (auto* set = PlayerArrowSet.get())
    arrow = game::PlayerArrowSet::TemplateFor(set->arrow, eng::Settings::GetInt(Keys::kPlayerArrowSet));
  hp += static_cast<float>(eng::Settings::GetInt(Keys::kHpPoint));
  stamina += static_cast<float>(eng::Settings::GetInt(Keys::kStaminaPoint));
  staminaMax = stamina;
  staminaRe += static_cast<float>(eng::Settings::GetInt(Keys::kStaminaRePoint)) * kStaminaRePerLevel;
  // The template belongs to the duel scene and is rebuilt with it, so the bonus
  // starts from the template's own damage at every load.
  if (auto* tmpl = arrow.get())
    if (auto* a = tmpl->GetComponent<game::Arrow>())
      a->damage += static_cast<float>(eng::Settings::GetInt(Keys::kDamagePoint)) * kDamagePerLevel;
  const float extraMass = static_cast<float>(eng::Settings::GetInt(Keys::kMassPoint)) * kLegMassPerLevel;
  AddMass(legLeft1.get(), extraMass);
  AddMass(legRight1.get(), extraMass);
}

void PlayerStats::OnStart() { hpStart = hp; }

void PlayerStats::OnFrame() {
  stamina = eng::Clamp(stamina + staminaRe * eng::Time::delta(), 0.f, staminaMax);
  if (auto* label = staminaUIText.get()) {
    // Formatted only when the whole number changes: a few times a second, not every frame.
    const double whole = std::round(static_cast<double>(stamina));
    if (!(whole == staminaWhole_)) {
      staminaText_ = FormatN0(stamina) + " arrows";
      staminaWhole_ = whole;
    }
    if (label->text != staminaText_) label->text = staminaText_;
  }

  if (bestToPost >= 0) PostBest();  // set by a game over in an earlier frame

  eng::GameObject* h = head.get();
  const bool dying = hp <= 0 || (h && h->position().y < kDeadBelowY);
  if (dying && !deadBool) GameOver();
}

void PlayerStats::PostBest() {
  // A daily duel's score goes to its day's board and to no other.
  const std::string board = Daily::Active() ? Daily::Board() : GPGSIds::leaderboard_tallowmoor();
  if (auto* o = eng::Find(Names::kGPG))
    if (auto* gpg = o->GetComponent<GPG>()) gpg->AddScoreToLeaderboard(board, bestToPost);
  bestToPost = -1;
}

void PlayerStats::GameOver() {
  deathCause = hp > 0 ? DeathCause::kFell : lastHitHead ? DeathCause::kHeadShot : DeathCause::kShot;
  if (auto* o = eng::Find(Names::kAdMob))
    if (auto* ads = o->GetComponent<AdMob>()) ads->GameEnd();
  // The best counting this match goes out in the next frame: the run notes the
  // match that earned it at the end of this one, and the service checks a score
  // against the match behind it.
  if (auto* m = Manager.get()) {
    bestToPost = m->BestSoFar();
    m->matchOver = true;
  }
  Dead();
  // Rings on over the reload: a one-shot outlives its source.
  if (auto* src = audioSource.get(); src && gameOverClip) src->PlayOneShot(gameOverClip);
  if (auto* m = Manager.get()) m->RestartInvoke();
}

void PlayerStats::Dead() {
  deadBool = true;
  if (auto* arm = handLeft0.get())
    if (auto* follow = arm->GetComponent<HandLeft0>()) eng::Destroy(follow);
  for (eng::GameObject* part : {handLeft1.get(), handRight1.get(), torso0.get(), legLeft0.get(), legLeft1.get(),
                                legRight0.get(), legRight1.get()})
    if (part)
      if (auto* hinge = part->GetComponent<eng::HingeJoint2D>()) hinge->SetUseLimits(false);
  if (auto* h = head.get()) h->SetLayer(kLayerDefault);
  CrumpleFigure(*this, -1);
  if (auto* zone = DrawtStartZoneObj.get()) zone->SetActive(false);
  HangArmsOnChest();
  if (auto* bow = BowScript.get()) {
    bow->FireArrowFalse();
    // The bow was held in the air for the living archer; now it goes down with
    // the hand instead of holding the limp arm up.
    if (auto* shaft = bow->BowShaft.get())
      if (auto* body = shaft->GetComponent<eng::Rigidbody2D>()) body->SetBodyType(eng::BodyType::Dynamic);
  }
}

// A living archer's arms hang on a shoulder rig eased after the chest; limp, the
// rig would lag behind the falling body and hold the arms up in the air. They
// hang on the chest itself, at the rig's targets, and the rig stops.
void PlayerStats::HangArmsOnChest() {
  auto* rig = gameObject()->GetComponent<ShoulderControl>();
  eng::Rigidbody2D* chest = torso3.get() ? torso3->GetComponent<eng::Rigidbody2D>() : nullptr;
  if (!rig || !chest) return;
  const std::pair<eng::GameObject*, eng::GameObject*> arms[] = {{rig->handLeft0.get(), rig->targetLeft.get()},
                                                                {rig->handRight0.get(), rig->targetRight.get()}};
  for (auto [arm, target] : arms)
    if (arm && target && target->parent() == chest->gameObject())
      if (auto* hinge = arm->GetComponent<eng::HingeJoint2D>()) {
        hinge->SetConnectedBody(chest);
        hinge->SetConnectedAnchor(target->localPosition().xy());
      }
  eng::Destroy(rig);
}

}  // namespace game
