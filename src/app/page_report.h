#pragma once
// What the web page (and its browser test) may ask the running game: the run's
// counters plus the player's bow of this moment, and where a named UI element or
// scene object is on screen. Registered with the platform seam; the desktop build
// ignores both.
#include <functional>

namespace eng {
class World;
}

namespace app {

// `world` names the world running now: a daily duel replaces the world the run
// started with, so the page asks for it at every call (nothing when there is none).
void InstallPageReport(std::function<eng::World*()> world);
void RemovePageReport();

}  // namespace app
