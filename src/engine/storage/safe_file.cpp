#include "engine/storage/safe_file.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

#include "engine/platform/platform.h"

namespace eng {
namespace {

const char* StepName(FileStep step) {
  switch (step) {
    case FileStep::kNone: return "ok";
    case FileStep::kCreateFolder: return "create folder";
    case FileStep::kRead: return "read file";
    case FileStep::kCreateTemp: return "create temp file";
    case FileStep::kWrite: return "write temp file";
    case FileStep::kSyncFile: return "sync temp file";
    case FileStep::kRename: return "replace file";
    case FileStep::kSyncFolder: return "sync folder";
    case FileStep::kKeepCopy: return "keep copy of damaged file";
    case FileStep::kLock: return "lock data folder";
    case FileStep::kCount: break;
  }
  return "?";
}

FileResult Fail(FileStep step, int error) { return FileResult{step, error}; }

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

int FsyncRetry(int fd) {
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

constexpr const char* kTempMark = ".tmp";

// "<path>.tmp-<pid>-<n>-<8 hex>": unique per process and save, and a name no
// one can plant ahead of us (the open below refuses anything already there).
std::string TempName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  char tail[64];
  const unsigned n = counter.fetch_add(1);
  std::snprintf(tail, sizeof tail, "-%ld-%u-%08x", static_cast<long>(::getpid()), n,
                (salt ^ (n * 2654435761u)) & 0xffffffffu);
  return path + kTempMark + tail;
}

// Opens a new temporary file beside path; -1 with errno set on failure.
int CreateTemp(const std::string& path, std::string& temp) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = TempName(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// True for exactly the suffixes TempName makes ("-<digits>-<digits>-<8 hex>"), or none.
bool IsTempSuffix(std::string_view rest) {
  if (rest.empty()) return true;
  int field = 0;
  size_t run = 0;
  for (size_t k = 0; k < rest.size(); ++k) {
    const char c = rest[k];
    if (c == '-') {
      if (k > 0 && run == 0) return false;
      if (++field > 3) return false;
      run = 0;
      continue;
    }
    if (k == 0) return false;
    const bool digit = c >= '0' && c <= '9';
    const bool hex = digit || (c >= 'a' && c <= 'f');
    if (field < 3 ? !digit : !hex) return false;
    ++run;
  }
  return field == 3 && run == 8;
}

bool OpenRegularForRead(const std::string& path, int& fd, FileResult& result, bool& exists) {
  exists = false;
  // O_NONBLOCK so a FIFO planted under the file's name cannot hang the game.
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A file where a folder should be (ENOTDIR) means this file cannot exist
    // either: the folder's owner (Settings) has already said so once.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    result = Fail(FileStep::kRead, errno);
    return false;
  }
  exists = true;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    fd = -1;
    result = Fail(FileStep::kRead, error);
    return false;
  }
  return true;
}

// read() that retries on EINTR.
ssize_t ReadSome(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Opens `path` as a regular file and hands its bytes to `chunk` in pieces until the
// end or until `chunk` returns false. False when it could not open or read (`result`
// says why, or stays ok when there is no file).
bool ReadChunks(const std::string& path, bool& exists, FileResult& result,
                const std::function<bool(std::string_view)>& chunk) {
  int fd = -1;
  if (!OpenRegularForRead(path, fd, result, exists)) return false;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ReadSome(fd, buffer, sizeof buffer);
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      result = Fail(FileStep::kRead, error);
      return false;
    }
    if (n == 0 || !chunk(std::string_view(buffer, static_cast<size_t>(n)))) break;
  }
  ::close(fd);
  return true;
}

std::string LocalTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
  return buffer;
}

}  // namespace

std::string FileResult::Describe() const {
  if (Ok()) return "ok";
  return std::string(StepName(failedStep)) + ": " + std::strerror(error);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string ResolveDataDir(const std::string& dataDir, std::string& error) {
  if (!dataDir.empty()) return StripTrailingSlashes(dataDir);
  char* pref = SDL_GetPrefPath("Tallowmoor", "Tallowmoor");
  if (pref == nullptr) {
    error = std::string("no per-user folder available (") + SDL_GetError() + ")";
    return "";
  }
  std::string dir = StripTrailingSlashes(pref);
  SDL_free(pref);
  return dir;
}

FileResult MakeFolders(const std::string& dir) {
  const std::string path = StripTrailingSlashes(dir);
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return Fail(FileStep::kCreateFolder, errno);
    if (slash == std::string::npos) break;
  }
  if (!IsFolder(path)) return Fail(FileStep::kCreateFolder, ENOTDIR);
  return {};
}

FileResult ReadSmallFile(const std::string& path, size_t limit, std::string& out, ReadOutcome& outcome) {
  out.clear();
  outcome = {};
  FileResult result;
  const bool read = ReadChunks(path, outcome.exists, result, [&](std::string_view chunk) {
    const size_t room = limit - out.size();
    out.append(chunk.substr(0, room));
    if (chunk.size() <= room) return true;
    outcome.tooLarge = true;
    return false;
  });
  if (!read) return result;
  if (outcome.tooLarge) {
    // "coin=1234567" cut at the limit must not come back as "coin=12".
    const size_t lastEnd = out.rfind('\n');
    out.resize(lastEnd == std::string::npos ? 0 : lastEnd + 1);
  }
  return {};
}

FileResult ScanFileLines(const std::string& path, size_t maxLine, size_t maxTotal,
                         const std::function<void(std::string_view, bool)>& line, ScanOutcome& outcome) {
  outcome = {};
  std::string current;
  bool cut = false;  // the current line is longer than maxLine
  size_t total = 0;
  auto endLine = [&] {
    if (cut) ++outcome.longLines;
    line(current, cut);
    current.clear();
    cut = false;
  };
  FileResult result;
  const bool read = ReadChunks(path, outcome.exists, result, [&](std::string_view chunk) {
    if (total + chunk.size() > maxTotal) {
      chunk = chunk.substr(0, maxTotal - total);
      outcome.tooLarge = true;
    }
    total += chunk.size();
    while (!chunk.empty()) {
      const size_t end = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, end);
      const size_t room = maxLine - current.size();
      if (piece.size() > room) cut = true;
      current.append(piece.substr(0, std::min(room, piece.size())));
      if (end == std::string_view::npos) break;
      endLine();
      chunk.remove_prefix(end + 1);
    }
    return !outcome.tooLarge;
  });
  if (!read) return result;
  if (outcome.tooLarge) {
    if (cut || !current.empty()) {  // cut by the limit: never whole
      cut = true;
      endLine();
    }
  } else if (cut || !current.empty()) {
    endLine();  // a last line without '\n'
  }
  return {};
}

FileResult WriteFileAtomically(const std::string& dir, const std::string& path, std::string_view text) {
  std::string temp;
  const int fd = CreateTemp(path, temp);
  if (fd < 0) return Fail(FileStep::kCreateTemp, errno);
  FileStep failed = FileStep::kNone;
  if (!WriteAll(fd, text))
    failed = FileStep::kWrite;
  else if (FsyncRetry(fd) != 0)
    failed = FileStep::kSyncFile;
  int error = errno;
  // close() can report a delayed write error on some file systems.
  if (::close(fd) != 0 && failed == FileStep::kNone) {
    failed = FileStep::kWrite;
    error = errno;
  }
  if (failed != FileStep::kNone) {
    ::unlink(temp.c_str());
    return Fail(failed, error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int renameError = errno;
    ::unlink(temp.c_str());
    return Fail(FileStep::kRename, renameError);
  }
  platform::DataChanged();  // the web build copies the folder to IndexedDB soon
  // The rename is only durable once the folder entry is on disk.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return Fail(FileStep::kSyncFolder, errno);
  const int syncRc = FsyncRetry(dirFd);
  const int syncError = errno;
  ::close(dirFd);
  // Some file systems cannot sync a folder at all; that is not a failure to save.
  if (syncRc != 0 && syncError != EINVAL) return Fail(FileStep::kSyncFolder, syncError);
  return {};
}

FileResult ProbeWritable(const std::string& path) {
  std::string temp;
  const int fd = CreateTemp(path, temp);
  if (fd < 0) return Fail(FileStep::kCreateTemp, errno);
  ::close(fd);
  ::unlink(temp.c_str());
  return {};
}

bool IsStaleTempOf(std::string_view name, std::string_view fileName) {
  const std::string prefix = std::string(fileName) + kTempMark;
  return name.substr(0, prefix.size()) == prefix && IsTempSuffix(name.substr(prefix.size()));
}

void RemoveStaleTemps(const std::string& dir, const std::string& fileName) {
  RemoveFilesNamed(dir, [&](std::string_view name) { return IsStaleTempOf(name, fileName); });
}

void RemoveFilesNamed(const std::string& dir, const std::function<bool(std::string_view)>& ours) {
  const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* folder = ::fdopendir(dirFd);
  if (folder == nullptr) {
    ::close(dirFd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !ours(name)) continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // A folder or anything else under such a name is not ours to remove.
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) stale.emplace_back(name);
  }
  for (const std::string& name : stale) ::unlinkat(dirFd, name.c_str(), 0);  // never follows a symlink
  ::closedir(folder);                                                        // closes dirFd too
}

FileResult FolderLock::Acquire(const std::string& dir, int waitMs, bool& busy) {
  busy = false;
  Release();
  const std::string path = JoinPath(dir, kFileName);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return Fail(FileStep::kLock, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(FileStep::kLock, EINVAL);
  }
  if (platform::DataHeldElsewhere()) {  // a second browser tab: flock cannot tell
    ::close(fd);
    busy = true;
    return Fail(FileStep::kLock, EWOULDBLOCK);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return {};
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      busy = error == EWOULDBLOCK;
      return Fail(FileStep::kLock, error);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

void FolderLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor drops the flock
  fd_ = -1;
}

FileResult KeepDamagedCopy(const std::string& path, std::string& copyPath) {
  const std::string base = path + ".corrupt-" + LocalTimestamp();
  for (int attempt = 1; attempt < 1000; ++attempt) {
    copyPath = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    if (::link(path.c_str(), copyPath.c_str()) == 0) return {};
    if (errno == EEXIST) continue;
    // No hard links here (some removable or FAT file systems): move it aside instead.
    if (::access(copyPath.c_str(), F_OK) == 0) continue;
    if (::rename(path.c_str(), copyPath.c_str()) == 0) return {};
    return Fail(FileStep::kKeepCopy, errno);
  }
  return Fail(FileStep::kKeepCopy, EEXIST);
}

}  // namespace eng
