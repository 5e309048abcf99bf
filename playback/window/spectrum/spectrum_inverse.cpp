// The inverse transform in strip 2 (see spectrum_inverse.h).
#include "playback/window/spectrum/spectrum_inverse.h"

#include <cmath>

#include "playback/file/message_boxes.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/program/view_calls.h"
#include "ui/window/window.h"

namespace kx::pb {
namespace {

// Shows the inverse of the spectrum as an extra channel in strip 2 and takes it away again.
// ShowInverseTransform copies the signal into inverseValues, fills the channel record at index N,
// puts the pseudo channel in the header's second waveform slot, gives the stepper the values as
// its source and rebuilds the display. RestoreInverseStrip undoes the slot and the source but
// leaves the rebuilding to its caller. The two are linked by savedChannel, which is -1 while no
// channel is displaced.
constexpr std::size_t kStrip2Slot = 1;

// The display made again for the strips and rings the header now asks for.
void RebuildDisplay(PlaybackProgram& p, ui::HWND window) {
  p.allocatedW = -1;  // the rings change their channel count
  ResizeView(p, window);
  ui::InvalidateRect(window, nullptr, false);
}

void SetTransformSource(PlaybackProgram& p, const TransformSource& source, bool shown) {
  if (!p.stepper) return;
  StepperState& s = p.stepper->state();
  s.transformInSlot1 = shown;
  s.transform = source;
}

}  // namespace

void ShowInverseTransform(PlaybackProgram& p, ui::HWND window) {
  if (!SpectrumShown(p) || !p.fileOpen) return;
  PlaybackDisplay& d = p.display;
  const int message = CheckInverseAllowed(d.strips.strips, static_cast<int>(p.file.N), static_cast<int>(p.file.R));
  if (message != 0) {
    MessageById(window, static_cast<PbString>(message));
    return;
  }
  SpectrumPane& pane = p.spectrum;
  const int N = static_cast<int>(p.file.N);
  pane.inverse = UpdateTransformDisplay(pane.state, pane.storage, N);
  const InverseSignal& inv = pane.inverse;
  pane.inverseValues.resize(static_cast<std::size_t>(inv.points));
  for (int i = 0; i < inv.points; ++i) pane.inverseValues[std::size_t(i)] = inv.RingValue(i);

  // The pseudo channel's record: the transformed channel's, its slope doubled per halving.
  std::vector<ChannelRecord> records = p.records();
  const std::size_t pseudo = static_cast<std::size_t>(N);
  const ChannelRecord& source = records[static_cast<std::size_t>(pane.state.channel)];
  records[pseudo] = source;
  // Makes up for the halvings of the signal: with slopeDoublings 2 a slope of 0.5 becomes 2.0, so
  // a value halved twice still reads the same in engineering units.
  records[pseudo].calSlope = static_cast<decltype(source.calSlope)>(std::ldexp(double(source.calSlope), inv.slopeDoublings));
  float scale = source.displayScale, offset = source.displayOffset;
  FitDisplayScale(inv.slopeDoublings, GetMaxScale(d.strips.stripHeight), scale, offset);
  records[pseudo].displayScale = scale;
  records[pseudo].displayOffset = offset;
  p.storeRecords(records);

  DataFileHeader h = p.header();
  const std::uint8_t pseudoId = static_cast<std::uint8_t>(p.file.R + 1);
  // A second inverse finds the pseudo channel already in the slot and skips this, so savedChannel
  // keeps the real channel instead of being overwritten with the pseudo one.
  if (h.waveformChannels[kStrip2Slot] != pseudoId) {
    pane.savedChannel = h.waveformChannels[kStrip2Slot];
    h.waveformChannels[kStrip2Slot] = pseudoId;
    p.storeHeader(h);
  }
  d.strips.transformInSlot1 = true;
  // Samples of the file from one transform point to the next: averaging 3 over 2 channels gives 6,
  // and 256 points then span 1536. The 64-bit first factor keeps the product from overflowing an
  // int.
  const std::int64_t stride = std::int64_t{inv.averaging} * inv.channels;
  SetTransformSource(p, {pane.inverseValues.data(), inv.startPosition, stride * inv.points, stride}, true);
  RebuildDisplay(p, window);
  RefreshTitleAndMenus(p);
}

bool RestoreInverseStrip(PlaybackProgram& p) {
  SpectrumPane& pane = p.spectrum;
  if (pane.savedChannel < 0) return false;
  DataFileHeader h = p.header();
  h.waveformChannels[kStrip2Slot] = static_cast<std::uint8_t>(pane.savedChannel);
  p.storeHeader(h);
  pane.savedChannel = -1;
  p.display.strips.transformInSlot1 = false;
  // The source is withdrawn before the values it was built on are cleared.
  SetTransformSource(p, {}, false);
  pane.inverseValues.clear();
  return true;
}

}  // namespace kx::pb
