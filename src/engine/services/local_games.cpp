#include "engine/services/local_games.h"

#include <cstdio>
#include <map>
#include <random>

#include "engine/core/log.h"
#include "engine/services/name_entry.h"
#include "engine/storage/safe_file.h"
#include "engine/storage/settings.h"
#include "engine/storage/settings_text.h"

namespace eng {
namespace {

// A real profile is a few short lines. Longer lines are skipped (a name line is
// cut instead), and the scan stops at kMaxProfileScan, so a huge file costs
// little memory while the id is still found after any number of long lines.
constexpr size_t kMaxProfileLine = 4096;
constexpr size_t kMaxProfileScan = size_t{64} << 20;
constexpr size_t kMaxTableBytes = 1u << 20;

bool IsProfileId(const std::string& id) {
  if (id.size() != 16) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

PlayerProfile NewProfile() {
  std::random_device device;
  const uint64_t bits = (static_cast<uint64_t>(device()) << 32) ^ device();
  char id[17];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(bits));
  char tag[5];
  std::snprintf(tag, sizeof tag, "%04X", static_cast<unsigned>(bits & 0xFFFF));
  PlayerProfile made;
  made.id = id;
  made.name = std::string("Archer ") + tag;
  return made;
}

struct ProfileOutcome {
  bool ok = false;
  PlayerProfile profile;
  std::string logLine;
};

// What a scan of player.ini found: the values of whole lines, and whether the
// file holds anything that a rewrite would not bring back as it was.
struct ProfileRead {
  std::map<std::string, std::string> values;
  bool lossy = false;
};

ProfileRead ParseProfileLines(const std::string& path, ScanOutcome& scan, FileResult& result) {
  ProfileRead read;
  result = ScanFileLines(
      path, kMaxProfileLine, kMaxProfileScan,
      [&](std::string_view line, bool cut) {
        ParsedLines parsed = ParseKeyValueLines(line);
        if (parsed.badLines > 0 || parsed.duplicateKeys > 0) read.lossy = true;
        for (auto& [key, value] : parsed.values) {
          if (cut && key != "name") continue;  // only a name survives being cut
          if (!read.values.insert_or_assign(key, value).second) read.lossy = true;
        }
      },
      scan);
  if (scan.longLines > 0 || scan.tooLarge) read.lossy = true;
  return read;
}

// Runs on the worker: reads the profile, or makes it the first time.
ProfileOutcome LoadOrCreateProfile(const std::string& dir) {
  ProfileOutcome out;
  if (dir.empty()) {  // memory-only settings: a profile for this run
    out.ok = true;
    out.profile = NewProfile();
    return out;
  }
  const std::string path = JoinPath(dir, LocalGamesClient::kProfileFile);
  RemoveStaleTemps(dir, LocalGamesClient::kProfileFile);  // Settings holds the folder's lock
  ScanOutcome scan;
  FileResult r;
  ProfileRead read = ParseProfileLines(path, scan, r);
  if (!r.Ok()) {
    out.logLine = "Games: cannot read the player profile '" + path + "' (" + r.Describe() + "); sign-in failed.";
    return out;
  }
  PlayerProfile profile;
  bool rewrite = !scan.exists;
  std::string damage;
  if (scan.exists) {
    const std::string id = read.values["id"];
    const std::string name = read.values.count("name") ? read.values["name"] : std::string();
    for (const auto& [key, value] : read.values)
      if (key != "id" && key != "name") profile.extra[key] = value;
    if (IsProfileId(id)) {
      profile.id = id;
      profile.name = CleanPlayerName(name);
      if (profile.name != name || read.lossy) {
        rewrite = true;
        damage = "lines that cannot be kept as written); the same id is kept";
      }
    } else {
      const PlayerProfile made = NewProfile();
      profile.id = made.id;
      profile.name = made.name;
      rewrite = true;
      damage = "no valid id); a new profile was made";
    }
  } else {
    profile = NewProfile();
  }
  if (!rewrite) {
    out.ok = true;
    out.profile = std::move(profile);
    return out;
  }
  if (!damage.empty()) {
    // What was on disk stays beside the rewritten file.
    std::string kept;
    if (FileResult k = KeepDamagedCopy(path, kept); !k.Ok()) {
      out.ok = true;
      out.profile = std::move(profile);
      out.logLine = "Games: the player profile '" + path + "' is damaged (" + damage + ", but no copy could be kept (" +
                    k.Describe() + "), so the file is left untouched and the profile is kept in memory this run.";
      return out;
    }
    out.logLine =
        "Games: the player profile '" + path + "' is damaged (" + damage + "; the old file is kept as '" + kept + "'.";
  }
  FileResult w = MakeFolders(dir);
  if (w.Ok()) w = WriteFileAtomically(dir, path, FormatProfile(profile));
  if (!w.Ok()) {
    out.logLine = "Games: cannot save the player profile '" + path + "' (" + w.Describe() + "); sign-in failed.";
    return out;
  }
  out.ok = true;
  out.profile = std::move(profile);
  return out;
}

}  // namespace

std::string FormatProfile(const PlayerProfile& profile) {
  // The id first and the name last, so no long value ever stands before the id.
  std::string text = "# Local player profile, made once\nid=" + profile.id + "\n";
  for (const auto& [key, value] : profile.extra) {
    if (key == "id" || key == "name" || !IsValidKey(key)) continue;
    text += key + "=" + value + "\n";
  }
  return text + "name=" + profile.name + "\n";
}

LocalGamesClient& LocalGames() { return World::Current().GetOrCreateModule<LocalGamesClient>(); }

LocalGamesClient::LocalGamesClient() {
  screen_.onRename = [] { OpenNameEntry(); };
}

LocalGamesClient::~LocalGamesClient() {
  worker_.Drain();  // a score already reported is saved before the program goes
}

void LocalGamesClient::Initialize(const GamesClientConfig&) {
  initialized_ = true;
  EnsureTable();
}

void LocalGamesClient::Activate() { Social::SetActive(this); }

void LocalGamesClient::Finish(Done done, bool ok) {
  if (!done) return;
  World::Current().Post([done = std::move(done), ok] { done(ok); });
}

void LocalGamesClient::Authenticate(Done done) {
  if (auth_ == Auth::kSignedIn) return Finish(std::move(done), true);
  if (done) waiting_.push_back(std::move(done));
  if (auth_ == Auth::kPending) return;
  auth_ = Auth::kPending;
  World* world = &World::Current();
  const std::string dir = Settings::DataDir();
  worker_.Submit([this, world, dir](const std::function<bool(float)>&) {
    ProfileOutcome result = LoadOrCreateProfile(dir);
    // The client lives as long as the world that runs this.
    world->Post([this, result] { SignedIn(result.ok, result.profile, result.logLine); });
  });
  SettleIfHeadless();
}

void LocalGamesClient::SignedIn(bool ok, PlayerProfile profile, std::string logLine) {
  if (!logLine.empty()) Log(logLine);
  auth_ = ok ? Auth::kSignedIn : Auth::kFailed;
  if (ok) profile_ = std::move(profile);
  std::vector<Done> waiting;
  waiting.swap(waiting_);
  for (Done& d : waiting) d(ok);
  std::vector<Report> held;
  held.swap(held_);
  for (Report& r : held) ReportScore(r.score, r.board, std::move(r.done));
}

void LocalGamesClient::ReportScore(int64_t score, const std::string& leaderboardId, Done done) {
  if (!IsValidServiceId(leaderboardId)) {
    if (!badIdLogged_)
      Log("Games: the leaderboard id setting is empty or has characters other than A-Z a-z 0-9 _ - .; scores are not "
          "kept.");
    badIdLogged_ = true;
    return Finish(std::move(done), false);
  }
  if (auth_ == Auth::kPending) {  // goes in once the player is known
    held_.push_back({score, leaderboardId, std::move(done)});
    return;
  }
  if (auth_ != Auth::kSignedIn) return Finish(std::move(done), false);
  EnsureTable();
  if (!table_.Submit(leaderboardId, profile_.id, profile_.name, score)) return Finish(std::move(done), true);
  Save(std::move(done));
}

void LocalGamesClient::Rename(const std::string& name, bool write, Games::RenameDone done) {
  World* world = &World::Current();
  auto finish = [world, done = std::move(done)](bool ok, std::string message) {
    if (done) world->Post([done, ok, message] { done(ok, message); });
  };
  if (auth_ != Auth::kSignedIn) return finish(false, "Not signed in yet: try again in a moment.");
  profile_.name = name;
  const std::string dir = Settings::DataDir();
  if (!write || dir.empty()) return finish(true, "");
  const std::string path = JoinPath(dir, kProfileFile), text = FormatProfile(profile_);
  worker_.Submit([dir, path, text, finish](const std::function<bool(float)>&) {
    FileResult r = MakeFolders(dir);
    if (r.Ok()) r = WriteFileAtomically(dir, path, text);
    if (!r.Ok()) Log("Games: cannot save the player profile '" + path + "' (" + r.Describe() + ").");
    finish(r.Ok(), r.Ok() ? "" : "The name could not be saved on this device.");
  });
  SettleIfHeadless();
}

void LocalGamesClient::Save(Done done) {
  if (tableDir_.empty() || !tableWritable_) return Finish(std::move(done), true);  // kept in memory
  World* world = &World::Current();
  const std::string dir = tableDir_, path = JoinPath(dir, kLeaderboardFile), text = table_.Format();
  worker_.Submit([world, dir, path, text, done = std::move(done)](const std::function<bool(float)>&) mutable {
    FileResult r = MakeFolders(dir);
    if (r.Ok()) r = WriteFileAtomically(dir, path, text);
    world->Post([r, path, done = std::move(done)] {
      if (!r.Ok())
        Log("Games: cannot save the leaderboard '" + path + "' (" + r.Describe() +
            "); the score is kept for this run only.");
      if (done) done(r.Ok());
    });
  });
  SettleIfHeadless();
}

// Headless runs replay exactly: the answer is in the queue before the next frame,
// whatever the thread scheduler does.
void LocalGamesClient::SettleIfHeadless() {
  if (IsHeadless()) worker_.Drain();
}

void LocalGamesClient::EnsureTable() {
  const std::string dir = Settings::DataDir();
  if (tableLoaded_ && dir == tableDir_) return;
  worker_.Drain();  // a write for the old folder finishes before we read anew
  tableLoaded_ = true;
  tableDir_ = dir;
  tableWritable_ = true;
  table_ = LeaderboardTable{};
  if (dir.empty()) return;
  RemoveStaleTemps(dir, kLeaderboardFile);  // Settings holds the folder's lock
  const std::string path = JoinPath(dir, kLeaderboardFile);
  std::string text;
  ReadOutcome read;
  if (FileResult r = ReadSmallFile(path, kMaxTableBytes, text, read); !r.Ok()) {
    // Saving now would replace every other player's rows with ours.
    tableWritable_ = false;
    Log("Games: cannot read the leaderboard '" + path + "' (" + r.Describe() +
        "); the file is left untouched and scores are kept in memory this run.");
    return;
  }
  LeaderboardTable::Parsed parsed = LeaderboardTable::Parse(text);
  table_ = std::move(parsed.table);
  if (!parsed.Lossy() && !read.tooLarge) return;
  std::string what = std::to_string(parsed.badLines) + " damaged line(s)";
  if (parsed.mergedRows > 0) what += ", " + std::to_string(parsed.mergedRows) + " repeated row(s) merged";
  if (parsed.changedNames > 0) what += ", " + std::to_string(parsed.changedNames) + " name(s) cleaned";
  if (read.tooLarge) what += ", larger than 1 MiB (the rest ignored)";
  // The file as it was stays beside it, once: the cleaned table is written at once,
  // so the next start finds nothing to keep.
  std::string kept;
  if (FileResult k = KeepDamagedCopy(path, kept); !k.Ok()) {
    tableWritable_ = false;
    Log("Games: the leaderboard '" + path + "' has " + what + "; no copy could be kept (" + k.Describe() +
        "), so the file is left untouched and scores are kept in memory this run.");
    return;
  }
  Log("Games: the leaderboard '" + path + "' has " + what + "; kept as '" + kept + "' and rewritten.");
  Save(nullptr);
}

void LocalGamesClient::FillScreen(const std::string& board, const std::string& status) {
  const bool valid = IsValidServiceId(board);
  const std::vector<LeaderboardEntry> top = valid ? table_.Top(board, kRows) : std::vector<LeaderboardEntry>{};
  std::string line = status;
  if (line.empty()) {
    if (!valid)
      line = "This leaderboard is not available.";
    else if (top.empty())
      line = "No scores yet. Play a match!";
    else if (signedIn())
      line = "Signed in as " + profile_.name;
    else
      line = "Not signed in";
  }
  std::vector<LeaderboardRow> rows;
  for (size_t i = 0; i < top.size(); ++i)
    rows.push_back({static_cast<int64_t>(i) + 1,
                    top[i].name,
                    top[i].score,
                    signedIn() && top[i].playerId == profile_.id,
                    false,
                    {}});
  screen_.Fill(line, rows);
}

void LocalGamesClient::ShowLeaderboardUI(const std::string& leaderboardId) {
  EnsureTable();
  FillScreen(leaderboardId);
  ++screensShown_;
  screen_.Show(IsHeadless() ? headlessCloseSeconds : 0.f);
}

// --- the engine's social operations -----------------------------------------------

namespace {
struct SocialSlot : Module {
  GamesClient* active = nullptr;  // a module of the same world, so it lives as long as this
};
}  // namespace

void Social::SetActive(GamesClient* client) { World::Current().GetOrCreateModule<SocialSlot>().active = client; }

GamesClient* Social::Active() {
  auto* slot = World::Current().GetModule<SocialSlot>();
  return slot ? slot->active : nullptr;
}

void Social::AuthenticateLocalUser(GamesClient::Done done) {
  if (GamesClient* c = Active()) return c->Authenticate(std::move(done));
  if (done) World::Current().Post([done = std::move(done)] { done(false); });
}

void Social::ReportScore(int64_t score, const std::string& leaderboardId, GamesClient::Done done) {
  if (GamesClient* c = Active()) return c->ReportScore(score, leaderboardId, std::move(done));
  if (done) World::Current().Post([done = std::move(done)] { done(false); });
}

}  // namespace eng
