// The benchmark program: Google Benchmark's usual console output, then a short
// table of the medians over the repetitions (or the single run without
// --benchmark_repetitions), the engine / raw Box2D ratios and the targets.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Print writes its target texts ("<= 1.3x", ">= 0.85x") as literals of its own, so a changed limit
// needs its text changed there as well.
constexpr double kMaxOverhead = 1.3;       // engine / raw Box2D, physics step
constexpr double kFrameBudgetUs = 1000;    // a normal-load duel frame stays far under this
constexpr double kMinShareOfLimit = 0.85;  // headless run / plain Box2D stepping the same world

struct Figure {
  double timeUs = 0;  // real time per iteration
  std::map<std::string, double> counters;
  std::string label;
  bool failed = false;
  std::string error;
};

// The library hands over times already scaled to the benchmark's own unit, so one reporting in
// milliseconds gives 2.5 for 2500 us; this brings the table to one scale.
double ToMicroseconds(double t, benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond: return t / 1e3;
    case benchmark::kMicrosecond: return t;
    case benchmark::kMillisecond: return t * 1e3;
    case benchmark::kSecond: return t * 1e6;
  }
  return t;
}

// "PhysicsStep/normal/iterations:250/manual_time_median" -> "PhysicsStep/normal"
std::string ShortName(std::string name) {
  // The order matters, since a tail is cut only at the very end of the name: "_median" has to go
  // before "/manual_time" becomes the end.
  for (const char* tail : {"_median", "/manual_time", "/real_time"})
    if (size_t at = name.rfind(tail); at != std::string::npos && at + std::string(tail).size() == name.size())
      name.erase(at);
  if (size_t at = name.find("/iterations:"); at != std::string::npos) name.erase(at);
  return name;
}

// Passes runs on to the usual console output as they arrive, keeps one Figure per short name, and
// prints the kept figures as the table once the library calls Finalize.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // With repetitions the separate runs are passed over and their median aggregate stands for
      // them; without, the lone run is itself the figure.
      const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      // A failed run is let through whatever its type, so that Print can show it as skipped with
      // its reason.
      if (!single && !median && !r.error_occurred) continue;
      Figure f;
      f.timeUs = ToMicroseconds(r.GetAdjustedRealTime(), r.time_unit);
      for (const auto& [k, c] : r.counters) f.counters[k] = c.value;
      f.label = r.report_label;
      f.failed = r.error_occurred;
      f.error = r.error_message;
      const std::string name = ShortName(r.benchmark_name());
      // A name takes its place in the table when first seen; a later accepted run under it
      // replaces the figure but not the place.
      if (!figures_.count(name)) order_.push_back(name);
      figures_[name] = f;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n== Medians ==\n");
    std::printf("%-48s %14s   %s\n", "figure", "median", "target");
    for (const std::string& name : order_) Print(name, figures_[name]);
    std::fflush(stdout);
  }

 private:
  static void Row(const std::string& what, const std::string& value, const std::string& target = "") {
    std::printf("%-48s %14s   %s\n", what.c_str(), value.c_str(), target.c_str());
  }
  static std::string Us(double us) {
    char b[32];
    if (us >= 1000)
      std::snprintf(b, sizeof b, "%.2f ms", us / 1000);
    else
      std::snprintf(b, sizeof b, "%.1f us", us);
    return b;
  }
  static std::string Times(double x) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2fx", x);
    return b;
  }
  // The caller compares the unrounded value: a ratio of 1.304 is printed as 1.30x and still misses
  // a limit of 1.3.
  static std::string Verdict(bool ok, const std::string& target) { return target + (ok ? "  ok" : "  MISSED"); }

  void Print(const std::string& name, Figure& f) {
    if (f.failed) {
      Row(name, "skipped", f.error);
      return;
    }
    auto c = [&](const char* k) { return f.counters.count(k) ? f.counters[k] : 0.0; };
    // A search backwards from position 0 can match only at the front, so this is a prefix test; 12
    // here and 10 below are the lengths of the prefixes cut off.
    if (name.rfind("PhysicsStep/", 0) == 0) {
      const std::string load = name.substr(12);
      Row("physics step, " + load + ": engine", Us(c("engine_us")));
      Row("physics step, " + load + ": raw Box2D, same world", Us(c("raw_us")));
      Row("physics step, " + load + ": engine / raw Box2D", Times(c("ratio")),
          Verdict(c("ratio") <= kMaxOverhead, "<= 1.3x"));
    } else if (name.rfind("DuelFrame/", 0) == 0) {
      const std::string load = name.substr(10);
      const bool normal = load == "normal";
      // The limit is a quarter of the budget, 250 us, and only the normal load is held to it.
      Row("whole duel frame, no rendering, " + load, Us(f.timeUs),
          normal ? Verdict(f.timeUs < kFrameBudgetUs / 4, "far under 1 ms") : "");
    } else if (name == "HeadlessRun") {
      char speeds[64];
      std::snprintf(speeds, sizeof speeds, "%.0fx / %.0fx", c("run_speed"), c("limit_speed"));
      Row("headless run / Box2D limit, sim speed", speeds);
      Row("headless run: Box2D's share of a frame", Times(c("of_limit")),
          Verdict(c("of_limit") >= kMinShareOfLimit, ">= 0.85x"));
    } else if (name == "SinF" || name == "SinCosF" || name == "CosF" || name == "ExpF" || name == "Atan2F") {
      Row("shared " + name + " / the C library's, per call", Times(c("shared_per_libm")));
    } else if (name == "SceneLoad") {
      Row("scene load \"MainScreen\"", Us(f.timeUs));
    } else if (name == "RenderedFrame") {
      Row("rendered frame, headless (" + f.label + ")", Us(f.timeUs));
      Row("  of which drawing", Us(c("draw_us")));
    } else {
      Row(name + (f.label.empty() ? "" : " (" + f.label + ")"), Us(f.timeUs));
    }
  }

  // The map sorts by name, so the order of arrival is kept here.
  std::vector<std::string> order_;
  std::map<std::string, Figure> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken the library's own flags out of argv, so whatever remains is unknown and
  // ends the program with 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
