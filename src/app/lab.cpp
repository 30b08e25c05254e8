#include "app/lab.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "app/game_hooks.h"
#include "app/game_stats.h"
#include "app/runner.h"
#include "app/source_dir.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/storage/safe_file.h"
#include "engine/storage/settings.h"
#include "engine/storage/settings_text.h"
#include "game/bots/bot_stats.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/player/player_arrow_set.h"
#include "game/shop/shop.h"
#include "scenes/scenes.h"
#include "scenes/sounds.h"

#ifndef TALLOW_VERSION
#define TALLOW_VERSION "dev"
#endif

extern char** environ;

namespace app::lab {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr int kFormat = 1;

void Say(const std::string& line) { std::fprintf(stderr, "tallowmoor-lab: %s\n", line.c_str()); }

uint64_t Mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The shop's six upgrade lines, in the order the rows carry their levels.
struct Line {
  const char* key;
  int32_t game::Shop::*level;
  int32_t game::Shop::*price;
  int32_t top;
};
const Line kLines[6] = {
    {game::Keys::kHpPoint, &game::Shop::hpPoint, &game::Shop::hpPointPrice, game::Shop::kHpTop},
    {game::Keys::kStaminaPoint, &game::Shop::staminaPoint, &game::Shop::staminaPointPrice, game::Shop::kStaminaTop},
    {game::Keys::kStaminaRePoint, &game::Shop::staminaRePoint, &game::Shop::staminaRePointPrice,
     game::Shop::kStaminaReTop},
    {game::Keys::kDamagePoint, &game::Shop::damagePoint, &game::Shop::damagePointPrice, game::Shop::kDamageTop},
    {game::Keys::kMassPoint, &game::Shop::massPoint, &game::Shop::massPointPrice, game::Shop::kMassTop},
    {game::Keys::kHelmetPoint, &game::Shop::helmetPoint, &game::Shop::helmetPointPrice, game::Shop::kHelmetTop},
};

// The shop's own buttons' methods. A switch, not a table of member-function
// pointers: GCC 12's bounds sanitizer misreads the index into such a table.
void Buy(game::Shop& shop, int line) {
  switch (line) {
    case 0: shop.HpPointBuy(); break;
    case 1: shop.StaminaPointBuy(); break;
    case 2: shop.StaminaRePointBuy(); break;
    case 3: shop.DamagePointBuy(); break;
    case 4: shop.MassPointBuy(); break;
    case 5: shop.HelmetPointBuy(); break;
  }
}

void TakeArrow(game::Shop& shop, int kind) {
  switch (kind) {
    case 0: shop.Arrow0Set(); break;
    case 1: shop.Arrow1Set(); break;
    case 2: shop.Arrow2Set(); break;
    case 3: shop.Arrow3Set(); break;
  }
}

int Get(const std::map<std::string, int>& s, const char* key) {
  auto it = s.find(key);
  return it == s.end() ? 0 : it->second;
}

template <class T>
T* FindComponent(eng::World& w) {
  for (eng::GameObject* o : w.Objects())
    if (T* c = o->GetComponent<T>()) return c;
  return nullptr;
}

std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

}  // namespace

const std::vector<std::pair<std::string, Strategy>>& Strategies() {
  static const std::vector<std::pair<std::string, Strategy>> all = {{"none", Strategy::None},
                                                                    {"cheapest", Strategy::Cheapest},
                                                                    {"hp", Strategy::HpFirst},
                                                                    {"balanced", Strategy::Balanced}};
  return all;
}

std::string NameOf(Strategy s) {
  for (const auto& [name, value] : Strategies())
    if (value == s) return name;
  return "none";
}

uint64_t MatchSeed(uint64_t batchSeed, int player, int match) {
  return Mix(Mix(batchSeed) ^ (static_cast<uint64_t>(player) << 20) ^ static_cast<uint64_t>(match)) >> 1;
}

// --- rows -------------------------------------------------------------------------

const char* const kCsvHeader =
    "id,player,match,seed,arrow_kind,score,kills,coins_earned,coins_after,score_best_after,seconds,frames,"
    "player_arrows,bot_arrows,bots_spawned,cause,bot_hp,bots_alive,lvl_hp,lvl_stamina,lvl_stamina_re,lvl_damage,"
    "lvl_mass,lvl_helmet,journey_seconds";

std::string ToCsv(const Row& r) {
  std::ostringstream s;
  s << r.id << ',' << r.player << ',' << r.match << ',' << r.seed << ',' << r.arrow_kind << ',' << r.score << ','
    << r.kills << ',' << r.coins_earned << ',' << r.coins_after << ',' << r.score_best_after << ','
    << Fixed(r.seconds, 4) << ',' << r.frames << ',' << r.player_arrows << ',' << r.bot_arrows << ',' << r.bots_spawned
    << ',' << r.cause << ',' << Fixed(r.bot_hp, 3) << ',' << r.bots_alive;
  for (int l : r.lvl) s << ',' << l;
  s << ',' << Fixed(r.journey_seconds, 4);
  return s.str();
}

// Whole cells only: "12abc", "1e9" for a count, a sign on a seed, "nan" make the row damaged.
bool IntCell(const std::string& c, int* out) {
  auto [p, ec] = std::from_chars(c.data(), c.data() + c.size(), *out);
  return !c.empty() && ec == std::errc() && p == c.data() + c.size();
}
bool Int64Cell(const std::string& c, int64_t* out) {
  auto [p, ec] = std::from_chars(c.data(), c.data() + c.size(), *out);
  return !c.empty() && ec == std::errc() && p == c.data() + c.size();
}
bool UnsignedCell(const std::string& c, uint64_t* out) {
  auto [p, ec] = std::from_chars(c.data(), c.data() + c.size(), *out);
  return !c.empty() && c[0] != '-' && ec == std::errc() && p == c.data() + c.size();
}
bool RealCell(const std::string& c, double* out) {
  if (c.empty() || c.find_first_not_of("0123456789.-") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  *out = std::strtod(c.c_str(), &end);
  return errno == 0 && end == c.c_str() + c.size() && std::isfinite(*out);
}

bool FromCsv(const std::string& line, Row* out) {
  std::vector<std::string> f;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, ',')) f.push_back(cell);
  if (f.size() != 25) return false;
  Row r;
  size_t i = 0;
  int64_t id = 0;
  uint64_t seed = 0, frames = 0;
  bool ok = Int64Cell(f[i++], &id) && IntCell(f[i++], &r.player) && IntCell(f[i++], &r.match) &&
            UnsignedCell(f[i++], &seed) && IntCell(f[i++], &r.arrow_kind) && IntCell(f[i++], &r.score) &&
            IntCell(f[i++], &r.kills) && IntCell(f[i++], &r.coins_earned) && IntCell(f[i++], &r.coins_after) &&
            IntCell(f[i++], &r.score_best_after) && RealCell(f[i++], &r.seconds) && UnsignedCell(f[i++], &frames) &&
            IntCell(f[i++], &r.player_arrows) && IntCell(f[i++], &r.bot_arrows) && IntCell(f[i++], &r.bots_spawned);
  if (!ok) return false;
  r.cause = f[i++];
  ok = RealCell(f[i++], &r.bot_hp) && IntCell(f[i++], &r.bots_alive);
  for (int& l : r.lvl) ok = ok && IntCell(f[i++], &l);
  ok = ok && RealCell(f[i++], &r.journey_seconds);
  if (!ok || id < 0 || r.player < 0 || r.match < 0) return false;
  if (r.cause.empty() || r.cause.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) return false;
  r.id = id;
  r.seed = seed;
  r.frames = frames;
  *out = r;
  return true;
}

// --- one match, one shop visit, one unit -----------------------------------------

Row PlayMatch(const Batch& b, int player, int match, std::map<std::string, int>* settings) {
  Row r;
  r.player = player;
  r.match = match;
  r.id = static_cast<int64_t>(player) * b.MatchesPerUnit() + match;
  r.seed = MatchSeed(b.seed, player, match);
  r.arrow_kind = game::PlayerArrowSet::ClampKind(Get(*settings, game::Keys::kPlayerArrowSet));
  for (int i = 0; i < 6; ++i) r.lvl[i] = Get(*settings, kLines[i].key);
  const int coinsBefore = Get(*settings, game::Keys::kCoin);

  Options o;
  o.headless = true;
  o.autoplay = true;
  o.noSave = true;
  o.seed = r.seed;
  o.seedGiven = true;
  o.frames = static_cast<int64_t>(std::llround(b.maxMatchSeconds * 60));
  Runner run(o);
  run.StartFrom(*settings);
  run.DrawNothing();
  run.AddHooks(GameHooks(o));
  RunHooks end;
  bool died = false;
  end.afterFrame = [&](eng::World& w, uint64_t) {
    GameStats* stats = w.GetModule<GameStats>();
    if (!stats || !stats->death().dead || died) return;
    died = true;
    r.cause = stats->death().cause;
    r.score = stats->death().score;
    r.seconds = stats->death().matchSeconds;
    // How strong the opposition stood when the player fell.
    for (eng::GameObject* obj : w.Objects()) {
      if (obj->parent() || obj->name != game::Names::kBot || obj->destroyPending()) continue;
      auto* bot = obj->GetComponent<game::BotStats>();
      if (!bot || bot->deadBool) continue;
      ++r.bots_alive;
      r.bot_hp = std::max(r.bot_hp, static_cast<double>(bot->hp));
    }
    w.RequestQuit();
  };
  run.AddHooks(end);
  run.Run();
  const RunSummary& sum = run.summary();
  auto count = [&](const char* k) {
    auto it = sum.counters.find(k);
    return it == sum.counters.end() ? 0 : static_cast<int>(it->second);
  };
  if (!died) {
    r.cause = "timeout";
    r.seconds = sum.sim_seconds;
    r.score = count("kills");
  }
  r.frames = sum.frames;
  r.kills = count("kills");
  r.player_arrows = count("player_arrows");
  r.bot_arrows = count("bot_arrows");
  r.bots_spawned = count("bots_spawned");
  *settings = eng::Settings::Snapshot();
  r.coins_after = Get(*settings, game::Keys::kCoin);
  r.coins_earned = r.coins_after - coinsBefore;
  r.score_best_after = Get(*settings, game::Keys::kScoreBest);
  return r;
}

void VisitShop(const Batch& b, uint64_t random, std::map<std::string, int>* settings) {
  eng::Settings::UseMemoryOnly(*settings);
  eng::Random::Seed(random);
  {
    eng::World w;
    scenes::RegisterScenes(w);
    w.LoadSceneNow(game::Scenes::kSettingScreen);
    w.Frame(1.f / 60);  // the shop reads its levels as it starts
    game::Shop* shop = FindComponent<game::Shop>(w);
    game::Manager* manager = shop ? shop->Manager.get() : nullptr;
    if (shop && manager) {
      for (int guard = 0; guard < 10000 && b.strategy != Strategy::None; ++guard) {
        shop->LoadPoint();
        int pick = -1;
        for (int i = 0; i < 6; ++i) {
          const Line& l = kLines[i];
          const int level = shop->*l.level;
          const int32_t price = game::Shop::NextPrice(shop->*l.price, level);
          if (level >= l.top || price > manager->coin) continue;
          if (pick < 0) {
            pick = i;
            continue;
          }
          const Line& p = kLines[pick];
          const int32_t pickPrice = game::Shop::NextPrice(shop->*p.price, shop->*p.level);
          bool better = false;
          switch (b.strategy) {
            case Strategy::Cheapest: better = price < pickPrice; break;
            case Strategy::HpFirst: better = pick != 0 && price < pickPrice; break;
            case Strategy::Balanced:
              better = level < shop->*p.level || (level == shop->*p.level && price < pickPrice);
              break;
            case Strategy::None: break;
          }
          if (better) pick = i;
        }
        if (pick < 0) break;
        const int coinBefore = manager->coin;
        Buy(*shop, pick);
        if (manager->coin >= coinBefore) break;  // nothing was bought: never loop on it
      }
      // Arrow kinds open by best score.
      const int best = manager->scoreBest;
      const int needs[4] = {0, game::Shop::kArrow1Best, game::Shop::kArrow2Best, game::Shop::kArrow3Best};
      int unlocked = 0;
      for (int k = 0; k < 4; ++k)
        if (best >= needs[k]) unlocked = k;
      int kind = unlocked;
      if (b.arrows == ArrowChoice::Random) kind = static_cast<int>(Mix(random) % static_cast<uint64_t>(unlocked + 1));
      if (kind != eng::Settings::GetInt(game::Keys::kPlayerArrowSet)) TakeArrow(*shop, kind);
    }
  }
  *settings = eng::Settings::Snapshot();
  eng::Settings::Close();
}

void RunUnit(const Batch& b, int unit, const std::function<void(const Row&)>& row) {
  std::map<std::string, int> settings = b.start;
  if (!b.progression) {
    Row r = PlayMatch(b, unit, 0, &settings);
    r.journey_seconds = r.seconds;
    row(r);
    return;
  }
  double journey = 0;
  for (int k = 0; k < b.matches; ++k) {
    VisitShop(b, Mix(MatchSeed(b.seed, unit, k)), &settings);
    Row r = PlayMatch(b, unit, k, &settings);
    journey += r.seconds;
    r.journey_seconds = journey;
    row(r);
  }
}

// --- the batch on several processes -----------------------------------------------

namespace {

struct Worker {
  pid_t pid = -1;
  int fd = -1;
  int unit = 0;
  std::string buffer;
  bool ended = false;  // sent its "end" line
};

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
    const int sink = log >= 0 ? log : ::open("/dev/null", O_WRONLY);
    if (sink >= 0) {
      ::dup2(sink, 1);
      ::dup2(sink, 2);
    }
    bool ok = true;
    RunUnit(b, unit, [&](const Row& r) { ok = ok && WriteAll(fds[1], "row " + ToCsv(r) + "\n"); });
    ok = ok && WriteAll(fds[1], "end\n");
    ::_exit(ok ? 0 : 3);
  }
  ::close(fds[1]);
  w.pid = pid;
  w.fd = fds[0];
  w.unit = unit;
  return w;
}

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
    if (tty_ ? !last && now - shown_ < 0.2 : tenth == lastTenth_) return;
    shown_ = now;
    lastTenth_ = tenth;
    const double rate = elapsed > 0 ? done / elapsed : 0;
    const double eta = rate > 0 ? (total_ - done) / rate : NAN;
    constexpr int kWidth = 30;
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
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  int64_t total_;
  bool tty_;
  double start_, shown_ = -1;
  int lastTenth_ = -1;
};

// Runs units [first, last) on `jobs` processes; rows by id.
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
    std::vector<pollfd> fds;
    for (const Worker& w : running) fds.push_back({w.fd, POLLIN, 0});
    if (fds.empty()) break;
    if (::poll(fds.data(), fds.size(), 500) < 0 && errno != EINTR) {
      *error = std::string("poll failed: ") + std::strerror(errno);
      failed = true;
      break;
    }
    for (size_t i = 0; i < running.size();) {
      Worker& w = running[i];
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        ++i;
        continue;
      }
      char buf[8192];
      const ssize_t n = ::read(w.fd, buf, sizeof buf);
      if (n > 0) {
        w.buffer.append(buf, static_cast<size_t>(n));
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
        progress.Update(static_cast<int64_t>(rows->size()));
        ++i;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // End of its output: the worker is done, one way or the other.
      ::close(w.fd);
      int status = 0;
      ::waitpid(w.pid, &status, 0);
      if (!w.ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "the worker of unit " + std::to_string(w.unit) + " stopped before its end (" +
                 (WIFSIGNALED(status) ? std::string("signal ") + std::to_string(WTERMSIG(status))
                                      : "status " + std::to_string(WEXITSTATUS(status))) +
                 "); its log lines are in " + logPath;
        failed = true;
      }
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
    std::fprintf(stderr, "\n");
    return false;
  }
  progress.Update(static_cast<int64_t>(rows->size()), true);
  std::sort(rows->begin(), rows->end(), [](const Row& a, const Row& c) { return a.id < c.id; });
  const double secs = progress.Elapsed();
  std::fprintf(stderr, "%lld matches in %.1f s on %d jobs: %.2f matches/s, %.2f per job\n",
               static_cast<long long>(rows->size()), secs, jobs, secs > 0 ? rows->size() / secs : 0,
               secs > 0 ? rows->size() / secs / jobs : 0);
  return true;
}

Json BatchJson(const Batch& b) {
  Json j;
  j["seed"] = b.seed;
  j["matches"] = b.matches;
  j["players"] = b.progression ? b.players : 0;
  j["progression"] = b.progression ? NameOf(b.strategy) : "";
  j["arrows"] = b.arrows == ArrowChoice::Random ? "random" : "newest";
  j["start"] = Json::object();
  for (const auto& [k, v] : b.start) j["start"][k] = v;
  j["max_match_seconds"] = b.maxMatchSeconds;
  return j;
}

bool WriteText(const fs::path& path, const std::string& text, std::string* error) {
  const fs::path tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      *error = "cannot write " + tmp.string();
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    *error = "cannot write " + path.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool WriteOutput(const fs::path& dir, const Json& meta, const std::vector<Row>& rows, std::string* error) {
  std::string csv = std::string(kCsvHeader) + "\n";
  for (const Row& r : rows) csv += ToCsv(r) + "\n";
  return WriteText(dir / "matches.csv", csv, error) && WriteText(dir / "lab.json", meta.dump(2) + "\n", error);
}

bool ReadOutput(const fs::path& dir, Json* meta, std::vector<Row>* rows, std::string* error) {
  std::ifstream m(dir / "lab.json");
  if (!m) {
    *error = (dir / "lab.json").string() + ": missing (not a lab output folder?)";
    return false;
  }
  try {
    *meta = Json::parse(m);
    (void)meta->at("batch");
    (void)meta->at("shard").get<std::string>();
  } catch (const std::exception&) {
    *error = (dir / "lab.json").string() + ": not a lab description";
    return false;
  }
  std::ifstream c(dir / "matches.csv");
  std::string line;
  if (!std::getline(c, line) || line != kCsvHeader) {
    *error = (dir / "matches.csv").string() + ": missing or of another format";
    return false;
  }
  for (int n = 2; std::getline(c, line); ++n) {
    Row r;
    if (!FromCsv(line, &r)) {
      *error = (dir / "matches.csv").string() + ":" + std::to_string(n) + ": not a row";
      return false;
    }
    rows->push_back(r);
  }
  return true;
}

// matplotlib draws the report; a missing Python is said, the CSV stays.
int MakeReport(const fs::path& dir, const std::string& script) {
  // Debian's own Python first: its python3-matplotlib is what install-deps puts there,
  // whatever other Python a PATH may find first.
  const std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  std::vector<std::string> args = {python, script, dir.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, python.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    Say("cannot run python3 for the report; matches.csv is written (install python3-matplotlib)");
    return 1;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Say("the report script failed; matches.csv is written (" + script + ")");
    return 1;
  }
  std::fprintf(stderr, "report: %s\n", (dir / "report" / "index.md").c_str());
  return 0;
}

bool Whole(const std::string& s, uint64_t max, uint64_t* out) {
  if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  const unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  if (errno != 0 || v > max) return false;
  *out = v;
  return true;
}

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

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  Batch b;
  Shard shard;
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string out, script = std::string(SourceDir()) + "/scripts/lab_report.py";
  std::vector<std::string> merge;
  bool report = true, merging = false;
  auto bad = [](const std::string& why) {
    Say(why + " (see tallowmoor-lab --help)");
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
      if (!value(&v) || !Whole(v, 100000000, &n) || n == 0) return bad(a + " expects a whole number 1 or more");
      (a == "--matches" ? b.matches : a == "--jobs" ? jobs : b.players) = static_cast<int>(n);
    } else if (a == "--seed") {
      if (!value(&v) || !Whole(v, UINT64_MAX, &b.seed)) return bad("--seed expects a whole number 0 or more");
    } else if (a == "--max-minutes") {
      if (!value(&v) || !Whole(v, 100000, &n) || n == 0) return bad("--max-minutes expects a whole number 1 or more");
      b.maxMatchSeconds = 60.0 * static_cast<double>(n);
    } else if (a == "--out") {
      if (!value(&out) || out.empty()) return bad("--out expects a folder");
    } else if (a == "--report-script") {
      if (!value(&script) || script.empty()) return bad("--report-script expects a file");
    } else if (a == "--no-report") {
      report = false;
    } else if (a == "--shard") {
      uint64_t si = 0, sn = 0;
      const size_t slash = value(&v) ? v.find('/') : std::string::npos;
      if (slash == std::string::npos || !Whole(v.substr(0, slash), 1000000, &si) ||
          !Whole(v.substr(slash + 1), 1000000, &sn) || sn == 0 || si >= sn)
        return bad("--shard expects I/N with 0 <= I < N, as in 0/4");
      shard = {static_cast<int>(si), static_cast<int>(sn)};
    } else if (a == "--progression") {
      if (!value(&v)) return bad("--progression expects a strategy: none, cheapest, hp or balanced");
      bool found = false;
      for (const auto& [name, s] : Strategies())
        if (name == v) b.strategy = s, found = true;
      if (!found) return bad("--progression: no strategy named '" + v + "'; use none, cheapest, hp or balanced");
      b.progression = true;
    } else if (a == "--arrows") {
      if (!value(&v) || (v != "newest" && v != "random")) return bad("--arrows expects newest or random");
      b.arrows = v == "random" ? ArrowChoice::Random : ArrowChoice::Newest;
    } else if (a == "--set") {
      const size_t eq = value(&v) ? v.find('=') : std::string::npos;
      const eng::ParsedSettings parsed =
          eq == std::string::npos ? eng::ParsedSettings{} : eng::ParseSettingsText(v + "\n");
      if (eq == std::string::npos || parsed.Damaged() || parsed.values.size() != 1)
        return bad("--set expects KEY=VALUE with a whole number, as in coin=500");
      b.start[parsed.values.begin()->first] = parsed.values.begin()->second;
    } else if (a == "--merge") {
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
    for (const char* name : {"matches.csv", "lab.json"})
      if (fs::exists(fs::path(out) / name, ec)) earlier += std::string(earlier.empty() ? "" : " and ") + name;
    if (!earlier.empty())
      Say(earlier + " in " + out + " will be replaced when this run is done" +
          (merging ? "" : "; the earlier lab.log is kept as lab.log.previous"));
  }
  std::string error;

  if (merging) {
    // Every shard of one batch, each once: the joined rows are the whole batch.
    Json first;
    std::vector<Row> rows;
    std::set<int> seen;
    int count = 0;
    for (const std::string& dir : merge) {
      Json meta;
      const size_t before = rows.size();
      if (!ReadOutput(dir, &meta, &rows, &error)) {
        Say(error);
        return 2;
      }
      // The label exactly as the lab writes it: I/N with 0 <= I < N, nothing else.
      const std::string label = meta["shard"].get<std::string>();
      const size_t slash = label.find('/');
      uint64_t ui = 0, un = 0;
      if (slash == std::string::npos || !Whole(label.substr(0, slash), 1000000, &ui) ||
          !Whole(label.substr(slash + 1), 1000000, &un) || un == 0 || ui >= un) {
        Say(dir + "/lab.json: the shard label '" + label.substr(0, 40) + "' is not I/N with 0 <= I < N");
        return 2;
      }
      const int si = static_cast<int>(ui), sn = static_cast<int>(un);
      // As many rows as the description says: a cut or padded CSV is not this shard.
      if (!meta.contains("rows") || !meta["rows"].is_number_unsigned() ||
          meta["rows"].get<uint64_t>() != rows.size() - before) {
        Say(dir + "/matches.csv: " + std::to_string(rows.size() - before) + " rows, lab.json says " +
            (meta.contains("rows") ? meta["rows"].dump() : std::string("nothing")));
        return 2;
      }
      if (first.is_null()) {
        first = meta;
        count = sn;
      } else if (meta["batch"] != first["batch"] || meta["build"] != first["build"] || sn != count) {
        Say(dir + ": a shard of another batch (seed, matches, strategy, settings, build or shard count differ)");
        return 2;
      }
      if (!seen.insert(si).second) {
        Say(dir + ": shard " + std::to_string(si) + "/" + std::to_string(sn) + " given twice");
        return 2;
      }
    }
    if (static_cast<int>(seen.size()) != count) {
      Say("only " + std::to_string(seen.size()) + " of " + std::to_string(count) + " shards given");
      return 2;
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& c) { return a.id < c.id; });
    for (size_t i = 1; i < rows.size(); ++i)
      if (rows[i].id == rows[i - 1].id) {
        Say("match " + std::to_string(rows[i].id) + " is in two shards");
        return 2;
      }
    Json meta = first;
    meta["shard"] = "0/1";
    meta["merged_from"] = count;
    meta["rows"] = rows.size();
    if (!WriteOutput(out, meta, rows, &error)) {
      Say(error);
      return 1;
    }
    std::fprintf(stderr, "%zu matches from %d shards in %s\n", rows.size(), count,
                 (fs::path(out) / "matches.csv").c_str());
    return report ? MakeReport(out, script) : 0;
  }

  // The lab's matches are silent: their worlds get the sounds' names only (the same
  // lists, so the same random draws), made once per process, here before the workers.
  scenes::Sounds();
  const int units = b.Units();
  const int from = shard.First(units), to = shard.Last(units);
  std::vector<Row> rows;
  // An earlier run's log is kept beside (lab.log.previous), not deleted at once.
  const std::string log = (fs::path(out) / "lab.log").string();
  if (fs::exists(log, ec)) fs::rename(log, log + ".previous", ec);
  if (!RunUnits(b, from, to, std::min(jobs, std::max(1, to - from)), log, &rows, &error)) {
    Say(error);
    return 1;
  }
  Json meta;
  meta["format"] = kFormat;
  meta["build"] = TALLOW_VERSION;
  meta["batch"] = BatchJson(b);
  meta["shard"] = std::to_string(shard.index) + "/" + std::to_string(shard.count);
  meta["units"] = {from, to};
  meta["rows"] = rows.size();
  if (!WriteOutput(out, meta, rows, &error)) {
    Say(error);
    return 1;
  }
  return report ? MakeReport(out, script) : 0;
}

}  // namespace app::lab
