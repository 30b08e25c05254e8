// Replay files: any bytes decode without harm under the sanitizers (no overflow,
// no read past the end), and a replay that decodes encodes to bytes that decode
// to the same replay and encode the same again. The input is tried twice: as a
// whole file, and as the event block of a sound header with its checksum right,
// so mutations reach the event decoder instead of stopping at the checksum.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/replay.h"

namespace {

uint32_t Crc32(const std::string& data) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

void Check(const std::string& bytes) {
  app::Replay r;
  std::string error;
  if (!app::DecodeReplay(bytes, &r, &error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return;
  }
  const std::string once = app::EncodeReplay(r);
  app::Replay back;
  if (!app::DecodeReplay(once, &back, &error)) std::abort();
  if (app::EncodeReplay(back) != once || back.events.size() != r.events.size() || back.frames != r.frames) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Check(bytes);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", Crc32(bytes));
  Check("tallowmoor-replay 1\nbuild 0.1.0\nseed 1\nscene MainScreen\nscreen 1280 720\nframes 100000\nevents " +
        std::to_string(size) + " crc " + crc + "\n" + bytes);
  return 0;
}
