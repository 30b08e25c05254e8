/*
 * Worker threads lease pending jobs from the store, decode each replay and run the game program on
 * it in a bounded child process. The score_best it prints must equal the reported score, and the
 * result goes back as a verdict. Each worker keeps its own store connection, so the threads share
 * only the stop flag and the wake counter, both guarded by one mutex. The header checks and the
 * digest work on the replay's text alone and start no process. Stale temp folders are cleared
 * before the first worker starts, and stopping joins the workers.
 */
#include "server/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "common/replay_header.h"
#include "server/crypto.h"
#include "server/log.h"
#include "server/start_rule.h"
#include "server/store.h"

namespace server {
namespace {

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Runs with a 10 second budget and no memory limits (0 skips both), and gives "" when the program
// cannot be run or fails.
std::string OwnVersion(const std::string& replayer) {
  std::string out, why;
  if (!RunBounded({replayer, "--version"}, "/", 10, 0, 4096, out, why)) return "";
  // "tallowmoor 0.1.0\n" -> "0.1.0"
  const size_t space = out.find(' ');
  std::string v = space == std::string::npos ? out : out.substr(space + 1);
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r' || v.back() == ' ')) v.pop_back();
  return v;
}

}  // namespace

// Forks, reads the child's stdout until end of file, the deadline or the size cap, then reaps it.
// `why` must come in empty, since success is judged by it still being empty. `output` is appended
// to, so text already in it counts against maxOutput, and a failed run can leave partial output
// there.
bool RunBounded(const std::vector<std::string>& argv, const std::string& workDir, int seconds, int memoryMb,
                size_t maxOutput, std::string& output, std::string& why) {
  int pipeFds[2];
  // Close-on-exec keeps a child forked by another worker from holding this pipe's write end, which
  // would delay end of file here.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    why = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // Arguments and environment are built before the fork, because allocating in the child of a
  // threaded process can deadlock. The pointers borrow from argv and home, which outlive the exec.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string home = "HOME=" + workDir;
  // This replaces the server's environment entirely, and HOME puts the program's home files in the
  // work folder.
  char* env[] = {const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>(home.c_str()),
                 const_cast<char*>("SDL_VIDEODRIVER=dummy"), const_cast<char*>("SDL_AUDIODRIVER=dummy"), nullptr};
  const pid_t pid = fork();
  if (pid < 0) {
    why = std::string("fork: ") + std::strerror(errno);
    close(pipeFds[0]);
    close(pipeFds[1]);
    return false;
  }
  if (pid == 0) {
    // Child: only async-signal-safe calls until exec. It dies with the server,
    // even a killed one, so no replay outlives it.
    setpgid(0, 0);
    // The kernel ties this signal to the thread that forked, not the whole process; that thread
    // stays in this function until the child is reaped.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (memoryMb > 0) {
      rlimit mem{static_cast<rlim_t>(memoryMb) << 20, static_cast<rlim_t>(memoryMb) << 20};
      setrlimit(RLIMIT_DATA, &mem);
    }
    // With 30 seconds the soft limit is 31 and the hard one 32. CPU time adds up over all threads
    // of the child, so a busy threaded run can reach it before the wall clock does.
    rlimit cpu{static_cast<rlim_t>(seconds) + 1, static_cast<rlim_t>(seconds) + 2};
    setrlimit(RLIMIT_CPU, &cpu);
    rlimit fsize{64u << 20, 64u << 20};
    setrlimit(RLIMIT_FSIZE, &fsize);
    rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
    if (memoryMb > 0) {
      // Address space too: a replay must not map what RLIMIT_DATA does not count.
      rlimit as{static_cast<rlim_t>(memoryMb) << 21, static_cast<rlim_t>(memoryMb) << 21};
      // Shifting by 21 rather than 20 gives twice the data limit: 1024 MB of heap goes with 2 GiB
      // of address space.
      setrlimit(RLIMIT_AS, &as);
    }
    rlimit files{64, 64};  // the game opens a handful
    setrlimit(RLIMIT_NOFILE, &files);
    rlimit procs{2048, 2048};  // counts the whole user's threads, so not tight; stops a fork bomb
    setrlimit(RLIMIT_NPROC, &procs);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    // The copy made by dup2 lacks the close-on-exec flag, so stdout survives the exec. It must
    // come before close_range, which closes the original descriptor.
    dup2(pipeFds[1], 1);
    dup2(devnull, 2);
    // Nothing of the server's (client sockets, the database, the listener) goes along.
    close_range(3, ~0u, 0);
    // _exit skips the exit handlers and stdio buffers copied from the server. The parent reports
    // 126 for a missing work folder and 127 for a failed exec as exit statuses.
    if (chdir(workDir.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), env);
    _exit(127);
  }
  // While the parent held its own write end, read would never see end of file.
  close(pipeFds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool timedOut = false, tooMuch = false;
  char buf[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{pipeFds[0], POLLIN, 0};
    // Waits at most a second at a time; a quiet poll loops back and the time left is worked out
    // again.
    const int r = poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Checked before appending, so output read here never passes the cap: with a cap of 4096 and
    // 4000 bytes held, a chunk of 200 is dropped whole.
    if (output.size() + static_cast<size_t>(n) > maxOutput) {
      tooMuch = true;
      break;
    }
    output.append(buf, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  // The negative pid addresses the process group the child made for itself, so its own children
  // die too.
  if (timedOut || tooMuch) kill(-pid, SIGKILL);
  int status = 0;
  // After EOF the child is exiting; give it the rest of the budget, then kill.
  for (;;) {
    // Does not block, because a child can close stdout and keep running; the loop must still
    // notice the deadline.
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline + std::chrono::seconds(1)) {
      kill(-pid, SIGKILL);
      timedOut = true;
      waitpid(pid, &status, 0);
      break;
    }
    usleep(5000);
  }
  kill(-pid, SIGKILL);  // anything it left behind in its group
  // Timeout and size cap come first, since both end in SIGKILL and would otherwise read as "killed
  // by signal 9".
  if (timedOut)
    why = "ran past its " + std::to_string(seconds) + " s budget";
  else if (tooMuch)
    why = "wrote more than " + std::to_string(maxOutput) + " bytes";
  else if (WIFSIGNALED(status))
    why = std::string("killed by signal ") + std::to_string(WTERMSIG(status));
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    why = "exit status " + std::to_string(WEXITSTATUS(status));
  return why.empty();
}

Verifier::Verifier(VerifierOptions options, StoreFactory* factory) : options_(std::move(options)), factory_(factory) {
  if (options_.builds.empty()) {
    // If this yields nothing, builds stays empty and Check refuses every replay.
    std::string v = OwnVersion(options_.replayer);
    if (!v.empty())
      options_.builds.push_back(v);
    else
      LogEvent("warn", {{"event", "replayer_unusable"}, {"replayer", options_.replayer}});
  }
  if (!factory_) return;
  CleanStaleFolders();
  for (int i = 0; i < options_.workers; ++i) threads_.emplace_back([this] { Work(); });
}

Verifier::~Verifier() { Stop(); }

// A worker in the middle of a replay finishes it before the join returns. A second call, such as
// the destructor's, finds no threads left.
void Verifier::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

// A counter rather than a flag: a worker compares it with the value it saw before claiming, so a
// wake between its claim and its wait is not lost.
void Verifier::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++wakes_;
  }
  wake_.notify_one();
}

std::string Verifier::Digest(const std::string& replay, const common::ReplayHeader& h) {
  std::string run =
      "seed " + std::to_string(h.seed) + "\nscene " + h.scene + "\nframes " + std::to_string(h.frames) + "\n";
  for (const common::ReplayHeader::Setting& st : h.settings) run += "setting " + st.key + "=" + st.value + "\n";
  // The clamp keeps substr from throwing when the offset lies past the end; then only the header
  // fields are hashed.
  return Sha256Hex(run + replay.substr(std::min(h.eventsAt, replay.size())));
}

void Verifier::CleanStaleFolders() const {
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) return;
  for (const auto& entry : std::filesystem::directory_iterator(tmp, ec)) {
    const std::string name = entry.path().filename().string();
    // tallow-replay-<pid>-XXXXXX: the pid of the process that made it.
    const std::string prefix = "tallow-replay-";
    if (name.rfind(prefix, 0) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (pid <= 0 || !end || *end != '-' || end == name.c_str() + prefix.size()) continue;
    // Signal 0 only probes: ESRCH means the process is gone, while a permission error means it
    // lives and its folder stays. A folder with our own pid is a leftover of an earlier process,
    // as no worker has started yet.
    if ((kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) || pid == getpid()) {
      std::error_code rm;
      if (entry.is_directory(rm) && !entry.is_symlink(rm)) std::filesystem::remove_all(entry.path(), rm);
    }
  }
}

Verifier::Header Verifier::Check(const std::string& replay) const {
  Header h;
  if (replay.empty()) return h.error = "the replay is empty", h;
  if (replay.size() > options_.maxReplayBytes)
    return h.error = "the replay is over " + std::to_string(options_.maxReplayBytes) + " bytes", h;
  // The binary block after the header is the replayer's to check (it has a CRC).
  std::string why;
  if (!common::ReadReplayHeader(replay, &h.replay, &why)) return h.error = "the replay's header is damaged: " + why, h;
  h.build = h.replay.build;
  // Clamped so that a huge unsigned count cannot turn negative; the frame limit below then rejects
  // it.
  h.frames = static_cast<int64_t>(std::min<uint64_t>(h.replay.frames, INT64_MAX));
  int64_t best = 0;
  if (common::SettingInt(h.replay, "scoreBest", &best)) h.startBest = best;
  bool known = false;
  for (const std::string& b : options_.builds) known |= b == h.build;
  if (!known) return h.error = "replays of build '" + h.build.substr(0, 40) + "' cannot be checked here", h;
  if (h.frames <= 0 || h.frames > options_.maxFrames)
    return h.error = "the replay is longer than " + std::to_string(options_.maxFrames) + " frames", h;
  return h;
}

std::string Verifier::Sanitized(const std::string& replay) {
  const size_t events = replay.find("\nevents ");
  if (events == std::string::npos) return replay;
  // The head keeps the newline before "events", so every line in it ends with one and the find
  // below always succeeds. The binary events are copied untouched.
  std::string head = replay.substr(0, events + 1), out;
  for (size_t at = 0; at < head.size();) {
    const size_t end = head.find('\n', at);
    const std::string line = head.substr(at, end - at + 1);
    if (line.rfind("config games_service_url=", 0) != 0) out += line;
    at = end + 1;
  }
  return out + replay.substr(events + 1);
}

Verifier::Outcome Verifier::Replay(const std::string& replay) const {
  Outcome out;
  std::string base =
      std::filesystem::temp_directory_path().string() + "/tallow-replay-" + std::to_string(getpid()) + "-XXXXXX";
  // mkdtemp overwrites the X's in place, so base then holds the real folder name.
  if (!mkdtemp(base.data())) {
    out.why = std::string("temp folder: ") + std::strerror(errno);
    return out;
  }
  const std::string file = base + "/match.replay";
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const std::string bytes = Sanitized(replay);
  bool written = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (fd >= 0) close(fd);
  std::string output;
  if (!written)
    out.why = "cannot write the replay";
  else if (RunBounded({options_.replayer, "--headless", "--no-save", "--replay", file, "--summary", "-"}, base,
                      options_.seconds, options_.memoryMb, 1 << 20, output, out.why)) {
    // The summary is the last JSON object on stdout.
    const size_t start = output.rfind("\n{") == std::string::npos ? output.find('{') : output.rfind("\n{") + 1;
    // Parsing without exceptions turns broken JSON into a value that is not an object, so it falls
    // to the error below.
    nlohmann::json summary =
        start == std::string::npos ? nlohmann::json() : nlohmann::json::parse(output.substr(start), nullptr, false);
    if (summary.is_object() && summary.contains("score_best") && summary["score_best"].is_number_integer()) {
      out.ran = true;
      out.score = summary["score_best"].get<int64_t>();
      std::map<std::string, int64_t> levels;
      // Wealth needs coins and every upgrade level; if one is missing, endWealth stays -1 and
      // nothing is earned, but the score still counts.
      bool all = summary.contains("coins") && summary["coins"].is_number();
      for (const UpgradeLine& line : kUpgradeLines) {
        all = all && summary.contains(line.summaryKey) && summary[line.summaryKey].is_number();
        if (all) levels[line.setting] = summary[line.summaryKey].get<int64_t>();
      }
      if (all) out.endWealth = WealthOf(summary["coins"].get<int64_t>(), levels);
    } else {
      out.why = "the replay gave no summary with score_best";
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  return out;
}

// Takes the connection by reference, so one reopened here stays with the worker for its next job.
void Verifier::WriteVerdict(std::unique_ptr<Store>& db, const std::string& player, const std::string& report, bool ok,
                            int64_t earned) {
  // Random, never derived from the player: a board shows it to everyone.
  const std::string replayId = RandomHex(16);
  for (int attempt = 0;; ++attempt) {
    try {
      if (!db) db = factory_->Open();
      db->Verdict(player, report, ok, earned, replayId);
      return;
    } catch (const std::exception& e) {
      LogEvent("error",
               {{"event", "verdict_write_failed"}, {"report", report}, {"attempt", attempt + 1}, {"error", e.what()}});
      db.reset();  // the connection may be what failed
    }
    // Until the database is back; if this process stops first, the lease runs
    // out and another replayer judges the job again.
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits 100, 200, 400 ms and so on up to 3200, then 5000 each time; capping the shift at 6
    // keeps it from overflowing.
    if (wake_.wait_for(lock, std::chrono::milliseconds(std::min(5000, 100 << std::min(attempt, 6))),
                       [&] { return stopping_; }))
      return;
  }
}

void Verifier::Work() {
  std::unique_ptr<Store> db;
  for (;;) {
    uint64_t seen = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      // Must be read before claiming a job, or a wake arriving during the claim would go
      // unnoticed.
      seen = wakes_;
    }
    std::optional<VerifyJobRow> job;
    try {
      if (!db) db = factory_->Open();
      job = db->ClaimJob(NowSeconds(), LeaseSeconds());
    } catch (const std::exception& e) {
      LogEvent("error", {{"event", "verify_claim_failed"}, {"error", e.what()}});
      // The job is still empty here, so the idle wait below also spaces out retries.
      db.reset();  // a fresh connection next time
    }
    if (!job) {
      // Idle: poll now and then (jobs may come from other processes), sooner when woken.
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(500), [&] { return stopping_ || wakes_ != seen; });
      continue;
    }
    std::string bytes;
    Outcome o;
    if (!common::DecodeBase64(job->replay, bytes))
      o.why = "the stored replay is not base64";
    else
      o = Replay(bytes);
    const bool ok = o.ran && o.score == job->score;
    // A start of 120 and an end of 150 earns 30; an end that is lower, equal or unknown (-1) earns
    // 0.
    const int64_t earned = ok && o.endWealth > job->startWealth ? o.endWealth - job->startWealth : 0;
    LogEvent(ok ? "info" : "warn", {{"event", "replay_checked"},
                                    {"report", job->reportId},
                                    {"score", job->score},
                                    {"replayed", o.score},
                                    {"verified", ok},
                                    {"earned", earned},
                                    {"why", o.ran ? (ok ? "" : "the replay gives another score") : o.why}});
    WriteVerdict(db, job->playerId, job->reportId, ok, earned);
  }
}

}  // namespace server
