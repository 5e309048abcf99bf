// The sample stepper: walks the interleaved channels one sample word at a time, forward or
// backward, and either delivers single samples (compression 1) or combines the K scans of one
// display column into a minimum and a maximum per channel position with their mark flags
// (compression K > 1). In display mode (0) it writes each position's minimum and maximum entry
// into the display rings the display layer hands it; in a long operation (1) and when printing
// (-1) it only hands values to its caller. Also the small value functions of the readouts.
//
// Entries: value in bits 2-15, flags in bits 0-1. Minimum entry: flags 10 when a mark of the first
// kind (10) lies in the column, 01 on the time marker's position. Maximum entry: flags 11 when a
// mark of the second kind (11) lies in the column, else bit 0 set on a digital channel.
// Outside the data a digital channel yields its rest word, an analog channel 0; the transform
// position outside the range the transform covers yields -32768 ("no data").
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "playback/file/open_file_state.h"
#include "playback/file/sample_reader.h"

namespace kx::pb {

// The stepper's stepping modes.
inline constexpr int kStepperDisplay = 0;
inline constexpr int kStepperLongOperation = 1;
inline constexpr int kStepperPrinting = -1;

// Column methods (View compression method).
inline constexpr unsigned kMethodMid = 0, kMethodMin = 1, kMethodMax = 2, kMethodMxMn = 3;

// Where display mode writes: per channel position (N, or N + 1 with the transform position) a
// minimum and a maximum ring of `columns` entries. Owned by the display layer.
struct RingTarget {
  std::vector<std::int16_t*> minimum, maximum;
  std::uint32_t columns = 0;
};

// The transform's output for the transform position: the value of sample index i is
// values[(i - first) / stride] for first <= i < first + count (one value stands for `stride`
// sample indexes: the channels of the averaged scans of one transform point).
struct TransformSource {
  const std::int16_t* values = nullptr;
  std::int64_t first = 0;
  std::int64_t count = 0;
  std::int64_t stride = 1;
};

// The transform's word for the transform position read at sample index `index` (the last word of
// its scan); nothing outside the range the transform covers.
std::optional<std::int16_t> TransformWordAt(const TransformSource& t, std::int64_t index);

struct StepperState {
  std::int64_t readerSample = 0;  // sample-word index: scan x N + channel
  int readerChannel = 0;          // channel position 0..N-1, or N for the transform
  int scrollDirection = 1;        // negative: backward
  std::int64_t fillScan = 0;
  std::uint32_t fillFront = 0, fillBack = 0;
  std::int32_t compression = 1;   // K
  std::int32_t expansion = 1;     // E
  int stepperMode = kStepperDisplay;
  bool visibleChannelsOnly = false;
  bool transformInSlot1 = false;  // slot 1 of waveformChannels shows the transform (id R + 1)
  TransformSource transform;
  bool eventMarksShown = false;   // Event Marks (913)
  bool timeMarkerOn = false;
  std::int64_t markerSample = 0;  // the time marker's sample offset (scan x N + position)
  unsigned columnMethod = kMethodMid;
  bool fileFitsScreen = false;
  std::int16_t markerStash[2] = {0, 0};  // the marker's word or column entry (CursorState)
  std::int16_t printerMaximum = 0;       // the maximum entry of the last call when printing
  RingTarget rings;
};

class SampleStepper {
 public:
  // Takes the channel kinds (digital: record word 34 bits 13 and 14) from the open file.
  SampleStepper(OpenFileState& file, SampleBlockBuffer& buffer);

  StepperState& state() { return s_; }
  const StepperState& state() const { return s_; }
  // The rest word a digital channel shows outside the data.
  void setRestWord(unsigned channel, std::int16_t word);
  bool isDigital(unsigned channel) const { return channel < digital_.size() && digital_[channel]; }
  // Positions per scan: N + 1 when the transform position takes part.
  int positions() const;

  // Steps once in the scroll direction: the sample word (see the file comment).
  std::int16_t NextSample();

  // The minimum and maximum entries of the last call (before the ring write).
  std::int16_t lastMinimum() const { return lastMin_; }
  std::int16_t lastMaximum() const { return lastMax_; }

 private:
  struct Accumulator {
    int minimum, maximum, andBits, orBits;
    std::uint8_t firstKind;  // bit 0: flags 10 seen; bit 1: the time marker lies in the column
    bool secondKind;         // flags 11 seen
  };
  // Folds one sample word into a position's column.
  static void Accumulate(Accumulator& a, bool digital, std::int16_t word);
  // Moves the reading position one step and fetches: the word as read; `outside` true for the
  // transform position without data and for positions outside the data.
  std::int16_t StepAndFetch(int& position, std::int64_t& index, bool& outside, int positions, std::int64_t totalWords);
  std::int64_t TotalWords() const;
  std::int16_t NextUncompressed();
  std::int16_t NextCompressed();
  void ReadColumn();
  // One step of a column, word by word: `lastScan` when it belongs to the column's last scan.
  void StepIntoColumn(bool lastScan, int positions, std::int64_t totalWords);
  // As many of the column's next `steps` as lie in one run that needs no step of its own: sample
  // words of real channels in one block of the data, or words outside the data before the
  // column's last scan (only the first `skippable` steps), which count for nothing. The steps
  // taken; 0 when the next one must go word by word.
  std::int64_t ReduceRun(std::int64_t steps, std::int64_t skippable, int positions, std::int64_t totalWords);
  // Folds `count` consecutive sample words (from `bytes`, the first at sample index `index` and
  // channel position `position`, the next ones at the following positions) into the column.
  void ReduceWords(const std::uint8_t* bytes, std::int64_t count, int position, std::int64_t index);
  void WriteRings(int position, std::int16_t minimum, std::int16_t maximum);
  // The end of every call: bit 0 of position 0, the rings, the fill counters, the mode's result
  // (printing: `printed`, the minimum entry before the marker's flags).
  std::int16_t Deliver(int position, std::int16_t minimum, std::int16_t maximum, std::int16_t printed,
                       std::int16_t returned);
  void AfterPosition(int position);
  bool MarkerAt(int position, std::int64_t index) const;

  OpenFileState& file_;
  SampleBlockBuffer& buffer_;
  StepperState s_;
  std::vector<bool> digital_;
  std::vector<std::int16_t> rest_;
  std::vector<Accumulator> acc_;
  // ReduceWords' accumulators for long runs: one lane per word of a stretch of whole scans as
  // long as a multiple of 16 words (lane i: position (first position + i) mod N), in blocks of 16
  // lanes, so that the words fold 16 at a time without a channel counter.
  struct LaneBlock {
    std::int16_t minimum[16], maximum[16], andBits[16], orBits[16], firstKind[16], secondKind[16];
  };
  std::vector<LaneBlock> lanes_;
  std::int16_t lastMin_ = 0, lastMax_ = 0;
};

// min + max for MID and MxMn, 2 x min for MIN, 2 x max for MAX.
int ColumnValueByMethod(int minimum, int maximum, unsigned method);

// A readout's value at a ring column with the Data Cursor on: selector low byte the channel (or
// the transform id R + 1), high byte 1 the minimum, 2 the maximum, else the column method's
// combination; the column may lie one ring length outside and is wrapped once.
int GetDisplayedValue(const RingTarget& rings, unsigned selector, int column, unsigned N, unsigned R,
                      bool transformInSlot1, std::int32_t compression, unsigned method);
// With the Data Cursor off: the count at the strip's centre line, from the channel's strip
// baseline; an odd strip height's half-division term (16384 / divisions + 1) is taken off first.
int BaselineValue(std::int16_t baseline, bool halfDivisionLayout, int divisions);

// True when the whole file shows on one screen: whole-file columns exist (their compression
// F > 0), F <= K, and scans x E / K fits the visible columns.
bool FileFitsScreen(std::int32_t wholeFileCompression, std::int32_t compression, std::int32_t expansion,
                    std::uint64_t scans, std::uint32_t visibleColumns);

}  // namespace kx::pb
