#pragma once
// What the web page (and its browser test) may ask the running game: the run's
// counters plus the player's bow of this moment, and where a named UI element or
// scene object is on screen. Registered with the platform seam; the desktop build
// ignores both.
namespace eng {
class World;
}

namespace app {

void InstallPageReport(eng::World& world);
void RemovePageReport();

}  // namespace app
