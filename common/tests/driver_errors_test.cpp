// kx_strerr texts of the driver error codes.
#include "common/driver_errors.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kx {
namespace {

TEST(DriverErrors, TextOfEveryCode) {
  const char* const expected[] = {
      "No error",
      "Device driver not found",
      "Communication error",
      "Reset error",
      "Close error",
      "Information error",
      "Digital output error",
      "Analog output error",
      "Value in mode structure out of range error",
      "Start scan error",
      "Stop scan error",
      "Value in inlist structure out of range error",
      "Value in outlist structure out of range error",
      "Burst rate error",
      "List length error",
      "Counter timer start error",
      "Counter timer stop error",
      "Counter timer one shot error",
      "Counter timer waveform error",
      "Device not opened",
      "Error code invalid",
      "Device already open",
  };
  static_assert(std::size(expected) == kDriverErrorCount);
  for (std::uint32_t code = 0; code < kDriverErrorCount; ++code) {
    EXPECT_EQ(driverErrorText(code), expected[code]) << code;
  }
  EXPECT_EQ(driverErrorText(KX_DEVICE_NOT_OPENED), "Device not opened");
}

TEST(DriverErrors, UnknownCodesReadAsErrorCodeInvalid) {
  for (std::uint32_t code : {22u, 25u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    EXPECT_EQ(driverErrorText(code), "Error code invalid") << code;
  }
}

TEST(DriverErrors, CopyFitsTheCallersBuffer) {
  char slot[kDriverErrorSlotBytes];
  std::memset(slot, 'x', sizeof slot);
  EXPECT_EQ(copyDriverErrorText(25, slot, sizeof slot), 18u);
  EXPECT_STREQ(slot, "Error code invalid");

  // The longest text fills a whole slot with its NUL.
  EXPECT_EQ(copyDriverErrorText(KX_OUTLIST_OUT_OF_RANGE, slot, sizeof slot), 45u);
  EXPECT_EQ(slot[45], '\0');

  char small[6];
  EXPECT_EQ(copyDriverErrorText(KX_COMMUNICATION_ERROR, small, sizeof small), 5u);
  EXPECT_STREQ(small, "Commu");
  EXPECT_EQ(copyDriverErrorText(0, small, 0), 0u);
  EXPECT_EQ(copyDriverErrorText(0, nullptr, 10), 0u);
}

}  // namespace
}  // namespace kx
