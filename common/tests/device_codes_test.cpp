// Device code letters and the serial open mode word.
#include "common/device_codes.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(DeviceCodes, TableEntries) {
  struct Case {
    std::uint8_t code;
    const char* model;
    std::uint8_t families;
    std::uint8_t second;
    StopExchange stop;
  };
  using namespace DeviceFamily;
  const Case cases[] = {
      {'-', "KX-407", base, 'Z', StopExchange::nulS0},
      {'1', "KX-419", base | text, 'Z', StopExchange::s0},
      {'0', "KX-418", base | t0 | t0Sub, 'Z', StopExchange::t0},
      {':', "KX-436", base | t0, 'Z', StopExchange::t0},
      {'2', "KX-423", gainGroups, 'Z', StopExchange::s0},
      {'3', "KX-424", code3, 'Z', StopExchange::s0},
      {'I', "KX-918", base | series91x | extendedCalibration, 'Z', StopExchange::t0},
      {'F', "KX-458", 0, 'F', StopExchange::s0},
      {'d', "KX-3064", 0, 'd', StopExchange::serverOnly},
      {0x14, "KX-384", 0, 0x14, StopExchange::s0},
      {'P', "", 0, 'P', StopExchange::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const DeviceCodeInfo* info = findDeviceCode(c.code);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->model, c.model);
    EXPECT_EQ(info->families, c.families);
    EXPECT_EQ(info->secondLetter, c.second);
    EXPECT_EQ(info->stop, c.stop);
    // Every flagged family takes the port rules of letter 'Z'.
    if (info->families & flaggedMask) {
      EXPECT_EQ(info->secondLetter, 'Z');
    }
  }
  EXPECT_EQ(findDeviceCode('Q'), nullptr);
  EXPECT_EQ(findDeviceCode(0), nullptr);
}

TEST(DeviceCodes, BoardTextIsTheBoardIdOrTheModelDigits) {
  for (std::uint8_t code : {'0', ':', 'G', 'H', 'I'}) {
    EXPECT_TRUE(findDeviceCode(code)->boardIdShown) << code;
  }
  EXPECT_EQ(findDeviceCode('-')->boardDigits, "0407");
  EXPECT_EQ(findDeviceCode('d')->boardDigits, "3064");
  EXPECT_EQ(findDeviceCode(0x1E)->boardDigits, "0395");
  EXPECT_FALSE(findDeviceCode('Z')->boardIdShown);
}

TEST(DeviceModeWord, FieldsOfTheSerialOpenMode) {
  // A passive open of COM3 for code '-'.
  const std::uint32_t passive = 0x8000 + 0x2D00 + 3;
  EXPECT_EQ(modeWordPort(passive), 3u);
  EXPECT_EQ(modeWordCode(passive), '-');
  EXPECT_TRUE(modeWordPassive(passive));
  EXPECT_EQ(modeWordBaudRequest(passive), 0);
  EXPECT_EQ(makeModeWord(3, '-', true, 0), passive);

  const std::uint32_t active = makeModeWord(256, 'Z', false, kBaudCode921600);
  EXPECT_EQ(active & 0xFF, 0u);  // port 256 is stored as 0
  EXPECT_EQ(modeWordPort(active), 256u);
  EXPECT_EQ(modeWordCode(active), 'Z');
  EXPECT_FALSE(modeWordPassive(active));
  EXPECT_EQ(modeWordBaudRequest(active), 0xFFFC);
}

}  // namespace
}  // namespace kx
