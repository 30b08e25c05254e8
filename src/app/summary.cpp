#include "app/summary.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/world.h"

namespace app {
namespace {

// Whole numbers stay whole ("frames":30, not 30.0); the rest keep 6 significant
// digits, as every summary so far has, so tools comparing summaries see no churn.
nlohmann::ordered_json Number(double v) {
  if (!std::isfinite(v)) return nullptr;
  if (v == std::floor(v) && std::fabs(v) < 1e15) return static_cast<int64_t>(v);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  const double rounded = std::strtod(buf, nullptr);  // 600.0000153 -> 600, written as such
  if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15) return static_cast<int64_t>(rounded);
  return rounded;
}

// Holds the world's summary: the runner's, or its own when no runner attached one.
class SummaryModule : public eng::Module {
 public:
  RunSummary* target = &own;
  RunSummary own;
};

}  // namespace

std::string RunSummary::ToJson() const {
  nlohmann::ordered_json j;
  j["frames"] = frames;
  j["sim_seconds"] = Number(sim_seconds);
  j["wall_seconds"] = Number(wall_seconds);
  j["sim_speed"] = Number(SimSpeed());
  j["scene_loads"] = scene_loads;
  j["seed"] = seed;
  j["scene"] = scene;
  if (!fingerprint.empty()) j["fingerprint"] = fingerprint;
  // Counters sit beside the fixed fields, so tools read "kills" like "frames"; a
  // counter named like a fixed field cannot replace it.
  for (const auto& [k, v] : counters)
    if (!j.contains(k)) j[k] = Number(v);
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

RunSummary& SummaryOf(eng::World& world) { return *world.GetOrCreateModule<SummaryModule>().target; }

void AttachSummary(eng::World& world, RunSummary* summary) {
  world.GetOrCreateModule<SummaryModule>().target = summary ? summary : &world.GetOrCreateModule<SummaryModule>().own;
}

bool WriteSummary(const RunSummary& s, const std::string& path, std::string* error) {
  const std::string json = s.ToJson() + "\n";
  if (path == "-") {
    const bool ok = std::fwrite(json.data(), 1, json.size(), stdout) == json.size() && std::fflush(stdout) == 0;
    if (!ok && error) *error = "could not write the summary to standard output";
    return ok;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << json;
  out.close();
  if (!out) {
    if (error) *error = "could not write the summary to " + path;
    return false;
  }
  return true;
}

}  // namespace app
