#include "game/archery/arrow.h"

#include "game/match/names.h"

namespace game {

void Arrow::OnStart() { bc = gameObject()->GetComponent<eng::BoxCollider2D>(); }

void Arrow::ArrowLaunch() {
  Invoke("Release", releaseTime, [this] { Release(); });
  launch = true;
  Invoke("LayerChange", kLayerChangeDelay, [this] { LayerChange(); });
  if (arrowFire) {
    Invoke("ArrowKindle0", kKindle0Delay, [this] { ArrowKindle0(); });
    Invoke("ArrowKindle1", kKindle1Delay, [this] { ArrowKindle1(); });
  }
}

void Arrow::Release() {
  if (auto* tail = gameObject()->FindChild(Names::kArrowTail)) eng::Destroy(tail->GetComponent<eng::HingeJoint2D>());
}

void Arrow::ArrowKindle0() {
  if (auto* o = fireKindleParObj.get()) o->SetActive(true);
  eng::PlayRandomClip(audioSource.get(), arrowKindleAudio);
}

void Arrow::ArrowKindle1() {
  if (auto* o = fireParObj.get()) o->SetActive(true);
}

void Arrow::LayerChange() {
  // A collider leaving the check trigger while the arrow is still on the bow
  // changes nothing.
  if (!launch) return;
  for (auto* piece : {arrowObj.get(), arrowHeadObj.get(), arrowTailObj.get()})
    if (piece) piece->SetLayer(kLayerDefault);
  eng::Destroy(arrowCheckBox.get());
}

void Arrow::OnFrame() {
  if (auto* t = tran.get(); t && t->position().y < kRemoveBelowY) eng::Destroy(gameObject());
  // A fixed joint that broke is gone: the arrow falls apart through everything,
  // for good, until it drops below the field.
  if (!arrowHeadFixJo || !arrowTailFixJo) {
    if (auto* c = bc.get()) c->SetEnabled(false);
    if (auto* c = arrowHeadCirCo.get()) c->SetEnabled(false);
    if (auto* c = arrowTailCirCo.get()) c->SetEnabled(false);
  }
}

}  // namespace game
