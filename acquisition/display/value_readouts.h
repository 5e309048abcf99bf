// The values the label columns show: the limit texts of a strip (the values at its top and
// bottom edges, or the units per division) and the value of a channel at a display column.
#pragma once

#include <cstdint>
#include <string>

#include "common/screen_buffer.h"

namespace kx::acq {

struct LimitInputs {
  double scale = 1.0;
  double offset = 0.0;
  double slope = 20.0 / 32768;  // engineering units per count
  double intercept = 0.0;
  int decimals = 4;
  bool unitsPerDivision = false;
  int gridSpacing = 0;          // 0 = 20
  int stripHeight = 1;
  std::string suffix = "DIV";
};

struct LimitTexts {
  std::string top;
  std::string bottom;
};

// The top and bottom texts (11 characters each; the top longer with the suffix).
LimitTexts LimitTextsFor(const LimitInputs& in);

enum class ReadoutMode : int { mean = 0, minimum = 1, maximum = 2 };

// The value (in counts of 14 bits) shown for a cell: the minimum with a compression of 1 or mode
// minimum, the maximum with mode maximum, else the mean of both; each word shifted right by 2.
int CellReadout(ScreenCell cell, std::uint32_t displayCompression, ReadoutMode mode);
// The value at a strip's middle without data: -(offsetCounts without the odd-height term) / 2.
int MiddleReadout(std::int16_t evenOffsetCounts);

}  // namespace kx::acq
