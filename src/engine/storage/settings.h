#pragma once
#include <map>
#include <string>

namespace eng {

class World;

// The game's durable store of integers under string keys; a key never written reads 0.
//
// File: DIR/settings.ini, one `key=value` line per key, sorted by key. SetInt only
// touches memory; a background writer rewrites the whole file within about 100 ms
// of a change (many changes share one write), through a temp file in the same
// folder that is fsynced and renamed over settings.ini, so a process killed at any
// moment leaves the old file or the new one. The writer never calls back into the
// game: it copies the values under a mutex and reports failures through a flag the
// main thread turns into a log line on its next call.
//
// A damaged file is never fatal: the lines that still parse are kept, the rest read
// 0, and the damaged file stays beside it as settings.ini.corrupt-<time>. A file
// over 1 MiB is damaged too (only its whole lines before the limit are read).
//
// While open, the store holds an advisory lock on the folder (data-folder.lock).
// A second copy of the game on the same folder waits briefly for it, then reads
// the values and keeps its own changes in memory only, with one log line: it never
// writes the first copy's files.
// All functions are meant for the thread that runs the game's world.
class Settings {
 public:
  // Opens (or creates) DIR/settings.ini and starts the writer; an empty dir means
  // SDL's per-user pref folder. Returns false, after one log line, when the folder
  // cannot be used: the game keeps running with values in memory only (whatever
  // could still be read from an existing file is kept). Reopening closes first.
  static bool Open(const std::string& dataDir);
  // No file at all and a fresh empty store (tests, --no-save runs). Closes first.
  static void UseMemoryOnly();
  // Gives `world` a fresh empty store of its own, memory only: every call below
  // made while that world is current uses it (several worlds running at once on
  // their own threads, each a run of its own).
  static void UseMemoryOnlyForWorld(World& world);
  // The same, starting from `start`, with DataDir() naming `folder` while that
  // world is current: its values never reach a file, but the services of that
  // world (the score outbox, the player's identity, the local boards) keep using
  // the player's folder. FilePath() stays "".
  static void UseMemoryOnlyForWorld(World& world, std::map<std::string, int> start, const std::string& folder);
  // The same, starting from these values (a replay starts where its recording did).
  static void UseMemoryOnly(std::map<std::string, int> start);
  // Every key and its value as they are now.
  static std::map<std::string, int> Snapshot();

  static int GetInt(const std::string& key);
  // Keys must be plain identifiers (IsValidKey): one containing '=', '#', spaces or
  // control characters is refused with one log line, so it can never break the file.
  static void SetInt(const std::string& key, int value);
  static bool HasKey(const std::string& key);

  // Blocks until everything set so far is durable on disk (or the write failed).
  static void Flush();
  // Flush, then stop the writer. Values stay readable in memory afterwards.
  static void Close();

  static std::string DataDir();   // folder in use, "" when memory-only
  static std::string FilePath();  // DIR/settings.ini, "" when memory-only
};

}  // namespace eng
