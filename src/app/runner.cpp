#include "app/runner.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>

#include "app/game_hooks.h"
#include "app/page_report.h"
#include "app/replay.h"
#include "app/soak_report.h"
#include "app/summary.h"
#include "app/watch.h"
#include "common/daily.h"
#include "engine/audio/audio_module.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/printable.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/input_module.h"
#include "engine/platform/platform.h"
#include "engine/render/render_module.h"
#include "engine/services/games.h"
#include "engine/services/screen_overlay.h"
#include "engine/storage/config.h"
#include "engine/storage/settings.h"
#include "engine/ui/ui_module.h"
#include "game/match/daily.h"
#include "game/match/manager.h"
#include "game/match/names.h"
#include "game/ui/result_card.h"
#include "scenes/scenes.h"

#ifndef TALLOW_VERSION
#define TALLOW_VERSION "dev"
#endif

namespace app {
namespace {

namespace fs = std::filesystem;
constexpr float kHeadlessFrame = 1.f / 60.f;

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Lines quote file names and script text: control bytes are escaped.
void Say(const std::string& line) { std::fprintf(stderr, "tallowmoor: %s\n", eng::Printable(line).c_str()); }

std::string ShotName(const std::string& dir, uint64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(frame));
  return (fs::path(dir) / name).string();
}

// Only web addresses leave the game; anything else is refused with a line.
void OpenWebAddress(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
    eng::Log("Not opening \"" + url + "\": only http and https addresses are opened.");
    return;
  }
  if (SDL_OpenURL(url.c_str()) != 0) eng::Log(std::string("Could not open the address: ") + SDL_GetError());
}

// Progress must survive the app being sent away (a phone may never bring it back).
void OnSdlEvent(const SDL_Event& e) {
  if (e.type == SDL_APP_WILLENTERBACKGROUND || e.type == SDL_APP_DIDENTERBACKGROUND || e.type == SDL_APP_TERMINATING)
    eng::Settings::Flush();
}

// The UTC day the daily duel is for: --today, else TALLOW_TODAY (tests), else the clock's.
std::string Today(const std::string& given) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv("TALLOW_TODAY"); env && *env) {
    common::Day d;
    if (common::ParseDailyBoard(common::kDailyBoardPrefix + std::string(env), &d)) return env;
    Say("TALLOW_TODAY is not a day as YYYY-MM-DD; the clock's day is taken");
  }
  return common::DayText(common::DayOfUnixTime(static_cast<int64_t>(std::time(nullptr))));
}

uint64_t DailySeedOf(const std::string& day) {
  common::Day d;
  common::ParseDailyBoard(common::kDailyBoardPrefix + day, &d);
  return common::DailySeed(d);
}

}  // namespace

Runner::Runner(Options options) : options_(std::move(options)), registrar_(scenes::RegisterScenes) {}

// Whatever state the run is in, the world and its modules go before SDL itself.
Runner::~Runner() {
  if (started_) Finish();
}

template <class Fn>
void Runner::ForHooks(Fn&& fn) {
  for (RunHooks& h : hooks_) fn(h);
}

bool Runner::CheckPaths(std::string* error) {
  if (!options_.screenshot.empty()) {
    fs::path parent = fs::path(options_.screenshot).parent_path();
    if (!parent.empty() && !fs::is_directory(parent)) {
      *error = "--screenshot: the folder " + parent.string() + " does not exist";
      return false;
    }
  }
  if (!options_.recordFile.empty()) {
    fs::path parent = fs::path(options_.recordFile).parent_path();
    if (!parent.empty() && !fs::is_directory(parent)) {
      *error = "--record: the folder " + parent.string() + " does not exist";
      return false;
    }
  }
  if (options_.screenshotEvery > 0) {
    std::error_code ec;
    fs::create_directories(options_.screenshotDir, ec);
    if (!fs::is_directory(options_.screenshotDir)) {
      *error = "--screenshot-every: cannot make the folder " + options_.screenshotDir;
      return false;
    }
  }
  return true;
}

// The world, its modules and the first scene; false (status set) when one of them cannot be had.
bool Runner::BuildWorld() {
  std::string why;
  // The daily duel's store: the fixed start in memory, beside the player's folder
  // (its outbox and identity); read before the world has a store of its own.
  std::map<std::string, int> dailyStart;
  std::string playerFolder;
  if (inDaily_) {
    dailyStart = game::Daily::FixedStart(eng::Settings::Snapshot());
    playerFolder = eng::Settings::DataDir();
  }
  world_ = std::make_unique<eng::World>();
  eng::World& world = *world_;
  if (inDaily_) eng::Settings::UseMemoryOnlyForWorld(world, std::move(dailyStart), playerFolder);
  AttachSummary(world, &summary_);
  if (options_.safeAreaGiven)
    eng::platform::SetSafeAreaOverride(
        {options_.safeArea[0], options_.safeArea[1], options_.safeArea[2], options_.safeArea[3]});
  // A replay plays on the insets it recorded (none in a replay older than the
  // line), whatever this machine sets: the HUD's buttons sit where they sat.
  if (replaying_) {
    eng::Screen::Insets recorded;
    if (auto it = replay_.config.find(kSafeAreaKey);
        it != replay_.config.end() && !eng::platform::ParseInsets(it->second, &recorded)) {
      Say("the replay's safe_area line \"" + eng::Printable(it->second, 40) +
          "\" is not L,T,R,B; played without insets");
      recorded = {};
    }
    eng::platform::SetSafeAreaOverride(recorded);
  }
  eng::RenderOptions ro;
  ro.headless = options_.headless;
  ro.width = options_.width;
  ro.height = options_.height;
  if (replaying_) {
    // The recorded positions are pixels of a screen this size, which also decides
    // the framing and where bots stand: the game sees that screen, whatever the
    // window; the picture is scaled into the window (letterboxed). A --replay
    // opens a window of that size unless --size says otherwise; a watched run
    // plays in the player's window.
    ro.logicalWidth = replay_.screenWidth;
    ro.logicalHeight = replay_.screenHeight;
    if (!options_.sizeGiven && !watchGiven_) {
      ro.width = replay_.screenWidth;
      ro.height = replay_.screenHeight;
    }
  }
  const bool draw =
      !(drawNothing_ && options_.headless && options_.screenshot.empty() && options_.screenshotEvery == 0);
  if (draw) render_ = &world.GetOrCreateModule<eng::RenderModule>(ro);
  if (render_ && handover_.renderer) {
    render_->Adopt(std::exchange(handover_, {}));
  } else if (render_ && !render_->Start(&why)) {
    if (options_.headless) {
      Say("cannot draw, not even headless: " + why);
      status_ = 1;
    } else {
      Say(why + "; run with --headless to play without a window");
      status_ = 2;
    }
    return false;
  }
  auto& input = world.GetOrCreateModule<eng::InputModule>();
  input.SetScript(std::move(script_));
  input.SetEventHook(OnSdlEvent);
  if (replaying_) world.GetOrCreateModule<ReplayPlayer>(replayEvents_);
  if (watchGiven_) world.GetOrCreateModule<WatchBanner>(watchBanner_);
  if (!options_.recordFile.empty() || recordForService_) {
    recorder_ = &world.GetOrCreateModule<ReplayRecorder>();
    recording_.screenWidth = ro.width;
    recording_.screenHeight = ro.height;
    // A window's pixels are what the pointer positions are in: a browser's canvas
    // (device pixels) or a high-density display differs from the size asked for.
    if (render_ && !options_.headless && render_->pixelWidth() > 0 && render_->pixelHeight() > 0) {
      recording_.screenWidth = std::clamp(render_->pixelWidth(), Replay::kMinScreenWidth, Replay::kMaxScreenSide);
      recording_.screenHeight = std::clamp(render_->pixelHeight(), Replay::kMinScreenHeight, Replay::kMaxScreenSide);
    }
  }
  world.GetOrCreateModule<eng::UIModule>();
  eng::AudioOptions ao;
  ao.enabled = !options_.headless;
  world.GetOrCreateModule<eng::AudioModule>(ao).Start();
  if (!options_.headless) eng::App::SetUrlOpener(OpenWebAddress);

  if (registrar_) registrar_(world);
  ListenForDaily(world);
  if (!world.HasScene(options_.scene)) {
    Say("there is no scene named '" + options_.scene + "'; try --scene MainScreen or --scene SettingScreen");
    status_ = 2;
    return false;
  }
  world.LoadSceneNow(options_.scene);
  return true;
}

bool Runner::Start() {
  if (started_ || finished_) return false;
  wallStart_ = WallSeconds();
  summary_.Reset();
  started_ = true;
  std::string why;
  if (!CheckPaths(&why)) {
    Say(why);
    status_ = 2;
    return false;
  }
  if (!options_.inputFile.empty() && !script_.LoadFile(options_.inputFile, &why)) {
    Say(why);
    status_ = 2;
    return false;
  }
  if (!options_.replayFile.empty() && !LoadReplayFile()) return false;
  if (watchGiven_) UseReplay();
  // An autoplayed run must not touch the player's real progress, and replays only
  // from a fresh store; a replay starts from the settings of its recording and
  // leaves the player's own alone.
  if (replaying_)
    eng::Settings::UseMemoryOnly(replay_.settings);
  else if (startFromGiven_)
    eng::Settings::UseMemoryOnly(startSettings_);
  else if (options_.noSave || (options_.autoplay && options_.dataDir.empty()))
    eng::Settings::UseMemoryOnly();
  else
    eng::Settings::Open(options_.dataDir);  // a folder it cannot use: memory only, said in the log
  settingsOpen_ = true;
  if (!options_.noSave) eng::Config::Load(options_.dataDir);  // --no-save: the disk is not even read
  if (replaying_) eng::Config::UseFileValues(replay_.config);
  // The service the program was given (the web page's site names one), unless
  // the player's own config.ini names its own. A replay plays offline.
  if (!replaying_ && !options_.gamesService.empty() && !eng::Config::FileValues().count("games_service_url"))
    eng::Config::Set("games_service_url", options_.gamesService);
  if (std::string id = eng::Config::Get("app_id"); !id.empty()) eng::App::SetIdentifier(id);
  // The day is the program's, never a config file's: a replay alone brings its
  // own (its recording's config), so it plays the daily duel it recorded.
  today_ = Today(options_.today);
  if (!replaying_ && !startFromGiven_) eng::Config::Set(game::Daily::kConfigKey, "");
  if (options_.daily) {
    if (replaying_ || startFromGiven_) {
      Say("--daily cannot go with --replay: a replay plays the run it recorded");
      status_ = 2;
      return false;
    }
    inDaily_ = true;
    eng::Config::Set(game::Daily::kConfigKey, today_);
    if (options_.sceneGiven && options_.scene != game::Scenes::kMainScreen)
      Say("--daily starts in the duel; --scene " + options_.scene + " is not used");
    options_.scene = game::Scenes::kMainScreen;
  }
  if (replaying_)
    summary_.seed = replay_.seed;
  else if (inDaily_)
    summary_.seed = DailySeedOf(today_);
  else
    summary_.seed = options_.seedGiven ? options_.seed : std::random_device{}();
  // With an online games service the run is recorded too, so a best score can
  // travel with the replay that made it and be checked by the service.
  recordForService_ = !replaying_ && !eng::Config::Get("games_service_url").empty();
  BeginRecording(options_.scene);
  eng::Random::Seed(summary_.seed);
  eng::SetHeadless(options_.headless);

  if (!BuildWorld()) return false;
  ForHooks([&](RunHooks& h) {
    if (h.afterStart) h.afterStart(*world_);
  });
  lastCounter_ = SDL_GetPerformanceCounter();
  running_ = true;
  return !Over();
}

// What the run starts from, for --record and the games service. Called before
// the world is built, while the player's own store is the current one.
void Runner::BeginRecording(const std::string& scene) {
  if (options_.recordFile.empty() && !recordForService_) return;
  recording_ = Replay{};
  recording_.build = TALLOW_VERSION;
  recording_.seed = summary_.seed;
  recording_.scene = scene;
  recording_.settings = inDaily_ ? game::Daily::FixedStart(eng::Settings::Snapshot()) : eng::Settings::Snapshot();
  recording_.config = eng::Config::FileValues();
  // A daily duel names its day: the replay plays as one, and the service reads
  // the day (so the seed and the board it may go to) from this line.
  recording_.config.erase(game::Daily::kConfigKey);
  if (inDaily_) recording_.config[game::Daily::kConfigKey] = today_;
  // The screen's safe-area insets as the run starts: they move the HUD's buttons,
  // so a tap replays onto the same one. Only this program writes the line.
  recording_.config.erase(kSafeAreaKey);
  const eng::Screen::Insets in =
      options_.safeAreaGiven
          ? eng::Screen::Insets{options_.safeArea[0], options_.safeArea[1], options_.safeArea[2], options_.safeArea[3]}
          : eng::platform::SafeAreaInsets();
  if (in.left > 0 || in.top > 0 || in.right > 0 || in.bottom > 0) {
    char line[96];
    std::snprintf(line, sizeof line, "%g,%g,%g,%g", in.left, in.top, in.right, in.bottom);
    recording_.config[kSafeAreaKey] = line;
  }
}

// The menu's daily button and the daily duel's way back. A replay or a lab's
// run plays on as it is.
void Runner::ListenForDaily(eng::World& world) {
  if (recordForService_)
    eng::Games::SetRunRecording([this] {
      if (!recorder_) return std::string();
      Replay sofar = recording_;
      sofar.frames = frame_ - worldFrom_ + 1;  // through the frame under way
      sofar.events = recorder_->events();
      return EncodeReplay(sofar);
    });
  // A run downloaded from the board is played next, apart from this one.
  if (!replaying_)
    eng::Games::SetWatchHandler(
        [this](const std::string& bytes, const std::string& name, int64_t score) { OnWatch(bytes, name, score); });
  if (replaying_ || startFromGiven_) return;
  auto& requests = world.GetOrCreateModule<game::Daily::Requests>();
  requests.start = [this] { switchTo_ = 1; };
  requests.leave = [this] { switchTo_ = -1; };
}

// The coins the daily duel has earned: its store started with none. Read while
// its world is the current one.
int Runner::DailyCoins() const { return std::max(0, eng::Settings::GetInt(game::Keys::kCoin)); }

// Into the player's own store (no world of its own current): the coins a daily
// duel earned count as usual.
void Runner::AddCoins(int earned) {
  if (earned <= 0) return;
  const int64_t sum = int64_t{eng::Settings::GetInt(game::Keys::kCoin)} + earned;
  eng::Settings::SetInt(game::Keys::kCoin, static_cast<int>(std::min<int64_t>(sum, INT32_MAX)));
}

// Ends the current world and builds the next: today's daily duel, or the
// player's own game after it. Each is a run of its own, with its seed, its
// store and its recording from its first frame; the window stays.
bool Runner::SwitchWorld() {
  const bool toDaily = switchTo_ > 0;
  switchTo_ = 0;
  if (toDaily == inDaily_) return true;
  // A headless --daily run is the one duel: it ends with it, its summary the duel's.
  if (!toDaily && options_.daily && options_.headless) {
    dailyOver_ = true;
    return false;
  }
  // What the ending world hands on, read while it is still the current one.
  game::LastMatch last;
  if (auto* l = world_->GetModule<game::LastMatch>()) last = *l;
  const int earned = inDaily_ ? DailyCoins() : 0;
  ForHooks([&](RunHooks& h) {
    if (h.beforeExit) h.beforeExit(*world_);
  });
  if (recordForService_) eng::Games::SetRunRecording(nullptr);
  if (render_) handover_ = render_->Release();
  render_ = nullptr;
  recorder_ = nullptr;
  world_.reset();
  AddCoins(earned);
  eng::Settings::Flush();
  inDaily_ = toDaily;
  eng::Config::Set(game::Daily::kConfigKey, inDaily_ ? today_ : "");
  summary_.seed = inDaily_ ? DailySeedOf(today_) : std::random_device{}();
  worldFrom_ = frame_;
  fingerprint_ = Fingerprint{};
  options_.scene = game::Scenes::kMainScreen;
  BeginRecording(options_.scene);
  eng::Random::Seed(summary_.seed);
  if (!BuildWorld()) {
    running_ = false;
    return false;
  }
  // The result of a daily duel shows on the start prompt of the game it returns to.
  if (last.has) world_->GetOrCreateModule<game::LastMatch>() = last;
  ForHooks([&](RunHooks& h) {
    if (h.afterStart) h.afterStart(*world_);
  });
  lastCounter_ = SDL_GetPerformanceCounter();
  return true;
}

bool Runner::Over() const {
  return !running_ || watchAsked_ || dailyOver_ || world_->quitRequested() ||
         (options_.frames >= 0 && frame_ >= uint64_t(options_.frames));
}

void Runner::WatchFrom(Replay replay, std::string banner) {
  replay_ = std::move(replay);
  watchBanner_ = std::move(banner);
  watchGiven_ = true;
}

bool Runner::TakeWatch(Replay* replay, std::string* banner) {
  if (!watchAsked_ || watchGiven_) return false;
  *replay = std::move(watchReplay_);
  *banner = watchBanner_;
  watchReplay_ = Replay{};
  return true;
}

// A downloaded run is checked as any replay file is, before this run gives way to it.
void Runner::OnWatch(const std::string& bytes, const std::string& name, int64_t score) {
  if (watchAsked_ || !running_) return;
  Replay r;
  std::string why;
  if (!DecodeReplay(bytes, &r, &why)) {
    eng::Log("Watch: the downloaded run of " + name + " is damaged and is not played (" + why + ").");
    return;
  }
  watchReplay_ = std::move(r);
  watchBanner_ = WatchBannerText(name, score);
  watchAsked_ = true;
}

bool Runner::Frame() {
  if (Over()) return false;
  eng::World& world = *world_;
  const uint64_t n = frame_;
  ForHooks([&](RunHooks& h) {
    if (h.beforeFrame) h.beforeFrame(world, n);
  });
  if (render_ && options_.screenshotEvery > 0 && (n + 1) % uint64_t(options_.screenshotEvery) == 0)
    render_->RequestScreenshot(ShotName(options_.screenshotDir, n + 1));
  const float dt = NextFrameSeconds(n);
  world.Frame(dt);
  frame_ = n + 1;
  summary_.frames = frame_;
  summary_.sim_seconds += dt;
  fingerprint_.AfterFrame(world, frame_ - worldFrom_);
  ForHooks([&](RunHooks& h) {
    if (h.afterFrame) h.afterFrame(world, n);
  });
  if (render_ && !render_->lastScreenshotError().empty()) status_ = 1;
  if (switchTo_ != 0 && !SwitchWorld()) return false;
  return !Over();
}

int Runner::Finish() {
  if (finished_) return status_;
  finished_ = true;
  std::string why;
  if (running_) {
    eng::World& world = *world_;
    if (render_ && !options_.screenshot.empty() && !render_->SaveScreenshotNow(options_.screenshot, &why)) {
      Say(why);
      status_ = 1;
    }
    fingerprint_.AtExit(world, frame_ - worldFrom_);
    summary_.fingerprint = fingerprint_.Hex();
    ForHooks([&](RunHooks& h) {
      if (h.beforeExit) h.beforeExit(world);
    });
    summary_.scene_loads = world.sceneLoads();
    summary_.scene = world.activeScene().name;
    if (replaying_ && !replay_.fingerprint.empty() && frame_ == replay_.frames) {
      const bool same = replay_.fingerprint == summary_.fingerprint;
      summary_.counters["replay_match"] = same ? 1 : 0;
      if (!same)
        Say((watchGiven_ ? std::string("the watched run") : options_.replayFile) +
            ": this run ended with fingerprint " + summary_.fingerprint + ", the recording with " +
            replay_.fingerprint + ": it went differently");
    }
    if (watchGiven_) {
      eng::GameObject* total = world.Find(game::Names::kTotal);
      auto* manager = total ? total->GetComponent<game::Manager>() : nullptr;
      eng::Log(std::string("Watch: ended") + (frame_ == replay_.frames ? " with the run" : " before the run's end") +
               " after " + std::to_string(frame_) + " frames (match score " +
               std::to_string(manager ? manager->score : 0) + ").");
    }
    eng::Games::SetWatchHandler(nullptr);
    if (recordForService_) eng::Games::SetRunRecording(nullptr);
    if (recorder_ && !options_.recordFile.empty()) SaveRecording();
    running_ = false;
  }
  // A run that ends in the daily duel (quit, frame limit) keeps its coins too.
  const int earned = inDaily_ && world_ ? DailyCoins() : 0;
  if (keepDisplay_ && render_ && !handover_.renderer) handover_ = render_->Release();
  render_ = nullptr;
  world_.reset();  // the world and its modules go before SDL itself
  // A window handed to this run that it never took (it stopped before its world was built).
  if (!keepDisplay_ && handover_.renderer) eng::RenderModule(eng::RenderOptions{}).Adopt(std::exchange(handover_, {}));
  AddCoins(earned);
  eng::App::SetUrlOpener(nullptr);
  // A run stopped by a bad path or input script before it opened the settings
  // writes no summary; every later one does, whatever its status.
  if (!settingsOpen_) return status_;
  eng::Settings::Close();
  settingsOpen_ = false;
  summary_.wall_seconds = WallSeconds() - wallStart_;
  if (!options_.summary.empty() && !WriteSummary(summary_, options_.summary, &why)) {
    Say(why);
    if (status_ == 0) status_ = 1;
  }
  if (!handover_.renderer) SDL_Quit();
  return status_;
}

bool Runner::LoadReplayFile() {
  std::string why;
  if (!LoadReplay(options_.replayFile, &replay_, &why)) {
    Say(why);
    status_ = 2;
    return false;
  }
  if (replay_.build != TALLOW_VERSION)
    Say(options_.replayFile + " was recorded by tallowmoor " + replay_.build + ", this is " + TALLOW_VERSION +
        ": playing it anyway; the run may go differently");
  UseReplay();
  return true;
}

void Runner::UseReplay() {
  replaying_ = true;
  replayEvents_ = std::make_shared<const std::vector<ReplayEvent>>(std::move(replay_.events));
  replay_.events.clear();
  // A replay never talks to a games service: playing one must not register a
  // player or post its scores, whatever address its recording started with.
  replay_.config.erase("games_service_url");
  options_.scene = replay_.scene;
  if (options_.frames < 0 || uint64_t(options_.frames) > replay_.frames) options_.frames = int64_t(replay_.frames);
}

// The time handed to the game for frame n. Headless: a fixed 1/60 s. In a window:
// real time (the first frame counts as one at 60 Hz), rounded to tenths of a
// millisecond with the remainder carried on, so a recording can store it in a
// byte or two and the game still keeps pace with the clock. A replay takes the
// recorded times.
float Runner::NextFrameSeconds(uint64_t n) {
  float dt = kHeadlessFrame;
  if (replaying_) {
    const auto& ev = *replayEvents_;
    for (; replayTime_ < ev.size() && ev[replayTime_].frame <= n; ++replayTime_)
      if (ev[replayTime_].kind == ReplayEvent::Kind::FrameTime) replayDt_ = FrameSecondsOf(ev[replayTime_].value);
    if (replayDt_ > 0) dt = replayDt_;
    if (!options_.headless) lastCounter_ = SDL_GetPerformanceCounter();
    return dt;
  }
  if (!options_.headless) {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (n > 0) {
      dtCarry_ += (now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
      // At least a tenth of a millisecond, at most a second: a stalled window
      // (dragged, suspended) does not hand the game a giant step to record.
      const int units = static_cast<int>(std::clamp(std::llround(dtCarry_ * 1e4), 1ll, 10000ll));
      dt = FrameSecondsOf(units);
      dtCarry_ = std::clamp(dtCarry_ - units * 1e-4, -1.0, 1.0);
      if (recorder_) recorder_->FrameTime(n - worldFrom_, units);
    }
    lastCounter_ = now;
  }
  return dt;
}

void Runner::SaveRecording() {
  recording_.frames = frame_ - worldFrom_;
  recording_.fingerprint = summary_.fingerprint;
  recording_.events = recorder_->events();
  recorder_ = nullptr;
  std::string why;
  if (!SaveReplay(recording_, options_.recordFile, &why)) {
    Say(why);
    status_ = 1;
  }
}

int Runner::Run() {
  if (Start())
    while (Frame()) {}
  return Finish();
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) {
    Say(error + " (see tallowmoor --help)");
    return 2;
  }
  if (options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(VersionText().c_str());
    return 0;
  }
  // On the web the browser calls the frames after Main has returned: what they use
  // lives on the heap, owned by the frame and finish callbacks.
  // A run the player asks to watch from the board ends the player's run (its
  // progress saved as at any exit), plays in a runner of its own and gives way
  // to a fresh run of the player's game when it ends or the player leaves it.
  // A --frames budget counts the frames of all of them.
  struct Program {
    explicit Program(const Options& o) : options(o), runner(std::make_unique<Runner>(o)) {}
    Options options;
    std::unique_ptr<Runner> runner;
    SoakReport soak;
    int leaving = 0;  // the save-on-leave watch
    int64_t framesUsed = 0;
    bool StartNext() {
      Replay replay;
      std::string banner;
      const bool watch = !runner->watching() && runner->TakeWatch(&replay, &banner);
      if (!watch && !runner->watching()) return false;  // the player's run is over
      framesUsed += static_cast<int64_t>(runner->framesRun());
      if (options.frames >= 0 && framesUsed >= options.frames) return false;
      runner->KeepDisplay();
      runner->Finish();
      eng::RenderModule::Display display = runner->TakeDisplay();
      Options next = options;
      if (options.frames >= 0) next.frames = options.frames - framesUsed;
      // The input script plays again from frame 0 in a watched run (its `tap` and
      // `back` reach the banner only); the player's next run starts without it.
      if (!watch) next.inputFile.clear();
      next.recordFile.clear();
      if (watch) {
        next.autoplay = false;
        next.screenshotEvery = 0;
        next.summary.clear();
        runner = std::make_unique<Runner>(next);
        runner->WatchFrom(std::move(replay), banner);
      } else {
        runner = std::make_unique<Runner>(next);
        runner->AddHooks(GameHooks(next));
      }
      runner->UseDisplay(display);
      return runner->Start();
    }
  };
  auto program = std::make_shared<Program>(options);
  program->runner->AddHooks(GameHooks(options));
  if (options.soakEvery > 0) {
    if (!program->soak.Open(options.soakReport, &error)) {
      Say(error);
      return 2;
    }
    program->runner->AddHooks(program->soak.Hooks(options.soakEvery));
  }
  if (program->runner->Start()) {
    // Hidden, backgrounded or closing: progress is saved before the next frame,
    // which may never come.
    program->leaving = eng::platform::OnLeaving([] { eng::Settings::Flush(); });
    // Whichever runner plays now: the player's, or a watched run.
    InstallPageReport([p = program.get()] { return p->runner->world(); });
  }
  auto status = std::make_shared<int>(0);
  eng::platform::RunFrames([program] { return program->runner->Frame() || program->StartNext(); },
                           [program, soakOn = options.soakEvery > 0, status] {
                             RemovePageReport();
                             eng::platform::StopOnLeaving(program->leaving);
                             int s = program->runner->Finish();
                             std::string why;
                             if (soakOn && !program->soak.Close(&why)) {
                               Say(why);
                               if (s == 0) s = 1;
                             }
                             *status = s;
                             eng::platform::Finished(s);
                           },
                           options.headless);
  return *status;
}

}  // namespace app
