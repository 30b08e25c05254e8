// Screenshots: PNG files headless and from a real window under Xvfb, and the
// headless rule of drawing only when a picture is asked for.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "render_fixture.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// The name keeps the tests apart and the process id keeps simultaneous runs apart. A directory
// that already exists is not an error, and the caller removes it.
fs::path TempDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("tallow_render_" + name + "_" + std::to_string(getpid()));
  fs::create_directories(d);
  return d;
}

// Reads an image into the same form a capture has, so the two can be compared. If loading or
// conversion fails the result stays empty, which callers notice by its size.
FramePixels LoadPng(const fs::path& p) {
  FramePixels f;
  SDL_Surface* s = IMG_Load(p.c_str());
  if (!s) return f;
  // RGBA32 means the bytes lie in the order R, G, B, A on any machine. The loaded surface is freed
  // before the result is checked, so it is released on failure as well.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  if (!rgba) return f;
  f.width = rgba->w;
  f.height = rgba->h;
  f.rgba.resize(static_cast<size_t>(f.width) * f.height * 4);
  // Rows are copied one at a time because an SDL surface may pad them: pitch can be larger than
  // width * 4, while the target is packed tightly.
  for (int y = 0; y < f.height; ++y)
    memcpy(f.rgba.data() + static_cast<size_t>(y) * f.width * 4, static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch,
           static_cast<size_t>(f.width) * 4);
  SDL_FreeSurface(rgba);
  return f;
}

// Fraction of sampled pixels that differ by more than a little.
double Difference(const FramePixels& a, const FramePixels& b) {
  // Pictures of different size count as wholly different, which also keeps the loop from reading
  // outside the smaller one.
  if (a.width != b.width || a.height != b.height) return 1;
  int off = 0, n = 0;
  // Every fifth pixel of every fifth row is sampled, 256 x 144 = 36864 at 1280 x 720. The inner
  // loop counts them in n as it steps.
  for (int y = 0; y < a.height; y += 5)
    for (int x = 0; x < a.width; x += 5, ++n) {
      auto p = a.At(x, y), q = b.At(x, y);
      if (std::abs(p.r - q.r) > 10 || std::abs(p.g - q.g) > 10 || std::abs(p.b - q.b) > 10) ++off;
    }
  return static_cast<double>(off) / n;
}

TEST(Screenshot, HeadlessSavesTheFrameAsPng) {
  fs::path dir = TempDir("png");
  fixture::Headless h;
  fixture::BuildShowcase(h.world);
  FramePixels shown = h.render->CaptureNow();
  ASSERT_TRUE(h.render->SaveScreenshotNow((dir / "shot.png").string()));
  FramePixels saved = LoadPng(dir / "shot.png");
  ASSERT_EQ(saved.width, 1280);
  ASSERT_EQ(saved.height, 720);
  // PNG is lossless, so the limit is tight: at most 36 of the 36864 samples may differ.
  EXPECT_LT(Difference(shown, saved), 0.001);
  // Two blank pictures would agree as well, so the box is also looked up at its place in the
  // world. This needs the camera in h to be alive still.
  EXPECT_TRUE(fixture::Near(fixture::PixelAtWorld(saved, {-3, 1}), 255, 128, 64));
  fs::remove_all(dir);
}

TEST(Screenshot, UnwritablePathIsAnErrorNotACrash) {
  fixture::Headless h;
  fixture::BuildShowcase(h.world);
  std::string why;
  // The directory does not exist, so the file cannot be written. The call must return false and
  // name the path in its message.
  EXPECT_FALSE(h.render->SaveScreenshotNow("/nonexistent-dir/x/shot.png", &why));
  EXPECT_NE(why.find("/nonexistent-dir/x/shot.png"), std::string::npos) << why;
}

TEST(Headless, DrawsOnlyTheFramesAScreenshotIsAskedFor) {
  fs::path dir = TempDir("only");
  fixture::Headless h;
  fixture::BuildShowcase(h.world);
  for (int i = 0; i < 5; ++i) h.world.Frame(1.f / 60);
  EXPECT_EQ(h.render->framesDrawn(), 0u);
  h.render->RequestScreenshot((dir / "f.png").string());
  h.world.Frame(1.f / 60);
  // A second frame after the request shows that the request is used up by the first: the count
  // stays at 1.
  h.world.Frame(1.f / 60);
  EXPECT_EQ(h.render->framesDrawn(), 1u);
  EXPECT_EQ(h.render->screenshotsSaved(), 1);
  EXPECT_TRUE(fs::exists(dir / "f.png"));
  fs::remove_all(dir);
}

TEST(Textures, PaintedOnceOnFirstDrawAndCachedPerSprite) {
  fixture::Headless h;
  fixture::AddCamera(h.world);
  int paints = 0;
  // The painter counts its own calls and fills all 4 x 4 x 4 = 64 bytes, giving opaque white.
  Sprite art = Art::Custom("counted", 4, 4, [&paints](uint8_t* px, int w, int hh) {
    ++paints;
    std::fill(px, px + w * hh * 4, uint8_t{255});
  });
  // The three sprites share one piece of art, so the cache has to go by the art and not by the
  // component. Writing i * 1.f gives a float, since braces refuse to narrow an int.
  for (int i = 0; i < 3; ++i) fixture::AddSprite(h.world, "s", {i * 1.f, 0}, {1, 1}, {1, 1, 1, 1})->sprite = art;
  EXPECT_EQ(paints, 0) << "a sprite is only a description until drawn";
  h.render->CaptureNow();
  // Two captures of three sprites make six draws but only one paint. The statistics below cover
  // the last frame alone, hence 3 and not 6.
  h.render->CaptureNow();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(h.render->lastFrameStats().sprites, 3);
}

// --- a real window ----------------------------------------------------------------

const char* kChildShot = "TALLOW_WINDOW_SHOT";

// Runs inside xvfb-run (started by the test below): opens a visible window on the
// X server, draws the showcase, saves it.
TEST(WindowChild, OpensARealWindowAndSavesAScreenshot) {
  // The variable is both the switch and the output path. In an ordinary run it is unset and the
  // test skips itself.
  const char* out = std::getenv(kChildShot);
  if (!out) GTEST_SKIP() << "runs only inside xvfb-run, started by Window.RendersUnderXvfb";
  World world;
  RenderOptions o;
  o.vsync = false;
  auto& r = world.GetOrCreateModule<RenderModule>(o);
  std::string why;
  ASSERT_TRUE(r.Start(&why)) << why;
  // The x11 driver proves that SDL reached a real X server and did not fall back to a driver
  // without a display.
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
  EXPECT_FALSE(r.headless());
  fixture::BuildShowcase(world);
  for (int i = 0; i < 3; ++i) world.Frame(1.f / 60);
  EXPECT_EQ(r.framesDrawn(), 3u) << "a window draws every frame";
  ASSERT_TRUE(r.SaveScreenshotNow(out, &why)) << why;
}

// The test binary starts itself again under a virtual X server, running only the child test above,
// and then compares the child's picture with a headless one drawn here.
TEST(Window, RendersUnderXvfbLikeHeadless) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "xvfb-run is not installed (Debian: apt-get install xvfb xauth); window test skipped";
  fs::path dir = TempDir("window");
  fs::path shot = dir / "window.png";
  // /proc/<pid>/exe leads to this running binary. The pid is written out because "self" would mean
  // whichever process opens the path. The filter keeps the child from starting this test again,
  // and -a picks a free display number.
  std::string cmd = std::string("env ") + kChildShot + "=" + shot.string() +
                    " xvfb-run -a -s '-screen 0 1600x900x24' /proc/" + std::to_string(getpid()) +
                    "/exe --gtest_filter=WindowChild.* > " + (dir / "log.txt").string() + " 2>&1";
  int rc = std::system(cmd.c_str());
  std::string log;
  if (FILE* f = fopen((dir / "log.txt").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) log.append(buf, n);
    fclose(f);
  }
  // std::system returns a wait status, so the exit code is valid only once WIFEXITED holds. The
  // log is read beforehand so that a failure can show it.
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << log;
  FramePixels window = LoadPng(shot);
  // A skipped child also exits with 0, so only the picture itself proves that the window was
  // drawn.
  ASSERT_FALSE(window.empty()) << log;

  fixture::Headless h;
  fixture::BuildShowcase(h.world);
  FramePixels headless = h.render->CaptureNow();
  // Looser than the PNG comparison, since these are two separate renderings: up to 368 of 36864
  // samples may differ.
  EXPECT_LT(Difference(window, headless), 0.01) << "the window and headless draw the same scene";
  fs::remove_all(dir);
}

}  // namespace
