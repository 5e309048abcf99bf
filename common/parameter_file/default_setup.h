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
// m, the records written, is the smaller of the layout's channel count n, the recorded channels
// and the records the file has room for after the image's fixed header; the image's header-size
// field says m records and its data-byte field is the default file size minus that header size,
// so that the file reads back with the same default data-file size.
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
  // The rebuilt data-file header, its channel records in record order and the channels it
  // records (the records written come first).
  DataFileHeader header{};
  std::vector<ChannelRecord> records;
  unsigned recordedChannels = 0;
  std::uint64_t defaultFileSize = 0;
};

// The ranges to write into a file of `fileSize` bytes with `layout`, in the order they are
// written.
std::vector<FilePatch> defaultSetupPatches(const DefaultSetup& setup,
                                           const ParameterFileLayout& layout,
                                           std::uint64_t fileSize);

// The records of the header image a file has room for.
unsigned headerImageRoom(const ParameterFileLayout& layout, std::uint64_t fileSize);

}  // namespace kx
