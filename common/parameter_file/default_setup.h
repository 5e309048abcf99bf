// What Save Default Setup writes into the parameter file, as byte ranges:
//   116   2     displayModeCode (display mode + 1)
//   936   14    updateInterval, scrollLimit, skipFactor, reserved942, acquisitionOptions,
//               sampleRateDivisor, markSizing
//   956   4/8   acquisitionFlags, rmsWindowSize, and the window origin (960, 962) only while
//               Exit on Full is set
//   992   6     f2vWindowSamples, f2vTrigger
//   1002  2     maxUsbBurstDivisor (the letter '1' instrument only)
//   annotation offset, n x 32: the annotation table
//   image offset, 110 + 36 x m: the header image with m channel records
// The words at 950-955 (export options, COM port, device type, baud code) are not written: other
// programs set them while the acquisition runs, and the program has nothing of its own to store
// there. Bytes 964-971 (the password) and everything else are never touched.
//
// The file keeps its own layout unless that would lose part of the set-up (recorded channels
// beyond its table, a channel above 31 whose number needs the large header's mask, an
// annotation beyond its table) while the program widened its table to the instrument's channels
// (144 or 256): then the file is written in that wider layout, the annotations at 1024, the image
// at (n + 32) x 32, and it grows to 1134 + 68 x n bytes (zeros after the image), the size whose
// layout that is. A save never leaves the file at a size that would read back in another layout.
//
// m, the records written, is the smaller of the layout's channel count n and the records of the
// rebuilt header (R: 29 while no channel above 16 is recorded, else at least 144), so that the
// image's record count tells the next start the same channel-number mask the records were built
// with; the file grows to hold them when its own layout has less room (k = 83 and k = 135 files,
// and 256-channel files that hold fewer records). The image's header-size field says m records
// and its data-byte field is the default file size minus that header size, so that the file
// reads back with the same default data-file size.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/channel_record.h"
#include "common/data_file_header.h"
#include "common/parameter_file/parameter_file.h"
#include "common/parameter_file/parameter_patch.h"

namespace kx {

struct DefaultSetup {
  std::int16_t displayModeCode = 1;
  std::uint16_t updateInterval = 0;
  std::uint16_t scrollLimit = 0;
  std::uint16_t skipFactor = 1;
  std::uint16_t reserved942 = 0;
  std::uint16_t acquisitionOptions = 0;
  std::uint16_t sampleRateDivisor = 0;
  std::uint16_t markSizing = 0;
  std::uint16_t acquisitionFlags = 0;  // AcquisitionFlag::exitOnFull chooses the origin's write
  std::uint16_t rmsWindowSize = 0;
  std::array<std::int16_t, 2> windowOrigin{};
  std::uint16_t f2vWindowSamples = 0;
  std::uint32_t f2vTrigger = 0;
  bool writeMaxUsbBurstDivisor = false;  // the letter '1' instrument
  std::uint16_t maxUsbBurstDivisor = 0;
  // One entry per channel of the program's table; the first n are written (missing ones as
  // zeros).
  std::vector<ChannelAnnotation> annotations;
  // The channels of the program's table (0: the file's layout).
  unsigned tableChannels = 0;
  // The rebuilt data-file header and its R channel records in record order (the recorded
  // channels first).
  DataFileHeader header{};
  std::vector<ChannelRecord> records;
  std::uint64_t defaultFileSize = 0;
};

// What Save Default Setup writes: the ranges in the order they are written, and the size the
// file has afterwards (larger than before when it is laid out anew or needs room for records).
struct DefaultSetupWrite {
  std::vector<FilePatch> patches;
  std::uint64_t fileSize = 0;
};

// The ranges to write into a file of `fileSize` bytes with `layout`.
DefaultSetupWrite defaultSetupPatches(const DefaultSetup& setup, const ParameterFileLayout& layout,
                                      std::uint64_t fileSize);

// The records of the header image a file has room for.
unsigned headerImageRoom(const ParameterFileLayout& layout, std::uint64_t fileSize);

}  // namespace kx
