#pragma once
// Runs the built tallowmoor program for the soak and crash-safety checks: as a
// whole run (status, standard output and error), or started in the background
// to be killed. Header-only; the tests of this folder share it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace soak {

namespace fs = std::filesystem;

inline std::string Program() {
  const char* dir = std::getenv("TALLOW_BINARY_DIR");
  std::string p = dir ? std::string(dir) + "/tallowmoor" : "";
  return !p.empty() && access(p.c_str(), X_OK) == 0 ? p : "";
}

#define NEED_PROGRAM() \
  if (soak::Program().empty()) GTEST_SKIP() << "the tallowmoor program is not built (TALLOW_BINARY_DIR/tallowmoor)"

// An environment variable as a whole number, or `fallback`.
inline long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh empty folder under the system's temp folder, removed with the object.
struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& tag) {
    path = fs::temp_directory_path() / ("tallow_soak_" + tag + "_" + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
  }
};

// Who the program runs as: this process's user, or, for a check that permission
// bits must decide, the unprivileged "nobody" when this process is the superuser
// (CI runs as root, and root writes anywhere).
enum class As { kSelf, kUnprivileged };

// Started through util-linux's setpriv, which every Debian system has.
inline std::vector<std::string> Launcher(As as) {
  if (as == As::kSelf || geteuid() != 0) return {};
  return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

inline pid_t Spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err, As as = As::kSelf) {
  std::vector<std::string> argv = Launcher(as);
  argv.push_back(Program());
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

struct Result {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out, err;
};

inline Result RunProgram(const std::vector<std::string>& args, const fs::path& scratch, As as = As::kSelf) {
  const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  Result r;
  pid_t pid = Spawn(args, out, err, as);
  if (pid < 0) return r;
  int ws = 0;
  waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

// The numbers of a summary line, counters included, by key.
inline std::map<std::string, double> Numbers(const std::string& json) {
  std::map<std::string, double> out;
  std::regex field("\"([a-z_]+)\":(-?[0-9.eE+]+)");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), field); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = std::stod((*it)[2]);
  return out;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

}  // namespace soak
