/*
 * Turns a timed input script into a list of events ordered by frame. LoadFile reads the text and
 * hands it to Parse, which cuts off comments, splits each remaining line into words and checks
 * them against the form its verb needs. Parsing is all or nothing: the first bad line empties the
 * list and gives one message with the source name and line number. Both entry points replace the
 * events of an earlier load.
 */
#include "engine/input/input_script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/core/printable.h"
#include "engine/input/input.h"
#include "engine/storage/safe_file.h"

namespace eng {
namespace {

// One definition of a blank for trimming and for splitting words, so a line of
// only form feeds is blank to both.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

struct Word {
  std::string text;
  size_t end = 0;  // offset in the line just past the word
};

// Runs of blanks separate words and yield no empty ones. Each word keeps its end offset so that
// Parse can take the untouched rest of the line for `text` and `tap`.
std::vector<Word> SplitWords(std::string_view line) {
  std::vector<Word> words;
  size_t at = 0;
  while (at < line.size()) {
    if (IsBlank(line[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    words.push_back({std::string(line.substr(at, end - at)), end});
    at = end;
  }
  return words;
}

// Takes digits alone, since strtoull by itself would also accept a sign or leading blanks. The
// limit of 12 digits keeps the value far below the uint64_t maximum, so no overflow check is
// needed.
bool ParseFrame(const std::string& t, uint64_t* out) {
  if (t.empty() || t.size() > 12 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  *out = std::strtoull(t.c_str(), nullptr, 10);
  return true;
}

bool ParseCoord(const std::string& t, float* out) {
  if (t.empty()) return false;
  // strtod reports overflow through errno but doesn't reset it, so a stale value would reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // The end check refuses trailing characters ("12px" stops after 12), and isfinite refuses the
  // "inf" and "nan" that strtod accepts.
  if (errno != 0 || end != t.c_str() + t.size() || !std::isfinite(v) || std::fabs(v) > 1e6) return false;
  *out = static_cast<float>(v);
  return true;
}

}  // namespace

bool InputScript::LoadFile(const std::string& path, std::string* error) {
  std::string text;
  ReadOutcome outcome;
  const FileResult read = ReadSmallFile(path, kMaxFileBytes, text, outcome);
  std::string why;
  if (!read.Ok() && (read.error == EISDIR || read.error == EINVAL))
    why = "is not a regular file";  // a folder, FIFO or device is never read
  else if (!read.Ok())
    why = "cannot be read (" + read.Describe() + ")";
  else if (!outcome.exists)
    why = "does not exist";
  else if (outcome.tooLarge)
    why = "is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
  // A failed read leaves the script empty, as a bad line in Parse does, so events of an earlier
  // load are not kept.
  if (!why.empty()) {
    events_.clear();
    if (error) *error = "input script " + path + " " + why;
    return false;
  }
  return Parse(text, path, error);
}

bool InputScript::Parse(const std::string& text, const std::string& sourceName, std::string* error) {
  events_.clear();
  source_ = sourceName;
  std::string_view rest = text;
  int lineNo = 0;
  while (!rest.empty()) {
    const size_t newline = rest.find('\n');
    const std::string_view raw = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    ++lineNo;
    // The comment is cut before the words are looked at, so a '#' also ends a `text` or `tap`
    // argument. Without a '#', find gives npos and substr keeps the whole line.
    const std::string_view line = Trim(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    auto fail = [&](const std::string& what) {
      if (error)
        *error = sourceName + ":" + std::to_string(lineNo) + ": " + what + " (line: \"" + Printable(line, 80) + "\")";
      events_.clear();
      return false;
    };
    const std::vector<Word> w = SplitWords(line);
    ScriptEvent e;
    e.line = lineNo;
    if (w.empty() || !ParseFrame(w[0].text, &e.frame)) return fail("expected a frame number (0, 1, 2...) first");
    if (w.size() < 2) return fail("expected down, move, up, key, text, tap or focus after the frame number");
    const std::string& verb = w[1].text;
    if (verb == "down" || verb == "move") {
      e.kind = verb == "down" ? ScriptEvent::Kind::Down : ScriptEvent::Kind::Move;
      if (w.size() != 4 || !ParseCoord(w[2].text, &e.point.x) || !ParseCoord(w[3].text, &e.point.y))
        return fail("'" + verb + "' needs x and y in the 1280x720 reference space, as in \"12 " + verb + " 640 360\"");
    } else if (verb == "up") {
      e.kind = ScriptEvent::Kind::Up;
      if (w.size() != 2) return fail("'up' takes nothing after it");
    } else if (verb == "key") {
      e.kind = ScriptEvent::Kind::Back;
      // A missing or extra word leaves key empty, which ends in the same message as an unknown
      // key.
      const std::string key = w.size() == 3 ? w[2].text : "";
      if (key == "enter" || key == "backspace") {
        e.kind = ScriptEvent::Kind::Key;
        e.key = key == "enter" ? kKeyEnter : kKeyBackspace;
      } else if (key != "back") {
        return fail("a key is 'back', 'enter' or 'backspace', as in \"30 key back\"");
      }
    } else if (verb == "text") {
      e.kind = ScriptEvent::Kind::Text;
      // Typed as written, inner spaces and all; only the line's ends are trimmed.
      e.target = std::string(Trim(line.substr(w[1].end)));
      if (e.target.empty()) return fail("'text' needs the text to type, as in \"40 text Robin\"");
    } else if (verb == "focus") {
      e.kind = ScriptEvent::Kind::FocusLost;
      if (w.size() != 3 || w[2].text != "lost") return fail("'focus' is followed by 'lost', as in \"90 focus lost\"");
    } else if (verb == "tap") {
      e.kind = ScriptEvent::Kind::Tap;
      // Object names may hold spaces ("Arrow (0)"): the name is the rest of the line.
      e.target = std::string(Trim(line.substr(w[1].end)));
      if (e.target.empty()) return fail("'tap' needs the name of a UI object");
    } else {
      return fail("unknown event '" + Printable(verb, 40) + "': use down, move, up, key, text, tap or focus lost");
    }
    events_.push_back(std::move(e));
  }
  // Lines may come in any frame order. The sort is stable, so events of one frame keep their line
  // order: a `down` written before an `up` stays before it.
  std::stable_sort(events_.begin(), events_.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return true;
}

}  // namespace eng
