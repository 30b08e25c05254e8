/*
 * Writes a CSV of run measurements through hooks that the runner calls. Open comes first: it
 * starts the wall clock, and Sample does nothing without a file. The hooks feed Sample, which
 * remembers the last frame count and scene-load count so that the next call can tell a repeat or a
 * new load. A failed write does not stop the run; it is kept for Close to report.
 */
#include "app/soak_report.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "app/summary.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace app {
namespace {

double WallNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

long ResidentKb() {
  // The second field of statm is the resident size in pages, so with 4096-byte pages 2500 pages
  // give 2500 * 4 = 10000 KiB.
  std::ifstream statm("/proc/self/statm");
  long sizePages = 0, residentPages = -1;
  if (!(statm >> sizePages >> residentPages) || residentPages < 0) return -1;
  return residentPages * (sysconf(_SC_PAGESIZE) / 1024);
}

SoakReport::~SoakReport() {
  if (file_) std::fclose(file_);
}

bool SoakReport::Open(const std::string& path, std::string* error) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    *error = "--soak-report: cannot write " + path + " (" + std::strerror(errno) + ")";
    return false;
  }
  path_ = path;
  std::fprintf(file_, "%s\n", kHeader);
  // A full disk (or /dev/full) takes the open and fails the first write.
  if (std::fflush(file_) != 0 || std::ferror(file_)) {
    *error = "--soak-report: cannot write " + path + " (" + std::strerror(errno) + ")";
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  wallStart_ = WallNow();
  return true;
}

bool SoakReport::Close(std::string* error) {
  // Clearing file_ below makes a second Close a harmless success and keeps the destructor from
  // closing the stream twice.
  if (!file_) return true;
  bool ok = !writeFailed_ && std::fflush(file_) == 0 && !std::ferror(file_);
  // Prefers the errno saved at the first failed sample, since later calls may have changed errno.
  const int why = ok ? 0 : (writeError_ ? writeError_ : errno);
  if (std::fclose(file_) != 0 && ok) ok = false;
  file_ = nullptr;
  if (!ok && error) *error = "--soak-report: writing " + path_ + " failed (" + std::strerror(why ? why : EIO) + ")";
  return ok;
}

void SoakReport::Sample(eng::World& world, uint64_t frames, const char* reason) {
  // One line per frame count: with `every` 100, a run ending at frame 300 has its "every" line
  // already, so "exit" adds none. UINT64_MAX as the start value lets frame 0 through.
  if (!file_ || frames == lastSampled_) return;
  lastSampled_ = frames;
  lastLoads_ = world.sceneLoads();
  auto* physics = world.GetModule<eng::PhysicsWorld>();
  std::fprintf(file_, "%llu,%.3f,%.3f,%ld,%zu,%zu,%d,%d,%s\n", static_cast<unsigned long long>(frames),
               world.time().unscaledTime, WallNow() - wallStart_, ResidentKb(), world.ObjectCount(),
               world.ComponentCount(), physics ? physics->box2d().GetBodyCount() : 0, world.sceneLoads(), reason);
  if (std::fflush(file_) != 0 && !writeFailed_) {  // said once, at Close
    writeFailed_ = true;
    writeError_ = errno;
  }
}

// The lambdas hold `this`, so the report must outlive the hooks. `every` is a divisor and must be
// above zero.
RunHooks SoakReport::Hooks(int every) {
  RunHooks h;
  h.afterStart = [this](eng::World& w) { Sample(w, 0, "start"); };
  h.afterFrame = [this, every](eng::World& w, uint64_t frame) {
    lastFrames_ = frame + 1;
    // A load wins over the interval, so a frame that meets both gets one line, marked "load".
    if (w.sceneLoads() != lastLoads_)
      Sample(w, frame + 1, "load");
    else if ((frame + 1) % static_cast<uint64_t>(every) == 0)
      Sample(w, frame + 1, "every");
  };
  h.beforeExit = [this](eng::World& w) { Sample(w, lastFrames_, "exit"); };
  return h;
}

}  // namespace app
