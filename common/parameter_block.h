// The parameter file DIZERARO.BIN: the fixed 1024-byte ParameterBlock, the channel annotation
// table (32 bytes per channel) and the default data-file header image (a DataFileHeader and its
// channel records, no end mark). Where the table and the image lie depends on the file size
// (parameterFileLayout).
//
// ParameterBlock fields (offsets in bytes; every other byte is kept as the templates and the
// other programs store it):
//   off  size type     field                  meaning
//   32   2    u16      boardIoBase            plug-in board I/O base
//   42   1    u8       boardInterruptCode     plug-in board interrupt code (board kind)
//   116  2    i16      displayModeCode        acquisition display mode + 1
//   144  512  char     (16-channel layout: the annotation table lies here, inside the block)
//   773  1    u8       exportDelimiter        0 ",", 1 " ", else the character
//   777  1    u8       rasterFontOption       nonzero: hard copy looks for a raster small font
//   782  1    u8       playbackDisplayOptions playback display option bits
//   785  1    u8       boardBusKind
//   790  1    u8       analogOutputHookByte
//   791  1    u8       blockSizeOption        nonzero: 512-byte sample blocks, else 32768
//   798  32   u16[16]  userPalettes           four colour-index nibbles per user palette
//   910  24   char[6][4] rememberedExtensions file-dialog extensions, 3 chars and a NUL each
//   934  1    u8       conversionChoice
//   935  1    u8       saveAsChoice
//   936  2    u16      updateInterval         display update interval in ms; 0 = polled
//   938  2    u16      scrollLimit
//   940  2    u16      skipFactor
//   942  2    u16      reserved942
//   944  2    u16      acquisitionOptions     AcquisitionOption bits (low byte)
//   946  2    u16      sampleRateDivisor
//   948  2    u16      markSizing
//   950  1    u8       exportOptions          stored with bits 0-1 inverted
//   951  1    u8       exportOptions2
//   952  1    u8       comPort                1 to 16; 0 = none
//   953  1    u8       deviceTypeCode         device code letter
//   954  2    u16      baudCode               baud, or 0xFFFF..0xFFFC for 115200..921600
//   956  2    u16      acquisitionFlags       AcquisitionFlag bits
//   958  2    u16      rmsWindowSize
//   960  4    i16[2]   acquisitionWindowOrigin main-window left and top
//   964  8    u8[8]    accessPassword         stored scrambled
//   984  4    u32      fileNumberLimit        wrap of numbered file names
//   988  1    u8       markOptions            MarkOption bits
//   989  1    u8       markExportChannel      1-based mark channel of spreadsheet exports
//   992  2    u16      f2vWindowSamples
//   994  4    u32      f2vTrigger
//   1002 2    u16      maxUsbBurstDivisor     0 means 150
//
// Layout by file size, k = (size - 1134) / 68:
//   size                                    channels  read at start  annotations  header image
//   exactly 2734                            16        1024           144          2048
//   k <= 144                                k (83->144, 135->256)  (n+32) x 32  1024  (n+32) x 32
//   k > 144, k <= 256, (size-9326) % 36 = 0 256       9216           1024         9216
//   anything else: refused
//
// Worked example: a 4466-byte file (k = 49) holds 49 channels; the block and the annotations
// (49 x 32 bytes from 1024) are read as the first 2592 bytes, the header image starts at 2592.
// Its block bytes 952-955 03 5A FF FF are COM3, device code 'Z', 115200 baud.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kx {

struct __attribute__((packed)) ParameterBlock {
  std::uint8_t unused0[32];
  std::uint16_t boardIoBase;              // 32
  std::uint8_t unused34[8];
  std::uint8_t boardInterruptCode;        // 42
  std::uint8_t unused43[73];
  std::int16_t displayModeCode;           // 116
  std::uint8_t unused118[655];
  std::uint8_t exportDelimiter;           // 773
  std::uint8_t unused774[3];
  std::uint8_t rasterFontOption;          // 777
  std::uint8_t unused778[4];
  std::uint8_t playbackDisplayOptions;    // 782
  std::uint8_t unused783[2];
  std::uint8_t boardBusKind;              // 785
  std::uint8_t unused786[4];
  std::uint8_t analogOutputHookByte;      // 790
  std::uint8_t blockSizeOption;           // 791
  std::uint8_t unused792[6];
  std::uint16_t userPalettes[16];         // 798
  std::uint8_t unused830[80];
  char rememberedExtensions[6][4];        // 910
  std::uint8_t conversionChoice;          // 934
  std::uint8_t saveAsChoice;              // 935
  std::uint16_t updateInterval;           // 936
  std::uint16_t scrollLimit;              // 938
  std::uint16_t skipFactor;               // 940
  std::uint16_t reserved942;              // 942
  std::uint16_t acquisitionOptions;       // 944
  std::uint16_t sampleRateDivisor;        // 946
  std::uint16_t markSizing;               // 948
  std::uint8_t exportOptions;             // 950
  std::uint8_t exportOptions2;            // 951
  std::uint8_t comPort;                   // 952
  std::uint8_t deviceTypeCode;            // 953
  std::uint16_t baudCode;                 // 954
  std::uint16_t acquisitionFlags;         // 956
  std::uint16_t rmsWindowSize;            // 958
  std::int16_t acquisitionWindowOrigin[2];  // 960
  std::uint8_t accessPassword[8];         // 964
  std::uint8_t unused972[12];
  std::uint32_t fileNumberLimit;          // 984
  std::uint8_t markOptions;               // 988
  std::uint8_t markExportChannel;         // 989
  std::uint8_t unused990[2];
  std::uint16_t f2vWindowSamples;         // 992
  std::uint32_t f2vTrigger;               // 994
  std::uint8_t unused998[4];
  std::uint16_t maxUsbBurstDivisor;       // 1002
  std::uint8_t unused1004[20];
};

inline constexpr std::size_t PARAMETER_BLOCK_BYTES = 1024;
#define KX_PB_AT(field, offset) \
  static_assert(offsetof(ParameterBlock, field) == (offset), #field)
static_assert(sizeof(ParameterBlock) == PARAMETER_BLOCK_BYTES);
KX_PB_AT(boardIoBase, 32);
KX_PB_AT(boardInterruptCode, 42);
KX_PB_AT(displayModeCode, 116);
KX_PB_AT(exportDelimiter, 773);
KX_PB_AT(rasterFontOption, 777);
KX_PB_AT(playbackDisplayOptions, 782);
KX_PB_AT(boardBusKind, 785);
KX_PB_AT(analogOutputHookByte, 790);
KX_PB_AT(blockSizeOption, 791);
KX_PB_AT(userPalettes, 798);
KX_PB_AT(rememberedExtensions, 910);
KX_PB_AT(conversionChoice, 934);
KX_PB_AT(saveAsChoice, 935);
KX_PB_AT(updateInterval, 936);
KX_PB_AT(scrollLimit, 938);
KX_PB_AT(skipFactor, 940);
KX_PB_AT(reserved942, 942);
KX_PB_AT(acquisitionOptions, 944);
KX_PB_AT(sampleRateDivisor, 946);
KX_PB_AT(markSizing, 948);
KX_PB_AT(exportOptions, 950);
KX_PB_AT(exportOptions2, 951);
KX_PB_AT(comPort, 952);
KX_PB_AT(deviceTypeCode, 953);
KX_PB_AT(baudCode, 954);
KX_PB_AT(acquisitionFlags, 956);
KX_PB_AT(rmsWindowSize, 958);
KX_PB_AT(acquisitionWindowOrigin, 960);
KX_PB_AT(accessPassword, 964);
KX_PB_AT(fileNumberLimit, 984);
KX_PB_AT(markOptions, 988);
KX_PB_AT(markExportChannel, 989);
KX_PB_AT(f2vWindowSamples, 992);
KX_PB_AT(f2vTrigger, 994);
KX_PB_AT(maxUsbBurstDivisor, 1002);
#undef KX_PB_AT

inline constexpr char kParameterFileName[] = "DIZERARO.BIN";
inline constexpr std::size_t kAnnotationEntryBytes = 32;
// Save Default Setup writes the run from updateInterval: 28 bytes, or 24 without the window origin.
inline constexpr std::size_t kSettingsRunOffset = 936;
inline constexpr std::size_t kSettingsRunBytes = 28;
inline constexpr std::size_t kSettingsRunBytesNoOrigin = 24;
inline constexpr std::uint8_t kExportOptionsStoredInverted = 0x03;  // value in use = byte ^ 3

// acquisitionOptions (word 944, low byte).
namespace AcquisitionOption {
inline constexpr std::uint16_t fastScroll = 0x01;
inline constexpr std::uint16_t openNewFileOnFull = 0x02;
inline constexpr std::uint16_t beepOnFileFull = 0x04;
inline constexpr std::uint16_t beepOnGap = 0x08;
inline constexpr std::uint16_t frameRate = 0x10;
inline constexpr std::uint16_t recordNextFileOnFull = 0x20;
inline constexpr std::uint16_t zezaDod = 0x40;
inline constexpr std::uint16_t alarmOnTrigger = 0x80;
}  // namespace AcquisitionOption

// acquisitionFlags (word 956).
namespace AcquisitionFlag {
inline constexpr std::uint16_t rawHexReadouts = 0x0002;  // playback readouts
inline constexpr std::uint16_t exitOnFull = 0x0004;
inline constexpr std::uint16_t broadcastSync = 0x0008;
inline constexpr std::uint16_t writeThrough = 0x0010;
inline constexpr std::uint16_t reportEthernetBytes = 0x0020;
inline constexpr std::uint16_t special2400Baud = 0x0080;
inline constexpr std::uint16_t allowRelativeCalibration = 0x0100;
inline constexpr std::uint16_t gridsEarly = 0x0800;
inline constexpr std::uint16_t autoMaximumRate = 0x1000;   // letter '1': the maximum follows the burst limit
inline constexpr std::uint16_t resetCountOnNewFile = 0x2000;
inline constexpr std::uint16_t resetCountOnManualRecord = 0x4000;
}  // namespace AcquisitionFlag

// markOptions (byte 988).
namespace MarkOption {
inline constexpr std::uint8_t commentedMarkGrayed = 0x01;
inline constexpr std::uint8_t serverStartFlag = 0x02;
inline constexpr std::uint8_t noTitleSuffix = 0x08;
}  // namespace MarkOption

// Where the parts of a parameter file of a given size lie.
struct ParameterFileLayout {
  unsigned channels;                 // annotation entries
  std::uint32_t bytesReadAtStart;    // block (and, but for the 16-channel layout, annotations)
  std::uint32_t annotationOffset;
  std::uint32_t headerImageOffset;
};

// The layout of a file of `fileSize` bytes; nothing for a size no layout has (the file is refused).
std::optional<ParameterFileLayout> parameterFileLayout(std::uint64_t fileSize);

// The size of a file of a table of `channels` channels (more than 16) with room for as many
// header records: 1134 + 68 x channels. Its layout has those channels for every count but 83 and
// 135 (which stand for 144 and 256).
std::uint64_t parameterFileSizeHolding(unsigned channels);

}  // namespace kx
