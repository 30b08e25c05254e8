#include "app/summary.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace app {
namespace {

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// JSON has no NaN or infinity: they are written as null.
std::string Number(double v) {
  if (!std::isfinite(v)) return "null";
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace

std::string Summary::ToJson() const {
  std::ostringstream s;
  s << "{\"frames\":" << frames << ",\"sim_seconds\":" << Number(sim_seconds)
    << ",\"wall_seconds\":" << Number(wall_seconds) << ",\"sim_speed\":" << Number(SimSpeed())
    << ",\"scene_loads\":" << scene_loads << ",\"seed\":" << seed
    << ",\"scene\":" << Quote(scene);
  // Counters sit beside the fixed fields, so tools read "kills" like "frames".
  for (const auto& [k, v] : counters) s << "," << Quote(k) << ":" << Number(v);
  s << "}";
  return s.str();
}

struct Summary& Summary() {
  static struct Summary summary;
  return summary;
}

bool WriteSummary(const struct Summary& s, const std::string& path, std::string* error) {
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
