#pragma once
// The duel's physics layers and who collides with whom, in one table.
namespace scenes {

// Layers beyond the game's own (0, 8, 9, 10, 15).
inline constexpr int kLayerZones = 2;        // draw zones: point tests only, they touch nothing
inline constexpr int kLayerSpawnCheck = 11;  // the spawner's check box

// Sets the whole collision matrix from the table in layers.cpp: every pair not
// listed there does not collide.
void ApplyCollisionMatrix();

}  // namespace scenes
