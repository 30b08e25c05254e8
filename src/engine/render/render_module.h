#pragma once
// The renderer: an SDL2 window (or, headless, a hidden offscreen one opened only
// when a frame is to be drawn) and the drawing of a frame: world (the world's
// draw list by sorting order), screen passes (the UI canvas), the GUI pass
// (OnGui), present, frame pacing.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/text.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;

namespace eng {

class RenderModule;

struct RenderOptions {
  bool headless = false;  // offscreen driver, hidden window, opened and drawn only for pictures
  int width = 1280;       // window size in screen points (headless: pixels)
  int height = 720;
  bool vsync = true;
  bool forceSoftware = false;  // skip the hardware renderer (tests of the fallback)
  std::string title = "Tallowmoor";
  std::string fontPath = kDefaultFontPath;
  std::string boldFontPath = kDefaultBoldFontPath;
  // The screen the game sees, in pixels, whatever size the window has (0: the
  // window's own pixels). A replay plays on the screen it was recorded on: its
  // pointer positions, framing and spawn spots are of that size. The picture is
  // drawn at this size and scaled into the window, letterboxed.
  int logicalWidth = 0, logicalHeight = 0;
};

// A frame read back from the renderer: RGBA bytes, rows from the top.
struct FramePixels {
  struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
  };
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  bool empty() const { return rgba.empty(); }
  Rgba At(int x, int y) const;  // out of range reads as transparent black
  bool SavePng(const std::string& path, std::string* error = nullptr) const;
};

// Something drawn over the world in screen pixels, before the GUI pass (the UI).
class ScreenPass {
 public:
  virtual ~ScreenPass() = default;
  virtual void DrawScreen(RenderModule& renderer) = 0;
};

// Holds the frame near the target frame rate when vsync alone does not.
class FramePacer {
 public:
  void Wait(int targetFrameRate);

 private:
  uint64_t deadline_ = 0;  // performance-counter ticks
};

class RenderModule : public Module {
 public:
  explicit RenderModule(RenderOptions options = {});
  ~RenderModule() override;

  // Opens the window and the renderer. On failure `error` says why in one line and
  // the module draws nothing. Headless, opening waits for the first frame to be
  // drawn (a screenshot, a capture); if it fails then, lastScreenshotError() says why.
  bool Start(std::string* error = nullptr);
  // What a window run draws with. A program that replaces its world (a new run in
  // the same window) hands it from the old world's module to the new one's, so
  // the window stays open and in place.
  struct Display {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;
    bool videoStarted = false, imageStarted = false;
    std::string backend;
  };
  // Gives up the open window and renderer (this module then draws nothing); an
  // empty Display when nothing is open.
  Display Release();
  // Draws with a display another module released; false (nothing adopted) when it is empty.
  bool Adopt(Display display);
  bool ready() const { return renderer_ != nullptr || (started_ && options_.headless && !openTried_); }
  bool open() const { return renderer_ != nullptr; }  // SDL video and the renderer are up
  bool headless() const { return options_.headless; }
  const std::string& backend() const { return backend_; }  // "opengl", "software", ... ("" until open)
  const RenderOptions& options() const { return options_; }

  // Module hooks. First in every phase: the screen size is known before input.
  int Order() const override { return -200; }
  void BeginFrame() override;
  void Render() override;

  // --- screenshots ---------------------------------------------------------
  // The next rendered frame is saved as PNG (headless: that frame is drawn for it).
  void RequestScreenshot(const std::string& path);
  // Draws the current state now and saves it; in a window the picture is shown too.
  bool SaveScreenshotNow(const std::string& path, std::string* error = nullptr);
  // Draws the current state and reads it back (tests, screenshots).
  FramePixels CaptureNow();
  const std::string& lastScreenshotError() const { return shotError_; }

  // Draws the current state now, headless too, and shows it in a window (no
  // pacing). With WaitForGpu after it, a timing covers the drawing itself (benchmarks).
  void RenderNow();
  void WaitForGpu();
  int screenshotsSaved() const { return shotsSaved_; }

  // --- window --------------------------------------------------------------
  void SetWindowSize(int width, int height);    // points; headless: pixels
  Vec2 WindowToPixels(Vec2 windowPoint) const;  // mouse coordinates to screen pixels
  Vec2 FingerToPixels(Vec2 fraction) const;     // a touch's place (0-1 of the window) to screen pixels
  bool logical() const { return options_.logicalWidth > 0 && options_.logicalHeight > 0; }
  // Where the picture lies in the window's pixels (all of it unless the screen is logical).
  Rect PictureBox() const;
  int pixelWidth() const { return pixelW_; }
  int pixelHeight() const { return pixelH_; }

  // --- drawing, for screen passes and the GUI ------------------------------
  SDL_Renderer* sdl() const { return renderer_; }
  TextRenderer& text() { return text_; }
  void FillRect(Rect screen, Color color);
  // A sprite stretched into a screen rectangle, tinted (clamped) and turned about
  // the sprite's pivot by `angleDeg` counter-clockwise.
  void DrawSprite(const Sprite& sprite, Rect screen, Color color, float angleDeg = 0, bool flipX = false,
                  bool flipY = false);
  const AtlasSlot& Texture(const Sprite& sprite);  // painted on first use, then cached
  const SpriteAtlas& atlas() const { return atlas_; }
  void AddScreenPass(ScreenPass* pass);
  void RemoveScreenPass(ScreenPass* pass);
  // The current world's renderer while its GUI pass runs, else nullptr
  // (Gui::Label outside OnGui).
  static RenderModule* GuiTarget();

  // --- hit-stop ------------------------------------------------------------
  // The picture holds still for `seconds` of real time: frames are neither drawn
  // nor shown, so the last shown one stays on the screen. The world runs on
  // untouched (nothing in it reads this), so a seeded run or a replay ends the same.
  // A longer hold already running is kept.
  void HoldPicture(float seconds);
  bool pictureHeld() const { return holdLeft_ > 0; }
  uint64_t framesHeld() const { return framesHeld_; }

  struct Stats {
    int sprites = 0, lines = 0, particles = 0;
  };
  const Stats& lastFrameStats() const { return stats_; }
  uint64_t framesDrawn() const { return framesDrawn_; }

 private:
  bool Open(std::string* error);
  bool EnsureOpen();  // headless: opens on first need, once
  bool OpenWindowRenderer(std::string* error);
  bool OpenSurfaceRenderer(std::string* error);
  void Close();
  void RefreshPixelSize();
  void SetScreen();  // the game's screen: the logical size, else the pixels
  SDL_Texture* Stage();
  void DropStage();
  void DrawFrame();
  void DrawWorld(World& world, Camera& camera);
  void DrawSpriteRenderer(const Camera& camera, const SpriteRenderer& s);
  void DrawLine(const Camera& camera, const LineRenderer& l);
  void DrawParticles(const Camera& camera, const ParticleEmitter& p);
  FramePixels ReadPixels();
  void SavePending(const std::string& path);

  RenderOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // software fallback target
  bool started_ = false;            // Start ran
  bool openTried_ = false;          // Open ran since the last Close
  bool videoStarted_ = false;
  bool imageStarted_ = false;
  std::string backend_;
  int pixelW_ = 0, pixelH_ = 0;
  SDL_Texture* stage_ = nullptr;  // a logical screen's picture, before it is scaled into the window
  TextRenderer text_;
  SpriteAtlas atlas_;
  Sprite particleSprite_;
  std::vector<ScreenPass*> passes_;
  std::string pendingShot_;
  float holdLeft_ = 0;
  uint64_t framesHeld_ = 0;
  std::string shotError_;
  int shotsSaved_ = 0;
  FramePacer pacer_;
  Stats stats_;
  uint64_t framesDrawn_ = 0;
  bool inGui_ = false;
  std::vector<Drawable*> drawItems_;  // scratch of the world pass, kept for its capacity
  std::vector<SDL_Vertex> verts_;
  std::vector<int> index_;
};

}  // namespace eng
