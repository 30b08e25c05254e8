// The screen's safe area on both sides. An override (the command line's
// --safe-area, or TALLOW_SAFE_AREA) wins, so tests and trials can set one; else
// the web page's CSS env(safe-area-inset-*) values; SDL 2 tells nothing of a
// desktop window's safe area, so there it is 0.
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/platform.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/threading.h>
#endif

namespace eng::platform {
namespace {

std::optional<Screen::Insets>& Override() {
  static std::optional<Screen::Insets> o;
  return o;
}

#ifdef __EMSCRIPTEN__
// One side of the page's safe area in canvas pixels (0 left, 1 top, 2 right, 3
// bottom): a hidden probe padded by env() reports it in CSS pixels.
float PageInset(int side) {
  return static_cast<float>(MAIN_THREAD_EM_ASM_DOUBLE(
      {
        if (typeof document == 'undefined' || !document.body) return 0;
        var p = Module.tallowSafeProbe;
        if (!p) {
          p = document.createElement('div');
          p.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;' +
                            'padding:env(safe-area-inset-top) env(safe-area-inset-right) ' +
                            'env(safe-area-inset-bottom) env(safe-area-inset-left)';
          document.body.appendChild(p);
          Module.tallowSafeProbe = p;
        }
        var cs = getComputedStyle(p);
        // No commas outside parentheses: the macro would split the code there.
        var css =
            ($0 == 0 ? cs.paddingLeft : ($0 == 1 ? cs.paddingTop : ($0 == 2 ? cs.paddingRight : cs.paddingBottom)));
        var c = Module.canvas;
        var k = c && c.clientWidth > 0 ? c.width / c.clientWidth : (window.devicePixelRatio || 1);
        var v = parseFloat(css) * k;
        return isFinite(v) && v > 0 ? v : 0;
      },
      side));
}
#endif

}  // namespace

bool ParseInsets(const std::string& text, Screen::Insets* out) {
  float v[4];
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    errno = 0;
    v[i] = std::strtof(p, &end);
    if (end == p || errno != 0 || !(v[i] >= 0) || v[i] > 10000) return false;
    p = end;
    if (i < 3) {
      if (*p != ',') return false;
      ++p;
    }
  }
  if (*p != '\0') return false;
  *out = {v[0], v[1], v[2], v[3]};
  return true;
}

void SetSafeAreaOverride(const Screen::Insets& insets) { Override() = insets; }

Screen::Insets SafeAreaInsets() {
  // Read once, by whichever world asks first: worlds may run on several threads,
  // and a static's initialiser runs once while the others wait.
  [[maybe_unused]] static const bool envRead = [] {
    if (const char* env = std::getenv("TALLOW_SAFE_AREA"); env && !Override()) {
      Screen::Insets in;
      if (ParseInsets(env, &in))
        Override() = in;
      else
        Log(std::string("TALLOW_SAFE_AREA: expects four pixel counts L,T,R,B (like 0,0,0,60), got \"") + env +
            "\"; ignored");
    }
    return true;
  }();
  if (Override()) return *Override();
#ifdef __EMSCRIPTEN__
  // Asked every half second: the page's style is worked out on each ask.
  static Screen::Insets page;
  static int calls = 0;
  if (calls++ % 30 == 0) page = {PageInset(0), PageInset(1), PageInset(2), PageInset(3)};
  return page;
#else
  return {};
#endif
}

}  // namespace eng::platform
