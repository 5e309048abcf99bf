// kx_strerr texts of the driver error codes.
#include "common/driver_errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace kx {
namespace {

// A few codes from the first to the last; every code has a text of its own and of the slot's size.
TEST(DriverErrors, TextsOfTheCodes) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {KX_NO_ERROR, "No error"},
      {KX_COMMUNICATION_ERROR, "Communication error"},
      {KX_MODE_OUT_OF_RANGE, "Value in mode structure out of range error"},
      {KX_DEVICE_NOT_OPENED, "Device not opened"},
      {KX_DEVICE_ALREADY_OPEN, "Device already open"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(driverErrorText(code), text) << code;
  for (std::uint32_t code = 0; code < kDriverErrorCount; ++code) {
    EXPECT_LT(driverErrorText(code).size(), kDriverErrorSlotBytes) << code;
    if (code != KX_ERROR_CODE_INVALID) {
      EXPECT_NE(driverErrorText(code), "Error code invalid") << code;
    }
  }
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
