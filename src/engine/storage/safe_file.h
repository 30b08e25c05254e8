#pragma once
#include <string>
#include <string_view>

namespace eng {

// The step of a file operation that failed; Settings logs each kind once per session.
enum class FileStep {
  kNone,
  kCreateFolder,
  kRead,
  kCreateTemp,
  kWrite,
  kSyncFile,
  kRename,
  kSyncFolder,
  kKeepCopy,
  kCount
};

struct FileResult {
  FileStep failedStep = FileStep::kNone;  // kNone on success
  int error = 0;                          // errno of the failed step
  bool Ok() const { return failedStep == FileStep::kNone; }
  std::string Describe() const;           // "write temp file: No space left on device"
};

std::string JoinPath(const std::string& dir, const std::string& name);

// An empty dataDir means the per-user pref folder SDL picks for the game (created
// by SDL). Returns "" and fills error when there is none.
std::string ResolveDataDir(const std::string& dataDir, std::string& error);

// mkdir -p; fails with ENOTDIR when a file sits where a folder should be.
FileResult MakeFolders(const std::string& dir);

struct ReadOutcome {
  bool exists = false;    // false when there is no such file (not an error)
  bool tooLarge = false;  // only the first `limit` bytes were read
};
// Reads a regular file of at most `limit` bytes. Never blocks on a FIFO or device.
FileResult ReadSmallFile(const std::string& path, size_t limit, std::string& out, ReadOutcome& outcome);

// Writes `text` to path+".tmp", fsyncs it, renames it over path and fsyncs the
// folder, so a crash at any moment leaves either the old file or the new one.
FileResult WriteFileAtomically(const std::string& dir, const std::string& path, std::string_view text);

// Creates and removes path+".tmp": proves the folder accepts new files.
FileResult ProbeWritable(const std::string& path);

// Keeps the current file at path as path+".corrupt-<local time>" (a new name if
// taken). Hard link first so settings.ini never goes missing; rename as fallback.
FileResult KeepDamagedCopy(const std::string& path, std::string& copyPath);

}  // namespace eng
