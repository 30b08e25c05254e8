// The lab's command line: a batch (or one shard of it) into an output folder,
// or the shards of one batch merged into one; then the report.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/lab.h"
#include "app/lab_output.h"
#include "app/lab_pool.h"
#include "app/source_dir.h"
#include "engine/storage/safe_file.h"
#include "engine/storage/settings_text.h"
#include "scenes/sounds.h"

#ifndef TALLOW_VERSION
// Used when the build defines no version; the value ends up as "build" in lab.json.
#define TALLOW_VERSION "dev"
#endif

// POSIX leaves this declaration to the program; it passes the lab's own environment on to the
// report script.
extern char** environ;

namespace app::lab {
namespace {

namespace fs = std::filesystem;

constexpr int kFormat = 1;

void Say(const std::string& line) { std::fprintf(stderr, "tallowmoor-lab: %s\n", line.c_str()); }

// matplotlib draws the report; a missing Python is said, the CSV stays.
int MakeReport(const fs::path& dir, const std::string& script) {
  // Debian's own Python first: its python3-matplotlib is what install-deps puts there,
  // whatever other Python a PATH may find first.
  const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  // argv below points into these strings, so args must stay alive and unchanged until the spawn.
  // The null pointer at the end is how the new process finds the end of its arguments.
  std::vector<std::string> args = {python, script, dir.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // Returns an error number instead of setting errno. A name with a slash is used as a path, while
  // the bare "python3" is looked up in PATH.
  if (posix_spawnp(&pid, python.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    Say("cannot run python3 for the report; matches.csv is written (install python3-matplotlib)");
    return 1;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // WEXITSTATUS means something only after a normal exit, so that is tested first; a script killed
  // by a signal counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Say("the report script failed; matches.csv is written (" + script + ")");
    return 1;
  }
  std::fprintf(stderr, "report: %s\n", (dir / "report" / "index.md").c_str());
  return 0;
}

// Accepts digits only, because strtoull alone would skip blanks and turn "-1" into a huge number.
// Twenty characters are enough for UINT64_MAX; a larger value of that length, such as
// 99999999999999999999, is caught through errno. On false *out keeps its old value.
bool Whole(const std::string& s, uint64_t max, uint64_t* out) {
  if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  // strtoull sets errno on overflow but doesn't clear it on success, so an older error would
  // otherwise be taken for this one.
  errno = 0;
  const unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  if (errno != 0 || v > max) return false;
  *out = v;
  return true;
}

// The defaults in this text are typed by hand, not read from Batch or the code below, so a changed
// default has to be changed here as well.
const char* kHelp =
    "Usage: tallowmoor-lab --out DIR [options]\n"
    "       tallowmoor-lab --merge DIR... --out DIR\n"
    "Plays autoplayed matches (a fresh duel to the player's death) on several cores and writes\n"
    "DIR/matches.csv (one row per match), DIR/lab.json and a report in DIR/report/.\n\n"
    "Options:\n"
    "  --matches N             matches (with --progression: matches per journey; default 100)\n"
    "  --jobs J                processes at once (default: all cores)\n"
    "  --seed S                batch seed (default 1): same seed, same rows, whatever the jobs\n"
    "  --out DIR               output folder (made if missing)\n"
    "  --shard I/N             play only the I-th of N slices (0-based) of the batch\n"
    "  --progression STRATEGY  journeys: between matches spend coins by STRATEGY (none, cheapest, hp,\n"
    "                          balanced) and take the newest unlocked arrow kind\n"
    "  --players P             journeys with --progression (default 4)\n"
    "  --arrows newest|random  arrow kind for each match of a journey (default newest)\n"
    "  --set KEY=VALUE         a starting setting of every match or journey (repeatable)\n"
    "  --max-minutes M         end a match still going after M simulated minutes (default 30)\n"
    "  --no-report             write matches.csv and lab.json only\n"
    "  --report-script PATH    the report script (default: scripts/lab_report.py of the source tree)\n"
    "  --merge DIR...          join the outputs of the shards of one batch into --out\n"
    "  --help                  this text\n"
    "Exit status: 0 done, 1 a failure while running, 2 a bad command line or input folder.\n";

}  // namespace

// Reads the whole command line before it touches the output folder, so a bad option leaves nothing
// behind. After the folder checks it either merges and returns, or plays this shard's units and
// writes them. When a single-valued option is repeated, the last one wins.
int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  Batch b;
  Shard shard;
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string out, script = std::string(SourceDir()) + "/scripts/lab_report.py";
  std::vector<std::string> merge;
  bool report = true, merging = false;
  // Returns the exit status for a bad command line, so a check can report and leave in one
  // statement.
  auto bad = [](const std::string& why) {
    Say(why + " (see tallowmoor-lab --help)");
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i past it. The reference a still
    // names the option afterwards, since args itself doesn't change, so the messages can use it.
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) return false;
      *v = args[++i];
      return true;
    };
    std::string v;
    uint64_t n = 0;
    if (a == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--matches" || a == "--jobs" || a == "--players") {
      // The upper limit of 100000000 fits an int, which keeps the cast below from overflowing.
      if (!value(&v) || !Whole(v, 100000000, &n) || n == 0) return bad(a + " expects a whole number 1 or more");
      (a == "--matches" ? b.matches : a == "--jobs" ? jobs : b.players) = static_cast<int>(n);
    } else if (a == "--seed") {
      if (!value(&v) || !Whole(v, UINT64_MAX, &b.seed)) return bad("--seed expects a whole number 0 or more");
    } else if (a == "--max-minutes") {
      if (!value(&v) || !Whole(v, 100000, &n) || n == 0) return bad("--max-minutes expects a whole number 1 or more");
      // Minutes become simulated seconds: 30 gives 1800.
      b.maxMatchSeconds = 60.0 * static_cast<double>(n);
    } else if (a == "--out") {
      if (!value(&out) || out.empty()) return bad("--out expects a folder");
    } else if (a == "--report-script") {
      if (!value(&script) || script.empty()) return bad("--report-script expects a file");
    } else if (a == "--no-report") {
      report = false;
    } else if (a == "--shard") {
      if (!value(&v) || !ParseShard(v, &shard)) return bad("--shard expects I/N with 0 <= I < N, as in 0/4");
    } else if (a == "--progression") {
      if (!value(&v)) return bad("--progression expects a strategy: none, cheapest, hp or balanced");
      bool found = false;
      for (const auto& [name, s] : Strategies())
        if (name == v) b.strategy = s, found = true;
      if (!found) return bad("--progression: no strategy named '" + v + "'; use none, cheapest, hp or balanced");
      // Set only once the name is known; naming "none" also turns journeys on, just with that
      // strategy.
      b.progression = true;
    } else if (a == "--arrows") {
      if (!value(&v) || (v != "newest" && v != "random")) return bad("--arrows expects newest or random");
      b.arrows = v == "random" ? ArrowChoice::Random : ArrowChoice::Newest;
    } else if (a == "--set") {
      const size_t eq = value(&v) ? v.find('=') : std::string::npos;
      // The text goes through the settings parser as a line of its own, hence the added line end.
      // Exactly one undamaged value must come out, so a text holding two settings is refused.
      const eng::ParsedSettings parsed =
          eq == std::string::npos ? eng::ParsedSettings{} : eng::ParseSettingsText(v + "\n");
      if (eq == std::string::npos || parsed.Damaged() || parsed.values.size() != 1)
        return bad("--set expects KEY=VALUE with a whole number, as in coin=500");
      // Keyed by name, so a later --set of the same key replaces the earlier one.
      b.start[parsed.values.begin()->first] = parsed.values.begin()->second;
    } else if (a == "--merge") {
      // Takes folders up to the next argument that starts with "--": "--merge a b --out c"
      // collects a and b. A second --merge adds to the list.
      merging = true;
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) merge.push_back(args[++i]);
      if (merge.empty()) return bad("--merge expects the shard folders");
    } else {
      return bad("unknown option '" + a + "'");
    }
  }
  if (out.empty()) return bad("--out DIR is needed");
  std::error_code ec;
  fs::create_directories(out, ec);
  // Decides by what is there now instead of by ec, so a folder that already existed passes and a
  // plain file of that name does not.
  if (!fs::is_directory(out)) {
    Say("cannot make the folder " + out);
    return 2;
  }
  // Found before the first match, not after the whole batch: a folder the lab
  // cannot write into.
  if (eng::FileResult w = eng::ProbeWritable((fs::path(out) / "matches.csv").string()); !w.Ok()) {
    Say("cannot write into " + out + " (" + w.Describe() + ")");
    return 2;
  }
  {
    std::string earlier;
    // Only a notice: the run goes on either way. With both files present the text starts
    // "matches.csv and lab.json in".
    for (const char* name : {"matches.csv", "lab.json"})
      if (fs::exists(fs::path(out) / name, ec)) earlier += std::string(earlier.empty() ? "" : " and ") + name;
    if (!earlier.empty())
      Say(earlier + " in " + out + " will be replaced when this run is done" +
          (merging ? "" : "; the earlier lab.log is kept as lab.log.previous"));
  }
  std::string error;

  if (merging) {
    // Only the folders and the output count here; the batch, shard and jobs options have no effect
    // on a merge. On success error holds a message as well, which is printed below without the
    // lab's prefix.
    const int status = Merge(merge, out, &error);
    if (status != 0) {
      Say(error);
      return status;
    }
    std::fprintf(stderr, "%s\n", error.c_str());
    return report ? MakeReport(out, script) : 0;
  }

  // The lab's matches are silent: their worlds get the sounds' names only (the same
  // lists, so the same random draws), made once per process, here before the workers.
  scenes::Sounds();
  const int units = b.Units();
  // The shard's slice of the units, with to just past its last one, so to - from is the number to
  // play.
  const int from = shard.First(units), to = shard.Last(units);
  std::vector<Row> rows;
  // An earlier run's log is kept beside (lab.log.previous), not deleted at once.
  const std::string log = (fs::path(out) / "lab.log").string();
  // Has to happen before RunUnits gets the log path. The rename replaces an older
  // lab.log.previous, so one earlier log is kept, and a failed rename doesn't stop the run.
  if (fs::exists(log, ec)) fs::rename(log, log + ".previous", ec);
  // No more processes than units: 16 jobs for 5 units become 5. The inner bound keeps the count at
  // 1 when the slice is empty.
  if (!RunUnits(b, from, to, std::min(jobs, std::max(1, to - from)), log, &rows, &error)) {
    Say(error);
    return 1;
  }
  Json meta;
  meta["format"] = kFormat;
  meta["build"] = TALLOW_VERSION;
  meta["batch"] = BatchJson(b);
  meta["shard"] = std::to_string(shard.index) + "/" + std::to_string(shard.count);
  // Stored with the shard and the batch settings, so lab.json tells which part of which batch the
  // rows belong to.
  meta["units"] = {from, to};
  meta["rows"] = rows.size();
  if (!WriteBatch(out, meta, rows, &error)) {
    Say(error);
    return 1;
  }
  // The script is given just the folder, so the report can run only after WriteBatch has put the
  // files there. A failed report makes the exit status 1 although the rows are already written.
  return report ? MakeReport(out, script) : 0;
}

}  // namespace app::lab
