// The rows an export writes: the display columns from the data cursor's to the time marker's
// (both included, CursorMarkerScans), one row per scan, or per display column of K scans when the
// view is compressed and not all values are output (then each channel's value of the column by the compression method). The output
// channels are every channel in record order, or with "Visible channels only" the channels the
// strips show, in strip order (a strip showing no channel is skipped, a channel shown twice is
// written twice). Values are the channel's calibration applied to the 14-bit count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "playback/export/export_job.h"
#include "playback/file/open_file_state.h"
#include "playback/file/sample_reader.h"
#include "playback/file/sample_stepper.h"

namespace kx::pb {

// slope x count + intercept of channel position `channel`; 0 beyond the records.
double RawToEngineeringUnits(const OpenFileState& file, double count, unsigned channel);

// The channel strip `slot` gives with "Visible channels only": its channel when the display
// shows it, N (the transform's record) when it is strip 2 showing the inverse transform; nothing
// for a strip that shows no channel.
std::optional<unsigned> SlotExportChannel(const OpenFileState& file, const ExportJob& job, std::size_t slot);
// The output channels of `job` for `file` (record indices).
std::vector<unsigned> ExportChannels(const OpenFileState& file, const ExportJob& job);
// With "Visible channels only": the output position of the channel the selected slot shows, or
// -1 when no slot is selected or it shows nothing that is exported.
int SelectedExportPosition(const OpenFileState& file, const ExportJob& job);

// "Samples per sec. = " and the rate of the exported data: output channels / sampleInterval as
// "%.9lG", "/" and the divisor (1 when all values are output, else the compression).
std::string FormatSampleRateText(const OpenFileState& file, const ExportJob& job, unsigned outputChannels);

class ExportRows {
 public:
  ExportRows(OpenFileState& file, const ExportJob& job);

  std::uint64_t rows() const { return rows_; }
  std::int32_t scansPerRow() const { return K_; }
  std::int64_t firstScan() const { return firstScan_; }
  // Whether the range goes round the end of a ring's data (rows past its last scan read on from
  // scan 0).
  bool goesRound() const { return totalWords_ > 0; }
  const std::vector<unsigned>& channels() const { return channels_; }
  // Reads the next row: raw words of the whole scan (or column), in channel order.
  bool Next();
  // Raw word of channel position c in the row read last.
  std::int16_t word(unsigned c) const { return scan_[c]; }
  // The engineering value of output channel k in the row read last.
  double value(std::size_t k) const {
    return slope_[k] * static_cast<double>(scan_[channels_[k]] >> 2) + intercept_[k];
  }
  // Row index of the next row to read (rows read so far).
  std::uint64_t rowIndex() const { return row_; }
  // The time of one row in seconds (K x sampleInterval), and the time per scan.
  double rowSeconds() const;
  // Moves to row `row` (the next Next reads it).
  void Seek(std::uint64_t row);

  // A compressed copy's rows that start anew at each of `scans` lying inside a column: the
  // column before it ends there (short), and the columns after it count their K scans from it.
  // A scan whose time a stamp fixes is then the first scan of its row, as every row's time is
  // its first scan's. Nothing changes at compression 1 or for a range round the end of the data.
  void StartRowsAt(std::vector<std::int64_t> scans);
  // The first scan of row `row`, the number of scans it holds, and the row that holds `scan`
  // (counted from the range's first scan).
  std::int64_t rowStart(std::uint64_t row) const;
  std::int32_t rowLength(std::uint64_t row) const;
  std::uint64_t rowOf(std::int64_t scansAfterFirst) const;

 private:
  OpenFileState& file_;
  SampleBlockBuffer buffer_;
  std::unique_ptr<SampleStepper> stepper_;
  std::vector<unsigned> channels_;
  std::function<void(std::uint64_t, std::uint64_t)> progress_;  // (rows done, rows)
  std::vector<double> slope_, intercept_;
  std::vector<std::int16_t> scan_;  // the scan's words, and the transform's word after them
  TransformSource transform_;       // values only when a strip's transform is exported
  std::int32_t K_ = 1;
  std::int64_t firstScan_ = 0;
  std::uint64_t rows_ = 0, row_ = 0;
  std::int64_t totalWords_ = 0;  // a range that goes round the end of the data: the data's words
  std::int64_t Round(std::int64_t word) const { return totalWords_ > 0 ? word % totalWords_ : word; }
  // Runs of whole columns: each starts at `scan` with row `row` (the first run at the range's
  // first scan and row 0); the rows end at endScan_ (the last column's end).
  struct Run {
    std::int64_t scan;
    std::uint64_t row;
  };
  std::vector<Run> runs_;
  std::int64_t endScan_ = 0;
  std::size_t RunOfRow(std::uint64_t row) const;
};

}  // namespace kx::pb
