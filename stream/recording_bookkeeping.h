// Recording bookkeeping of the serial acquisition server: start and stop requests, the ring
// positions where a recording and its segments start, and the entries it appends to the
// recording's .KVE side file.
//
// .KVE entries (i32 little-endian, 4 bytes each):
// | entry                      | meaning                                                   |
// |----------------------------|-----------------------------------------------------------|
// | e >= 0, then t             | start entry or time-stamped mark at scan e, t = seconds   |
// |                            | since the file's start time                               |
// | negative, below 0x80000000 | event mark at scan -e                                     |
// |  ...as bit pattern:        |                                                           |
// | 0x80000000 + k, k < 3      | predefined comment: 0 "gap restart", 1/2 check begin/end  |
// | 0x80000003 + n             | comment starting at byte n of the .KVN side file          |
// Example: with fileScanBase 40, a mark 25 scans after the mark base appends -65 =
// BF FF FF FF; a comment at .KVN byte 10 then appends 0D 00 00 80.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ring_scans.h"
#include "stream/control_state.h"
#include "stream/event_file.h"

namespace kx::stream {

using kx::RingPosition;

using kx::ScansBetween;

// The .KVE path for a recording path: the extension (after the last '.' that follows the last
// path separator) is cut and ".KVE" appended.
std::string EventFilePathFor(std::string_view recordingPath);

// After each block of bytes parsed under the ring mutex: with a stop pending (low bits 01) the
// first index after the arm is noted once; while idle (00) armIndex follows writeIndex, so the
// producer may go round the whole ring.
void AfterParsedBlock(ControlBlock& control);

class RecordingBookkeeping {
 public:
  // Abandon: the acquisition program ended without a quit; the event file is closed and kept
  // (with the data file it is what the next start recovers the recording from).
  enum class CloseForm { Start, Stop, Detach, Abandon };

  RecordingBookkeeping(EventFileIo& file, std::function<uint32_t()> tick,
                       std::function<void(std::string_view)> log);

  // Called under the ring mutex when a scan is stored and controlFlags bit 0 is set. Returns
  // true when the next stored sample is to carry flag bits 3.
  bool StartStopRequest(ControlBlock& control);
  int64_t OpenEventFile(ControlBlock& control);
  // What follows a start entry in the same group: the pending comment's reference at a start,
  // the predefined "gap restart" at a resume.
  enum class AfterStart { nothing, pendingComment, gapRestart };
  bool WriteStartEntry(ControlBlock& control, AfterStart after = AfterStart::nothing);
  // A mark, with the pending comment's reference in the same group. A plain mark is the negated
  // scan number (timed as its scan); a stamped one carries the seconds since the arm, for a mark
  // whose own scan the file does not hold.
  enum class MarkForm { plain, stamped };
  bool WriteEventMark(ControlBlock& control, MarkForm form = MarkForm::plain);
  // A comment reference still pending (its group's write failed): alone.
  void WriteCommentRef(ControlBlock& control);
  void CloseSegment(ControlBlock& control);
  void WriteResumeEntry(ControlBlock& control);
  // Scans the instrument sent while recording were not stored (the ring was full up to the disk
  // writer's position): called before the next scan that is stored, it closes the segment
  // before them and writes a start entry with the scan number at which the file goes on, the
  // seconds since the arm and the gap-restart comment, so that the time lost stays in the file.
  void RestartAfterLostScans(ControlBlock& control);
  void CloseEventFile(ControlBlock& control, CloseForm form);

  const std::string& eventPath() const { return eventPath_; }
  bool refusalLogged() const { return refusalLogged_; }

 private:
  void SetStartPositions(ControlBlock& control);
  // The start entry after a gap (mark base moved, gap-restart comment, the gap counted).
  void StartAfterGap(ControlBlock& control);
  uint64_t SecondsSinceArm(ControlBlock& control) const;
  // One group of entries in one appending write, followed by the pending comment's reference
  // when `withComment` and COMMENT is set (cleared once written): the acquisition program's own
  // appends never land between a mark and its reference.
  bool AppendGroup(ControlBlock& control, std::vector<uint32_t> entries, bool withComment);

  EventFileIo& file_;
  std::function<uint32_t()> tick_;
  std::function<void(std::string_view)> log_;
  std::string recordingPath_;  // the path the event file was opened for
  std::string eventPath_;      // its .KVE path, empty when none
  uint32_t startTick_ = 0;
  uint8_t requestBits_ = 0;
  bool refusalLogged_ = false;
};

}  // namespace kx::stream
