#include "engine/services/score_outbox.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "engine/services/leaderboard_file.h"

namespace eng {
namespace {

constexpr size_t kMaxFileBytes = 256 * 1024;

bool IsEvidenceKey(const std::string& k) {
  if (k.empty() || k.size() > 32) return false;
  for (char c : k)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Plain decimal digits with an optional minus; a number out of range is a bad
// line like any other (never an exception on the thread that reads the file).
bool ParseInt(const std::string& s, int64_t& out) {
  if (s.empty() || s.size() > 20 || s[0] == '+') return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

bool ParseEvidence(std::istringstream& in, MatchEvidence& out, bool* replay = nullptr, bool* own = nullptr) {
  for (std::string word; in >> word;) {
    if (replay && word == "replay") {
      *replay = true;
      continue;
    }
    if (own && word == "own_replay") {
      *own = true;
      continue;
    }
    const size_t eq = word.find('=');
    int64_t v;
    if (eq == std::string::npos || !IsEvidenceKey(word.substr(0, eq)) || !ParseInt(word.substr(eq + 1), v))
      return false;
    out[word.substr(0, eq)] = v;
  }
  return true;
}

std::string EvidenceText(const MatchEvidence& e) {
  std::string s;
  for (const auto& [k, v] : e)
    if (IsEvidenceKey(k)) s += " " + k + "=" + std::to_string(v);
  return s;
}

}  // namespace

std::string ScoreOutbox::Format(const std::vector<PendingReport>& reports, int64_t bestScore,
                                const MatchEvidence& best) {
  std::string text = "# Score reports waiting for the games service\n";
  for (const PendingReport& r : reports)
    text += "report " + r.id + " " + r.board + " " + std::to_string(r.score) + EvidenceText(r.evidence) +
            (!r.replay.empty() ? " own_replay"
             : r.withReplay    ? " replay"
                               : "") +
            "\n";
  if (bestScore >= 0) text += "best " + std::to_string(bestScore) + EvidenceText(best) + "\n";
  return text;
}

ScoreOutbox::Parsed ScoreOutbox::Parse(const std::string& text) {
  Parsed out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "report") {
      PendingReport r;
      std::string score;
      bool own = false;
      if (in >> r.id >> r.board >> score && IsValidServiceId(r.id) && IsValidServiceId(r.board) &&
          ParseInt(score, r.score) && r.score >= 0 && ParseEvidence(in, r.evidence, &r.withReplay, &own) &&
          out.reports.size() < kMaxReports) {
        // Load reads the recording itself; until then a placeholder stands for the word.
        if (own) r.replay.push_back(' ');
        out.reports.push_back(std::move(r));
        continue;
      }
    } else if (kind == "best") {
      std::string score;
      int64_t s;
      MatchEvidence e;
      if (in >> score && ParseInt(score, s) && s >= 0 && ParseEvidence(in, e)) {
        out.bestScore = s;
        out.best = std::move(e);
        continue;
      }
    }
    ++out.badLines;
  }
  return out;
}

std::string ScoreOutbox::Load(const std::string& dir) {
  std::lock_guard<std::mutex> lock(mutex_);
  dir_ = dir;
  reports_.clear();
  bestScore_ = -1;
  best_.clear();
  bestReplay_.clear();
  writable_ = true;
  if (dir.empty()) return "";
  RemoveStaleTemps(dir, kFile);
  const std::string path = JoinPath(dir, kFile);
  std::string text;
  ReadOutcome read;
  if (FileResult r = ReadSmallFile(path, kMaxFileBytes, text, read); !r.Ok()) {
    writable_ = false;  // writing now would throw away the reports we could not read
    return "Games: cannot read the score outbox '" + path + "' (" + r.Describe() +
           "); it is left untouched and new reports are kept in memory this run.";
  }
  Parsed parsed = Parse(text);
  reports_ = std::move(parsed.reports);
  // Reports with a recording of their own: a missing or damaged one leaves the
  // report to go without (the service then ranks it unverified, or refuses it).
  for (PendingReport& r : reports_) {
    if (r.replay.empty()) continue;
    std::string own;
    ReadOutcome ownRead;
    const bool ok = ReadSmallFile(JoinPath(dir, OwnReplayFile(r.id)), kMaxReplayBytes, own, ownRead).Ok() &&
                    ownRead.exists && !ownRead.tooLarge && !own.empty();
    r.replay = ok ? std::move(own) : std::string();
    r.withReplay = ok;
  }
  SweepOrphansLocked();
  bestScore_ = parsed.bestScore;
  best_ = std::move(parsed.best);
  std::string replay;
  ReadOutcome replayRead;
  if (ReadSmallFile(JoinPath(dir, kReplayFile), kMaxReplayBytes, replay, replayRead).Ok() && replayRead.exists &&
      !replayRead.tooLarge)
    bestReplay_ = std::move(replay);
  if (parsed.badLines == 0 && !read.tooLarge) return "";
  std::string kept;
  KeepDamagedCopy(path, kept);
  SaveLocked();
  return "Games: skipped " + std::to_string(parsed.badLines) + " damaged line(s) of the score outbox '" + path + "'" +
         (kept.empty() ? std::string() : " (kept as '" + kept + "')") + ".";
}

// Recordings no waiting report carries (the game stopped between writing one and
// its line, or between dropping a line and its file) and half-written ones:
// only names this class makes, only in its own folder.
void ScoreOutbox::SweepOrphansLocked() {
  RemoveFilesNamed(dir_, [this](std::string_view name) {
    constexpr std::string_view prefix = "report-", suffix = ".rep";
    if (name.substr(0, prefix.size()) != prefix) return false;
    const size_t end = name.rfind(suffix);
    if (end == std::string_view::npos || end < prefix.size()) return false;
    const std::string_view id = name.substr(prefix.size(), end - prefix.size());
    if (!IsValidServiceId(id)) return false;
    const std::string file = OwnReplayFile(std::string(id));
    if (IsStaleTempOf(name, file)) return true;
    if (name != file) return false;
    // Kept only for a report that carries it (a plain one, or one whose file could
    // not be read, goes without it from now on).
    return std::none_of(reports_.begin(), reports_.end(),
                        [&](const PendingReport& r) { return r.id == id && !r.replay.empty(); });
  });
}

FileResult ScoreOutbox::SaveLocked() {
  if (dir_.empty() || !writable_) return {};
  FileResult r = MakeFolders(dir_);
  if (r.Ok()) r = WriteFileAtomically(dir_, JoinPath(dir_, kFile), Format(reports_, bestScore_, best_));
  return r;
}

FileResult ScoreOutbox::Add(const PendingReport& report) {
  std::lock_guard<std::mutex> lock(mutex_);
  PendingReport r = report;
  if (r.replay.size() > kMaxReplayBytes) r.replay.clear();
  if (!r.replay.empty()) {
    for (auto it = reports_.begin(); it != reports_.end();) {
      if (it->board != r.board || it->replay.empty()) {
        ++it;
      } else if (it->score >= r.score) {
        return {};  // a better match of that board is already waiting
      } else {
        DropLocked(it);
        it = reports_.begin();
      }
    }
    if (!dir_.empty() && writable_) {
      // The recording first: the outbox line that names it comes after it.
      FileResult w = MakeFolders(dir_);
      if (w.Ok()) w = WriteFileAtomically(dir_, JoinPath(dir_, OwnReplayFile(r.id)), r.replay);
      if (!w.Ok()) {
        r.replay.clear();  // waits as a plain report; the caller says why
        reports_.push_back(std::move(r));
        SaveLocked();
        return w;
      }
    }
    r.withReplay = true;
  }
  reports_.push_back(std::move(r));
  if (reports_.size() > kMaxReports) {
    auto lowest = std::min_element(reports_.begin(), reports_.end(),
                                   [](const PendingReport& a, const PendingReport& b) { return a.score < b.score; });
    DropLocked(lowest);
  }
  return SaveLocked();
}

// Out of the list, and its own recording off the disk.
void ScoreOutbox::DropLocked(std::vector<PendingReport>::iterator it) {
  if (!it->replay.empty() && !dir_.empty() && writable_) std::remove(JoinPath(dir_, OwnReplayFile(it->id)).c_str());
  reports_.erase(it);
}

FileResult ScoreOutbox::Remove(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(reports_.begin(), reports_.end(), [&](const PendingReport& r) { return r.id == id; });
  if (it == reports_.end()) return {};
  DropLocked(it);
  return SaveLocked();
}

std::vector<PendingReport> ScoreOutbox::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reports_;
}

bool ScoreOutbox::empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reports_.empty();
}

FileResult ScoreOutbox::NoteMatch(int64_t score, const MatchEvidence& evidence, const std::string& replay) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (score <= bestScore_) return {};
  bestScore_ = score;
  best_ = evidence;
  bestReplay_ = replay.size() <= kMaxReplayBytes ? replay : "";
  if (dir_.empty() || !writable_) return {};
  // The recording first: the outbox line that names its score comes after it.
  FileResult r = MakeFolders(dir_);
  if (r.Ok()) r = WriteFileAtomically(dir_, JoinPath(dir_, kReplayFile), bestReplay_);  // empty: none
  if (!r.Ok()) return r;
  return SaveLocked();
}

std::string ScoreOutbox::ReplayFor(int64_t score) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bestScore_ == score ? bestReplay_ : std::string();
}

MatchEvidence ScoreOutbox::EvidenceFor(int64_t score) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bestScore_ >= score ? best_ : MatchEvidence{};
}

}  // namespace eng
