#pragma once
// The thirteen body parts that PlayerStats and BotStats both link under the same
// names: one list of them, so linking, cloning and crumpling never miss a part.
#include <array>

#include "engine/core/object.h"

namespace game {

inline constexpr int kFigureParts = 13;

template <class Stats>
std::array<eng::GameObject*, kFigureParts> FigureParts(const Stats& s) {
  return {s.head.get(),     s.handLeft0.get(), s.handLeft1.get(), s.handRight0.get(), s.handRight1.get(),
          s.torso0.get(),   s.torso1.get(),    s.torso2.get(),    s.torso3.get(),     s.legLeft0.get(),
          s.legLeft1.get(), s.legRight0.get(), s.legRight1.get()};
}

template <class Stats>
void VisitFigureParts(eng::LinkVisitor& v, Stats& s) {
  for (auto* part : {&s.head, &s.handLeft0, &s.handLeft1, &s.handRight0, &s.handRight1, &s.torso0, &s.torso1, &s.torso2,
                     &s.torso3, &s.legLeft0, &s.legLeft1, &s.legRight0, &s.legRight1})
    v(*part);
}

}  // namespace game
