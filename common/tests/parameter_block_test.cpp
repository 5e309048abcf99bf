// Parameter block layout: documented offsets, a byte fixture of the settings run, and where the
// annotation table and the default header image lie for each file size.
#include "common/parameter_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/byte_order.h"
#include "common/device_codes.h"
#include "common/tests/support/layout_check.h"

namespace kx {
namespace {

using P = ParameterBlock;

// Pins down the parameter block in three ways: the offset and size of its fields, the values read
// from a block of known bytes and written back unchanged, and the layout that a parameter file
// gets from its size alone. The first two guard the struct itself. The third guards the rule that
// says how much of a file to read and where its annotations and header image begin.
TEST(ParameterBlockLayout, EveryDocumentedFieldSitsAtItsOffset) {
  test::expectFieldLayout<P>({
      KX_FIELD(P, boardIoBase, 32, 2),              KX_FIELD(P, boardInterruptCode, 42, 1),
      KX_FIELD(P, displayModeCode, 116, 2),         KX_FIELD(P, exportDelimiter, 773, 1),
      KX_FIELD(P, rasterFontOption, 777, 1),        KX_FIELD(P, playbackDisplayOptions, 782, 1),
      KX_FIELD(P, boardBusKind, 785, 1),            KX_FIELD(P, analogOutputHookByte, 790, 1),
      KX_FIELD(P, blockSizeOption, 791, 1),         KX_FIELD(P, userPalettes, 798, 32),
      KX_FIELD(P, rememberedExtensions, 910, 24),   KX_FIELD(P, conversionChoice, 934, 1),
      KX_FIELD(P, saveAsChoice, 935, 1),            KX_FIELD(P, updateInterval, 936, 2),
      KX_FIELD(P, scrollLimit, 938, 2),             KX_FIELD(P, skipFactor, 940, 2),
      KX_FIELD(P, reserved942, 942, 2),             KX_FIELD(P, acquisitionOptions, 944, 2),
      KX_FIELD(P, sampleRateDivisor, 946, 2),       KX_FIELD(P, markSizing, 948, 2),
      KX_FIELD(P, exportOptions, 950, 1),           KX_FIELD(P, exportOptions2, 951, 1),
      KX_FIELD(P, comPort, 952, 1),                 KX_FIELD(P, deviceTypeCode, 953, 1),
      KX_FIELD(P, baudCode, 954, 2),                KX_FIELD(P, acquisitionFlags, 956, 2),
      KX_FIELD(P, rmsWindowSize, 958, 2),           KX_FIELD(P, acquisitionWindowOrigin, 960, 4),
      KX_FIELD(P, accessPassword, 964, 8),          KX_FIELD(P, fileNumberLimit, 984, 4),
      KX_FIELD(P, markOptions, 988, 1),             KX_FIELD(P, markExportChannel, 989, 1),
      KX_FIELD(P, f2vWindowSamples, 992, 2),        KX_FIELD(P, f2vTrigger, 994, 4),
      KX_FIELD(P, maxUsbBurstDivisor, 1002, 2),
  });
}

TEST(ParameterBlockBytes, HandMadeBlockRoundTrips) {
  std::vector<std::uint8_t> bytes(PARAMETER_BLOCK_BYTES);
  // Neighbouring bytes differ in this pattern, so a byte that is lost or moved shows up in the
  // comparison at the end.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  // The settings run from 936 as Save Default Setup writes it, and the serial fields.
  const std::uint8_t run[] = {0x32, 0x00,  0x10, 0x00,  0x01, 0x00,  0x00, 0x00,
                              0x41, 0x00,  0x0A, 0x00,  0x80, 0x00,  0x03, 0x00,
                              0x03, 'Z',   0xFF, 0xFF,  0x14, 0x01,  0x40, 0x00,
                              0x9C, 0xFF,  0x20, 0x00};
  // The run covers bytes 936 to 963, so its element n lands at 936 + n: elements 16 and 17 become
  // the COM port at 952 and the device code at 953.
  std::memcpy(bytes.data() + kSettingsRunOffset, run, sizeof run);
  static_assert(sizeof run == kSettingsRunBytes);
  // Offset 994 is not a multiple of four, so this value comes back right only if the struct has no
  // padding before the field.
  storeLe<std::uint32_t>(std::span<std::uint8_t>(bytes), 994, 0x80000010u);

  const auto pb = recordFromBytes<ParameterBlock>(bytes);
  ASSERT_TRUE(pb.has_value());
  EXPECT_EQ(pb->updateInterval, 50);
  EXPECT_EQ(pb->scrollLimit, 16);
  EXPECT_EQ(pb->skipFactor, 1);
  // The stored word is 0x0041, so exactly two option bits are set.
  EXPECT_EQ(pb->acquisitionOptions, AcquisitionOption::fastScroll | AcquisitionOption::zezaDod);
  EXPECT_EQ(pb->sampleRateDivisor, 10);
  EXPECT_EQ(pb->markSizing, 128);
  // The byte is kept inverted: the stored 3 becomes 0 after the XOR, which means that neither
  // option is on.
  EXPECT_EQ(pb->exportOptions ^ kExportOptionsStoredInverted, 0);
  EXPECT_EQ(pb->comPort, 3);
  EXPECT_EQ(pb->deviceTypeCode, 'Z');
  EXPECT_EQ(pb->baudCode, kBaudCode115200);
  // The bytes 14 01 make 0x0114, one bit for each of the three flags.
  EXPECT_EQ(pb->acquisitionFlags,
            AcquisitionFlag::exitOnFull | AcquisitionFlag::writeThrough |
                AcquisitionFlag::allowRelativeCalibration);
  EXPECT_EQ(pb->rmsWindowSize, 64);
  // The origin is a pair of signed 16-bit numbers: 9C FF is 0xFF9C, which is -100.
  EXPECT_EQ(pb->acquisitionWindowOrigin[0], -100);
  EXPECT_EQ(pb->acquisitionWindowOrigin[1], 32);
  EXPECT_EQ(pb->f2vTrigger, 0x80000010u);

  std::vector<std::uint8_t> back(PARAMETER_BLOCK_BYTES);
  ASSERT_TRUE(recordToBytes(*pb, std::span<std::uint8_t>(back)));
  EXPECT_EQ(back, bytes);  // every byte the block does not name is kept as it was
}

TEST(ParameterFileLayout, ChosenByFileSize) {
  struct Case {
    std::uint64_t size;
    bool accepted;
    unsigned channels;
    // A refused size has zeros here, and they are not compared.
    std::uint32_t readAtStart, annotations, image;
  };
  // k is (size - 1134) / 68 rounded down, so 4466 gives 49 and 1201 gives 0. Size 2734 would give
  // 23 but has a layout of its own. In the other accepted rows the image starts at 1024 + 32 *
  // channels: 49 channels give 2592 and 144 give 5632. The channel count does not simply grow with
  // k: 135 reads as 256 channels, but 144 reads as 144.
  const Case cases[] = {
      {2734, true, 16, 1024, 144, 2048},                 // the 16-channel layout
      {4466, true, 49, 2592, 1024, 2592},                // k = 49
      {1134, true, 0, 1024, 1024, 1024},                 // k = 0
      {1201, true, 0, 1024, 1024, 1024},                 // still k = 0
      {1134 + 68 * 83, true, 144, 5632, 1024, 5632},     // k = 83 reads as 144 channels
      {1134 + 68 * 135, true, 256, 9216, 1024, 9216},    // k = 135 reads as 256 channels
      {1134 + 68 * 144, true, 144, 5632, 1024, 5632},    // the last k of the span layout
      {9326 + 36 * 100, true, 256, 9216, 1024, 9216},    // k above 144, (size - 9326) % 36 == 0
      {9326 + 36 * 100 + 1, false, 0, 0, 0, 0},          // one byte more
      {1133, false, 0, 0, 0, 0},                         // shorter than any layout
      {0, false, 0, 0, 0, 0},
      {9326 + 36 * 260, false, 0, 0, 0, 0},              // k above 256
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const auto layout = parameterFileLayout(c.size);
    ASSERT_EQ(layout.has_value(), c.accepted);
    // A refused size has no layout to read, and the remaining sizes still have to be tried.
    if (!layout) continue;
    EXPECT_EQ(layout->channels, c.channels);
    // This equals the image offset in each accepted row except the 16-channel one, which reads
    // 1024 bytes although its image lies at 2048.
    EXPECT_EQ(layout->bytesReadAtStart, c.readAtStart);
    EXPECT_EQ(layout->annotationOffset, c.annotations);
    EXPECT_EQ(layout->headerImageOffset, c.image);
  }
}

}  // namespace
}  // namespace kx
