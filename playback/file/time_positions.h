// Time and sample positions. A recording may pause and resume, and every event mark with a time
// stamp fixes the calendar time of its scan, so the time of scan s is counted from the nearest
// stamped mark at or before it (else from startTime at scan 0). The marks are read on demand into
// a sliding window of twelve around the position of interest (slots head+0..head+5 at or before
// it, head+6..head+11 after it), from the .KVE image of an unfinished recording or from the
// trailer; the trailer is never read whole for this. Times are 32.32 fixed point: calendar
// seconds in the high 32 bits, the fraction of a second in the low 32 bits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "playback/file/open_file_state.h"

namespace kx::pb {

inline constexpr int kMarkWindowSlots = 12;

struct MarkSlot {
  std::int64_t markScan = -1;
  std::int64_t stampTime = -1;   // calendar seconds (startTime + the entry's relative seconds)
  std::int64_t commentRef = -1;  // the reference entry with bit 31 cleared
  std::uint64_t begin = 0, end = 0;  // entry indices the mark spans
  bool present() const { return markScan >= 0; }
  bool stamped() const { return stampTime >= 0; }
};

struct GoToTimeResult {
  std::int64_t scan = 0;
  std::uint64_t fileOffset = 0;  // headerSize + scan x bytes per scan
  std::optional<std::uint32_t> message;  // 133, 134 or 135 when the time was not in the data
};

// How the display shows the file, which the positions near the end depend on.
struct PositionView {
  std::int32_t compression = 1;  // K
  std::int32_t expansion = 1;    // E
  bool fileFitsScreen = false;
  std::int32_t wholeFileCompression = 0;  // F of the whole-file columns (0: none)
};

class TimePositions {
 public:
  explicit TimePositions(OpenFileState& file) : file_(file) { Reset(); }

  // Empties the window (count -11) and sets the reference stamp to (startTime, 0).
  void Reset();
  void AdvanceMarkWindow(int steps);
  void RetreatMarkWindow(int steps);
  const MarkSlot& slot(int i) const { return slots_[static_cast<std::size_t>((head_ + i) % kMarkWindowSlots)]; }
  std::int64_t windowCount() const { return count_; }

  // The time of the scan that holds sample word `sampleOffset`.
  std::uint64_t SampleToTime(std::int64_t sampleOffset, const PositionView& view = {});
  // The reference (calendar seconds, scan) the time of `scan` is counted from: the latest stamped
  // mark at or before it, else the start (with the time-base offset of a file without marks).
  std::pair<std::int64_t, std::int64_t> ReferenceAt(std::int64_t scan, const PositionView& view = {});
  // The scan at time T (fixed point); messages 133, 134, 135 unless `quiet`.
  GoToTimeResult GoToTime(std::uint64_t time, std::int64_t cursorScan, const PositionView& view = {}, bool quiet = false);

  // The entries of the marks (the .KVE image of an unfinished recording, else the trailer's).
  std::uint64_t EntryCount() const;
  // The mark that starts at or after entry `index`; stray references are passed over. `index`
  // moves past it. An absent slot at the end of the entries or after a read error.
  MarkSlot DecodeForward(std::uint64_t& index);

 private:
  // While a lookup runs (from its start to its end, nested ones included) the trailer's entries
  // are read a block at a time and kept; the block is dropped when the outermost one ends.
  class EntryBurst {
   public:
    explicit EntryBurst(TimePositions& owner);
    ~EntryBurst();
    EntryBurst(const EntryBurst&) = delete;
    EntryBurst& operator=(const EntryBurst&) = delete;

   private:
    TimePositions& owner_;
  };
  std::optional<std::int32_t> Entry(std::uint64_t index);
  MarkSlot DecodeBackward(std::uint64_t end);
  void FindReferenceBefore(std::uint64_t end);
  void PositionFor(std::int64_t scan, const PositionView& view);
  // Reference (time, scan) for scan s; nothing when no reference is known.
  std::pair<std::int64_t, std::int64_t> ReferenceFor(std::int64_t scan);
  std::uint64_t TimeOfScan(std::int64_t scan, const PositionView& view);
  void CheckGeneration();

  OpenFileState& file_;
  std::array<MarkSlot, kMarkWindowSlots> slots_{};
  int head_ = 0;
  std::int64_t count_ = -11;
  std::uint64_t nextForward_ = 0;  // entry index after the window's last mark
  std::int64_t refTime_ = 0, refScan_ = 0;  // the nearest stamp before the window
  bool refKnown_ = true;                     // false: to be read back from the window's head
  std::uint32_t generation_ = 0;
  int burstDepth_ = 0;
  std::uint64_t burstFirst_ = 0;
  std::vector<std::int32_t> burstEntries_;
};

// The 256 file offsets spaced evenly (in whole scans) over the data of a file without trailer
// marks, which the mark search steps through.
std::array<std::uint64_t, 256> FileIndexTable(const OpenFileState& file);

// The time of the scan that holds sample word `sampleOffset` (seconds << 32 | fraction) as the
// file's edition tells it.
std::uint64_t EditionSampleTime(OpenFileState& file, TimePositions& positions, std::int64_t sampleOffset);
// The time just after `scans` scans from the scan that holds sample word `sampleOffset`, as the
// file's edition tells it.
std::uint64_t EditionSampleTimeAfter(OpenFileState& file, TimePositions& positions, std::int64_t sampleOffset,
                                     std::int64_t scans);

}  // namespace kx::pb
