// Start/stop requests, start positions and .KVE entries of a recording.
#include "stream/recording_bookkeeping.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kx::stream {
namespace {

RingPosition Current(const ControlBlock& c) {
  return {c.writeIndex, c.wrapCount};
}

constexpr uint32_t kPredefinedGapRestart = 0x80000000u;

}  // namespace

std::string EventFilePathFor(std::string_view recordingPath) {
  const size_t separator = recordingPath.find_last_of("\\/");
  const size_t dot = recordingPath.find_last_of('.');
  std::string_view stem = recordingPath;
  if (dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator)) {
    stem = recordingPath.substr(0, dot);
  }
  return std::string(stem) + ".KVE";
}

void AfterParsedBlock(ControlBlock& c) {
  const uint8_t low = c.controlFlags & 3;
  if (low == 1 && c.firstIndexAfterArm == -1) {
    c.firstIndexAfterArm = static_cast<int16_t>(c.writeIndex);
    c.firstIndexWrap = c.wrapCount;
  } else if (low == 0) {
    c.armIndex = c.writeIndex;
    c.armIndexWrap = c.wrapCount;
  }
}

RecordingBookkeeping::RecordingBookkeeping(EventFileIo& file, std::function<uint32_t()> tick,
                                           std::function<void(std::string_view)> log)
    : file_(file), tick_(std::move(tick)), log_(std::move(log)) {}

bool RecordingBookkeeping::StartStopRequest(ControlBlock& c) {
  requestBits_ = c.controlFlags & 3;
  if (requestBits_ == 1) {
    CloseEventFile(c, CloseForm::Stop);
    return false;
  }
  if (requestBits_ != 3) return false;
  if (c.sideFilesActive == 0) {
    // An acquisition program that keeps no side files cannot record crash-safe: the start is
    // refused (both start bits cleared) and the refusal is logged once.
    if (!refusalLogged_ && log_) {
      log_("To record, Kivrel must be upgraded to V3.20 or later with Durvex.");
    }
    refusalLogged_ = true;
    c.controlFlags &= static_cast<uint8_t>(~(ControlFlag::ARM | ControlFlag::RECORDING));
    return false;
  }
  CloseEventFile(c, CloseForm::Start);
  c.segmentOpen = 0;
  startTick_ = tick_();
  c.startTick = startTick_;
  c.tickWraps = 0;
  c.armTick = 0;
  bool flagsDue = false;
  // Every recording begins with its start entry, in every display mode and remote mode: this
  // producer stores from the arm, with no storing phase that waits for a trigger or for the
  // instrument's storage input, so without the entry the recording would join the file's earlier
  // samples as if no time had passed between them, and a segment that a paused instrument closes
  // would not be counted into the scan at which the file goes on.
  WriteStartEntry(c, AfterStart::pendingComment);
  if (c.storageFlags & 0x10) {
    c.pauseState = 64;
  } else if (c.sampleFlagMask != 0) {
    flagsDue = true;
  }
  SetStartPositions(c);
  return flagsDue;
}

void RecordingBookkeeping::SetStartPositions(ControlBlock& c) {
  const uint8_t sf = c.storageFlags;
  const RingPosition here = Current(c);
  c.firstIndexAfterArm = -1;
  c.startModeFlags = static_cast<uint16_t>(((sf >> 6) & 1) | ((sf & 0x80) ? 0 : 2));
  setMarkBase(c, here);
  setSegmentStart(c, here);
  c.startWrapCount = here.wrap;
  c.armIndexWrap = here.wrap;
  c.startWriteIndex = static_cast<uint16_t>(here.index);
  c.armIndex = static_cast<uint16_t>(here.index);
  const uint32_t segments =
      std::min<uint32_t>(c.ringSegments, kSegmentStartEntries - 1);
  uint16_t segment = 0;
  for (uint32_t i = segments == 0 ? 0 : segments - 1; i >= 1; --i) {
    if (here.index >= c.segmentStarts[i]) {
      segment = static_cast<uint16_t>(i);
      break;
    }
  }
  c.segmentIndex = segment;
  c.startMarkWritten = 1;
  c.controlFlags &= static_cast<uint8_t>(~(ControlFlag::ARM));
}

int64_t RecordingBookkeeping::OpenEventFile(ControlBlock& c) {
  if (file_.isOpen()) return file_.seekEnd();
  if (c.sideFilesActive == 0) return -1;
  recordingPath_ = std::string(recordingPathText(c));
  if (recordingPath_.empty()) {
    eventPath_.clear();
    return -1;
  }
  eventPath_ = EventFilePathFor(recordingPath_);
  if (!file_.open(eventPath_, (c.storageFlags & 0x02) != 0)) return -1;
  return file_.seekEnd();
}

bool RecordingBookkeeping::AppendGroup(ControlBlock& c, std::vector<uint32_t> entries, bool withComment) {
  if (OpenEventFile(c) < 0) return false;
  const bool comment = withComment && (c.controlFlags & ControlFlag::COMMENT);
  if (comment) entries.push_back(c.commentFileOffset | 0x80000000u);
  if (!file_.append(entries)) return false;
  if (comment) c.controlFlags &= static_cast<uint8_t>(~(ControlFlag::COMMENT));
  return true;
}

uint64_t RecordingBookkeeping::SecondsSinceArm(ControlBlock& c) const {
  const uint64_t now = tick_() + (uint64_t{c.tickWraps} << 32);
  const uint64_t elapsedMs = now - c.startTick;
  return c.startTimeOffset + elapsedMs / 1000;
}

bool RecordingBookkeeping::WriteStartEntry(ControlBlock& c, AfterStart after) {
  if (c.segmentOpen != 0) return false;
  setSegmentStart(c, Current(c));
  c.segmentOpen = 1;
  const uint32_t a = c.fileScanBase;
  if (a >= c.fileCapacityScans) return false;
  setLastEntryPos(c, Current(c));
  std::vector<uint32_t> entries = {a, static_cast<uint32_t>(SecondsSinceArm(c))};
  if (after == AfterStart::gapRestart) entries.push_back(kPredefinedGapRestart);
  return AppendGroup(c, std::move(entries), after == AfterStart::pendingComment);
}

bool RecordingBookkeeping::WriteEventMark(ControlBlock& c, MarkForm form) {
  const uint32_t since =
      ScansBetween(markBase(c), Current(c), c.ringSamples, c.scanChannels);
  const uint64_t s = uint64_t{since} + c.fileScanBase;
  if (s >= c.fileCapacityScans || s >= 0x80000000u) return false;
  setLastEntryPos(c, Current(c));
  // Scan 0 cannot be told as a negated scan number: the mark takes the time-stamped form.
  std::vector<uint32_t> entries;
  if (s == 0 || form == MarkForm::stamped) {
    entries = {static_cast<uint32_t>(s), static_cast<uint32_t>(SecondsSinceArm(c))};
  } else {
    entries = {static_cast<uint32_t>(-static_cast<int64_t>(s))};
  }
  return AppendGroup(c, std::move(entries), true);
}

void RecordingBookkeeping::WriteCommentRef(ControlBlock& c) {
  if (c.controlFlags & ControlFlag::COMMENT) AppendGroup(c, {}, true);
}

void RecordingBookkeeping::CloseSegment(ControlBlock& c) {
  if (c.segmentOpen == 0) return;
  c.segmentOpen = 0;
  const uint32_t scans = ScansBetween(segmentStart(c), Current(c),
                                      c.ringSamples, c.scanChannels);
  c.fileScanBase = c.fileScanBase + scans;
}

void RecordingBookkeeping::StartAfterGap(ControlBlock& c) {
  // The file continues at fileScanBase from here (CloseSegment has counted the closed segment
  // into it): later marks count their scans from this position, not from the recording's
  // start, or the closed segments would be counted twice.
  setMarkBase(c, Current(c));
  WriteStartEntry(c, AfterStart::gapRestart);
  ++c.gapCount;
}

void RecordingBookkeeping::WriteResumeEntry(ControlBlock& c) {
  StartAfterGap(c);
  c.pauseState = 0;
}

void RecordingBookkeeping::RestartAfterLostScans(ControlBlock& c) {
  CloseSegment(c);
  StartAfterGap(c);
}

void RecordingBookkeeping::CloseEventFile(ControlBlock& c, CloseForm form) {
  if (form == CloseForm::Stop && (!file_.isOpen() || c.fileBytesLeft != 0)) return;
  if (file_.isOpen()) file_.close();
  if (form == CloseForm::Abandon) {
    eventPath_.clear();
    recordingPath_.clear();
    return;
  }
  const bool forget = form == CloseForm::Detach || std::string(recordingPathText(c)) != recordingPath_;
  if (!forget) return;
  // The acquisition program may still hold the file open (share modes then refuse the
  // deletion and the marks survive).
  if (!eventPath_.empty()) file_.remove(eventPath_);
  eventPath_.clear();
  recordingPath_.clear();
}

}  // namespace kx::stream
