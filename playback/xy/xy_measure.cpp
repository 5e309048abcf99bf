// Deltas, the Slopes range and the two-point and least-squares slopes of the XY trace.
#include "playback/xy/xy_measure.h"

#include <algorithm>
#include <cmath>

namespace kx::pb {

// Turns column values of the XY trace into channel messages, deltas and slopes. ChooseXySlopeRange
// decides which columns count and whether a regression applies, and ComputeXySlopes works on
// values in that order. The column values are doubled counts, so the 0.5 factors bring them back
// to counts before scaling.
int XyChannelMessage(int xChannel, int yChannel, int channelCount) {
  if (xChannel < 0 || xChannel >= channelCount) return 142;
  if (yChannel < 0 || yChannel >= channelCount) return 143;
  return 0;
}

XyDeltas ComputeXyDeltas(std::span<const XyValues> columns, double slopeX, double slopeY) {
  if (columns.empty()) return {};
  int minX = columns[0].x, maxX = minX, minY = columns[0].y, maxY = minY;
  for (const XyValues& c : columns) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  // A delta is the size of a range: a channel on a falling calibration line spans as much.
  return {(double(maxX) - minX) * std::fabs(slopeX) * 0.5, (double(maxY) - minY) * std::fabs(slopeY) * 0.5};
}

XySlopeRange ChooseXySlopeRange(long cursor, std::optional<long> marker, long leftLimit,
                                long rightLimit, int step) {
  step = std::max(step, 1);
  // A marker on the cursor's own column would leave a single point, so that case falls through to
  // the widened range.
  if (marker && *marker >= leftLimit && *marker <= rightLimit && *marker != cursor)
    return {std::min(cursor, *marker), std::max(cursor, *marker), step, true};
  XySlopeRange r{cursor, cursor, step, false};
  // Each side widens only by a full step: cursor 5, step 4 and limits 3 to 20 give 5 to 9.
  if (cursor - step >= leftLimit) r.first = cursor - step;
  if (cursor + step <= rightLimit) r.last = cursor + step;
  return r;
}

XySlopes ComputeXySlopes(std::span<const XyValues> columns, double slopeX, double slopeY,
                         bool regression) {
  XySlopes s;
  if (columns.empty()) return s;
  const XyValues& a = columns.front();
  const XyValues& b = columns.back();
  if (a.x != b.x)
    s.twoPoint = (double(a.y) - b.y) * slopeY * 0.5 / ((double(a.x) - b.x) * slopeX * 0.5);
  if (regression) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const XyValues& c : columns) {
      sx += c.x;
      sy += c.y;
      // The products are formed in double, since squares of large values could overflow an int.
      sxx += double(c.x) * c.x;
      sxy += double(c.x) * c.y;
    }
    const double n = double(columns.size());
    const double denominator = n * sxx - sx * sx;
    // Equal X values make the denominator zero, as with 2 and 2: 2 * 8 - 4 * 4 = 0. The fit is
    // made in raw values, and the doubling cancels in the ratio, so only the channel slopes are
    // applied.
    if (denominator != 0) s.regression = (n * sxy - sx * sy) / denominator * slopeY / slopeX;
  }
  return s;
}

}  // namespace kx::pb
