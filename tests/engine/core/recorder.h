#pragma once
// A behaviour that writes every hook call into a shared journal, so tests can
// check the order in which the world calls hooks.
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace coretest {

inline std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

class Recorder : public eng::Behaviour<Recorder> {
 public:
  std::string label;
  eng::Ref<eng::GameObject> target;  // a link, to test remapping
  eng::Ref<Recorder> peer;           // a link to another behaviour
  std::vector<eng::Ref<eng::GameObject>> list;
  int frames = 0, steps = 0;
  float createdWithValue = -1;
  float value = 0;

  void OnCreate() override {
    createdWithValue = value;
    Journal().push_back(label + ".create");
  }
  void OnStart() override { Journal().push_back(label + ".start"); }
  void OnFrame() override {
    ++frames;
    Journal().push_back(label + ".frame");
  }
  void OnPhysicsStep() override { ++steps; }
  void Links(eng::LinkVisitor& v) override {
    v(target);
    v(peer);
    v(list);
  }
};

inline std::vector<std::string> Take() {
  auto out = Journal();
  Journal().clear();
  return out;
}

}  // namespace coretest
