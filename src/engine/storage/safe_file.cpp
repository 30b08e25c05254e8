#include "engine/storage/safe_file.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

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

std::string LocalTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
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
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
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
  // O_NONBLOCK so a FIFO planted under the file's name cannot hang the game.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A file where a folder should be (ENOTDIR) means this file cannot exist
    // either: the folder's owner (Settings) has already said so once.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    return Fail(FileStep::kRead, errno);
  }
  outcome.exists = true;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return Fail(FileStep::kRead, error);
  }
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return Fail(FileStep::kRead, error);
    }
    if (n == 0) break;
    const size_t room = limit - out.size();
    out.append(buffer, std::min(room, static_cast<size_t>(n)));
    if (static_cast<size_t>(n) > room) {
      outcome.tooLarge = true;
      break;
    }
  }
  ::close(fd);
  return {};
}

FileResult WriteFileAtomically(const std::string& dir, const std::string& path, std::string_view text) {
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(FileStep::kCreateTemp, errno);
  FileStep failed = FileStep::kNone;
  if (!WriteAll(fd, text)) failed = FileStep::kWrite;
  else if (FsyncRetry(fd) != 0) failed = FileStep::kSyncFile;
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
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(FileStep::kCreateTemp, errno);
  ::close(fd);
  ::unlink(temp.c_str());
  return {};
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
