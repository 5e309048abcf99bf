// Whole-second time positions of the memory-card edition.
#include "playback/card/card_time.h"

#include <algorithm>
#include <cmath>

#include "playback/card/card_header.h"
#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"

namespace kx::pb::card {
namespace {

std::uint32_t Seconds(std::int64_t value) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, 0xFFFFFFFFll));
}

// trunc(x) as a count of seconds or scans, kept inside what 64 bits hold.
std::int64_t Trunc(double x) { return static_cast<std::int64_t>(std::clamp(std::trunc(x), -9.0e18, 9.0e18)); }

// The last cursor position: the first scan of the last column (of the whole-file columns when
// the whole file is on screen at expansion 1).
std::int64_t LastCursorScan(std::int64_t lastScan, const PositionView& view) {
  std::int64_t last = lastScan - (view.compression - 1);
  if (view.fileFitsScreen && view.expansion == 1 && view.wholeFileCompression > 0) {
    last = lastScan - lastScan % view.wholeFileCompression;
  }
  return std::max<std::int64_t>(0, last);
}

// The last instant of whole second T: the last scan whose whole second does not exceed T is the
// last whose fixed-point time lies below T + 1.
std::uint64_t LastInstantOf(std::uint32_t T) { return (static_cast<std::uint64_t>(T) << 32) | 0xFFFFFFFFu; }

std::optional<PbString> MessageOf(const GoToTimeResult& found) {
  return found.message ? std::optional<PbString>(static_cast<PbString>(*found.message)) : std::nullopt;
}

// The scans in file order from the reference marks on: the last scan whose whole second does not
// exceed T, with the message (not shown) when T lies before the data, after it or in a pause
// before a mark.
GoToTimeResult FindInFileOrder(OpenFileState& state, TimePositions& positions, std::uint32_t T,
                               std::int64_t cursorScan, const PositionView& view) {
  GoToTimeResult found = positions.GoToTime(LastInstantOf(T), cursorScan, view, true);
  const std::optional<PbString> message = MessageOf(found);
  if (message == PbString::timeAfterData || message == PbString::timeInGap) {
    // The end of second T lies after the data or in a pause before a mark, but the scan before
    // them may start in that second (at less than a second a scan): T is then its time.
    const std::int64_t before =
        message == PbString::timeAfterData ? static_cast<std::int64_t>(state.totalScans()) - 1 : found.scan - 1;
    if (before >= 0 && SampleToTime(state, positions, before * state.N, view) == T) {
      found.scan = before;
      found.fileOffset = state.dataStart + static_cast<std::uint64_t>(before) * state.scanBytes;
      found.message.reset();
    }
  }
  return found;
}

// A card recording still wrapping in its ring (bits 6-7 of byte 65 are display options in an
// ordinary data file, which the edition times as the playback program does).
bool WrappingRing(const OpenFileState& state) { return IsCardFile(state) && RecordingState(state) == kCardWrapping; }

// FindTimePosition in a recording that is still wrapping (state 0x80). The newest part (scans
// before W) runs from t0, the time of its first scan, as its marks time it; the older part ends
// just before t0.
GoToTimeResult FindInWrappingFile(OpenFileState& state, TimePositions& positions, std::int64_t T,
                                  std::int64_t cursorScan, const PositionView& view) {
  const std::int64_t W = WritePosition(state), t0 = positions.ReferenceAt(0, view).first;
  const std::int64_t S = static_cast<std::int64_t>(state.totalScans());
  const double interval = state.sampleInterval();
  GoToTimeResult result;
  auto answer = [&](std::int64_t scan, std::optional<PbString> message) {
    result.scan = std::clamp<std::int64_t>(scan, 0, std::max<std::int64_t>(0, S - 1));
    result.fileOffset = state.dataStart + static_cast<std::uint64_t>(result.scan) * state.scanBytes;
    if (message) {
      result.message = static_cast<std::uint32_t>(*message);
      MessageById(state.owner, *message);
    }
    return result;
  };
  const std::int64_t newest = W != 0 ? SampleToTime(state, positions, (W - 1) * state.N, view) : t0 - 1;
  if (W != 0) {
    const std::int64_t oldest = t0 - cardRingSecondsBeforeStart(S - W, interval);
    if (T < oldest) return answer(W, PbString::timeBeforeData);
    if (T > newest) return answer(W - 1, PbString::timeAfterData);
    if (T >= t0) {
      // In the newest part the scans follow the file's order: the last whose time does not
      // exceed T (a time in a pause before a stamped mark says so).
      const GoToTimeResult found = FindInFileOrder(state, positions, static_cast<std::uint32_t>(T), cursorScan, view);
      return answer(std::min(found.scan, W - 1), MessageOf(found));
    }
  } else {
    if (T < Trunc(static_cast<double>(t0) - static_cast<double>(S) * interval)) return answer(0, PbString::timeBeforeData);
    if (T > t0 - 1) return answer(LastCursorScan(S - 1, view), PbString::timeAfterData);
  }
  // Before t0: in the older part after the write position.
  std::int64_t k = S - Trunc(static_cast<double>(t0 - T) / interval);
  k = std::clamp<std::int64_t>(k, W, std::max<std::int64_t>(W, S - 1));
  const std::int64_t timeOfK = SampleToTime(state, positions, k * state.N, view);
  return answer(timeOfK == T || timeOfK < newest - 1 ? k : W, std::nullopt);
}

}  // namespace

std::uint32_t SampleToTime(OpenFileState& state, TimePositions& positions, std::int64_t sampleOffset,
                           const PositionView& view) {
  HeldForAccess held(state);
  const std::int64_t s = sampleOffset / std::max<unsigned>(1, state.N);
  const double interval = state.sampleInterval();
  if (WrappingRing(state) && s >= static_cast<std::int64_t>(WritePosition(state))) {
    // The older part ends just before the newest part's first scan (physical scan 0): it counts
    // back from that scan's time, never from a mark stamped later in the newest part.
    const std::int64_t f = positions.ReferenceAt(0, view).first;
    const auto S = static_cast<std::int64_t>(state.totalScans());
    return Seconds(f - cardRingSecondsBeforeStart(S - s, interval));
  }
  const auto [f, e] = positions.ReferenceAt(s, view);
  return Seconds(f + Trunc(std::floor(static_cast<double>(s - e) * interval)));
}

std::uint32_t SampleTimeAfter(OpenFileState& state, TimePositions& positions, std::int64_t sampleOffset,
                              std::int64_t scans, const PositionView& view) {
  const std::int64_t N = std::max<unsigned>(1, state.N);
  const std::int64_t s = sampleOffset / N, W = WritePosition(state);
  if (!WrappingRing(state) || s >= W || s + scans < W) {
    return SampleToTime(state, positions, (s + scans) * N, view);
  }
  HeldForAccess held(state);
  const auto [f, e] = positions.ReferenceAt(s, view);
  return Seconds(f + Trunc(std::floor(static_cast<double>(s + scans - e) * state.sampleInterval())));
}

void KeepStopAfterLastScan(OpenFileState& state, const CardFileState& card) {
  const std::uint64_t scans = state.totalScans();
  if (StatesStopTime(card.storedStop) || scans == 0) return;
  // The last scan in recording order: in a ring still wrapping, the one before the write position.
  const std::uint64_t W = WritePosition(state);
  const std::uint64_t last = WrappingRing(state) && W != 0 ? W - 1 : scans - 1;
  TimePositions positions(state);
  const auto lastWord = static_cast<std::int64_t>(last * state.N);
  // The second after the last scan's, or the end of its interval when that comes later.
  const std::uint32_t after = std::max(Seconds(std::int64_t{SampleToTime(state, positions, lastWord)} + 1),
                                       SampleTimeAfter(state, positions, lastWord, 1));
  // The stop the time repair gives a ring counts its scans from the start time in stored order,
  // as if the older part came after the newest scan: a ring ends just after its newest scan.
  if (WrappingRing(state) || state.field<std::uint32_t>(40) < after) state.setField<std::uint32_t>(40, after);
}

GoToTimeResult FindTimePosition(OpenFileState& state, TimePositions& positions, std::uint32_t T,
                                std::int64_t cursorScan, const PositionView& view) {
  if (T == SampleToTime(state, positions, cursorScan * state.N, view)) {
    GoToTimeResult result;
    result.scan = cursorScan;
    result.fileOffset = state.dataStart + static_cast<std::uint64_t>(cursorScan) * state.scanBytes;
    return result;
  }
  if (WrappingRing(state)) return FindInWrappingFile(state, positions, T, cursorScan, view);
  const GoToTimeResult found = FindInFileOrder(state, positions, T, cursorScan, view);
  if (const std::optional<PbString> message = MessageOf(found)) MessageById(state.owner, *message);
  return found;
}

}  // namespace kx::pb::card
