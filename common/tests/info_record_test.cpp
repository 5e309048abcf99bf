// The kx_info record: documented offsets and a byte-level round trip.
#include "common/info_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "common/tests/support/layout_check.h"

namespace kx {
namespace {

using I = KxInfoRecord;

// Holds the kx_info record to the byte positions its readers rely on. Field offsets are checked
// first, then a record filled by hand is turned into the struct and back, and last the version
// templates are measured against their slots. The round trip also covers bytes that no one sets,
// since those belong to the caller and have to survive.
TEST(InfoRecordLayout, EveryDocumentedFieldSitsAtItsOffset) {
  test::expectFieldLayout<I>({
      KX_FIELD(I, comPort, 0, 2),             KX_FIELD(I, capabilityLow, 2, 2),
      KX_FIELD(I, capabilityHigh, 4, 2),      KX_FIELD(I, untouched6, 6, 4),
      KX_FIELD(I, inputBufferAddress, 10, 4), KX_FIELD(I, bufferSize, 14, 2),
      KX_FIELD(I, untouched16, 16, 6),        KX_FIELD(I, tsrVersion, 22, 20),
      KX_FIELD(I, dspVersion, 42, 20),        KX_FIELD(I, sdkVersion, 62, 20),
      KX_FIELD(I, identification, 82, 4),     KX_FIELD(I, calibrationOrId, 86, 4),
      KX_FIELD(I, boardText, 90, 10),         KX_FIELD(I, gainGroupFlag, 100, 1),
      KX_FIELD(I, calibrationModeByte, 101, 1),
  });
}

TEST(InfoRecordBytes, HandMadeRecordRoundTrips) {
  // A filler other than zero makes the unset bytes, such as 6 to 9 and 16 to 21, visible after the
  // round trip.
  std::vector<std::uint8_t> bytes(KX_INFO_RECORD_BYTES, 0xCC);  // the caller's own bytes
  const std::uint8_t head[] = {0x03, 0x00, 0x09, 0x00, 0x09, 0x00};
  std::memcpy(bytes.data(), head, sizeof head);
  storeLe<std::uint32_t>(std::span<std::uint8_t>(bytes), 10, 0);
  storeLe<std::uint16_t>(std::span<std::uint8_t>(bytes), 14, 31494);
  // Each version text has 19 characters, so with its NUL it fills the 20-byte slot exactly and the
  // copy takes in the terminator.
  std::memcpy(bytes.data() + 22, "TSR VERSION  1.00  ", 20);
  std::memcpy(bytes.data() + 42, "DSP PM x VER 1.23  ", 20);
  std::memcpy(bytes.data() + 62, "SDK VERSION  3.64  ", 20);
  // Nine characters and the NUL fill the ten bytes up to the flag at 100.
  std::memcpy(bytes.data() + 90, "KX - 0407", 10);
  bytes[100] = 0;
  bytes[101] = 'A';

  const auto info = recordFromBytes<KxInfoRecord>(bytes);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->comPort, 3);
  EXPECT_EQ(info->capabilityLow, 9);
  EXPECT_EQ(info->capabilityHigh, 9);
  EXPECT_EQ(info->inputBufferAddress, 0u);
  EXPECT_EQ(info->bufferSize, 31494);
  EXPECT_STREQ(info->sdkVersion, "SDK VERSION  3.64  ");
  EXPECT_STREQ(info->boardText, "KX - 0407");
  EXPECT_EQ(std::memcmp(info->boardText, kBoardTextPrefix, 5), 0);
  EXPECT_EQ(info->untouched6[0], 0xCC);
  EXPECT_EQ(info->calibrationModeByte, 'A');
  // Other programs read the version digits at fixed record bytes.
  for (std::size_t i = 0; i < 3; ++i) {
    // The positions skip the decimal point: in "1.23" the digits sit at characters 13, 15 and 16
    // of the text, which are record bytes 55, 57 and 58.
    EXPECT_EQ(bytes[42 + kVersionDigitPositions[i]], "123"[i]);
    EXPECT_EQ(bytes[62 + kVersionDigitPositions[i]], "364"[i]);
  }
  EXPECT_EQ(42 + kVersionDigitPositions[0], 55u);
  EXPECT_EQ(62 + kVersionDigitPositions[2], 78u);

  // The target starts as zeros, so the 0xCC bytes compared below can only have come through the
  // record.
  std::vector<std::uint8_t> back(KX_INFO_RECORD_BYTES);
  ASSERT_TRUE(recordToBytes(*info, std::span<std::uint8_t>(back)));
  EXPECT_EQ(back, bytes);
}

TEST(InfoRecordTexts, TemplatesFillTheirTwentyByteSlots) {
  // A template one character longer would leave no room for the NUL in its slot.
  EXPECT_EQ(std::strlen(kTsrVersionTemplate), 19u);
  EXPECT_EQ(std::strlen(kDspVersionTemplate), 19u);
  EXPECT_EQ(std::strlen(kSdkVersionTemplate), 19u);
  // "x.xx" sits at characters 13-16 of every version text.
  EXPECT_EQ(std::string_view(kTsrVersionTemplate + 13, 4), "x.xx");
  EXPECT_EQ(std::string_view(kDspVersionTemplate + 13, 4), "x.xx");
  EXPECT_EQ(std::string_view(kSdkVersionTemplate + 13, 4), "x.xx");
}

}  // namespace
}  // namespace kx
