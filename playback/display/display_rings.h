// Display rings: per displayed channel two rings (column maxima and minima, 2W + 2 entries) that
// hold the visible columns plus room to scroll either way, the fill state that adds one column at
// either end, the mapping between ring columns and scans at any compression or expansion, and
// the column buffers that keep the whole file's columns while the file fits one screen.
//
// A ring entry is the sample word with its two low bits used as column flags. Max entry: 01 the
// channel is drawn as a digital plot, 11 an event mark of the positive kind. Min entry: 01 the
// time marker lies in this column, 10 an event mark of the negative kind.
//
// Ring positions are kept as absolute column numbers: column c covers scans [cK, cK + K) at
// compression K, and is copy c mod E of scan c / E (floored) at expansion E.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "playback/display/display_layout.h"
#include "playback/file/sample_stepper.h"

namespace kx::pb {

// What the rings read columns from: the file's sample stepper, or a test's samples.
class ColumnSource {
 public:
  virtual ~ColumnSource() = default;
  // Writes the ring entries (max and min, flags included) of `scans` scans from `firstScan` for
  // displayed channels 0 .. max.size() - 1, also for scans outside the data (before the first
  // scan or after the last); false when it has nothing for them: the rings then write each
  // channel's empty entry.
  virtual bool ReadColumn(std::int64_t firstScan, int scans, std::span<std::int16_t> max,
                          std::span<std::int16_t> min) = 0;
};

inline constexpr int kMsgNotEnoughMemoryRings = 67;   // "Not enough memory to playback file with so many channels."
inline constexpr int kMsgNotEnoughMemoryColumns = 71; // "Not enough memory to save maximum compressed data."

struct DisplayRings {
  int ringSize = 0;
  int channels = 0;  // displayed channels (N, or N + 1 with the transform channel)
  bool allocated = false;
  std::vector<std::int16_t> maxRing, minRing;        // channels x ringSize
  std::vector<std::int16_t> emptyEntry;              // per channel: a column without data
  std::vector<std::int16_t> readMax, readMin;        // one column as read
  int ringLeft = 0;    // first shown column
  int ringRight = 0;   // the column after the last painted one
  int fillFront = 0;   // next column to fill going forward
  int fillBack = 0;    // next column to fill going backward
  int scrollDirection = 1;
  std::int64_t frontColumn = 0;  // absolute column number of fillFront
  std::int64_t backColumn = -1;  // absolute column number of fillBack
  std::int64_t readerSample = 0; // sample-word index of the last column read (scan x N)
  int repeatCount = 0;           // copies still to come of the last scan read
  std::uint64_t columnsRead = 0; // reads from the column source (scrolling costs, tests)
  std::size_t memoryLimit = SIZE_MAX;  // bytes the rings may take (tests)

  std::int16_t* maxOf(int ch) { return maxRing.data() + std::size_t(ch) * std::size_t(ringSize); }
  std::int16_t* minOf(int ch) { return minRing.data() + std::size_t(ch) * std::size_t(ringSize); }
  const std::int16_t* maxOf(int ch) const { return maxRing.data() + std::size_t(ch) * std::size_t(ringSize); }
  const std::int16_t* minOf(int ch) const { return minRing.data() + std::size_t(ch) * std::size_t(ringSize); }
  int wrap(std::int64_t index) const;
  // The absolute column number held at a ring index within the filled part.
  std::int64_t columnAt(int index) const;
  int filledColumns() const { return static_cast<int>(frontColumn - backColumn - 1); }
};

// 0 on success; 1 after freeing what was taken (no rings are kept).
int AllocDisplayRings(DisplayRings& r, int W, int displayedChannels);
void FreeDisplayRings(DisplayRings& r);

// Empties the rings and sets the next column to fill forward to `firstColumn` at ring index
// `index` (the column before it is the next to fill backward).
void ResetFill(DisplayRings& r, std::int64_t firstColumn, int index);

// Adds one column in the direction (negative = backward) for every displayed channel: a read at
// the first column of a scan (or a column of K scans), else a copy of the column beside it.
// 1 when the ring is full in that direction (nothing added), else 0.
int FillNextColumn(DisplayRings& r, const DisplayLayout& l, ColumnSource& source, int direction);

// The first scan and the copy index of an absolute column.
std::int64_t ScanOfColumn(const DisplayLayout& l, std::int64_t column);
int SubColumnOf(const DisplayLayout& l, std::int64_t column);
// The absolute column of a scan and copy index.
std::int64_t ColumnOfScan(const DisplayLayout& l, std::int64_t scan, int sub);

// The rings as the sample stepper and the readouts address them (minimum and maximum per
// displayed channel, ringSize entries each).
RingTarget RingTargetOf(DisplayRings& r);

// The whole file's columns while it fits one screen: ring columns ringLeft - 1 .. ringLeft + W.
struct ColumnBuffers {
  bool allocated = false;
  int fitCompression = 0;
  int width = 0;  // W + 2 positions per channel
  std::vector<std::int16_t> max, min;
  std::int64_t leftColumn = 0;   // absolute column of ringLeft when saved
  int savedHalfW = 0;
  std::size_t memoryLimit = SIZE_MAX;
};
int AllocColumnBuffers(ColumnBuffers& b, int W, int channels);
void FreeColumnBuffers(ColumnBuffers& b);
void SaveColumnsFromRing(ColumnBuffers& b, const DisplayRings& r, int realChannels);
// The whole-file view from the saved columns, without reads.
void LoadColumnsIntoRing(const ColumnBuffers& b, DisplayRings& r, int realChannels, int V);

}  // namespace kx::pb
