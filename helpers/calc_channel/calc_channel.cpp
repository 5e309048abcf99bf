// Test version of the calculated-channel library: it follows the CalcChan(pointer, mode, count)
// contract and makes its calls and its effect visible to tests.
//
//   mode 0, count != 0   attachment: pointer = control block, count = scan channels (negated
//                        when the samples carry no flag bits)
//   mode 0, count 0      detach
//   mode 1               one scan stored: pointer = its first sample, count = scan channels
//
// Each call appends a line to the file named by KX_CALC_LOG (when set):
//   "attach <count>", "detach", "scan <count> <first sample>"
// Its effect on a scan: the last sample becomes the negated value of the first (the flag
// bits of the last sample are kept), so a test sees the calculated channel in the ring.
//
// While the file named by KX_CALC_HOLD exists, a scan call logs "hold" once and waits until the
// file is gone: a test uses it to catch the caller in the middle of storing a scan.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/export_table.h"

namespace {

void AppendLine(const char* text) {
  const char* path = std::getenv("KX_CALC_LOG");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fputs(text, f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

bool FileExists(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

void HoldWhileRequested() {
  const char* path = std::getenv("KX_CALC_HOLD");
  if (path == nullptr || *path == '\0' || !FileExists(path)) return;
  AppendLine("hold");
  while (FileExists(path)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int32_t CalcChan(void* pointer, int32_t mode, int32_t count) {
  char line[64];
  if (mode == 0) {
    if (count == 0) {
      AppendLine("detach");
    } else {
      std::snprintf(line, sizeof line, "attach %d", count);
      AppendLine(line);
    }
    return 0;
  }
  if (mode != 1 || pointer == nullptr || count <= 0) return 0;
  HoldWhileRequested();
  auto* scan = static_cast<int16_t*>(pointer);
  std::snprintf(line, sizeof line, "scan %d %d", count, scan[0]);
  AppendLine(line);
  if (count >= 2) {
    const int32_t value = -(scan[0] & ~3);
    const int16_t clamped = static_cast<int16_t>(value > 32767 ? 32764 : value);
    scan[count - 1] = static_cast<int16_t>((clamped & ~3) | (scan[count - 1] & 3));
  }
  return 0;
}

}  // namespace

KX_EXPORTS_BEGIN
KX_EXPORT_PLAIN_AND_DECORATED(CalcChan, 12)
KX_EXPORTS_END
