#pragma once
// Platform internals shared by desktop.cpp, web.cpp and leaving.cpp.
namespace eng::platform {
// Makes the data folder durable now (web: starts an IndexedDB sync; desktop: nothing).
void SyncDataNow();
// Every OnLeaving save, then SyncDataNow (the web page calls it on pagehide).
void RunLeavingSaves();
}  // namespace eng::platform
