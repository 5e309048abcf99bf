// Time: the 32-bit millisecond tick count that wraps after 49.7 days, Sleep, and calendar time.
// The tick count adds an offset read from env KX_TICK_OFFSET (decimal or 0x hex) so that tests
// and every process they start cross the wrap together.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace plat {

DWORD GetTickCount();
uint64_t GetTickCount64();   // not offset, does not wrap
// GetTickCount at the moment a GetTickCount64 value was read: a loop that reads the clock once
// per turn derives both from one reading.
DWORD TickCountAt(uint64_t tickCount64);
void Sleep(DWORD ms);

// Re-reads KX_TICK_OFFSET (the value is cached at first use).
void ReloadTickOffset();

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;       // 1-12
  WORD wDayOfWeek;   // 0 = Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

void GetLocalTime(SYSTEMTIME* out);
void GetSystemTime(SYSTEMTIME* out);   // UTC

// Seconds since 1970-01-01 UTC (the time_t value stored in data files).
int64_t CurrentUnixTime();

}  // namespace plat
