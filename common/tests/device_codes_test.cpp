// Device code letters and the serial open mode word.
#include "common/device_codes.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

// Checks the device code table from several sides: whole entries and board texts read through
// findDeviceCode, then the helpers that answer one question per letter, and last the packing and
// unpacking of the serial open mode word. A byte outside the table has no entry, yet the helpers
// still answer for it with default values. The tests share no state, so a failure in one says
// nothing about the others.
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
    // A missing entry ends the whole test here, because the lines below read through the pointer.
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
  // A lookup outside the table gives a null pointer, so a caller has to test it before reading a
  // field.
  EXPECT_EQ(findDeviceCode('Q'), nullptr);
  EXPECT_EQ(findDeviceCode(0), nullptr);
}

TEST(DeviceCodes, BoardTextIsTheBoardIdOrTheModelDigits) {
  for (std::uint8_t code : {'0', ':', 'G', 'H', 'I'}) {
    EXPECT_TRUE(findDeviceCode(code)->boardIdShown) << code;
  }
  // The digits are four characters wide with a leading zero where needed: KX-407 gives "0407",
  // while KX-3064 already fills all four.
  EXPECT_EQ(findDeviceCode('-')->boardDigits, "0407");
  EXPECT_EQ(findDeviceCode('d')->boardDigits, "3064");
  EXPECT_EQ(findDeviceCode(0x1E)->boardDigits, "0395");
  EXPECT_FALSE(findDeviceCode('Z')->boardIdShown);
}

// Each named question over the table, for every letter of the table and one byte outside it: a
// letter moved to another answer fails its row.
TEST(DeviceCodes, NamedQuestionsForEveryLetter) {
  struct Case {
    std::uint8_t code;
    bool groupedPortRules;  // of the code's port-rule letter
    bool programmableClock;
    bool t0Exchange;
    // 20 is also the answer for 'Q', which is not in the table.
    std::uint32_t linkBits;
    // 0 stands for no fixed speed; the row of 'F' alone carries one.
    std::uint32_t fixedPortSpeed;
    bool portDivisorRates;
  };
  const Case cases[] = {
      {'-', true, false, false, 20, 0, false},     {'1', true, true, false, 20, 0, false},
      {'7', true, true, false, 20, 0, false},      {'6', true, false, false, 20, 0, false},
      {'^', true, false, false, 20, 0, false},     {'0', true, true, true, 20, 0, false},
      {':', true, true, true, 20, 0, false},       {'2', true, false, false, 20, 0, false},
      {'3', true, false, false, 20, 0, false},     {'G', true, true, true, 20, 0, false},
      {'H', true, true, true, 20, 0, false},       {'I', true, true, true, 20, 0, false},
      {'F', false, false, false, 24, 19200, true}, {'Z', true, false, false, 20, 0, false},
      {'d', false, false, false, 20, 0, false},    {0x14, false, false, false, 32, 0, false},
      {0x1E, false, false, false, 24, 0, false},   {'P', false, false, false, 24, 0, false},
      {4, false, false, false, 20, 0, false},      {5, false, false, false, 20, 0, false},
      {'Q', false, false, false, 20, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const DeviceCodeInfo* info = findDeviceCode(c.code);
    // This helper takes the port-rule letter, not the code: '-' is asked as 'Z'. A byte without an
    // entry has no such letter and is passed as it is.
    EXPECT_EQ(hasGroupedPortRules(info ? info->secondLetter : c.code), c.groupedPortRules);
    EXPECT_EQ(hasProgrammableClock(c.code), c.programmableClock);
    EXPECT_EQ(stopsWithT0Exchange(c.code), c.t0Exchange);
    EXPECT_EQ(linkBitsPerSampleOf(c.code), c.linkBits);
    EXPECT_EQ(fixedPortSpeedOf(c.code), c.fixedPortSpeed);
    EXPECT_EQ(ratesFollowPortDivisor(c.code), c.portDivisorRates);
  }
  // '0' and ':' both stop with the T0 exchange, so only this bit tells the two apart.
  EXPECT_EQ(familiesOf('0') & DeviceFamily::t0Sub, DeviceFamily::t0Sub);
  EXPECT_EQ(familiesOf(':') & DeviceFamily::t0Sub, 0);
  EXPECT_EQ(familiesOf('Q'), 0);
}

TEST(DeviceModeWord, FieldsOfTheSerialOpenMode) {
  // A passive open of COM3 for code '-'.
  const std::uint32_t passive = 0x8000 + 0x2D00 + 3;
  // The word is 0xAD03: the low byte 3 is the port, 0x2D above it is '-', and bit 15 marks the
  // passive open. Nothing is set above that, so the baud request reads as 0.
  EXPECT_EQ(modeWordPort(passive), 3u);
  EXPECT_EQ(modeWordCode(passive), '-');
  EXPECT_TRUE(modeWordPassive(passive));
  EXPECT_EQ(modeWordBaudRequest(passive), 0);
  EXPECT_EQ(makeModeWord(3, '-', true, 0), passive);

  const std::uint32_t active = makeModeWord(256, 'Z', false, kBaudCode921600);
  EXPECT_EQ(active & 0xFF, 0u);  // port 256 is stored as 0
  // The low byte cannot hold 256, so a stored 0 is read back as port 256 and never as port 0.
  EXPECT_EQ(modeWordPort(active), 256u);
  EXPECT_EQ(modeWordCode(active), 'Z');
  EXPECT_FALSE(modeWordPassive(active));
  // The request reads back as the positive number 65532, not as a negative one.
  EXPECT_EQ(modeWordBaudRequest(active), 0xFFFC);
}

}  // namespace
}  // namespace kx
