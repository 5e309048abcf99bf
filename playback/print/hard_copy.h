// The continuous hard copy: a recording's range printed as a strip chart over as many pages as
// it needs, one document per copy. The first page carries the header (title, file, comment,
// compression, one line per channel); each page the time-bar heads, the trace rows (one line
// per channel and printed row across its band, each scan group joined half-way to its
// neighbours as the display joins its columns) and the time labels every label interval.
// The caller hands in each scan group's column words; Cancel in the progress dialog ends the job.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "playback/print/print_geometry.h"
#include "playback/print/print_picture.h"

namespace kx::pb {

struct HardCopyChannel {
  int number = 1;         // from 1; 0 for the transform channel
  std::string bottom, baseline, top;  // the strip label's scale texts
  std::string unit;       // the record's unit tag
  std::string annotation; // the user annotation
  double displayScale = 1;  // the record's display scale
  int displayOffset = 0;    // the display's baseline offset
  // Worked out by PrintHardCopy from the band width: nearest of B x the display scale, and the
  // offset with half a band unit more when B is odd.
  int printScale = 0;
  int printOffset = 0;
};

struct HardCopyJob {
  HardCopyInput layout;   // page size and scaling, bars, zoom; channels and fonts are filled in
  std::vector<HardCopyChannel> channels;  // in waveform-slot order
  std::string fileName, stopTime, comment;
  long compression = 1;         // scans per printed scan group (the display's compression)
  std::int64_t startWord = 0;   // sample-word index of the first printed scan
  std::int64_t totalWords = 0;  // T: one scan's words per printed scan group
  // Time of one sample word as the labels show it: seconds, or milliseconds when the display
  // shows them and not minutes.
  double timePerWord = 0;
  // Where scan `scan` lies in the recording, in scans after the scan its start time belongs to:
  // the left bar's time from the start. A wrapping ring's older part lies before that scan
  // (negative). None: the scan itself.
  std::function<std::int64_t(std::int64_t scan)> scansAfterStart;
  int timeDecimals = 3;
  bool minutes = false;     // the display's minutes format
  bool grid = false;
  bool marksShown = false;  // event marks put the trace ends they flag on the band edges
  // The column words (minimum, maximum, with their flag bits) of every printed channel for scan
  // group `group` (counted from the first printed group). Asked for one group past the last
  // printed one, the neighbour the last group joins to; a group left untouched stays 0.
  std::function<void(std::int64_t group, std::vector<std::pair<int, int>>& extents)> extents;
};

// The trace position of sample word `v` in a band of width `band` starting at `origin`.
int HardCopyX(int v, int printScale, int printOffset, int origin, int band);

// Prints the job; 0, a printer error code, or 0 after Cancel (no document ended). `pages`
// receives the number of pages of the last copy.
int PrintHardCopy(ui::PrinterDC* printer, HardCopyJob job, const std::string& documentName,
                  PrintProgress& progress, int* pages = nullptr, int* systemError = nullptr);

}  // namespace kx::pb
