// Start/stop requests, start positions and .KVE entries of a recording.
#include "commserver/stream/recording_bookkeeping.h"

#include <algorithm>
#include <cstring>

namespace kx::stream {
namespace {

// Turns the two low control bits into recording starts and stops, and appends 32-bit entries to an
// event file beside the recording. StartStopRequest closes the previous event file, stamps the
// start tick, writes the first entry and lets SetStartPositions store where the run begins. Later
// marks and segment ends count scans from those stored ring positions. A position is an index plus
// a 32-bit wrap count, which the shared control block holds as two separate 16-bit words; this
// struct names the three offsets.
struct PositionFields {
  size_t index, wrapLow, wrapHigh;
};
constexpr PositionFields kMarkBase{cb::kMarkBaseIndex, cb::kMarkBaseWrapLow,
                                   cb::kMarkBaseWrapHigh};
constexpr PositionFields kLastEntry{cb::kLastEntryIndex, cb::kLastEntryWrapLow,
                                    cb::kLastEntryWrapHigh};
constexpr PositionFields kSegmentStart{cb::kSegmentStartIndex, cb::kSegmentStartWrapLow,
                                       cb::kSegmentStartWrapHigh};

RingPosition ReadPosition(ControlView c, const PositionFields& f) {
  return {c.u16(f.index), uint32_t{c.u16(f.wrapLow)} | (uint32_t{c.u16(f.wrapHigh)} << 16)};
}

void WritePosition(ControlView c, const PositionFields& f, const RingPosition& p) {
  c.setU16(f.index, static_cast<uint16_t>(p.index));
  c.setU16(f.wrapLow, static_cast<uint16_t>(p.wraps & 0xFFFF));
  c.setU16(f.wrapHigh, static_cast<uint16_t>(p.wraps >> 16));
}

RingPosition Current(ControlView c) { return {c.writeIndex(), c.wrapCount()}; }

std::string RecordingPathOf(ControlView c) {
  const char* text = reinterpret_cast<const char*>(c.data() + cb::kRecordingPath);
  // The length is bounded by the field, so a path that fills all 260 bytes without a terminator is
  // still read correctly.
  return std::string(text, strnlen(text, cb::kRecordingPathBytes));
}

constexpr uint32_t kPredefinedGapRestart = 0x80000000u;

}  // namespace

// A smaller end index borrows one wrap. With a ring of 1000 and 4 channels, from index 900 in wrap
// 2 to index 100 in wrap 3 is 200 samples, or 50 scans. An incomplete scan is dropped, and an end
// before the start gives 0.
uint32_t ScansBetween(const RingPosition& from, const RingPosition& to, uint32_t ringSamples,
                      uint32_t scanChannels) {
  if (scanChannels == 0) return 0;
  int64_t wraps = int64_t{to.wraps} - int64_t{from.wraps};
  int64_t indexDiff = int64_t{to.index} - int64_t{from.index};
  if (indexDiff < 0) {
    --wraps;
    indexDiff += ringSamples;
  }
  const int64_t samples = wraps * ringSamples + indexDiff;
  if (samples <= 0) return 0;
  return static_cast<uint32_t>(samples / scanChannels);
}

std::string EventFilePathFor(std::string_view recordingPath) {
  const size_t separator = recordingPath.find_last_of("\\/");
  const size_t dot = recordingPath.find_last_of('.');
  std::string_view stem = recordingPath;
  // A dot inside a folder name is no extension: run.1\data becomes run.1\data.KVE.
  if (dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator)) {
    stem = recordingPath.substr(0, dot);
  }
  return std::string(stem) + ".KVE";
}

void AfterParsedBlock(ControlView c) {
  const uint8_t low = c.controlFlags() & 3;
  // The -1 set by SetStartPositions means not yet recorded, so only the first block after the bits
  // turn to 1 stores its position.
  if (low == 1 && c.get<int16_t>(cb::kFirstIndexAfterArm) == -1) {
    c.set<int16_t>(cb::kFirstIndexAfterArm, static_cast<int16_t>(c.writeIndex()));
    c.setU32(cb::kWrapAtFirstIndex, c.wrapCount());
  } else if (low == 0) {
    // While both bits are clear this follows the write index, so it ends up holding the last idle
    // position.
    c.setU16(cb::kArmIndex, c.writeIndex());
    c.setU32(cb::kWrapAtIdle, c.wrapCount());
  }
}

// log may be empty, but tick must be callable because an accepted start reads it.
RecordingBookkeeping::RecordingBookkeeping(EventFileIo& file, std::function<uint32_t()> tick,
                                           std::function<void(std::string_view)> log)
    : file_(file), tick_(std::move(tick)), log_(std::move(log)) {}

bool RecordingBookkeeping::StartEntryDue(ControlView c) const {
  const bool remoteStorage = (c.storageFlags() & 0x20) != 0;
  // A trigger slot of 255 counts as no trigger, even with the mode bit set.
  const bool triggered = (c.u16(cb::kDisplayMode) & 2) && c.u16(cb::kTriggerSlot) != 255;
  return !remoteStorage && !triggered;
}

// Bits 1 ask for a stop and 3 for a start; 0 and 2 do nothing. The result is true only for a start
// with storage bit 0x10 clear and a nonzero sample flag mask.
bool RecordingBookkeeping::StartStopRequest(ControlView c) {
  requestBits_ = c.controlFlags() & 3;
  if (requestBits_ == 1) {
    CloseEventFile(c, CloseForm::Stop);
    return false;
  }
  if (requestBits_ != 3) return false;
  if (c.u8(cb::kSideFilesActive) == 0) {
    // An acquisition program that keeps no side files cannot record crash-safe: the start is
    // refused (both start bits cleared) and the refusal is logged once.
    if (!refusalLogged_ && log_) {
      log_("To record, Kivrel must be upgraded to V3.20 or later with Durvex.");
    }
    refusalLogged_ = true;
    c.clearControlFlags(cf::kArm | cf::kRecording);
    return false;
  }
  CloseEventFile(c, CloseForm::Start);
  // WriteStartEntry refuses to write while a segment is open, so the flag is reset first. The
  // start tick must also be set before it, as the entry's seconds are measured from there.
  c.setU8(cb::kSegmentOpen, 0);
  startTick_ = tick_();
  c.setU32(cb::kStartTick, startTick_);
  c.setU32(cb::kTickWraps, 0);
  c.setU32(cb::kArmTick, 0);
  bool flagsDue = false;
  if (StartEntryDue(c) && WriteStartEntry(c)) WriteCommentRef(c);
  if (c.storageFlags() & 0x10) {
    c.setU8(cb::kPauseState, 64);
  } else if (c.sampleFlagMask() != 0) {
    flagsDue = true;
  }
  // Clearing the arm bit in here turns request 3 into 2, so the same start is not handled again at
  // the next call.
  SetStartPositions(c);
  return flagsDue;
}

void RecordingBookkeeping::SetStartPositions(ControlView c) {
  const uint8_t sf = c.storageFlags();
  const RingPosition here = Current(c);
  c.set<int16_t>(cb::kFirstIndexAfterArm, -1);
  // Bit 0 copies storage bit 6, and bit 1 is the inverse of storage bit 7: 0x40 gives 3, 0xC0
  // gives 1 and 0x80 gives 0.
  c.setU16(cb::kStartFlags, static_cast<uint16_t>(((sf >> 6) & 1) | ((sf & 0x80) ? 0 : 2)));
  WritePosition(c, kMarkBase, here);
  WritePosition(c, kSegmentStart, here);
  c.setU32(cb::kWrapAtStart, here.wraps);
  c.setU32(cb::kWrapAtIdle, here.wraps);
  c.setU16(cb::kWriteIndexAtArm, static_cast<uint16_t>(here.index));
  c.setU16(cb::kArmIndex, static_cast<uint16_t>(here.index));
  const uint32_t segments =
      std::min<uint32_t>(c.u16(cb::kRingSegments), cb::kMaxSegmentStarts - 1);
  uint16_t segment = 0;
  // Searches down for the last segment start not above the index, which needs ascending starts.
  // With starts 0, 1000 and 2000, index 1500 gives segment 1. Segment 0 is the fallback, and a
  // count of 0 skips the loop.
  for (uint32_t i = segments == 0 ? 0 : segments - 1; i >= 1; --i) {
    if (here.index >= c.u16(cb::kSegmentStarts + 2 * i)) {
      segment = static_cast<uint16_t>(i);
      break;
    }
  }
  c.setU16(cb::kSegmentIndex, segment);
  c.setU8(cb::kStartMarkWritten, StartEntryDue(c) ? 1 : 0);
  c.clearControlFlags(cf::kArm);
}

int64_t RecordingBookkeeping::OpenEventFile(ControlView c) {
  // An open file is reused without looking at the path again, so a changed path takes effect only
  // after CloseEventFile.
  if (file_.isOpen()) return file_.seekEnd();
  if (c.u8(cb::kSideFilesActive) == 0) return -1;
  recordingPath_ = RecordingPathOf(c);
  if (recordingPath_.empty()) {
    eventPath_.clear();
    return -1;
  }
  eventPath_ = EventFilePathFor(recordingPath_);
  if (!file_.open(eventPath_, (c.storageFlags() & 0x02) != 0)) return -1;
  return file_.seekEnd();
}

bool RecordingBookkeeping::Append(ControlView c, uint32_t value) {
  if (OpenEventFile(c) < 0) return false;
  return file_.write32(value);
}

uint64_t RecordingBookkeeping::SecondsSinceArm(ControlView c) const {
  // The wrap count supplies the upper 32 bits. A start tick of 4294966296 and a tick of 1000 after
  // one wrap are 2000 ms apart, which adds 2 seconds to the offset.
  const uint64_t now = tick_() + (uint64_t{c.u32(cb::kTickWraps)} << 32);
  const uint64_t elapsedMs = now - c.u32(cb::kStartTick);
  return c.u32(cb::kStartTimeOffset) + elapsedMs / 1000;
}

bool RecordingBookkeeping::WriteStartEntry(ControlView c) {
  if (c.u8(cb::kSegmentOpen) != 0) return false;
  // The segment is opened before the capacity and file checks, so CloseSegment counts its scans
  // even when no entry could be written.
  WritePosition(c, kSegmentStart, Current(c));
  c.setU8(cb::kSegmentOpen, 1);
  const uint32_t a = c.u32(cb::kFileScanBase);
  if (a >= c.u32(cb::kFileCapacityScans)) return false;
  WritePosition(c, kLastEntry, Current(c));
  if (OpenEventFile(c) < 0) return false;
  const bool first = file_.write32(a);
  const bool second = file_.write32(static_cast<uint32_t>(SecondsSinceArm(c)));
  return first && second;
}

bool RecordingBookkeeping::WriteEventMark(ControlView c) {
  const uint32_t since =
      ScansBetween(ReadPosition(c, kMarkBase), Current(c), c.ringSamples(), c.scanChannels());
  const uint64_t s = uint64_t{since} + c.u32(cb::kFileScanBase);
  // The limit of 0x80000000 keeps the top bit set in the negated number: scan 5 is written as
  // 0xFFFFFFFB.
  if (s >= c.u32(cb::kFileCapacityScans) || s >= 0x80000000u) return false;
  WritePosition(c, kLastEntry, Current(c));
  if (OpenEventFile(c) < 0) return false;
  if (s == 0) {
    // Scan 0 cannot be told as a negated scan number: the mark takes the time-stamped form.
    const bool first = file_.write32(0);
    const bool second = file_.write32(static_cast<uint32_t>(SecondsSinceArm(c)));
    return first && second;
  }
  return file_.write32(static_cast<uint32_t>(-static_cast<int64_t>(s)));
}

void RecordingBookkeeping::WriteCommentRef(ControlView c) {
  if (!c.controlFlag(cf::kComment)) return;
  // The request bit is cleared only after the write succeeded, so a failed one stays pending.
  if (Append(c, c.u32(cb::kCommentFileOffset) | 0x80000000u)) c.clearControlFlags(cf::kComment);
}

void RecordingBookkeeping::CloseSegment(ControlView c) {
  if (c.u8(cb::kSegmentOpen) == 0) return;
  c.setU8(cb::kSegmentOpen, 0);
  const uint32_t scans = ScansBetween(ReadPosition(c, kSegmentStart), Current(c),
                                      c.ringSamples(), c.scanChannels());
  // The base moves on by the finished segment, so the next start entry continues the scan
  // numbering. Clearing the flag above makes a second call harmless to the sum.
  c.setU32(cb::kFileScanBase, c.u32(cb::kFileScanBase) + scans);
}

void RecordingBookkeeping::WriteResumeEntry(ControlView c) {
  const bool written = WriteStartEntry(c);
  c.incrementGapCount();
  // The restart word directly follows the start entry and is left out when that failed; the gap is
  // counted either way.
  if (written) file_.write32(kPredefinedGapRestart);
  c.setU8(cb::kPauseState, 0);
}

void RecordingBookkeeping::CloseEventFile(ControlView c, CloseForm form) {
  // A stop closes the file only once kFileBytesLeft is zero; until then it stays open.
  if (form == CloseForm::Stop && (!file_.isOpen() || c.u32(cb::kFileBytesLeft) != 0)) return;
  if (file_.isOpen()) file_.close();
  // A start with an unchanged path keeps the event file for further appending. A changed path or a
  // detach deletes it, after the close above.
  const bool forget = form == CloseForm::Detach || RecordingPathOf(c) != recordingPath_;
  if (!forget) return;
  // The acquisition program may still hold the file open (share modes then refuse the
  // deletion and the marks survive).
  if (!eventPath_.empty()) file_.remove(eventPath_);
  eventPath_.clear();
  recordingPath_.clear();
}

}  // namespace kx::stream
