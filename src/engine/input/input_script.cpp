#include "engine/input/input_script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace eng {
namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

bool ParseFrame(const std::string& t, uint64_t* out) {
  if (t.empty() || t.size() > 12 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  *out = std::strtoull(t.c_str(), nullptr, 10);
  return true;
}

bool ParseCoord(const std::string& t, float* out) {
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (errno != 0 || end != t.c_str() + t.size() || !std::isfinite(v) || std::fabs(v) > 1e6) return false;
  *out = static_cast<float>(v);
  return true;
}

}  // namespace

bool InputScript::LoadFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read input script " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), path, error);
}

bool InputScript::Parse(const std::string& text, const std::string& sourceName, std::string* error) {
  events_.clear();
  source_ = sourceName;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = Trim(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    auto fail = [&](const std::string& what) {
      if (error) *error = sourceName + ":" + std::to_string(lineNo) + ": " + what + " (line: \"" + line + "\")";
      events_.clear();
      return false;
    };
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string t; words >> t;) w.push_back(t);
    ScriptEvent e;
    e.line = lineNo;
    if (!ParseFrame(w[0], &e.frame)) return fail("expected a frame number (0, 1, 2...) first");
    if (w.size() < 2) return fail("expected down, move, up, key, tap or focus after the frame number");
    const std::string& verb = w[1];
    if (verb == "down" || verb == "move") {
      e.kind = verb == "down" ? ScriptEvent::Kind::Down : ScriptEvent::Kind::Move;
      if (w.size() != 4 || !ParseCoord(w[2], &e.point.x) || !ParseCoord(w[3], &e.point.y))
        return fail("'" + verb + "' needs x and y in the 1280x720 reference space, as in \"12 " + verb + " 640 360\"");
    } else if (verb == "up") {
      e.kind = ScriptEvent::Kind::Up;
      if (w.size() != 2) return fail("'up' takes nothing after it");
    } else if (verb == "key") {
      e.kind = ScriptEvent::Kind::Back;
      if (w.size() != 3 || w[2] != "back") return fail("the only key is 'back', as in \"30 key back\"");
    } else if (verb == "focus") {
      e.kind = ScriptEvent::Kind::FocusLost;
      if (w.size() != 3 || w[2] != "lost") return fail("'focus' is followed by 'lost', as in \"90 focus lost\"");
    } else if (verb == "tap") {
      e.kind = ScriptEvent::Kind::Tap;
      // Object names may hold spaces ("Arrow (0)"): the name is the rest of the line.
      size_t at = line.find("tap") + 3;
      e.target = Trim(line.substr(at));
      if (e.target.empty()) return fail("'tap' needs the name of a UI object");
    } else {
      return fail("unknown event '" + verb + "': use down, move, up, key back, tap or focus lost");
    }
    events_.push_back(std::move(e));
  }
  std::stable_sort(events_.begin(), events_.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return true;
}

}  // namespace eng
