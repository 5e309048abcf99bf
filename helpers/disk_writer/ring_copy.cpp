// Ring arithmetic of the disk writer (see ring_copy.h).
#include "helpers/disk_writer/ring_copy.h"

#include <algorithm>

namespace kx::dsk {

std::int64_t SamplesBetween(RingPosition from, RingPosition to, std::uint32_t ringSamples) {
  // Both counts are widened before the subtraction so that a producer behind the reader gives a
  // negative result. In a ring of 30, from index 24 of wrap 1 to index 3 of wrap 2 is 30 - 21 = 9.
  const std::int64_t wraps = static_cast<std::int64_t>(to.wrap) - static_cast<std::int64_t>(from.wrap);
  return wraps * ringSamples + static_cast<std::int64_t>(to.index) - static_cast<std::int64_t>(from.index);
}

RingPosition Advance(RingPosition position, std::uint32_t samples, std::uint32_t ringSamples) {
  std::uint32_t index = position.index + samples;
  // One subtraction is enough only while `samples` stays below a ring. The sum is kept in 32 bits
  // because it can exceed the 16-bit index before it is reduced.
  if (index >= ringSamples) {
    index -= ringSamples;
    ++position.wrap;
  }
  position.index = static_cast<std::uint16_t>(index);
  return position;
}

CopyPlan PlanCopy(RingPosition read, RingPosition produced, std::uint32_t ringSamples, unsigned channels,
                  std::uint32_t bytesLeft, unsigned partial) {
  CopyPlan plan;
  if (channels == 0 || ringSamples < channels || partial >= channels) return plan;
  const std::int64_t behind = SamplesBetween(read, produced, ringSamples);
  // Exactly one ring behind is already an overrun, as the producer is then back at the read index.
  if (behind < 0 || behind >= static_cast<std::int64_t>(ringSamples)) {
    plan.overrun = true;
    return plan;
  }
  // Whole scans counted from the start of the scan partly in the file, less its written part.
  const auto toScanEnd = [&](std::int64_t samples) {
    // With 3 channels and 1 sample already written, 8 samples give (8 + 1) / 3 * 3 - 1 = 8. A
    // single one gives -1, which the max turns into 0: the scan is still incomplete.
    return std::max<std::int64_t>(0, (samples + partial) / channels * channels - partial);
  };
  plan.samples = static_cast<std::uint32_t>(std::min(toScanEnd(behind), toScanEnd(bytesLeft / 2)));
  // Full means that no further whole scan fits, not that no bytes are left. With 20 bytes and 3
  // channels, 9 samples take 18 and the last 2 stay unused.
  plan.fileFull = bytesLeft - 2 * plan.samples < 2 * channels;
  // Any samples beyond this piece continue at index 0 of the ring.
  plan.firstPiece = std::min<std::uint32_t>(plan.samples, ringSamples - read.index);
  return plan;
}

std::uint32_t AlignedSamples(std::uint32_t samples, std::int64_t filePosition, std::uint32_t unitBytes) {
  if (filePosition < 0 || filePosition % 2 != 0) return samples;  // samples never end on a unit
  const std::int64_t end = filePosition + 2 * std::int64_t{samples};
  // 3000 samples from offset 1156 end at 7156; the last 4096-byte unit ends at 4096, so (4096 -
  // 1156) / 2 = 1470 are written.
  const std::int64_t unitEnd = end / unitBytes * unitBytes;
  return unitEnd > filePosition ? static_cast<std::uint32_t>((unitEnd - filePosition) / 2) : 0;
}

std::uint32_t LargeWriteEndBytes(bool fileInMemory) { return fileInMemory ? kFilePageBytes : kFileHalfBlockBytes; }

std::uint32_t LargeWriteMostSamples(bool fileInMemory, std::uint32_t ringSamples) {
  return fileInMemory ? ringSamples / 2 : ringSamples;
}

std::uint32_t SamplesToWrite(std::uint32_t samples, std::int64_t filePosition, std::uint32_t ringSamples,
                             std::uint32_t largeEndBytes, std::uint32_t mostSamples) {
  if (2 * std::uint64_t{samples} > kFileHalfBlockBytes) {
    if (samples > mostSamples) {
      // Only where the rest is a large write of its own: less than that would wait for a block.
      const std::uint32_t most = AlignedSamples(mostSamples, filePosition, largeEndBytes);
      // If the rest is too small, the cap is dropped and the whole amount is aligned below. `most`
      // cannot exceed mostSamples, so the subtraction does not wrap.
      if (most > 0 && 2 * std::uint64_t{samples - most} > kFileHalfBlockBytes) return most;
    }
    return AlignedSamples(samples, filePosition, largeEndBytes);
  }
  // A ring of 4000 samples holds only 8000 bytes and could fill up before a 32 KiB block ends, so
  // from 3000 samples on a page end is enough.
  const bool crowded = samples >= ringSamples / 4 * 3;
  return AlignedSamples(samples, filePosition, crowded ? kFilePageBytes : kFileBlockBytes);
}

std::uint16_t ResultForError(std::uint32_t systemError) {
  switch (systemError) {
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
      return DiskWriterResult::diskFull;
    case 19:  // write protect
      return 0x00FF;
    case 21:  // not ready
      return 0x02FF;
    case 29:  // ERROR_WRITE_FAULT (an I/O error)
      return 0x0AFF;
    case 30:  // read fault
      return 0x0BFF;
    case 31:  // general failure
      return 0x0CFF;
    default:
      // A failure that carries no system code must not return 0, which would read as success.
      return static_cast<std::uint16_t>(systemError ? systemError : 0x0CFF);
  }
}

}  // namespace kx::dsk
