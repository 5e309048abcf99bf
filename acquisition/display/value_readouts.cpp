// Limit texts and value readouts of the label columns.
#include "acquisition/display/value_readouts.h"

#include <algorithm>
#include <cmath>

#include "acquisition/display/number_formats.h"

namespace kx::acq {
namespace {

// Computes the limit texts of a strip and the counts read from a display cell. LimitTextsFor turns
// scale, offset and slope into edge values, and uses this check to find exponent texts that should
// read as zero beside a far larger limit.
bool IsExponent(const std::string& text) { return text.find('E') != std::string::npos; }

}  // namespace

LimitTexts LimitTextsFor(const LimitInputs& in) {
  LimitTexts t;
  const double scale = in.scale == 0 ? 1.0 : in.scale;
  // With scale 1, no offset or intercept and the default slope, the edges are 0.5 x 16384 x 20 /
  // 32768 = 5 and -5.
  const double top = (0.5 / scale - in.offset) * in.slope * 16384 + in.intercept;
  const double bottom = (-0.5 / scale - in.offset) * in.slope * 16384 + in.intercept;
  t.bottom = FormatFixed(in.decimals, bottom);
  if (in.unitsPerDivision) {
    const int spacing = in.gridSpacing <= 0 ? 20 : in.gridSpacing;
    const double perDivision = spacing * in.slope * 16384 / scale / std::max(1, in.stripHeight);
    std::string text = FormatFixed(in.decimals, perDivision);
    const std::size_t blanks = text.find_first_not_of(' ');
    // Leading blanks make room for the suffix, but only if there are enough of them, so no digit
    // is lost.
    if (blanks != std::string::npos && blanks >= in.suffix.size()) text.erase(0, in.suffix.size());
    if (!text.empty() && text.back() == ' ') text.back() = '/';
    t.top = text + in.suffix;
    // Only the bottom text can be the far smaller one here.
    if (std::fabs(top) > 100000 * std::fabs(bottom) && IsExponent(t.bottom)) t.bottom = " 0.000E+00 ";
    return t;
  }
  t.top = FormatFixed(in.decimals, top);
  if (std::fabs(top) > 100000 * std::fabs(bottom) && IsExponent(t.bottom)) t.bottom = " 0.000E+00 ";
  if (std::fabs(bottom) > 100000 * std::fabs(top) && IsExponent(t.top)) t.top = " 0.000E+00 ";
  return t;
}

int CellReadout(ScreenCell cell, std::uint32_t compression, ReadoutMode mode) {
  const int maximum = cell.maximum >> 2, minimum = cell.minimum >> 2;
  if (compression == 1 || mode == ReadoutMode::minimum) return minimum;
  if (mode == ReadoutMode::maximum) return maximum;
  // The shift rounds down, so a sum of -3 gives -2.
  return (maximum + minimum) >> 1;
}

int MiddleReadout(std::int16_t evenOffsetCounts) { return -(evenOffsetCounts >> 1); }

}  // namespace kx::acq
