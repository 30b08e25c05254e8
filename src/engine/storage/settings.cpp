#include "engine/storage/settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/printable.h"
#include "engine/core/world.h"
#include "engine/storage/safe_file.h"
#include "engine/storage/settings_text.h"

namespace eng {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kFileName = "settings.ini";
// A burst of SetInt calls (a purchase writes coins and a level) shares one write,
// and the file still lands well within 100 ms of the first change.
constexpr auto kCoalesce = std::chrono::milliseconds(50);
// A real settings file is a few hundred bytes; anything this big is garbage.
constexpr size_t kMaxFileBytes = 1u << 20;
constexpr const char* kMemoryOnly = "progress is kept in memory only this session";
// Long enough for the other instance to finish quitting when the game is restarted
// straight away; short enough that a second copy left open does not stall start-up.
constexpr int kLockWaitMs = 1500;

std::string DamageLine(const std::string& path, const ParsedSettings& parsed, bool tooLarge) {
  std::string line = "Settings: '" + path + "' is damaged (";
  std::string sep;
  if (parsed.badLines > 0) {
    line += std::to_string(parsed.badLines) + " bad line(s), first at line " + std::to_string(parsed.firstBadLine);
    sep = "; ";
  }
  if (parsed.duplicateKeys > 0) {
    line += sep + std::to_string(parsed.duplicateKeys) + " repeated key(s), the last one kept";
    sep = "; ";
  }
  if (tooLarge) line += sep + "larger than 1 MiB, the rest ignored";
  return line + "): kept " + std::to_string(parsed.values.size()) + " value(s), everything else reads 0.";
}

class Store {
 public:
  ~Store() { Close(); }

  bool Open(const std::string& dataDir);
  void UseMemoryOnly(std::map<std::string, int> start = {});
  std::map<std::string, int> Snapshot();
  int Get(const std::string& key);
  void Set(const std::string& key, int value);
  bool Has(const std::string& key);
  void Flush();
  void Close();
  std::string Dir();
  std::string Path();
  // Memory only, naming `folder` as the data folder (no file, no writer, no lock).
  void UseMemoryOnlyNaming(std::map<std::string, int> start, const std::string& folder);

 private:
  bool OpenFiles(const std::string& dataDir);
  void Reset(std::map<std::string, int> values);
  void WriterLoop();
  void ReportWriterFailures();

  std::mutex mutex_;                   // guards everything below except rejected_
  std::condition_variable wake_;       // writer: change, flush request or stop
  std::condition_variable done_;       // Flush: a requested write finished
  std::map<std::string, int> values_;  // sorted, so the file comes out sorted
  std::string dir_;                    // "" while memory-only
  std::string path_;                   // DIR/settings.ini
  std::thread writer_;                 // runs only while a file is in use
  bool stop_ = false;                  // Close asks the writer to finish
  uint64_t changeGen_ = 0;             // bumped by every real change
  uint64_t snapshotGen_ = 0;           // generation of the last snapshot taken
  uint64_t durableGen_ = 0;            // generation known to be on disk
  uint64_t flushAsked_ = 0;            // Flush tickets handed out
  uint64_t flushServed_ = 0;           // tickets whose write has finished
  Clock::time_point firstPending_;     // first change not yet in a snapshot
  std::array<FileResult, static_cast<size_t>(FileStep::kCount)> failures_{};  // set by the writer
  std::array<bool, static_cast<size_t>(FileStep::kCount)> logged_{};          // one line per kind
  std::set<std::string> rejected_;  // bad keys already logged (main thread only)
  FolderLock lock_;                 // held while a file is in use (main thread only)
};

void Store::Reset(std::map<std::string, int> values) {
  std::lock_guard lock(mutex_);
  values_ = std::move(values);
  dir_.clear();
  path_.clear();
  changeGen_ = snapshotGen_ = durableGen_ = 0;
  flushAsked_ = flushServed_ = 0;
  failures_ = {};
  logged_ = {};
}

bool Store::Open(const std::string& dataDir) {
  const bool ok = OpenFiles(dataDir);
  if (!ok) lock_.Release();  // memory only: the folder is free for another copy
  return ok;
}

bool Store::OpenFiles(const std::string& dataDir) {
  Close();
  Reset({});
  rejected_.clear();

  std::string error;
  const std::string dir = ResolveDataDir(dataDir, error);
  if (dir.empty()) {
    Log("Settings: " + error + "; " + kMemoryOnly + ".");
    return false;
  }
  FileResult result = MakeFolders(dir);
  if (!result.Ok()) {
    Log("Settings: cannot use folder '" + dir + "' (" + result.Describe() + "); " + kMemoryOnly + ".");
    return false;
  }
  const std::string path = JoinPath(dir, kFileName);
  // One process at a time writes a folder: a second instance would save over the
  // first one's progress with its own. It reads what is there and keeps its own
  // changes in memory instead.
  bool busy = false;
  const FileResult locked = lock_.Acquire(dir, kLockWaitMs, busy);
  std::string text;
  ReadOutcome outcome;
  result = ReadSmallFile(path, kMaxFileBytes, text, outcome);
  if (!locked.Ok()) {
    if (result.Ok()) Reset(ParseSettingsText(text).values);
    if (busy) {
      Log("Settings: another copy of the game is using the folder '" + dir + "'; " + kMemoryOnly +
          " and its files are left to the other copy.");
    } else if (locked.error == EACCES || locked.error == EROFS || locked.error == EPERM) {
      Log("Settings: folder '" + dir + "' is not writable (" + locked.Describe() + "); " + kMemoryOnly + ".");
    } else {
      Log("Settings: cannot lock the folder '" + dir + "' (" + locked.Describe() + "); " + kMemoryOnly + ".");
    }
    return false;
  }
  RemoveStaleTemps(dir, kFileName);
  if (!result.Ok()) {
    // Writing now would replace progress we could not read: leave the file alone.
    Log("Settings: cannot read '" + path + "' (" + result.Describe() + "); the file is left untouched and " +
        kMemoryOnly + ".");
    return false;
  }
  ParsedSettings parsed = ParseSettingsText(text);
  const bool damaged = parsed.Damaged() || outcome.tooLarge;
  Reset(parsed.values);

  result = ProbeWritable(path);
  if (!result.Ok()) {
    if (damaged) Log(DamageLine(path, parsed, outcome.tooLarge));
    Log("Settings: folder '" + dir + "' is not writable (" + result.Describe() + "); " + kMemoryOnly + ".");
    return false;
  }
  if (damaged) {
    // The damaged bytes are kept before anything is written over them.
    std::string copy;
    result = KeepDamagedCopy(path, copy);
    if (!result.Ok()) {
      Log(DamageLine(path, parsed, outcome.tooLarge) + " No copy could be kept (" + result.Describe() +
          "), so the file is left untouched and " + kMemoryOnly + ".");
      return false;
    }
    Log(DamageLine(path, parsed, outcome.tooLarge) + " The damaged file was kept as '" + copy + "'.");
    result = WriteFileAtomically(dir, path, FormatSettingsText(parsed.values));
    if (!result.Ok()) {
      Log("Settings: cannot save '" + path + "' (" + result.Describe() + "); " + kMemoryOnly + ".");
      return false;
    }
  }
  {
    std::lock_guard lock(mutex_);
    dir_ = dir;
    path_ = path;
  }
  try {
    writer_ = std::thread([this] { WriterLoop(); });
  } catch (const std::system_error& error) {
    Log("Settings: cannot start the background writer (" + std::string(error.what()) + "); " + kMemoryOnly + ".");
    Reset(parsed.values);
    return false;
  }
  return true;
}

void Store::UseMemoryOnly(std::map<std::string, int> start) {
  Close();
  Reset(std::move(start));
  rejected_.clear();
}

void Store::UseMemoryOnlyNaming(std::map<std::string, int> start, const std::string& folder) {
  UseMemoryOnly(std::move(start));
  std::lock_guard lock(mutex_);
  dir_ = folder;
}

std::map<std::string, int> Store::Snapshot() {
  std::lock_guard lock(mutex_);
  return values_;
}

int Store::Get(const std::string& key) {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

bool Store::Has(const std::string& key) {
  std::lock_guard lock(mutex_);
  return values_.count(key) != 0;
}

void Store::Set(const std::string& key, int value) {
  if (!IsValidKey(key)) {
    if (rejected_.insert(key).second) {
      Log("Settings: refused key '" + Printable(key, 64) +
          "': keys must be plain identifiers (no '=', '#', spaces or control characters).");
    }
    return;
  }
  ReportWriterFailures();
  bool wakeWriter = false;
  {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it != values_.end() && it->second == value) return;
    values_[key] = value;
    if (!writer_.joinable()) return;
    if (changeGen_ == snapshotGen_) {
      firstPending_ = Clock::now();
      wakeWriter = true;  // otherwise the writer already has a change waiting
    }
    ++changeGen_;
  }
  if (wakeWriter) wake_.notify_one();
}

void Store::Flush() {
  {
    std::unique_lock lock(mutex_);
    if (writer_.joinable() && durableGen_ < changeGen_) {
      const uint64_t ticket = ++flushAsked_;
      wake_.notify_one();
      done_.wait(lock, [&] { return flushServed_ >= ticket; });
    }
  }
  ReportWriterFailures();
}

void Store::Close() {
  Flush();
  {
    std::lock_guard lock(mutex_);
    if (!writer_.joinable()) {
      dir_.clear();
      path_.clear();
      lock_.Release();
      return;
    }
    stop_ = true;
  }
  wake_.notify_one();
  writer_.join();
  ReportWriterFailures();
  std::lock_guard lock(mutex_);
  stop_ = false;
  dir_.clear();
  path_.clear();
  lock_.Release();
}

std::string Store::Dir() {
  std::lock_guard lock(mutex_);
  return dir_;
}

std::string Store::Path() {
  std::lock_guard lock(mutex_);
  return path_;
}

// Runs on the writer thread. Touches nothing but this store's own fields and the file.
void Store::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || changeGen_ > snapshotGen_ || flushAsked_ > flushServed_; });
    const bool changed = changeGen_ > snapshotGen_;
    if (!changed && flushAsked_ == flushServed_) break;  // stop with nothing left to write
    if (changed && !stop_ && flushAsked_ == flushServed_) {
      wake_.wait_until(lock, firstPending_ + kCoalesce, [&] { return stop_ || flushAsked_ > flushServed_; });
    }
    const uint64_t ticket = flushAsked_;
    const uint64_t generation = changeGen_;
    snapshotGen_ = generation;
    // A Flush after a failed write retries it even without a new change.
    if (generation > durableGen_) {
      const std::string text = FormatSettingsText(values_);
      const std::string dir = dir_;
      const std::string path = path_;
      lock.unlock();
      const FileResult result = WriteFileAtomically(dir, path, text);
      lock.lock();
      if (result.Ok()) {
        durableGen_ = std::max(durableGen_, generation);
      } else {
        FileResult& slot = failures_[static_cast<size_t>(result.failedStep)];
        if (slot.Ok()) slot = result;
      }
    }
    flushServed_ = std::max(flushServed_, ticket);
    done_.notify_all();
  }
}

// Main thread: turns failures the writer recorded into one log line per kind.
void Store::ReportWriterFailures() {
  std::string path;
  std::vector<FileResult> fresh;
  {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < failures_.size(); ++i) {
      if (failures_[i].Ok() || logged_[i]) continue;
      logged_[i] = true;
      fresh.push_back(failures_[i]);
    }
    path = path_;
  }
  for (const FileResult& failure : fresh) {
    Log("Settings: could not save '" + path + "' (" + failure.Describe() +
        "); progress stays in memory. This kind of failure is not logged again.");
  }
}

// A world's own store, memory only (UseMemoryOnlyForWorld).
struct WorldStore : Module {
  Store store;
};

// The current world's own store when it has one, else the program's.
Store& TheStore() {
  if (World* w = World::CurrentOrNull())
    if (auto* own = w->GetModule<WorldStore>()) return own->store;
  static Store store;
  return store;
}

}  // namespace

bool Settings::Open(const std::string& dataDir) { return TheStore().Open(dataDir); }
void Settings::UseMemoryOnly() { TheStore().UseMemoryOnly(); }
void Settings::UseMemoryOnly(std::map<std::string, int> start) { TheStore().UseMemoryOnly(std::move(start)); }
std::map<std::string, int> Settings::Snapshot() { return TheStore().Snapshot(); }
void Settings::UseMemoryOnlyForWorld(World& world) { world.GetOrCreateModule<WorldStore>(); }
void Settings::UseMemoryOnlyForWorld(World& world, std::map<std::string, int> start, const std::string& folder) {
  world.GetOrCreateModule<WorldStore>().store.UseMemoryOnlyNaming(std::move(start), folder);
}
int Settings::GetInt(const std::string& key) { return TheStore().Get(key); }
void Settings::SetInt(const std::string& key, int value) { TheStore().Set(key, value); }
bool Settings::HasKey(const std::string& key) { return TheStore().Has(key); }
void Settings::Flush() { TheStore().Flush(); }
void Settings::Close() { TheStore().Close(); }
std::string Settings::DataDir() { return TheStore().Dir(); }
std::string Settings::FilePath() { return TheStore().Path(); }

}  // namespace eng
