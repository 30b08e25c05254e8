#pragma once
// Every number that decides how the duel plays, one block per template. Each
// value says what it does to play; change them here and nowhere else.
//
// Forces measured on this physics at this mass scale: an arrow at 30 u/s puts
// 60-190 N on the joints it hits, one at 60 u/s up to about 530 N, a 3 m fall
// about 1200 N. Break forces are chosen against those numbers.
#include "engine/core/math.h"

namespace scenes::tuning {

// --- stage -----------------------------------------------------------------
namespace stage {
inline constexpr eng::Vec2 kCameraCentre{2.5f, 0.f};  // bots on the right, the player left of centre
inline constexpr float kCameraHalfHeight = 9.5f;      // shows bot spots (y -4..7) and the helmet drop (7.8)
inline constexpr float kGroundTop = -6.f;             // the player stands on this
inline constexpr float kGroundLeft = -17.f, kGroundRight = -3.f;
inline constexpr eng::Vec2 kPlayerRoot{-8.f, -1.03f};  // 15-20 units from the bots: arcing shots both ways
inline constexpr eng::Vec2 kFirstBotSpot{11.f,
                                         1.5f};  // the bot already standing when the duel opens, clear of the menu
}  // namespace stage

// --- figure (player and bots share the body) --------------------------------
// Root at the top of the head; parts hang below it. Lengths in world units.
namespace figure {
inline constexpr float kHeadRadius = 0.42f;
inline constexpr float kHeadY = -0.5f;
inline constexpr float kNeckY = -0.92f;
inline constexpr float kTorsoSegment = 0.46f;  // four segments below the neck
inline constexpr float kTorsoWidth = 0.62f;
inline constexpr float kHipY = kNeckY - 4 * kTorsoSegment + 0.06f;
inline constexpr float kUpperLeg = 1.1f, kLowerLeg = 1.1f, kLegWidth = 0.3f;
inline constexpr float kLegSpread = 0.2f;  // feet apart: a wider base stands better in side view
inline constexpr float kFeetY = kHipY - kUpperLeg - kLowerLeg;
inline constexpr float kShoulderY = -1.08f;
inline constexpr float kUpperArm = 0.75f, kForeArm = 0.7f, kArmWidth = 0.2f;
inline constexpr float kFistRadius = 0.12f;

inline constexpr float kHeadMass = 1.f;
inline constexpr float kTorsoMass = 1.6f;  // each segment
inline constexpr float kUpperArmMass = 0.7f, kForeArmMass = 0.5f, kFistMass = 0.2f;
inline constexpr float kUpperLegMass = 2.f;
inline constexpr float kLowerLegMass = 40.f;     // ballast: keeps a figure standing until a real hit
inline constexpr float kJointFriction = 12.f;    // N m at every hinge: holds the pose, gives under a blow
inline constexpr float kPartFriction = 0.8f;     // feet grip their stand
inline constexpr float kPartSpinDamping = 0.5f;  // a struck limb stops flailing within a second
// Hinge limits, degrees relative to the built pose.
inline constexpr float kNeckLimit = 30, kSpineLimit = 12, kHipLimit = 35, kKneeLimit = 30;
inline constexpr float kShoulderLimit = 70, kElbowLimit = 60;
}  // namespace figure

// --- player ----------------------------------------------------------------
namespace player {
inline constexpr float kHp = 20;            // 50 body hits of a fresh bot, 8 of a score-10 bot
inline constexpr float kStamina = 5;        // arrows in the quiver at the start
inline constexpr float kStaminaRe = 0.6f;   // an arrow back every 1.7 s: steady, not spammy
inline constexpr float kJointBreak = 1e9f;  // the player's body holds together (it dies by hit points)
inline constexpr float kHelmetMass = 1.2f;  // an arrow's push (500 N for a step) hops it 3 units, not off the map
// The bow sits at arm's length before the left shoulder; the full-draw anchor's x
// comes from the arrow kind.
inline constexpr float kMinDrawX = 0.15f;  // string's rest point, shaft-local
// Thumb travel for a full draw, on a 6.5" 20:9 phone: its short side is
// 6.5 x 9 / sqrt(20^2 + 9^2) = 2.67" = 67.7 mm and holds the 720 reference pixels,
// the 19 world units of the view, so a world unit is 3.57 mm under the thumb.
// The plain arrow's draw (0.85: anchor x 1 less the rest point) takes 15 mm,
// the longest kind's (1.9) 20 mm, the others in between.
inline constexpr float kPhoneMmPerUnit = 67.7f / 19.f;
inline constexpr float kPlainDraw = 1.f - kMinDrawX, kLongestDraw = 2.05f - kMinDrawX;
inline constexpr float kPlainTouchMm = 15, kLongestTouchMm = 20;
// A draw must begin this close to the string: a circle 14 mm across on that phone,
// wider than a thumb's contact, so a press near the bow is never silently lost.
inline constexpr float kDrawStartMm = 14;
inline constexpr float kDrawStartRadius = kDrawStartMm / 2 / kPhoneMmPerUnit;
inline constexpr float kTouchTravelPerDraw =
    (kLongestTouchMm - kPlainTouchMm) / kPhoneMmPerUnit / (kLongestDraw - kPlainDraw);
inline constexpr float kTouchTravelBase = kPlainTouchMm / kPhoneMmPerUnit - kTouchTravelPerDraw * kPlainDraw;
// The thumb may roam this far (centre behind the string, radius) before the draw
// fizzles: room for the longest pull and its over-draw at the bow's full turn.
inline constexpr float kDrawTotalBehind = 3.f;
inline constexpr float kDrawTotalRadius = 8.f;
inline constexpr float kBowTip = 0.95f;  // half the bow's height
// How far the bow turns from level while drawing, either way: the highest, nearest
// spawn spot (7, 7) takes about 40 degrees for the slowest kind's full draw.
inline constexpr float kBowTurnRadians = 0.8f;  // 45.8 degrees
}  // namespace player

// --- player arrows (kinds 0..3: plain, fire, scatter, heavy) ----------------
namespace arrows {
inline constexpr float kLength = 1.0f;  // shaft length; head and tail sit at its ends
inline constexpr float kShaftMass = 0.16f;
inline constexpr float kHeadMass = 0.03f;
inline constexpr float kTailMass = 0.021f;   // about 10 % of the arrow
inline constexpr float kFletchingDrag = 40;  // sideways drag at the tail: turns a flying arrow nose-first
inline constexpr float kPieceRadius = 0.06f;
inline constexpr float kFixBreak = 900;        // a hard fall or blow snaps an arrow apart
inline constexpr float kHeadHingeBreak = 420;  // a stuck arrow tears out under a strong pull; /5 after 1 s
inline constexpr float kReleaseTime = 0.05f;   // the tail's hinge goes soon after the release

inline constexpr float kPlainDamage =
    1.5f;  // a head shot (x3) fells a fresh bot, or two body shots; 2 head shots at score 10
inline constexpr float kFireDamage = 1.f;      // less on impact; the fire then burns 0.5 hp/s per stack
inline constexpr float kScatterDamage = 0.5f;  // weak, but throws the struck part: tears weakened joints
inline constexpr float kHeavyDamage = 3.2f;    // slow and costly; a head shot fells a bot up to score 10
inline constexpr float kHeavyMassScale = 3;    // heavy arrows carry three times the momentum
inline constexpr float kBotDamage = 0.4f;      // a fresh bot's arrow stings; +0.2 per score point makes it deadly by 10
}  // namespace arrows

// --- helmets (player's and bots') ---------------------------------------------
namespace helmet {
inline constexpr float kAirDrag = 1.5f;  // dropped from 7.8 it drifts onto a head (6.5 u/s at most), no bounce off
inline constexpr float kSpinDrag = 2;    // settles instead of rocking off a tilted head
}  // namespace helmet

// --- bots --------------------------------------------------------------------
namespace bot {
inline constexpr float kHp = 3;              // +0.6 per score point: 9 at score 10
inline constexpr float kTimeToStep0 = 2.4f;  // rest between shots; -0.1 per score, floor 0.5-0.8 s
inline constexpr float kTimeToStep2 = 1.6f;  // time holding a draw; -0.08 per score
inline constexpr float kFireRate = 1.6f;     // how fast the string comes back; +0.2 per score and per shot
inline constexpr float kFireSpeed = 18;      // the scene's first bot; spawned bots draw 15-20
// Joint strength. The five main joints follow the health ratio down to their
// floors (300/400): a healthy bot holds, a wounded one tears under a strong hit.
inline constexpr float kMainJointBreak = 1100;  // +28 per score point
inline constexpr float kLegLeft0Floor = 320;    // the left thigh's floor
inline constexpr float kNeckBreak = 1600;       // a strong head blow can take the head off
inline constexpr float kNeckFloor = 320;        // ... the more easily the more wounded the bot
inline constexpr float kLimbBreak = 2500;       // forearms, lower legs, torso (1), fist
inline constexpr float kHelmetMass = 1.2f;      // same hop as the player's
// The standing block, relative to the bot (the spawner puts it 8 below).
inline constexpr float kStandHalfWidth = 1.1f;
inline constexpr float kStandThickness = 0.3f;
inline constexpr float kPillarDepth = 14;  // drawn length of the pillar below the stand
inline constexpr float kBlockMass = 30;    // a released block drops like stone, taking the body with it
// Check box around a spot: a whole figure with its bow and its block must fit,
// and the column above stays clear too, so no dead body drops onto the newcomer.
inline constexpr eng::Vec2 kCheckSize{4.2f, 24.f};
inline constexpr eng::Vec2 kCheckCentre{-0.6f, -0.5f};
// The bow, relative to the fist.
inline constexpr float kMinDrawX = 0.15f, kMaxDrawX = 1.0f;
inline constexpr float kBowTip = 0.9f;
}  // namespace bot

}  // namespace scenes::tuning
