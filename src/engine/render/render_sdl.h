#pragma once
// Small SDL helpers shared by the renderer's source files (engine/render only).
#include <SDL.h>

#include <cmath>

#include "engine/core/math.h"

namespace eng::render_sdl {

inline Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.f)); }
inline SDL_Color ToSdl(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

// The stored tint is unclamped (a hit pushes red past 1); the drawn one is not.
inline void Tint(SDL_Texture* t, Color c) {
  SDL_SetTextureColorMod(t, Byte(c.r), Byte(c.g), Byte(c.b));
  SDL_SetTextureAlphaMod(t, Byte(c.a));
}

}  // namespace eng::render_sdl
