// The header and trailer of a range saved as a new data file (Save As of the range between the
// cursor and the time marker, at the current compression): the conversion driver writes bytes
// 0-3 of the new header, then WriteRangeHeader, the samples, and WriteRangeTrailer.
//
// The output header is the viewed file's (display state stored first) with the range's counts,
// times and positions: sample interval x K, compression 1, dataBytes = channels x 2 x scans,
// cursor and marker at the range's ends, startTime and stopTime the whole seconds of the range's
// first scan and of the scan after its last column; with "Visible channels only" the records of
// the channels the waveform slots show, in slot order (record N for the transform channel), and
// waveform k showing output channel k; the header keeps the source's size.
//
// The output trailer holds the marks of scans [first scan, last scan + K): a mark's scan becomes
// (scan - first scan) / K (the row that holds it when the rows do not all hold K scans), a stamp is rebased to the output's startTime, a mark without stamp
// that lands on scan 0 becomes a stamped mark at scan 0 with the last stamp written (0 when
// none), and a lone mark on scan 0 without a comment gets an empty one (readers take a lone pair
// of entries at scan 0 for the file's time base); the annotations of the output channels in
// output order (none when the source has no annotation text); the comments the marks refer to,
// in reference order, predefined texts written out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "playback/file/open_file_state.h"
#include "playback/file/time_positions.h"
#include "playback/save/header_writer.h"

namespace kx::pb {

struct RangeChoice {
  std::int64_t firstSample = 0, lastSample = 0;  // sample offsets (scan x N) of the first and last scan
  std::int32_t compression = 1;                   // K of the output
  bool visibleChannelsOnly = false;
  std::vector<unsigned> slotChannels;  // the channel each waveform slot shows (N: the transform)
  int selectedSlot = 0;
  bool markerBeforeCursor = false;
  bool spectrumShown = false;
  const SavedView* view = nullptr;  // the display state stored first
  // Rows that do not all hold K scans (a copy's columns start anew at each stamped scan): the
  // row holding the scan so many scans after the first, and the last row's scan count. Without
  // it a scan's row is its distance / K and the last row holds K scans.
  std::function<std::int64_t(std::int64_t)> rowOf;
  std::int32_t lastRowScans = 0;
};

// The scans of the viewed file's marks that carry a time stamp (each fixes its scan's time).
std::vector<std::int64_t> StampedMarkScans(OpenFileState& file);

class RangeWriter {
 public:
  RangeWriter(OpenFileState& file, TimePositions& positions, plat::File& out)
      : file_(file), positions_(positions), out_(out) {}

  // Writes the output header from byte 4 (`channels` output channels, `samples` = scans x N):
  // 0, or 1 on a write failure.
  int WriteRangeHeader(unsigned channels, std::uint64_t samples, const RangeChoice& choice);
  // Writes the trailer after the samples: 0, or 1 on a write failure.
  int WriteRangeTrailer();

  // Where the output's samples start (after WriteRangeHeader).
  std::uint64_t dataStart() const { return dataStart_; }
  // The output channels (record indices) in output order.
  const std::vector<unsigned>& outputChannels() const { return outputChannels_; }

 private:
  void BuildTrailer(std::int64_t startScan, std::int64_t lastScan, std::uint32_t outputStart, std::int32_t K,
                    const RangeChoice& choice);

  OpenFileState& file_;
  TimePositions& positions_;
  plat::File& out_;
  std::vector<unsigned> outputChannels_;
  std::uint64_t dataStart_ = 0, trailerAt_ = 0;
  std::uint64_t eventMarkBytes_ = 0, annotationBytes_ = 0;
  std::string trailer_;
};

}  // namespace kx::pb
