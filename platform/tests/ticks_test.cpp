// The 32-bit tick count with the offset that lets tests cross the wrap, and calendar time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/ticks.h"

using namespace plat;

namespace {

// Checks the tick count across its 32-bit wrap and under an offset, then calendar fields against
// the clock. The offset travels through an environment variable, so each change is followed by a
// reload. TearDown removes it so later tests see unshifted counts.
class TickOffset : public ::testing::Test {
 protected:
  void TearDown() override {
    ::unsetenv("KX_TICK_OFFSET");
    ReloadTickOffset();
  }
  void setOffset(uint32_t offset) {
    ::setenv("KX_TICK_OFFSET", std::to_string(offset).c_str(), 1);
    ReloadTickOffset();
  }
};

}  // namespace

TEST_F(TickOffset, CountWrapsAndDifferencesStayRight) {
  // Place the count 150 ms before the wrap.
  setOffset(static_cast<uint32_t>(0u - static_cast<uint32_t>(GetTickCount64()) - 150u));
  DWORD before = GetTickCount();
  EXPECT_GT(before, 0xFFFF0000u);
  Sleep(400);
  DWORD after = GetTickCount();
  EXPECT_LT(after, before);   // wrapped
  // Unsigned subtraction cancels the wrap: from 0xFFFFFF6A to 0x000000FA is 150 + 250 = 400.
  EXPECT_GE(static_cast<DWORD>(after - before), 400u);
  EXPECT_LT(static_cast<DWORD>(after - before), 0x80000000u);
}

TEST_F(TickOffset, OffsetAcceptsHexAndIsAdded) {
  ::setenv("KX_TICK_OFFSET", "0x80000000", 1);
  ReloadTickOffset();
  DWORD shifted = GetTickCount();
  ::unsetenv("KX_TICK_OFFSET");
  ReloadTickOffset();
  DWORD plain = GetTickCount();
  // The plain count is read later, so the difference can be slightly negative; adding 1000 turns
  // -3 into 997 and accepts -1000 to 999.
  EXPECT_LT(static_cast<DWORD>(shifted - plain - 0x80000000u) + 1000u, 2000u);
}

TEST(CalendarTime, LocalAndSystemTimeAgreeWithTheClock) {
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  std::time_t now = static_cast<std::time_t>(CurrentUnixTime());
  std::tm parts{};
  gmtime_r(&now, &parts);
  EXPECT_EQ(utc.wYear, parts.tm_year + 1900);
  EXPECT_GE(utc.wMonth, 1);
  EXPECT_LE(utc.wMonth, 12);
  EXPECT_LE(utc.wMilliseconds, 999);
  SYSTEMTIME local{};
  GetLocalTime(&local);
  EXPECT_LE(local.wDayOfWeek, 6);
  EXPECT_LE(local.wHour, 23);
}
