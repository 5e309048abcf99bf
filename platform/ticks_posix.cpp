// Tick count from the monotonic clock, Sleep, and calendar time from the real-time clock.
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/ticks.h"
#include "platform/time_internal.h"

namespace plat {

namespace {

// Stays 0 until ReloadTickOffset stores the value from the environment; g_offsetLoaded separates
// "not read yet" from a real offset of 0.
std::atomic<uint32_t> g_tickOffset{0};
std::atomic<bool> g_offsetLoaded{false};

// Base 0 lets the prefix choose the radix, so "0x10" gives 16 and "010" is octal 8. Text without a
// leading number gives 0, and only the low 32 bits are kept.
uint32_t readOffsetFromEnvironment() {
  const char* text = std::getenv("KX_TICK_OFFSET");
  if (text == nullptr || *text == '\0') return 0;
  return static_cast<uint32_t>(std::strtoull(text, nullptr, 0));
}

uint32_t tickOffset() {
  if (!g_offsetLoaded.load(std::memory_order_acquire)) ReloadTickOffset();
  return g_tickOffset.load(std::memory_order_relaxed);
}

}  // namespace

void time_detail::FillSystemTime(SYSTEMTIME* out, const struct tm& t, long nanoseconds) {
  out->wYear = static_cast<WORD>(t.tm_year + 1900);
  out->wMonth = static_cast<WORD>(t.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  out->wDay = static_cast<WORD>(t.tm_mday);
  out->wHour = static_cast<WORD>(t.tm_hour);
  out->wMinute = static_cast<WORD>(t.tm_min);
  out->wSecond = static_cast<WORD>(t.tm_sec);
  out->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

void ReloadTickOffset() {
  // The offset goes in before the flag: the release store pairs with the acquire load in
  // tickOffset, so a thread that sees the flag set also sees the offset.
  g_tickOffset.store(readOffsetFromEnvironment(), std::memory_order_relaxed);
  g_offsetLoaded.store(true, std::memory_order_release);
}

uint64_t GetTickCount64() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

// Unsigned addition wraps modulo 2^32: an offset of 0xFFFFFFF0 and a count of 32 give 16.
DWORD TickCountAt(uint64_t tickCount64) { return static_cast<DWORD>(tickCount64) + tickOffset(); }

DWORD GetTickCount() { return TickCountAt(GetTickCount64()); }

// pause() returns after each handled signal, so the loop is what keeps an INFINITE sleep from
// ending.
void Sleep(DWORD ms) {
  while (ms == INFINITE) ::pause();
  // 1500 ms becomes 1 s and 500000000 ns; nanosleep rejects a nanosecond part of a full second or
  // more.
  struct timespec request{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // When a signal interrupts it, nanosleep writes the remaining time into request, so the next
  // turn sleeps only the rest.
  while (nanosleep(&request, &request) != 0 && errno == EINTR) {
  }
}

void GetLocalTime(SYSTEMTIME* out) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm t;
  localtime_r(&now.tv_sec, &t);
  time_detail::FillSystemTime(out, t, now.tv_nsec);
}

void GetSystemTime(SYSTEMTIME* out) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm t;
  gmtime_r(&now.tv_sec, &t);
  time_detail::FillSystemTime(out, t, now.tv_nsec);
}

int64_t CurrentUnixTime() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

}  // namespace plat
