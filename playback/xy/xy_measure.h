// Measurements of the XY trace: the channel check, deltas over the limit columns, the column
// range of Slopes, and the two-point and least-squares slopes in engineering units.
#pragma once

#include <optional>
#include <span>

namespace kx::pb {

// Column values of both axes: twice the column's counts by the compressed-data method.
struct XyValues {
  int x = 0;
  int y = 0;
};

// 0, or the message when a strip shows no channel: 142 "X channel not assigned.", 143 "Y
// channel not assigned.". A channel index not below the channel count is unassigned.
int XyChannelMessage(int xChannel, int yChannel, int channelCount);

struct XyDeltas {
  double x = 0;
  double y = 0;
};

// (max - min) x |channel slope| x 0.5 for each axis over the given columns.
XyDeltas ComputeXyDeltas(std::span<const XyValues> columns, double slopeX, double slopeY);

// The columns Slopes reads, relative to the screen centre, every `step` columns.
struct XySlopeRange {
  long first = 0;
  long last = 0;
  int step = 1;
  bool regression = false;
};

// Regression from the cursor to the time marker when the marker is on, within the limits and
// on another column; else the cursor widened by one step to each side the limits allow.
// `step` is one sample's width in columns (1, or the expansion factor).
XySlopeRange ChooseXySlopeRange(long cursor, std::optional<long> marker, long leftLimit,
                                long rightLimit, int step);

struct XySlopes {
  std::optional<double> twoPoint;    // unset when the end X values are equal
  std::optional<double> regression;  // regression mode only; unset when all X are equal
};

// Slopes over the columns read in range order.
XySlopes ComputeXySlopes(std::span<const XyValues> columns, double slopeX, double slopeY,
                         bool regression);

}  // namespace kx::pb
