#pragma once
#include <functional>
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
  kLock,
  kCount
};

struct FileResult {
  FileStep failedStep = FileStep::kNone;  // kNone on success
  int error = 0;                          // errno of the failed step
  bool Ok() const { return failedStep == FileStep::kNone; }
  std::string Describe() const;  // "write temp file: No space left on device"
};

std::string JoinPath(const std::string& dir, const std::string& name);

// An empty dataDir means the per-user pref folder SDL picks for the game (created
// by SDL). Returns "" and fills error when there is none.
std::string ResolveDataDir(const std::string& dataDir, std::string& error);

// mkdir -p; fails with ENOTDIR when a file sits where a folder should be.
FileResult MakeFolders(const std::string& dir);

struct ReadOutcome {
  bool exists = false;    // false when there is no such file (not an error)
  bool tooLarge = false;  // the file is longer than `limit`: only whole lines before it were kept
};
// Reads a regular file of at most `limit` bytes. Never blocks on a FIFO or device;
// anything but a regular file (folder, FIFO, device) is an error. When the file is
// longer, `out` ends at the last line end within the limit: a line cut by the limit
// is never handed on as if it were whole.
FileResult ReadSmallFile(const std::string& path, size_t limit, std::string& out, ReadOutcome& outcome);

struct ScanOutcome {
  bool exists = false;
  int longLines = 0;      // lines over maxLine bytes, handed on cut
  bool tooLarge = false;  // stopped after maxTotal bytes
};
// Calls line(text, cut) for every line (without its '\n') of a regular file,
// holding at most maxLine bytes in memory however large the file is. A line longer
// than maxLine comes as its first maxLine bytes with cut = true and is counted, as
// is a last line cut by maxTotal. Same file checks as ReadSmallFile. For files
// where one short line must be found past long ones.
FileResult ScanFileLines(const std::string& path, size_t maxLine, size_t maxTotal,
                         const std::function<void(std::string_view, bool)>& line, ScanOutcome& outcome);

// Writes `text` to a new temporary file beside path (a unique name, created with
// O_EXCL|O_NOFOLLOW and mode 0600, so nothing planted there is followed or
// truncated), fsyncs it, renames it over path and fsyncs the folder, so a crash at
// any moment leaves either the old file or the new one. The file ends up 0600.
FileResult WriteFileAtomically(const std::string& dir, const std::string& path, std::string_view text);

// Creates and removes a temporary file beside path: proves the folder accepts new files.
FileResult ProbeWritable(const std::string& path);

// Removes temporary files of `fileName` in `dir` left by a process that died
// mid-save: exactly the names WriteFileAtomically makes (and the older fixed
// "<name>.tmp"). Only regular files and symlinks are removed, and a symlink is
// removed itself, never what it points to. Call it only while holding the
// folder's lock, or another instance's save in progress could be removed.
void RemoveStaleTemps(const std::string& dir, const std::string& fileName);
// Whether `name` is one of those temporary names of `fileName`.
bool IsStaleTempOf(std::string_view name, std::string_view fileName);
// Removes the entries of `dir` itself (no subfolder) whose names `ours` accepts,
// by the same rules: regular files and symlinks only, a symlink itself, never
// what it points to. The names come from the folder, never from outside.
void RemoveFilesNamed(const std::string& dir, const std::function<bool(std::string_view)>& ours);

// An advisory lock (flock) on DIR/data-folder.lock, held while the object lives or
// until Release: one process at a time writes a data folder.
class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() { Release(); }
  static constexpr const char* kFileName = "data-folder.lock";
  // Tries for up to waitMs milliseconds. On failure `busy` tells another process
  // holds it (EWOULDBLOCK in the result) from the lock file being unusable.
  FileResult Acquire(const std::string& dir, int waitMs, bool& busy);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Keeps the current file at path as path+".corrupt-<local time>" (a new name if
// taken). Hard link first so settings.ini never goes missing; rename as fallback.
FileResult KeepDamagedCopy(const std::string& path, std::string& copyPath);

}  // namespace eng
