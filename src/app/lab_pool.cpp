// The batch on several processes: one worker process per unit, its rows read
// back over a pipe, a progress line, and a clear error when a worker stops early.
#include "app/lab_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace app::lab {
namespace {

// The parent's view of one child process. A pid of -1 means that Spawn failed, and the parent owns
// fd, the pipe's read end, until it closes it.
struct Worker {
  pid_t pid = -1;
  int fd = -1;
  int unit = 0;
  // Bytes received after the last newline; one read may stop in the middle of a row.
  std::string buffer;
  bool ended = false;  // sent its "end" line
};

// write may take only part of the data, so this goes on from where it stopped and retries when a
// signal interrupts it.
bool WriteAll(int fd, const std::string& s) {
  size_t at = 0;
  while (at < s.size()) {
    const ssize_t n = ::write(fd, s.data() + at, s.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// A worker process starts from the lab's untouched state and plays one unit: so
// nothing one match leaves in the process can reach another, whatever the jobs.
Worker Spawn(const Batch& b, int unit, const std::string& logPath, std::string* error) {
  int fds[2];
  Worker w;
  if (::pipe(fds) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return w;
  }
  // Text still buffered here would be copied into the child by fork and could come out a second
  // time.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    *error = std::string("cannot start a worker: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return w;
  }
  if (pid == 0) {
    ::close(fds[0]);
    // The game's own log lines are not the lab's output: they go to DIR/lab.log.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // If the log cannot be opened the output is discarded; it must not mix with the progress line
    // on the parent's stderr.
    const int sink = log >= 0 ? log : ::open("/dev/null", O_WRONLY);
    if (sink >= 0) {
      ::dup2(sink, 1);
      ::dup2(sink, 2);
    }
    bool ok = true;
    // After a failed write no more rows are sent, and the unit ends with status 3 and no "end"
    // line.
    RunUnit(b, unit, [&](const Row& r) { ok = ok && WriteAll(fds[1], "row " + ToCsv(r) + "\n"); });
    // Sent only when every row went out, so the parent can tell a finished unit from one that
    // broke off between rows. The _exit that follows skips the exit handlers and static
    // destructors inherited from the parent.
    ok = ok && WriteAll(fds[1], "end\n");
    ::_exit(ok ? 0 : 3);
  }
  ::close(fds[1]);
  // The parent has closed its write end by now, before any later fork can copy it. The child
  // therefore holds the only one, and its exit is what makes read return 0 in RunUnits.
  w.pid = pid;
  w.fd = fds[0];
  w.unit = unit;
  return w;
}

// Rounds to whole seconds first: 59.6 gives "1:00" and 3725 gives "1:02:05". Negative, infinite
// and NaN times, such as an ETA without a rate yet, become "?".
std::string Clock(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "?";
  const long s = std::lround(seconds);
  char buf[32];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

class Progress {
 public:
  explicit Progress(int64_t total) : total_(total), tty_(::isatty(2) == 1), start_(Now()) {}
  void Update(int64_t done, bool last = false) {
    const double now = Now(), elapsed = now - start_;
    const int tenth = total_ > 0 ? static_cast<int>(done * 10 / total_) : 10;
    // A terminal line is redrawn at most every 0.2 s, except for the last one, which is always
    // drawn. Elsewhere, as in a log file, a line appears only when another tenth is reached: of 40
    // matches, 3 done is still tenth 0 and 4 done is tenth 1.
    if (tty_ ? !last && now - shown_ < 0.2 : tenth == lastTenth_) return;
    shown_ = now;
    lastTenth_ = tenth;
    const double rate = elapsed > 0 ? done / elapsed : 0;
    const double eta = rate > 0 ? (total_ - done) / rate : NAN;
    constexpr int kWidth = 30;
    // Integer division rounds down, so the bar is full only when all is done: 10 of 40 fills 7 of
    // 30 cells.
    const int filled = total_ > 0 ? static_cast<int>(kWidth * done / total_) : kWidth;
    char line[200];
    std::snprintf(line, sizeof line, "[%s%s] %lld/%lld matches  %.1f/s  elapsed %s  ETA %s",
                  std::string(filled, '#').c_str(), std::string(kWidth - filled, '.').c_str(),
                  static_cast<long long>(done), static_cast<long long>(total_), rate, Clock(elapsed).c_str(),
                  last ? "0:00" : Clock(eta).c_str());
    if (tty_)
      std::fprintf(stderr, "\r%s%s", line, last ? "\n" : "");
    else
      std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
  }
  double Elapsed() const { return Now() - start_; }

 private:
  static double Now() {
    // A steady clock, so setting the system time during a batch does not distort the rate or the
    // ETA.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  int64_t total_;
  bool tty_;
  // The starting values of -1 here and in lastTenth_ let the very first update through in both
  // modes.
  double start_, shown_ = -1;
  int lastTenth_ = -1;
};

}  // namespace

// Keeps up to `jobs` workers going over the units [first, last), collecting their rows as they
// arrive. The first failure stops everything and returns false with *error set; *rows may then
// hold some of the rows.
bool RunUnits(const Batch& b, int first, int last, int jobs, const std::string& logPath, std::vector<Row>* rows,
              std::string* error) {
  std::vector<Worker> running;
  int next = first;
  const int64_t total = static_cast<int64_t>(last - first) * b.MatchesPerUnit();
  Progress progress(total);
  progress.Update(0, false);
  bool failed = false;
  while (!failed && (next < last || !running.empty())) {
    while (!failed && next < last && static_cast<int>(running.size()) < jobs) {
      Worker w = Spawn(b, next, logPath, error);
      if (w.pid < 0) {
        failed = true;
        break;
      }
      running.push_back(std::move(w));
      ++next;
    }
    // Built anew each round in the order of `running`, so the same index means the same worker in
    // both lists. The loop below has to keep them in step.
    std::vector<pollfd> fds;
    for (const Worker& w : running) fds.push_back({w.fd, POLLIN, 0});
    if (fds.empty()) break;
    // After a timeout or an interrupting signal no revents are set, so the loop below passes over
    // every worker and the next round polls again.
    if (::poll(fds.data(), fds.size(), 500) < 0 && errno != EINTR) {
      *error = std::string("poll failed: ") + std::strerror(errno);
      failed = true;
      break;
    }
    for (size_t i = 0; i < running.size();) {
      Worker& w = running[i];
      // A hangup counts as ready too: leftover data is read first, and then the read returning 0
      // leads to the clean-up.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        ++i;
        continue;
      }
      char buf[8192];
      // One read per worker and round, so a busy worker does not hold up the others.
      const ssize_t n = ::read(w.fd, buf, sizeof buf);
      if (n > 0) {
        w.buffer.append(buf, static_cast<size_t>(n));
        // Takes out only complete lines; a tail such as "row 12" without its newline waits in the
        // buffer for the next read.
        for (size_t nl; (nl = w.buffer.find('\n')) != std::string::npos;) {
          const std::string line = w.buffer.substr(0, nl);
          w.buffer.erase(0, nl + 1);
          Row r;
          if (line == "end") {
            w.ended = true;
          } else if (line.rfind("row ", 0) == 0 && FromCsv(line.substr(4), &r)) {
            rows->push_back(r);
          } else {
            *error = "worker of unit " + std::to_string(w.unit) + " sent a line that is not a row";
            failed = true;
          }
        }
        // Counts rows, not units, so progress also moves within a long journey.
        progress.Update(static_cast<int64_t>(rows->size()));
        ++i;
        continue;
      }
      // The index is not advanced, so the same worker is read again at once.
      if (n < 0 && errno == EINTR) continue;
      // End of its output: the worker is done, one way or the other.
      ::close(w.fd);
      // The wait also reaps the child, which would otherwise remain as a zombie.
      int status = 0;
      ::waitpid(w.pid, &status, 0);
      // All three must hold: the "end" line, a normal exit and status 0. A worker that sent its
      // rows and then crashed still fails the batch.
      if (!w.ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "the worker of unit " + std::to_string(w.unit) + " stopped before its end (" +
                 (WIFSIGNALED(status) ? std::string("signal ") + std::to_string(WTERMSIG(status))
                                      : "status " + std::to_string(WEXITSTATUS(status))) +
                 "); its log lines are in " + logPath;
        failed = true;
      }
      // Both lists lose the same index, and i stays because the next worker moves into its place.
      // The reference w must not be used after this.
      running.erase(running.begin() + static_cast<long>(i));
      fds.erase(fds.begin() + static_cast<long>(i));
    }
  }
  for (Worker& w : running) {  // after a failure: stop the rest
    ::kill(w.pid, SIGKILL);
    ::close(w.fd);
    ::waitpid(w.pid, nullptr, 0);
  }
  if (failed) {
    // Moves off the unfinished progress line, so the caller's error starts on a line of its own.
    std::fprintf(stderr, "\n");
    return false;
  }
  progress.Update(static_cast<int64_t>(rows->size()), true);
  // Rows arrive in whatever order the workers produce them; sorting by id makes the result the
  // same for any number of jobs.
  std::sort(rows->begin(), rows->end(), [](const Row& a, const Row& c) { return a.id < c.id; });
  const double secs = progress.Elapsed();
  std::fprintf(stderr, "%lld matches in %.1f s on %d jobs: %.2f matches/s, %.2f per job\n",
               static_cast<long long>(rows->size()), secs, jobs, secs > 0 ? rows->size() / secs : 0,
               secs > 0 ? rows->size() / secs / jobs : 0);
  return true;
}

}  // namespace app::lab
