// The recording road of the acquisition program (see recording_session.h).
#include "acquisition/recording/recording_session.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "acquisition/buffers/acquisition_buffers.h"
#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/rate_setup.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/control/ring_lock.h"
#include "acquisition/data_file/auto_record.h"
#include "acquisition/device/device_groups.h"
#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/display/display_geometry.h"
#include "acquisition/display/number_formats.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/view/program_menu_state.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/program/state_queries.h"
#include "acquisition/recording/data_file_names.h"
#include "acquisition/recording/event_marks.h"
#include "acquisition/recording/file_full.h"
#include "acquisition/recording/peer_watch.h"
#include "acquisition/recording/reference_header.h"
#include "acquisition/view/program_display.h"
#include "acquisition/view/status_panel.h"
#include "acquisition/view/window_fit.h"
#include "common/recording_format.h"
#include "platform/file.h"
#include "platform/filenames.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/process_messages.h"
#include "ui/window/sound.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

constexpr std::uint16_t kWriterNotReady = 0x02FF;
constexpr std::uint16_t kNoChannelTrigger = 256;
constexpr std::uint32_t kNoTimeLimit = 0xFFFFFFFFu;

std::uint8_t Flags(AcquisitionLinks& s) { return atomicControlFlags(*s.controlBlock()).load(); }

std::uint32_t FileBytesLeft(AcquisitionLinks& s) {
  std::atomic_thread_fence(std::memory_order_acquire);
  std::uint32_t left;
  std::memcpy(&left, &s.controlBlock()->fileBytesLeft, sizeof left);
  return left;
}

}  // namespace

PeerAlive WriterAlive(ProgramState& s) {
  if (!s.diskWriterStarted || s.diskWriterFailed) return [] { return false; };
  return PeerAliveFromDriver(&s.driver, kDiskWriterProcessSlot);
}

bool WriterHoldsFile(ProgramState& s) {
  const PeerAlive alive = WriterAlive(s);
  return atomicWriterFileOpen(*s.controlBlock()).load() != 0 && (!alive || alive());
}

RecordingEnvironment RecordingEnvironmentOf(ProgramState& s) {
  RecordingEnvironment env;
  const ui::HWND owner = s.mainWindow;
  env.warn = [owner](StringId id, const std::string& text) { WarnBoxS(owner, id, text); };
  env.askYesNo = [owner](StringId id, const std::string& text) {
    const std::string message = FormatMessageText(LoadProgramText(owner, id), {text});
    return ui::MessageBox(owner, message, kBoxCaption, ui::MB_YESNO | ui::MB_ICONEXCLAMATION) == ui::IDYES;
  };
  env.now = [] { return static_cast<std::uint32_t>(std::time(nullptr)); };
  env.writeThrough = (s.settings.acquisitionFlags & 0x10) != 0;
  return env;
}

namespace {

plat::HANDLE32 WriterMutex(ProgramState& s) { return s.handshake ? s.handshake->writerMutex() : 0; }

// Takes the disk writer's mutex: true when this thread owns it (a writer that died leaves it
// abandoned, which counts as taken); false after the mutex's bound with the writer still holding
// it, or at once once the writer is seen to have ended without giving it back. Only the
// program's windows paint meanwhile: the wait also runs inside the shutdown.
bool TakeWriterMutex(ProgramState& s) {
  const plat::HANDLE32 mutex = WriterMutex(s);
  if (mutex == 0) return false;
  const std::uint32_t bound = s.handshake ? s.handshake->timeouts().diskWriterMutexMs : HandshakeTimeouts{}.diskWriterMutexMs;
  if (WaitForObjectPainting(mutex, bound, WriterAlive(s)) == PeerAnswer::answered) return true;
  const plat::DWORD r = plat::WaitForSingleObject(mutex, 0);  // given back just as the writer ended
  return r == plat::WAIT_OBJECT_0 || r == plat::WAIT_ABANDONED;
}

// Takes the writer's mutex to end its file. A writer that was given its go but has not had its
// turn yet waits for the mutex with the file still open, so the file could never be closed: it
// gets its turn first (short: fileBytesLeft is 0, it ends the file at once) and the mutex is
// taken again after it.
bool TakeWriterMutexAfterItsTurn(ProgramState& s) {
  if (!TakeWriterMutex(s)) return false;
  if (!WriterHoldsFile(s)) return true;
  plat::ReleaseMutex(WriterMutex(s));
  const std::uint64_t end = plat::GetTickCount64() + RecordingWaits().writerAnswerMs;
  const PeerAlive alive = WriterAlive(s);
  while (WriterHoldsFile(s) && plat::GetTickCount64() < end && (!alive || alive())) {
    ui::PaintWindows();
    plat::Sleep(5);
  }
  return TakeWriterMutex(s);
}

// The hand-shake that gives the file to the disk writer: its answer.
std::uint16_t HandFileToWriter(ProgramState& s) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  const plat::HANDLE32 mutex = WriterMutex(s);
  if (!s.diskWriterStarted || s.diskWriterFailed || mutex == 0) return kWriterNotReady;
  struct Handing {
    bool& on;
    ~Handing() { on = false; }
  } handing{s.recording.handingFile = true};
  plat::ReleaseMutex(mutex);
  atomicDiskWriterResult(cb).store(DiskWriterResult::pending);
  s.driver.ReleaseKivrelSem();
  const PeerAnswer answer = PumpMessagesUntil(
      [&] { return atomicDiskWriterResult(cb).load() != DiskWriterResult::pending; },
      RecordingWaits().writerAnswerMs, WriterAlive(s));
  if (answer != PeerAnswer::answered) atomicDiskWriterResult(cb).store(kWriterNotReady);
  if (!TakeWriterMutex(s)) return kWriterNotReady;
  const std::uint16_t result = atomicDiskWriterResult(cb).load();
  if (result == DiskWriterResult::fileOpen) {
    plat::ReleaseMutex(mutex);
    s.driver.ReleaseKivrelSem();
    s.writerMutexHeld = false;
  } else {
    s.writerMutexHeld = true;
  }
  return result;
}

// Waits (bounded) while `busy` holds.
void WaitWhile(const std::function<bool()>& busy, const PeerAlive& alive) {
  PumpMessagesUntil([&] { return !busy(); }, RecordingWaits().serverArmMs, alive);
}

// Shows "WAIT" on the status line while `wait` runs (the panel redraws it whenever it paints
// meanwhile); what was shown before comes back after it.
template <typename Wait>
void ShowingWait(ProgramState& s, Wait wait) {
  const bool before = s.status.waitShown;
  s.status.waitShown = true;
  UpdateStatusPanel(s);
  wait();
  s.status.waitShown = before;
}

constexpr const char* kDiskErrorTexts[] = {
    "File allocation table bad on drive", "Write protect", "Invalid unit", "Not ready",
    "Invalid device request", "Data", "Invalid device request parameters", "Seek", "Invalid media type",
    "Sector not found", "Printer out of paper", "Write fault", "Read fault", "General failure"};

// KivrelPercent (registered when started with -S): percent x 100 and the bytes left, at most
// once per 200 ms.
void BroadcastPercent(ProgramState& s) {
  RecordingState& r = s.recording;
  if (s.percentMessage == 0 || r.fileLimit <= r.headerSize) return;
  const std::uint64_t now = plat::GetTickCount64();
  if (r.lastPercentTick != 0 && now - r.lastPercentTick < 200) return;
  r.lastPercentTick = now;
  const std::uint64_t span = r.fileLimit - r.headerSize;
  const std::uint32_t free = r.freeBytes == kStoppedFreeBytes ? 0 : r.freeBytes;
  // Hundredths of a percent used, truncated (in integers: exact at every boundary).
  const auto hundredths = static_cast<ui::WPARAM>((span - std::min<std::uint64_t>(free, span)) * 10000 / span);
  ui::PostMessageToAllTopLevel(s.percentMessage, hundredths, free);
}

// The scan list's divisor and the frames per stored scan for a recording: the burst families
// keep the list divisor of their rate set-up (the USB text-list devices their device divisor);
// the others take their letter's constant times the baud divisor. The frames per scan are the
// sample-rate divisor, so that a lower rate stores fewer scans.
void StoreRecordingRate(const ProgramState& s, AcquisitionControlBlock& cb) {
  const DeviceGroups& g = s.device.groups();
  const std::uint32_t rateDivisor = s.header.rateDivisor ? s.header.rateDivisor : 1;
  const bool toldWithTheList = g.toldDivisorWithList();
  std::uint32_t listDivisor = ListDivisorStandsForZero(cb, toldWithTheList) ? 0 : cb.listDivisor;
  if (!toldWithTheList) {
    const std::uint32_t baud = s.baudDivisor ? s.baudDivisor : 1;
    const std::uint8_t letter = s.configuredLetter;
    const std::uint32_t burst = s.settings.sampleRateDivisor ? s.settings.sampleRateDivisor : 1;
    std::uint32_t perLetter = LinkBitsPerSample(letter);
    if (letter == 0x02 || (IsFFamily(letter) && burst == 1)) {
      perLetter = 24;
    } else if (IsFFamily(letter)) {
      perLetter = 16 * burst;
    }
    listDivisor = perLetter * baud;
  }
  // A divisor of 0 is stored as 0x8000 with 4 frames a scan; a family told its divisor with the
  // list keeps what its rate set-up chose (0x8000 is then the divisor 32768).
  const bool zero = listDivisor == 0 && !toldWithTheList;
  cb.listDivisor = zero ? kListDivisorZero : static_cast<std::uint16_t>(std::min<std::uint32_t>(listDivisor, 0xFFFF));
  cb.averageCount = zero ? 4 : static_cast<std::uint16_t>(std::min<std::uint32_t>(rateDivisor, 0xFFFF));
}

}  // namespace

RecordingTimeouts& RecordingWaits() {
  static RecordingTimeouts timeouts;
  return timeouts;
}

unsigned NewFileRecordCount(const ProgramState& s) {
  bool above16 = false;
  for (unsigned c : s.scanOrder) above16 = above16 || s.channels[c].physicalChannel > 16;
  return std::min(channelRecordCountFor(s.enabledCount(), above16), kHeaderImageMaxRecords);
}

DataFileImage BuildFileHeader(const ProgramState& s) {
  DataFileImage image;
  image.header = s.header;
  const unsigned n = s.enabledCount();
  // A file appended to keeps its header's size: its samples start where they always did (a
  // range copy keeps the large header of its source with fewer channels).
  const unsigned fresh = NewFileRecordCount(s);
  const unsigned kept = s.recording.appendMode && s.recording.file ? s.headerRecordCount : 0;
  const unsigned records = kept > n && kept <= kHeaderImageMaxRecords ? kept : fresh;
  image.records.assign(records, ChannelRecord{});
  const std::uint8_t mask = physicalChannelMask(records);
  for (unsigned i = 0; i < n && i < records; ++i) {
    ChannelRecord& r = image.records[i];
    r = s.channels[s.scanOrder[i]];
    r.physicalChannel &= mask;
    // A reader of a small header takes a channel plotted as digital from bit 6 of its number.
    if (records < 30 && (r.channelMode & kInputShownDigital)) r.physicalChannel |= kPhysicalChannelDigitalFlag;
  }
  DataFileHeader& h = image.header;
  // Bit 5 tells a reader of a small header that the channel table is a small one; a header of
  // 30 records or more is read with the mask 0xFF, where the bit would count 32 channels more.
  const bool smallTable = s.parameterFile.annotations.size() < 32 && records < 30;
  h.channelCount = static_cast<std::uint16_t>(n | (smallTable ? kChannelTableSmallBit : 0));
  h.rateDivisor = s.header.rateDivisor ? s.header.rateDivisor : 1;
  h.channelTableOffset = kChannelTableOffset;
  h.channelRecordSize = kChannelRecordSize;
  h.headerSize = static_cast<std::uint16_t>(headerSizeFor(records));
  h.cursorColumn = s.data.recordAtStart ? h.cursorColumn : 0;
  NormalizeScreenFormat(h);
  h.displayOptions = static_cast<std::uint8_t>((h.displayOptions & kDisplayDataCursor)
                                                   ? (h.displayOptions & ~kDisplayNoDataCursor)
                                                   : (h.displayOptions | kDisplayNoDataCursor));
  // The waveforms as the user arranged them: the record each shows (records are in scan order);
  // an unassigned waveform holds R below the channel count, else its own index.
  for (unsigned k = 0; k < 32; ++k) {
    if (h.waveformChannels[k] < n) continue;
    h.waveformChannels[k] = static_cast<std::uint8_t>(k < n ? records : k);
  }
  return image;
}

std::vector<std::string> RecordedAnnotations(const ProgramState& s) {
  std::vector<std::string> texts;
  for (unsigned c : s.scanOrder) {
    if (c < s.parameterFile.annotations.size()) {
      const ChannelAnnotation& a = s.parameterFile.annotations[c];
      texts.emplace_back(a.data(), strnlen(a.data(), a.size()));
    } else {
      texts.emplace_back();
    }
  }
  return texts;
}

bool DataFileNameUsable(WindowState& s, const std::string& path) {
  if (path.empty() || HasSideFileExtension(path) || path.size() >= kRecordingPathBytes) {
    WarnBoxS(s.mainWindow, StringId::cannotOpen, path);
    return false;
  }
  return true;
}

bool ChooseDataFile(ProgramState& s, const std::string& path) {
  if (!DataFileNameUsable(s, path)) return false;
  s.recording.dataFileName = path;
  s.recording.fileChosen = true;
  ShowDataFileInTitle(s);
  // A full file's report ends with the choice of the next file: the status says what this one is.
  if (s.status.fileFullShown && s.recording.state == 0) {
    s.status.fileFullShown = false;
    UpdateStatusPanel(s);
  }
  return true;
}

bool HoldKivrelMutex(ProgramState& s) {
  {
    RingLock lock(s);
    s.controlBlock()->fileBytesLeft = 0;
    // An arm or stop request still standing ends with the file: the server takes a stop without
    // clearing it, and while the device reconnects nobody takes a request at all.
    if (s.scanStarted || s.status.restart.held()) {
      atomicControlFlags(*s.controlBlock()).fetch_and(static_cast<std::uint8_t>(~ControlFlag::ARM));
    }
  }
  if (!s.writerMutexHeld && TakeWriterMutexAfterItsTurn(s)) s.writerMutexHeld = true;
  return s.writerMutexHeld;
}

void ArmAndWaitScan(ProgramState& s) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  RecordingState& r = s.recording;
  r.freeBytes = FileBytesLeft(s);
  const unsigned n = std::max(1u, s.enabledCount());
  // The arm replaces the mark requests: a mark still waiting for its producer is written first.
  WriteUntakenMark(s);
  // A comment entered while no recording ran belongs to the recording's start: its text goes to
  // .KVN first, then the server writes its reference with the start entry.
  std::optional<std::uint32_t> comment;
  if (r.commentPending && r.file) {
    RecordingEnvironment env = RecordingEnvironmentOf(s);
    comment = r.file->appendComment(r.pendingComment.substr(0, kEventCommentChars), env);
  }
  r.commentPending = false;
  {
    RingLock lock(s);
    if (r.file) cb.fileScanBase = (r.fileLimit - r.headerSize - r.freeBytes) / (2 * n);
    cb.armTick = plat::GetTickCount();
    cb.startTimeOffset = static_cast<std::uint32_t>(std::time(nullptr)) - r.startTime;
    cb.armStatus[0] = cb.armStatus[1] = 0;  // [1]: the disk writer's "all stored scans written"
    cb.storageFlags = RemoteStorageFlags(s, cb.storageFlags);
    cb.lastEntryIndex = 0;
    std::uint8_t flags = ControlFlag::ARM | ControlFlag::RECORDING;
    if (comment) {
      cb.commentFileOffset = *comment;
      flags |= ControlFlag::COMMENT;
    }
    atomicControlFlags(cb).store(
        static_cast<std::uint8_t>((Flags(s) & ~(ControlFlag::MARK | ControlFlag::COMMENT)) | flags));
  }
  WaitWhile([&] { return (Flags(s) & ControlFlag::ARM) != 0; },
            PeerAliveFromDriver(&s.driver, kServerProcessSlot));
}

int StartRecordingFile(ProgramState& s, bool newFile) {
  RecordingState& r = s.recording;
  AcquisitionControlBlock& cb = *s.controlBlock();
  RecordingEnvironment env = RecordingEnvironmentOf(s);
  DataFileImage image = BuildFileHeader(s);
  const unsigned n = std::max(1u, s.enabledCount());
  if (newFile) {
    r.startTime = env.now();
    image.header.startTime = image.header.stopTime = r.startTime;
    s.header.startTime = s.header.stopTime = r.startTime;
    PublishFileHeader(s);
    if (r.dataFileName.empty()) return 1;
    r.file = std::make_unique<RecordingFile>();
    if (r.file->create(r.dataFileName, image, RecordedAnnotations(s), env) != 0) {
      r.file.reset();
      return 1;
    }
    r.existingDataBytes = 0;
    if (s.data.recordAtStart) WriteAutoRecordFile(s.parameterFile.path, r.dataFileName, s.mainWindow);
  }
  if (!r.file) return 1;
  r.headerSize = image.headerSize();
  setRecordingPath(cb, r.dataFileName);
  r.lastRecordedPath = r.dataFileName;
  const std::int64_t start = newFile ? -static_cast<std::int64_t>(r.headerSize)
                                     : static_cast<std::int64_t>(r.existingDataBytes);
  const std::int64_t scans = std::max<std::int64_t>(0, (start + s.fileSizeBytes) / (2 * n));
  r.fileLimit = static_cast<std::uint32_t>(std::min<std::int64_t>(r.headerSize + scans * 2 * n, 0xFFFFFFFFll));
  {
    RingLock lock(s);
    cb.commentFileOffset = kPredefinedCommentCount + r.file->kvnLength();
    cb.fileBytesLeft = static_cast<std::uint32_t>(r.fileLimit - r.headerSize - r.existingDataBytes);
    cb.segmentOpen = 0;
    cb.sideFilesActive = 1;
    cb.sampleFlagMask = kSampleFlagMaskValue;  // marks and gaps are flagged in the samples
    cb.fileCapacityScans = static_cast<std::uint32_t>(scans);
    StoreRecordingRate(s, cb);
    cb.storageFlags = static_cast<std::uint8_t>((cb.storageFlags & ~StorageFlag::writeThrough) |
                                                (env.writeThrough ? StorageFlag::writeThrough : 0));
  }
  const std::uint16_t answer = HandFileToWriter(s);
  if (answer != DiskWriterResult::fileOpen) {
    atomicDiskWriterResult(cb).store(answer);
    cb.fileBytesLeft = 0;
    DataFileImage closing = image;
    closing.header.startTime = r.startTime;
    r.file->close(closing, RecordedAnnotations(s), env);
    r.file.reset();
    r.state = 0;
    setRecordingPath(cb, "");
    ReportDiskError(s);
    RefreshFileOpenMenus(s);
    return 1;
  }
  r.state = 1;
  RefreshFileOpenMenus(s);
  if (!newFile) return 1;
  atomicGapCount(cb).store(0);
  ArmAndWaitScan(s);
  return 0;
}

void StopRecording(ProgramState& s) {
  RecordingState& r = s.recording;
  if (!s.controlBlock()) return;
  RecordingBusy busy(s);
  if (Storing(s)) {
    ShowingWait(s, [&] {
      {
        RingLock lock(s);
        atomicControlFlags(*s.controlBlock())
            .store(static_cast<std::uint8_t>((Flags(s) & ~ControlFlag::RECORDING) | ControlFlag::ARM));
      }
      // The server takes a stop without clearing ARM: it notes the first index after it. A full
      // file, or a device that is reconnecting, leaves nothing to wait for.
      WaitWhile(
          [&] {
            return (Flags(s) & ControlFlag::ARM) != 0 && s.controlBlock()->firstIndexAfterArm == -1 &&
                   FileBytesLeft(s) != 0 && !s.status.restart.held() && !InstrumentLost(s);
          },
          PeerAliveFromDriver(&s.driver, kServerProcessSlot));
      // Every stored scan in the file before the next arm counts the file's scans.
      WaitWhile([&] { return s.controlBlock()->armStatus[1] == 0 && FileBytesLeft(s) != 0; }, WriterAlive(s));
    });
    // A mark the producer has still not taken (its instrument sent nothing since) would be taken
    // with the first scan after the stop, past the last scan the file holds: the program writes
    // it at that last scan now.
    WriteUntakenMark(s);
  }
  r.freeBytes = kStoppedFreeBytes;
  CheckFileFull(s);
  UpdateStatusPanel(s);
}

bool StoresWithoutChannelTrigger(const ProgramState& s) {
  const AcquisitionControlBlock* cb = s.controlBlock();
  return cb && CurrentDisplayMode(s) == DisplayMode::triggeredStorage && cb->triggerSlot == kNoChannelTrigger;
}

bool WaitForStorageEnd(ProgramState& s, const std::function<bool()>& stopAsked) {
  // The program may end meanwhile (the window closed): then there is nothing left to finish.
  auto ended = [&] { return s.controlBlock() == nullptr || s.shutdownDone; };
  ShowingWait(s, [&] {
    PumpMessagesUntil(
        [&] {
          if (ended()) return true;
          s.recording.freeBytes = FileBytesLeft(s);
          // A close of the window asked meanwhile waits for this command: the storage ends first.
          return !Storing(s) || (stopAsked && stopAsked()) || !s.recording.deferredWindowMessages.empty();
        },
        kNoTimeLimit, PeerAliveFromDriver(&s.driver, kServerProcessSlot));
  });
  return !ended();
}

CloseResult CloseRecording(ProgramState& s) {
  RecordingState& r = s.recording;
  if (r.state == 0 || !r.file) return CloseResult::closed;
  if (r.closing) return CloseResult::alreadyClosing;
  RecordingBusy busy(s);
  r.closing = true;
  struct Closing {
    bool& on;
    ~Closing() { on = false; }
  } closing{r.closing};
  if (Storing(s)) StopRecording(s);
  if (r.state == 0 || !r.file) return CloseResult::closed;
  if (r.state != 2 && !HoldKivrelMutex(s)) {
    atomicDiskWriterResult(*s.controlBlock()).store(kWriterNotReady);
    ReportDiskError(s);
  }
  if (r.state != 2) {
    WriteUntakenMark(s);
    WritePendingCommentAtEnd(s);
  }
  RecordingEnvironment env = RecordingEnvironmentOf(s);
  DataFileImage image = BuildFileHeader(s);
  image.header.startTime = r.startTime;
  if (r.file->close(image, RecordedAnnotations(s), env) != 0) return CloseResult::failed;
  r.state = 2;
  // The server shares deletion of the event file, so a side file still there is held by another
  // program: the finished file does not need it, and the user learns which one stayed.
  if (!r.file->deleteSideFilesLeft()) {
    for (const std::string& left : r.file->sideFilesLeft()) WarnBoxS(s.mainWindow, StringId::sideFileLeft, left);
  }
  r.file.reset();
  r.state = 0;
  r.appendMode = false;
  r.freeBytes = 0;
  r.fullShown = false;
  if (!r.keepNameOnClose) AdvanceFileName(s);
  atomicGapCount(*s.controlBlock()).store(0);
  setRecordingPath(*s.controlBlock(), "");
  RefreshFileOpenMenus(s);
  return CloseResult::closed;
}

namespace {

// The reopened file becomes the data file that is appended to.
void KeepReopenedFile(ProgramState& s, const std::string& path, std::unique_ptr<RecordingFile> file,
                      const DataFileImage& image) {
  RecordingState& r = s.recording;
  r.dataFileName = path;
  r.fileChosen = true;
  ShowDataFileInTitle(s);
  r.file = std::move(file);
  r.existingDataBytes = r.file->existingDataBytes();
  s.headerRecordCount = image.recordCount();
  r.startTime = image.header.startTime;
  r.appendMode = true;
}

}  // namespace

namespace {

constexpr StringId kPackedFile = static_cast<StringId>(128);
constexpr StringId kSixteenBitData = static_cast<StringId>(130);

// The samples appended go on the file's time axis only at the rate the file was recorded with.
bool SameTimeAxis(const DataFileImage& a, const DataFileImage& b) {
  return a.header.sampleInterval == b.header.sampleInterval && a.header.rateDivisor == b.header.rateDivisor;
}

constexpr StringId kRateOffMaximumRateGrid = static_cast<StringId>(42);
constexpr double kSameRate = 1e-9;  // relative: files written elsewhere may round the interval

// A file is appended to at the rate it was recorded with or not at all: its closed header gives
// every sample, old and new, one interval. A rate the instrument cannot run now (the maximum
// sample rate was lowered since, or the line is slower) would be bounded: 143, 144, 148 or 149
// with the bound. A rate within the bounds that the instrument's divisors do not reach (the
// file was recorded over another line or with another maximum sample rate) would be moved to
// the nearest one: 42 with the rates the instrument runs on either side. True when refused.
// The running set-up's rate is one the instrument runs.
bool RefuseFileRate(ProgramState& s, const DataFileImage& image) {
  const double interval = image.header.sampleInterval;
  if (!(interval > 0)) return false;
  if (image.channels() == s.enabledCount() && SameTimeAxis(image, BuildFileHeader(s))) return false;
  const unsigned n = image.channels();
  const double fileRate = n / interval;
  const std::optional<RateRun> run = RunnableRate(s, s.mainWindow, n, fileRate);
  if (!run) return true;
  if (std::abs(n / run->rate - interval) <= kSameRate * interval) return false;
  const bool burst = IsBurstFamily(s.device.groups());
  const double below = run->rate < fileRate ? run->rate : NeighbourRunRate(s, n, fileRate, false);
  const double above = run->rate > fileRate ? run->rate : NeighbourRunRate(s, n, fileRate, true);
  WarnBoxSs(s.mainWindow, kRateOffMaximumRateGrid, FormatRateValue(below, burst), FormatRateValue(above, burst));
  return true;
}

}  // namespace

bool AppendableFile(ProgramState& s, const std::string& path) {
  plat::File file = plat::File::Open(path, plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                     plat::FileDisposition::OpenExisting);
  const std::optional<DataFileImage> image = file ? ReadHeaderImage(file) : std::nullopt;
  if (!image) return true;  // the reopen reports what is wrong with it
  if (image->header.fileFlags & kFilePacked) {
    ErrorBox(s.mainWindow, kPackedFile);
    return false;
  }
  if (image->header.fileFlags & kFile16BitData) {
    WarnBoxS(s.mainWindow, kSixteenBitData, path);
    return false;
  }
  const std::optional<StringId> refusal = AppendRefusal(s, *image);
  if (refusal) {
    ErrorBox(s.mainWindow, *refusal);
    return false;
  }
  return !RefuseFileRate(s, *image);
}

namespace {

// The same inputs, each with the same gain, range and method: what the instrument is told, so
// what a count of the file's samples stands for. The calibration line only reads the counts.
bool SameChannels(const DataFileImage& a, const DataFileImage& b) {
  if (a.channels() != b.channels()) return false;
  const std::uint8_t maskA = physicalChannelMask(a.recordCount()), maskB = physicalChannelMask(b.recordCount());
  for (unsigned i = 0; i < a.channels() && i < a.recordCount() && i < b.recordCount(); ++i) {
    const ChannelRecord& x = a.records[i];
    const ChannelRecord& y = b.records[i];
    if ((x.physicalChannel & maskA) != (y.physicalChannel & maskB)) return false;
    if (x.gainRange != y.gainRange || x.channelMode != y.channelMode) return false;
  }
  return true;
}

}  // namespace

namespace {

// Marks a reopen for append for its scope (RecordingState::opening): the commands that would
// change the file's channels or rate are not taken while its header is read, the set-up follows
// it and the disk writer is given the file.
class ReopeningFile {
 public:
  explicit ReopeningFile(RecordingState& r) : r_(r), outer_(r.opening) { r.opening = true; }
  ~ReopeningFile() { r_.opening = outer_; }
  ReopeningFile(const ReopeningFile&) = delete;
  ReopeningFile& operator=(const ReopeningFile&) = delete;

 private:
  RecordingState& r_;
  bool outer_;
};

}  // namespace

int ReopenAtStartup(ProgramState& s, const std::string& path) {
  ReopeningFile reopening(s.recording);
  if (!AppendableFile(s, path)) return -1;
  RecordingEnvironment env = RecordingEnvironmentOf(s);
  auto file = std::make_unique<RecordingFile>();
  DataFileImage image;
  std::vector<std::string> annotations;
  if (file->reopen(path, image, annotations, env) != 0) return -1;
  GiveAnnotationsToChannels(s, image, annotations);
  KeepReopenedFile(s, path, std::move(file), image);
  return 0;
}

void ForgetDataFile(ProgramState& s) {
  RecordingState& r = s.recording;
  r.appendMode = false;
  r.dataFileName.clear();
  r.fileChosen = false;
  ClearRecordedCounts(s);
  ShowDataFileInTitle(s);
}

int ReopenForAppend(ProgramState& s, const std::string& path) {
  RecordingState& r = s.recording;
  ReopeningFile reopening(r);
  // A file that cannot be appended to is no longer the data file: Record must not write it anew.
  if (!AppendableFile(s, path)) {
    ForgetDataFile(s);
    return -1;
  }
  RecordingEnvironment env = RecordingEnvironmentOf(s);
  auto file = std::make_unique<RecordingFile>();
  DataFileImage image;
  std::vector<std::string> annotations;
  if (file->reopen(path, image, annotations, env) != 0) {
    ForgetDataFile(s);
    return -1;
  }
  // The file continues with the channels, rate and set-up it was recorded with: a rate, gain or
  // calibration chosen since (while a frozen file was shown, or before the file was opened) gives
  // way to the file's, and a line the playback program saved into a reviewed file is kept. One
  // header tells the older samples and the new ones. (Freeze then gives back a calibration typed
  // here during the review, as a calibration typed during a pause holds for the whole file.)
  const DataFileImage running = BuildFileHeader(s);
  const bool setUpAgain = !SameChannels(image, running) || !SameTimeAxis(image, running);
  if (setUpAgain) {
    TakeReferenceSetup(s, ReferenceSetup{image, annotations});
    ReconfigureAcquisition(s);
    FitWindowToHeader(s, s.mainWindow);
  } else {
    // The same set-up goes on with the calibration the file holds (the playback program may have
    // saved one into it since it was recorded): the close writes that back, not the program's.
    GiveCalibrationsToChannels(s, image);
    GiveAnnotationsToChannels(s, image, annotations);
    PublishFileHeader(s);
    if (s.mainWindow) ui::InvalidateRect(s.mainWindow, nullptr, true);
  }
  KeepReopenedFile(s, path, std::move(file), image);
  // The set-up's waits (the scan restarted, the display rebuilt for the window fitted to the
  // file's plot) run the user's commands while no recording file is held yet: an annotation
  // typed then is only in the channels. .KVU is what a recovery reads, so it follows them now.
  if (setUpAgain) WriteAnnotationSideFile(s);
  StartRecordingFile(s, false);
  if (r.state == 1) return 0;
  ForgetDataFile(s);
  return -1;
}

int WriteAnnotationSideFile(ProgramState& s) {
  if (!s.recording.file) return 1;
  RecordingEnvironment env = RecordingEnvironmentOf(s);
  return s.recording.file->writeAnnotations(RecordedAnnotations(s), env);
}

void CheckFileFull(ProgramState& s) {
  RecordingState& r = s.recording;
  AcquisitionControlBlock* cb = s.controlBlock();
  if (!cb || r.state != 1 || !r.file || !s.scanStarted) return;
  const std::uint32_t previous = r.freeBytes;
  r.freeBytes = FileBytesLeft(s);
  // A writer that died while it held the file ends the recording as a disk error.
  if (!s.writerMutexHeld && r.freeBytes != 0 && atomicDiskWriterResult(*cb).load() == 0 && !WriterAlive(s)()) {
    atomicDiskWriterResult(*cb).store(kWriterNotReady);
  }
  const std::uint16_t result = atomicDiskWriterResult(*cb).load();
  if (r.freeBytes != previous || result != 0) {
    r.lastPercentText = StoragePercentText(s);
    BroadcastPercent(s);
    if (r.freeBytes == 0 || result != 0) {
      {
        RingLock lock(s);
        atomicControlFlags(*cb).fetch_and(static_cast<std::uint8_t>(~ControlFlag::RECORDING));
      }
      HandleFileFull(s, result);
      return;
    }
  }
  CheckGapCount(s);
}

void ReportDiskError(ProgramState& s) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  const std::uint16_t result = atomicDiskWriterResult(cb).load();
  s.recording.lastDiskError = result;
  atomicDiskWriterResult(cb).store(0);
  if (result == 0) return;
  if (result == DiskWriterResult::diskFull) {
    WarnBox(s.mainWindow, RecordingText::endedDiskFull);
    return;
  }
  std::string text;
  if ((result & 0xFF) == 0xFF) {
    const int high = static_cast<std::int8_t>(result >> 8);
    text = high >= -1 && high <= 12 ? kDiskErrorTexts[high + 1] : std::to_string(high);
  } else if (result == 5) {
    text = "Access denied";
  } else if (result == 6) {
    text = "Invalid handle";
  } else {
    text = std::to_string(result);
  }
  WarnBoxS(s.mainWindow, RecordingText::recordingEndedWith, text);
}

}  // namespace kx::acq
