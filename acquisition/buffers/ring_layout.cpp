// Ring, segment, block and compression sizes.
#include "acquisition/buffers/ring_layout.h"

#include <algorithm>

namespace kx::acq {
namespace {

// The working letters with block rules of their own (they differ from the groups' rules, which
// BlockSamplesFor asks first): the block's samples per screen column, and the letter whose block
// is always the largest.
struct LetterBlockRule {
  std::uint8_t letter;
  std::uint32_t blockFactor;
  bool largestBlock;
};
constexpr LetterBlockRule kLetterBlockRules[] = {
    {kWorkingLetterGrouped, 2, false},
    {'F', 4, false},
    {0x14, 2, false},  // KX-384
    {0x01, 1, true},
};
constexpr LetterBlockRule kNoBlockRule{0, 1, false};

// A letter without an entry gets factor 1 and no largest-block rule.
const LetterBlockRule& BlockRuleOf(std::uint8_t workingLetter) {
  for (const LetterBlockRule& r : kLetterBlockRules) {
    if (r.letter == workingLetter) return r;
  }
  return kNoBlockRule;
}

}  // namespace

std::uint16_t RingSamplesFor(std::uint8_t workingLetter, std::uint32_t scanChannels) {
  const bool wholeScans = ScansTheChannelList(workingLetter);
  // Zero channels returns the full ring and keeps the division below from failing.
  if (!wholeScans || scanChannels == 0) return DISK_RING_SAMPLES;
  return static_cast<std::uint16_t>((DISK_RING_SAMPLES / scanChannels) * scanChannels);
}

std::uint16_t RingSegmentsFor(std::uint16_t ringSamples) {
  return std::max<std::uint16_t>(ringSamples / kRingSegmentSamples, kMinRingSegments);
}

void FillSegmentStarts(AcquisitionControlBlock& cb, std::uint16_t ringSamples,
                       std::uint32_t scanChannels, std::uint16_t ringSegments) {
  if (scanChannels == 0 || ringSegments == 0) return;
  const std::uint64_t scans = ringSamples / scanChannels;
  // With more segments than the table can hold, just the leading starts are written.
  const std::uint32_t last = std::min<std::uint32_t>(ringSegments, kSegmentStartEntries - 1);
  for (std::uint32_t k = 0; k <= last; ++k) {
    // Multiplying by k before dividing spreads the remainder over the segments, and multiplying by
    // the channels last keeps each start on a scan boundary. With 4499 scans of 7 channels and 123
    // segments, the starts are 0, 252, 511 and so on, up to 31493, the ring's end.
    cb.segmentStarts[k] = static_cast<std::uint16_t>((scans * k / ringSegments) * scanChannels);
  }
}

std::uint32_t RoundCompressionToSkip(std::uint32_t compression, std::uint32_t skipFactor) {
  const std::uint64_t c = std::max<std::uint32_t>(skipFactor, 1);
  // Integer form of compression / c + 1/2: compression 10 with skip 4 gives 24 / 8 = 3, so 12.
  std::uint64_t rounded = ((c + 2 * std::uint64_t{compression}) / (2 * c)) * c;
  // Compression 1 with skip 4 rounds to 0 and is raised to 4, so the code becomes 0 instead of
  // wrapping below it.
  if (rounded == 0) rounded = c;
  // Compression 65536 with skip 6 rounds up to 65538 and is brought back to 65532, still a
  // multiple.
  if (rounded > kMaxCompression) rounded = (kMaxCompression / c) * c;
  return static_cast<std::uint32_t>(rounded);
}

std::uint16_t CompressionCodeFor(std::uint32_t compression, std::uint32_t skipFactor) {
  const std::uint32_t skip = std::max<std::uint32_t>(skipFactor, 1);
  // Subtracting 1 lets the largest compression, 65536 at skip 1, fit 16 bits as 65535.
  return static_cast<std::uint16_t>(RoundCompressionToSkip(compression, skip) / skip - 1);
}

std::uint32_t BlockSamplesFor(const DeviceState& device, std::uint32_t screenWidth) {
  const LetterBlockRule& rule = BlockRuleOf(device.workingLetter());
  if (rule.largestBlock) return kBlockSamplesLimit;
  const DeviceGroups& g = device.groups();
  std::uint64_t factor = rule.blockFactor;
  // Group rules override the letter's factor, and series91x escapes the limit: 16 inputs at width
  // 1920 give 92160 samples, while a standard stream's 23040 is cut to 16383.
  if (g.series91x) {
    factor = device.analogInputs;
  } else if (g.standardStream) {
    factor = 4;
  }
  const std::uint64_t samples = factor * screenWidth * 3;
  if (!g.series91x && samples > kBlockSamplesLimit) return kBlockSamplesLimit;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(samples, UINT32_MAX));
}

}  // namespace kx::acq
