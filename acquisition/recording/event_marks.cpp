// Event marks and their comments (see event_marks.h).
#include "acquisition/recording/event_marks.h"

#include <algorithm>
#include <optional>

#include "acquisition/buffers/acquisition_buffers.h"
#include "acquisition/buffers/handshake.h"
#include "acquisition/control/ring_lock.h"
#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/display/display_modes.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/program/state_queries.h"
#include "acquisition/recording/peer_watch.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/recording/remote_modes.h"
#include "common/file_trailer.h"
#include "common/ring_scans.h"
#include "ui/window/message_box.h"
#include "ui/window/sound.h"

namespace kx::acq {
namespace {

constexpr std::uint8_t kMarkRequest = ControlFlag::MARK | ControlFlag::COMMENT;

std::uint8_t Flags(ProgramState& s) { return atomicControlFlags(*s.controlBlock()).load(); }

bool Recording(ProgramState& s) { return (Flags(s) & ControlFlag::RECORDING) != 0; }

// Waits (bounded) until the producer took the mark asked for, the recording ended or the
// instrument is seen lost. The producer takes a mark with the next scan it stores, so the bound
// covers two scan intervals beyond the answer time: at the slow rates (a scan every half minute)
// a mark is not settled before its scan comes.
void WaitForMarkTaken(ProgramState& s) {
  const double stored = s.header.sampleInterval;
  const double interval = stored > 0 ? std::min(stored, 3600.0) : 0.0;  // a damaged value adds nothing
  const std::uint64_t bound = RecordingWaits().serverArmMs + static_cast<std::uint64_t>(interval * 2000);
  PumpMessagesUntil([&] { return (Flags(s) & ControlFlag::MARK) == 0 || !Recording(s) || InstrumentLost(s); },
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(bound, 0xFFFFFFFFu)),
                    PeerAliveFromDriver(&s.driver, kServerProcessSlot));
}

// Writes a waiting comment's text to .KVN.
void WriteWaitingComment(ProgramState& s) {
  RecordingState& r = s.recording;
  if (!r.commentPending || !r.file) return;
  RecordingEnvironment env = RecordingEnvironmentOf(s);
  r.file->appendComment(r.pendingComment.substr(0, kEventCommentChars), env);
  r.commentPending = false;
  r.pendingComment.clear();
}

}  // namespace

bool AnyRemoteModeOn(const ProgramState& s) {
  const RemoteModes modes = RemoteModesOf(s.header);
  return modes.events != 0 || modes.storage != 0;
}

namespace {

// A mark at the last scan recorded, with the reference to the comment at `reference` when it has
// one. While the recording runs with the producer's segment open (its instrument stopped
// answering mid-recording), the scans it stored count too: the disk writer may still hold the
// last of them, and the mark belongs after everything taken before the user entered it. A closed
// segment or a stopped recording leaves the file's own end: after Stop the segment stays open
// while the ring goes on filling with scans the file never takes.
bool AppendMarkAtEnd(ProgramState& s, std::optional<std::uint32_t> reference) {
  RecordingState& r = s.recording;
  RecordingEnvironment env = RecordingEnvironmentOf(s);
  DataFileImage image = BuildFileHeader(s);
  image.header.startTime = r.startTime;
  std::uint64_t stored = 0;
  if (const AcquisitionControlBlock* cb = s.controlBlock()) {
    RingLock lock(s);
    if (cb->segmentOpen && Recording(s)) stored = std::min<std::uint64_t>(ScansStoredForFile(*cb), cb->fileCapacityScans);
  }
  return r.file->appendMarkAtEnd(image, env.now() - r.startTime, reference, env, stored);
}

}  // namespace

void WriteUntakenMark(ProgramState& s) {
  RecordingState& r = s.recording;
  AcquisitionControlBlock* cb = s.controlBlock();
  if (!cb || !r.file || (Flags(s) & ControlFlag::MARK) == 0) return;
  std::optional<std::uint32_t> reference;
  {
    RingLock lock(s);
    // The producer takes a mark under the same lock: what is still asked for here is not taken.
    const std::uint8_t asked = Flags(s);
    if ((asked & ControlFlag::MARK) == 0) return;  // the producer took it meanwhile
    // A commented mark asks for MARK and COMMENT together; a plain one leaves COMMENT alone.
    const bool commented = (asked & kMarkRequest) == kMarkRequest;
    atomicControlFlags(*cb).fetch_and(static_cast<std::uint8_t>(~(commented ? kMarkRequest : ControlFlag::MARK)));
    if (commented) reference = std::uint32_t{cb->commentFileOffset};
  }
  AppendMarkAtEnd(s, reference);
}

void WritePendingCommentAtEnd(ProgramState& s) {
  RecordingState& r = s.recording;
  if (!r.commentPending || !r.file || r.state != 1) return;
  RecordingEnvironment env = RecordingEnvironmentOf(s);
  const std::optional<std::uint32_t> reference =
      r.file->appendComment(r.pendingComment.substr(0, kEventCommentChars), env);
  r.commentPending = false;
  r.pendingComment.clear();
  if (reference) AppendMarkAtEnd(s, *reference);
}

namespace {

// One request holds one mark and one comment: a mark asked for before and not taken yet gets its
// producer's chance first, and is written by the program when it still waits (a second request
// would otherwise merge with it into one mark).
void SettlePreviousRequest(ProgramState& s) {
  if ((Flags(s) & ControlFlag::MARK) == 0) return;
  WaitForMarkTaken(s);
  WriteUntakenMark(s);
}

// Asks the producer for a mark on the next scan it stores, with the comment at `reference`.
void AskForMark(ProgramState& s, std::optional<std::uint32_t> reference) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  RingLock lock(s);
  s.recording.eventBytesAtMark = s.recording.file ? s.recording.file->eventFileBytes() : -1;
  std::uint8_t flags = ControlFlag::MARK;
  if (reference) {
    cb.commentFileOffset = *reference;
    flags |= ControlFlag::COMMENT;
  }
  atomicControlFlags(cb).fetch_or(flags);
}

// The producer took the mark asked for without storing it: its scan lies beyond the full file,
// or .KVE could not be written (it may not exist). .KVE did not grow, and the comment's reference,
// written only with its mark, is still asked for. The user is told, never given the beep of a
// mark taken; a commented mark is written by the program at the end of what was recorded, so that
// its comment is in the file and no later mark of the producer's picks up its reference.
void ReportMarkNotStored(ProgramState& s, bool commented) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  RecordingState& r = s.recording;
  bool full = false;
  std::optional<std::uint32_t> reference;
  {
    RingLock lock(s);
    full = ScansStoredForFile(cb) >= cb.fileCapacityScans;
    const std::uint8_t before =
        atomicControlFlags(cb).fetch_and(static_cast<std::uint8_t>(~ControlFlag::COMMENT));
    if (commented && (before & ControlFlag::COMMENT)) reference = std::uint32_t{cb.commentFileOffset};
  }
  if (reference) {
    // A failed write has told the user itself (Cannot write .KVE).
    if (AppendMarkAtEnd(s, *reference)) WarnBox(s.mainWindow, StringId::markMovedToEnd);
    return;
  }
  if (full) {
    WarnBox(s.mainWindow, StringId::markBeyondFullFile);
  } else {
    WarnBoxS(s.mainWindow, StringId::markNotWritten, r.file ? r.file->eventFilePath() : r.dataFileName);
  }
}

// True when .KVE grew since the mark was asked for: the producer wrote the mark's entries.
bool MarkStored(ProgramState& s) {
  RecordingState& r = s.recording;
  const std::int64_t now = r.file ? r.file->eventFileBytes() : -1;
  return r.eventBytesAtMark >= 0 && now > r.eventBytesAtMark;
}

// Waits until the producer took the mark asked for and settles what it did not take. `commented`:
// the request carries a comment reference; a commented mark is never confirmed by a beep.
void SettleMark(ProgramState& s, bool commented, bool beep) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  WaitForMarkTaken(s);
  const bool lost = (Flags(s) & ControlFlag::MARK) && InstrumentLost(s);
  if (commented && (Flags(s) & kMarkRequest) == kMarkRequest) {
    // The producer did not take the commented mark (its instrument does not answer, the
    // recording ended, or it is slow): the comment the user entered goes into the recording's
    // crash record now, at the end of what was recorded, so that a recovery after the end of
    // any process keeps it and nothing writes it a second time.
    WriteUntakenMark(s);
    if (lost) WarnBox(s.mainWindow, StringId::markWrittenAtEnd);
    return;
  }
  if (lost) {
    // Without its instrument the server takes no mark: a plain mark is withdrawn, and the user
    // is told.
    {
      RingLock lock(s);
      atomicControlFlags(cb).fetch_and(static_cast<std::uint8_t>(~kMarkRequest));
    }
    ui::MessageBox(s.mainWindow, "The mark was not recorded: the instrument does not answer.", kBoxCaption,
                   ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return;
  }
  if ((Flags(s) & ControlFlag::MARK) == 0 && !MarkStored(s)) {
    ReportMarkNotStored(s, commented);
    return;
  }
  if (beep) ui::MessageBeep(ui::MB_ICONASTERISK);  // a plain mark is confirmed by a beep
}

bool StoresMarks(ProgramState& s) {
  const RecordingState& r = s.recording;
  return r.state == 1 && r.file && Recording(s);
}

}  // namespace

void InsertMark(ProgramState& s, const std::string* comment) {
  RecordingState& r = s.recording;
  if (!StoresMarks(s)) return;
  SettlePreviousRequest(s);
  RecordingEnvironment env = RecordingEnvironmentOf(s);
  std::optional<std::uint32_t> offset;
  if (comment) offset = r.file->appendComment(comment->substr(0, kEventCommentChars), env);
  AskForMark(s, offset);
  SettleMark(s, offset.has_value(), comment == nullptr);
}

std::optional<std::uint32_t> AskForCommentedMark(ProgramState& s) {
  RecordingState& r = s.recording;
  if (!StoresMarks(s) || !r.file->takesComments()) return std::nullopt;
  SettlePreviousRequest(s);
  if (!StoresMarks(s)) return std::nullopt;
  // The next comment written to .KVN begins at its present end.
  const std::uint32_t reference = kPredefinedCommentCount + r.file->kvnLength();
  AskForMark(s, reference);
  return reference;
}

void FinishCommentedMark(ProgramState& s, const std::string& text) {
  RecordingState& r = s.recording;
  if (!r.file) return;
  // The recording commands wait while the dialog was open, so nothing else wrote to .KVN: the
  // text lands where the mark's reference points. A failed write leaves the reference without
  // text, which the readers drop.
  RecordingEnvironment env = RecordingEnvironmentOf(s);
  r.file->appendComment(text.substr(0, kEventCommentChars), env);
  SettleMark(s, true, false);
}

void KeepCommentForInstrumentEvent(ProgramState& s, const std::string& text) {
  RecordingState& r = s.recording;
  WriteWaitingComment(s);
  r.pendingComment = text;
  r.commentPending = !text.empty();
}

void FlushEventComment(ProgramState& s) {
  RecordingState& r = s.recording;
  AcquisitionControlBlock* cb = s.controlBlock();
  if (!cb || !r.commentPending || r.state != 1 || !r.file) return;
  const DisplayMode mode = CurrentDisplayMode(s);
  const bool waits = AnyRemoteModeOn(s) || mode == DisplayMode::triggered || mode == DisplayMode::triggeredStorage;
  const std::uint8_t due = ControlFlag::ARM | ControlFlag::RECORDING | ControlFlag::COMMENT;
  if (waits && (Flags(s) & due) == ControlFlag::RECORDING) WriteWaitingComment(s);
}

}  // namespace kx::acq
