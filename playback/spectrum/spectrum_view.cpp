// Groups, pixels, scrolling and decimals of the spectrum pane.
#include "playback/spectrum/spectrum_view.h"

#include <algorithm>
#include <cmath>

#include "ui/draw/draw_types.h"

namespace kx::pb {

// Maps the spectrum's bins to pixel columns and scrolls them. LayoutGroups derives the pixel
// width, count and first pixel of the groups and the scroll limit from the compression, zoom,
// point count and pane width. The column and bin functions read those fields, so a layout must
// come first and be repeated when an input changes. Scroll-bar commands enter at OnSpectrumScroll
// and go on to MoveFrequencyCursor for bins or ScrollSpectrumPixels for pixels, which both change
// scrollBin and can move the cursor.
int SpectrumBins(int N) { return N <= 1 ? 1 : N / 2; }

// The + 1 makes the whole spectrum fit: 4096 points on 500 pixels give 5, hence 2048 / 5 + 1 = 410
// groups.
int MaxFrequencyCompression(int N, int paneWidth) { return (N / 2) / std::max(paneWidth, 1) + 1; }

void LayoutGroups(SpectrumView& view, int N, int paneWidth, int mode, int cursorBin) {
  const int W = std::max(paneWidth, 1);
  const int B = SpectrumBins(N);
  if (mode > 0) view.frequencyCompression = mode;
  const int c = std::max(view.frequencyCompression, 1);
  const int zoom = std::max(view.zoomFactor, 1);
  // Whole pixels per bin when the pane has more pixels than bins: 500 pixels for 200 bins give 2
  // times the zoom. With more bins than pixels the quotient is 0 and the zoom alone counts.
  view.pixelsPerGroup = (W / B) * zoom;
  if (view.pixelsPerGroup == 0) view.pixelsPerGroup = zoom;
  const int needed = B / c + 1;
  if (W <= needed)
    view.groupCount = (W - 1) / zoom + 1;
  else if (zoom == 1)
    view.groupCount = needed;
  else
    view.groupCount = (W - 1) / view.pixelsPerGroup + 1;
  // Groups wider than the rest of the pane are cut equally on both sides: 10 pixels at 4 per group
  // need 3 groups, 2 pixels too many, so firstPixel is -1 and lastPixel 9.
  const int overflow = view.pixelsPerGroup * view.groupCount - W;
  view.firstPixel = overflow > 0 ? -(overflow / 2) : 0;
  view.lastPixel = std::min(view.firstPixel + view.pixelsPerGroup * view.groupCount - 1, W - 1);
  // At this position the last group starts at bin B.
  view.scrollMax = B - c * (view.groupCount - 1);
  if (mode != 0) {
    const int b = cursorBin;
    // First bin of the group that has the cursor's bin in its middle: bin 100 at c = 5 gives 98,
    // which BinAtColumn turns back into 100. Near either end the group is shifted so that the bin
    // is central among those that exist: bin 1 at c = 8 gives -5, a group holding bins 0 to 2.
    const int base = b < c / 2 ? b * 2 - c + 1 : b - (c - std::max(0, c / 2 + b - B)) / 2;
    view.scrollBin = base - c * (view.groupCount / 2);
    if (view.scrollBin > view.scrollMax) {
      // Lower by whole groups so that the bin keeps its place within its group.
      view.scrollBin -= ((view.scrollBin - view.scrollMax + c - 1) / c) * c;
    }
  } else if (view.scrollBin > view.scrollMax) {
    view.scrollBin = view.scrollMax;
  }
  // Drops the empty groups on the left but keeps the offset within a group: -13 at c = 5 becomes
  // -3.
  if (view.scrollBin < 0) view.scrollBin = -((-view.scrollBin) % c);
}

void ComputeReadoutDecimals(SpectrumView& view, const SpectrumScale& scale) {
  const double span = double(scale.averaging) * scale.sampleInterval * std::max(scale.points, 1);
  // The frequency of bin 32 sets the digits, three significant ones in all: a span of 0.5 s gives
  // 64 Hz, two digits before the point and one decimal.
  const double top = 32.0 / span;
  const int digits = top > 0 ? int(std::floor(std::log10(top))) + 1 : 0;
  view.frequencyDecimals = std::max(0, 3 - digits);
  const double bins = scale.points / 2 - 1;
  // Fewer than 4 points leave no step between two periods to divide by.
  if (bins <= 0) {
    view.periodDecimals = 0;
  } else {
    // The smallest gap between the periods of neighbouring bins, found at the top of the spectrum;
    // the decimals must resolve it. For 1024 points 1 ms apart it is about 3.9 microseconds, hence
    // 6 decimals.
    const double step = 2.0 * scale.averaging * scale.sampleInterval / bins;
    view.periodDecimals = std::max(0, int(std::ceil(-std::log10(step))));
  }
}

bool ScrollBarWanted(const SpectrumView& view, int paneHeight, int barHeight) {
  if (view.frequencyCompression == view.maxFrequencyCompression && view.zoomFactor == 1)
    return false;
  // Height matters just for a bar not yet shown; one already there stays in a low pane.
  if (!view.scrollBarShown && paneHeight <= barHeight) return false;
  return true;
}

int GroupAtColumn(const SpectrumView& view, int pixel) {
  // Floored, because truncation would put a pixel just left of the first group into group 0
  // instead of -1.
  return ui::floorDiv(pixel - view.firstPixel, std::max(view.pixelsPerGroup, 1));
}

int GroupFirstBin(const SpectrumView& view, int group) {
  return view.scrollBin + group * view.frequencyCompression;
}

int BinAtColumn(const SpectrumView& view, int pixel) {
  return GroupFirstBin(view, GroupAtColumn(view, pixel)) + view.frequencyCompression / 2;
}

double FrequencyAtColumn(const SpectrumView& view, const SpectrumScale& scale, int pixel) {
  return BinAtColumn(view, pixel) /
         (double(scale.averaging) * std::max(scale.points, 1) * scale.sampleInterval);
}

int ColumnOfBin(const SpectrumView& view, int bin) {
  const int group = ui::floorDiv(bin - view.scrollBin, std::max(view.frequencyCompression, 1));
  // The first group may begin left of the pane when the groups overflow it.
  return std::max(0, view.firstPixel + group * view.pixelsPerGroup);
}

bool MoveFrequencyCursor(SpectrumView& view, int N, int paneWidth, int bins, bool keepBin) {
  const int c = view.frequencyCompression;
  // At 1 - c the first group still holds one bin, bin 0, as its last.
  const int lowest = 1 - c;
  const int highest = std::max(lowest, SpectrumBins(N) - c * (view.groupCount - 1));
  const int target = std::clamp(view.scrollBin + bins, lowest, highest);
  if (target == view.scrollBin) return false;
  // Read before scrollBin changes, while the cursor's column still stands for the old bin.
  const int cursorBin = view.cursorX != kNoPosition ? BinAtColumn(view, view.cursorX) : 0;
  view.scrollBin = target;
  // Also puts firstPixel back to its laid-out place after a scroll by single pixels, so that
  // ColumnOfBin below works on the final layout.
  LayoutGroups(view, N, paneWidth, 0, cursorBin);
  view.scrollBin = target;  // a scroll may show empty groups on either side
  if (view.cursorX != kNoPosition && keepBin) {
    view.cursorX = std::min(ColumnOfBin(view, cursorBin), std::max(paneWidth - 1, 0));
  }
  return true;
}

int ScrollSpectrumPixels(SpectrumView& view, int N, int paneWidth, int pixels, bool keepBin) {
  const int c = view.frequencyCompression, ppg = std::max(view.pixelsPerGroup, 1);
  const int lowest = 1 - c;
  const int highest = std::max(lowest, SpectrumBins(N) - c * (view.groupCount - 1));
  // At the far end the groups sit where the layout puts them (centred when they overflow).
  const int overflow = ppg * view.groupCount - std::max(paneWidth, 1);
  const int endFirst = overflow > 0 ? -(overflow / 2) : 0;
  int moved = 0;
  for (int i = 0; i < std::abs(pixels); ++i) {
    // A step that brings in the next group stops where that group would hold no bin.
    if (pixels > 0) {
      // At the last scroll position the picture may still move until the groups reach their
      // laid-out place.
      if (view.scrollBin >= highest && view.firstPixel <= endFirst) break;
      if (view.firstPixel - 1 <= -ppg && view.scrollBin + c > highest) break;
      // Once group 0 has left the pane the next one takes its place: at 10 pixels per group,
      // firstPixel goes from -9 to 0 and scrollBin rises by c, so the picture moves by one pixel.
      if (--view.firstPixel <= -ppg) {
        view.firstPixel += ppg;
        view.scrollBin += c;
      }
      ++moved;
    } else {
      if (view.firstPixel + 1 > 0 && view.scrollBin - c < lowest) break;
      // The reverse: a gap opening at the left edge is filled by the previous group, firstPixel
      // going from 0 to -9 at 10 pixels per group.
      if (++view.firstPixel > 0) {
        view.firstPixel -= ppg;
        view.scrollBin -= c;
      }
      --moved;
    }
  }
  // Uses the steps really made, which may be fewer than asked for at an end.
  if (keepBin && view.cursorX != kNoPosition) view.cursorX -= moved;
  return moved;
}

double OnSpectrumScroll(SpectrumView& view, const SpectrumScale& scale, int paneWidth, int code,
                        int position, bool keepBin) {
  const int N = scale.points;
  const int W = std::max(paneWidth, 1);
  switch (code) {
    case kLineLeft:
      ScrollSpectrumPixels(view, N, W, -std::min(view.pixelsPerGroup, 20), keepBin);
      break;
    case kLineRight:
      ScrollSpectrumPixels(view, N, W, std::min(view.pixelsPerGroup, 20), keepBin);
      break;
    case kPageLeft:
      MoveFrequencyCursor(view, N, W, -((W - 20) * view.groupCount / W), keepBin);
      break;
    case kPageRight:
      MoveFrequencyCursor(view, N, W, (W - 20) * view.groupCount / W, keepBin);
      break;
    case kScrollHome:
      MoveFrequencyCursor(view, N, W, -view.scrollMax, keepBin);
      break;
    case kScrollEnd:
      MoveFrequencyCursor(view, N, W, view.scrollMax, keepBin);
      break;
    case kThumbPosition:
      // Turns the thumb's absolute bin into the relative move that MoveFrequencyCursor expects,
      // which also bounds it.
      MoveFrequencyCursor(view, N, W, position - view.scrollBin, keepBin);
      break;
    case kThumbTrack:
      // Takes the thumb's position as a bin and returns its frequency; the lower bound of 0 keeps
      // it apart from the -1 of the other codes.
      return std::max(0, position) /
             (double(scale.averaging) * std::max(N, 1) * scale.sampleInterval);
    default:
      break;
  }
  return -1;
}

}  // namespace kx::pb
