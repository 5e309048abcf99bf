// The disk writer's hand-shake and copy loop (see writer_loop.h).
#include "helpers/disk_writer/writer_loop.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "common/control_block.h"
#include "helpers/disk_writer/header_patch.h"
#include "helpers/disk_writer/ring_copy.h"
#include "helpers/disk_writer/shared_words.h"
#include "platform/file.h"
#include "platform/last_error.h"
#include "platform/shared_memory.h"
#include "platform/scoped_mutex.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace kx::dsk {
namespace {

constexpr plat::DWORD kRingMutexWaitMs = 10000;

struct Handles {
  plat::HANDLE32 sem = 0, mutex = 0, ringMutex = 0;
  ~Handles() {
    for (plat::HANDLE32 h : {sem, mutex, ringMutex}) {
      if (h) plat::CloseHandle(h);
    }
  }
};

bool Taken(plat::DWORD r) { return r == plat::WAIT_OBJECT_0 || r == plat::WAIT_ABANDONED; }

// One open data file being written while the writer holds KivrelMutex.
class FileWriter {
 public:
  // `segmentAtOpen`: the server's segment start when the file was opened, before the program
  // could arm for it (an arm taken before this writer runs is then seen as one it missed).
  FileWriter(AcquisitionControlBlock& cb, const std::int16_t* ring, plat::File& file, std::int64_t fileEnd,
             plat::HANDLE32 ringMutex, const WriterTiming& timing, RingPosition segmentAtOpen)
      : cb_(cb),
        ring_(ring),
        file_(file),
        ringMutex_(ringMutex),
        timing_(timing),
        filePosition_(fileEnd),
        writeBackFrom_(fileEnd),
        fileInMemory_(file.inMemory()),
        largeWriteEnd_(LargeWriteEndBytes(fileInMemory_)),
        segmentSeen_(segmentAtOpen) {}

  // Writes until fileBytesLeft is 0 or `ownerAlive` says the program has gone.
  void run(const OwnerAlive& ownerAlive) {
    std::uint64_t nextOwnerCheck = plat::GetTickCount64() + timing_.ownerCheckMs;
    lastSync_ = plat::GetTickCount64();
    for (;;) {
      ServeHeaderPatch(cb_, file_, filePosition_);
      if (Load(cb_.fileBytesLeft) == 0) break;
      const std::uint32_t seen = std::atomic_ref<std::uint32_t>(*producerWordOf(cb_)).load();
      if (step()) {
        // The write gave room back to the server, which stores next: often on this processor,
        // woken there by the writer's last wake-up. Letting it run first, the writer finds more
        // than half a block when it looks again and writes on, where it would find less, sleep
        // and be woken by the store (a sleep and a write of 16 KiB for each store). In a
        // memory-backed folder, when the next write waits already (the other half of the ring,
        // while the server refills the half just given back on its own processor), the writer
        // goes on at once. On a disk the server's extra stores make the next write larger.
        if (!(fileInMemory_ && writeWaiting())) std::this_thread::yield();
      } else {
        plat::WaitForCountedWordChange(producerWordOf(cb_), seen,
                                       heldSince_ != 0 ? std::min(timing_.idleWaitMs, timing_.holdMs)
                                                       : timing_.idleWaitMs,
                                       ringWaitersOf(cb_));
      }
      if (plat::GetTickCount64() >= nextOwnerCheck) {
        if (!ownerAlive()) break;
        nextOwnerCheck = plat::GetTickCount64() + timing_.ownerCheckMs;
      }
    }
    // The program went while scans waited for a whole block: they go in as they are. A file the
    // program closes takes nothing more.
    if (inSegment_ && Load(cb_.fileBytesLeft) != 0) copyUpTo(producerPositionOf(cb_), true);
    // Closed with part of a scan in the file: the file ends at the last whole scan.
    cutPartialScan(2 * partial_);
    sync();
    cb_.armStatus[1] = 1;
    ServeHeaderPatch(cb_, file_, filePosition_);  // one posted while the file ended
  }

 private:
  // One turn: true when it copied something.
  bool step() {
    const std::uint8_t flags = atomicControlFlags(cb_).load();
    const bool recording = (flags & ControlFlag::RECORDING) != 0;
    if (!inSegment_) {
      if (!recording) {
        plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
        if ((Load(cb_.controlFlags) & ControlFlag::RECORDING) != 0) return false;
        // An arm the server took and a stop that both fell between two looks: the server
        // stored a segment from its arm position that this writer never saw running. It goes
        // into the file as any stopped segment does before the stop is acknowledged.
        if (!missedSegment()) {
          cb_.armStatus[1] = 1;
          return false;
        }
        enterSegment();
      } else {
        if (flags & ControlFlag::ARM) return false;
        plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
        enterSegment();
      }
    }
    now_ = plat::GetTickCount64();
    const bool syncDue = now_ - lastSync_ >= timing_.syncIntervalMs;
    const bool heldLong = heldSince_ != 0 && now_ - heldSince_ >= timing_.holdMs;
    // Everything stored goes into the file at a stop, while the producer has stopped storing,
    // before a sync, with write-through and once scans have waited holdMs; otherwise a copy may
    // end on the file's last whole block or page.
    const bool copied = copyUpTo(producerPositionOf(cb_),
                                 !recording || producerHalted() || syncDue || heldLong || writeThrough());
    if (!recording && inSegment_) {  // stopped: what was stored before the stop is in the file
      inSegment_ = false;
      sync();
      plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
      segmentSeen_ = segmentStart(cb_);  // a resume inside the segment moved it on
      if ((Load(cb_.controlFlags) & ControlFlag::RECORDING) == 0) cb_.armStatus[1] = 1;
    } else if (syncDue) {
      sync();
    }
    return copied;
  }

  // Under the ring mutex: a segment runs from the server's arm position.
  void enterSegment() {
    read_ = {Load(cb_.armIndex), Load(cb_.armIndexWrap)};
    segmentSeen_ = segmentStart(cb_);
    inSegment_ = true;
    cb_.armStatus[1] = 0;
  }
  // Under the ring mutex, with RECORDING clear: the server took an arm since this writer last
  // entered or left a segment (every arm it takes sets the segment's start where it stores
  // next). With the stop still pending the server leaves armIndex at that arm position.
  bool missedSegment() const {
    return segmentStart(cb_) != segmentSeen_ && (Load(cb_.controlFlags) & ControlFlag::ARM) != 0;
  }

  bool writeThrough() const { return (Load(cb_.storageFlags) & StorageFlag::writeThrough) != 0; }

  // The producer stores nothing more for now: its instrument went away or paused. Scans waiting
  // for a whole block would wait for nothing; the file's end is then the end of what was stored.
  bool producerHalted() const {
    return Load(cb_.deviceLost) != 0 || (Load(cb_.pauseState) & PauseState::devicePaused) != 0;
  }

  // Writes whole scans up to `produced` straight from the ring into the file; unless `all`, only
  // as much as SamplesToWrite gives (ring_copy.h). The rest stays in the ring for a later turn.
  // armIndex moves on over the write only after it is in the file: until then the ring is its
  // only copy, and the server must not store over it (a writer killed between taking samples and
  // writing them would otherwise lose them). True when it wrote something.
  bool copyUpTo(RingPosition produced, bool all) {
    const std::uint32_t ringSamples = Load(cb_.ringSamples);
    const unsigned channels = Load(cb_.scanChannels);
    CopyPlan plan = PlanCopy(read_, produced, ringSamples, channels, Load(cb_.fileBytesLeft), partial_);
    if (plan.overrun) {
      // The producer stores wrapCount and writeIndex one after the other under the ring mutex:
      // a position read between the two lies a ring ahead (or behind) and looks like an
      // overrun. Only a position read under the mutex counts as one.
      plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
      produced = producerPositionOf(cb_);
      plan = PlanCopy(read_, produced, ringSamples, channels, Load(cb_.fileBytesLeft), partial_);
      if (plan.overrun) {
        atomicGapCount(cb_).fetch_add(1);
        // The rest of the scan partly in the file is gone: the file gives its part back.
        const std::uint32_t cut = 2 * partial_;
        cutPartialScan(cut);
        const std::uint32_t left = Load(cb_.fileBytesLeft);
        if (left != 0) cb_.fileBytesLeft = left + cut;
        read_ = produced;
        return false;
      }
    }
    if (plan.samples == 0) {
      heldSince_ = 0;
      if (plan.fileFull) end(0);
      return false;
    }
    const std::uint32_t samples = all || plan.fileFull ? plan.samples : largeWrite(plan.samples, ringSamples);
    // What is left waits for a whole block, at most holdMs; after a write of half the ring the
    // rest is the next write.
    const bool restWaits = 2 * std::uint64_t{plan.samples - samples} <= kFileHalfBlockBytes;
    if (samples < plan.samples && restWaits && heldSince_ == 0) heldSince_ = now_;
    if (samples == plan.samples) heldSince_ = 0;
    if (samples == 0) return false;  // short of the next block: it waits for more
    write(samples, channels, ringSamples, plan.fileFull);
    return true;
  }

  // How much of `waiting` samples a turn writes while recording with nothing else due.
  std::uint32_t largeWrite(std::uint32_t waiting, std::uint32_t ringSamples) const {
    return SamplesToWrite(waiting, filePosition_, ringSamples, largeWriteEnd_,
                          LargeWriteMostSamples(fileInMemory_, ringSamples));
  }

  // Whether the ring holds the next write already, while recording with nothing else due.
  bool writeWaiting() const {
    if (!inSegment_) return false;
    const std::uint32_t ringSamples = Load(cb_.ringSamples);
    const CopyPlan plan = PlanCopy(read_, producerPositionOf(cb_), ringSamples, Load(cb_.scanChannels),
                                   Load(cb_.fileBytesLeft), partial_);
    return !plan.overrun && plan.samples > 0 && largeWrite(plan.samples, ringSamples) > 0;
  }

  // Writes the next `samples` of the ring into the file and gives them back to the server; a
  // failed write ends the file.
  void write(std::uint32_t samples, unsigned channels, std::uint32_t ringSamples, bool fillsTheFile) {
    // The piece up to the ring's end and the piece from its start in one write, so that the
    // ring's end leaves no page of the file to be written twice.
    const std::uint32_t firstPiece = std::min(samples, ringSamples - read_.index);
    const plat::File::Piece pieces[] = {{ring_ + read_.index, firstPiece * 2u}, {ring_, (samples - firstPiece) * 2u}};
    plat::DWORD done = 0;
    bool written = samples > firstPiece ? file_.writeGather(pieces, &done)
                                        : file_.write(pieces[0].data, pieces[0].count, &done);
    filePosition_ += done;
    if (written && writeThrough() && !file_.flush()) written = false;
    if (!written) {
      const std::uint32_t error = plat::GetLastError();
      cutPartialScan((2 * partial_ + done) % (2 * channels));
      end(ResultForError(error));
      return;
    }
    read_ = Advance(read_, samples, ringSamples);
    partial_ = (partial_ + samples) % channels;
    {
      plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
      const std::uint32_t left = Load(cb_.fileBytesLeft);
      if (left != 0) cb_.fileBytesLeft = fillsTheFile ? 0 : left - done;
      if (Load(cb_.controlFlags) & ControlFlag::RECORDING) {  // the server may store up to here
        cb_.armIndex = read_.index;
        cb_.armIndexWrap = read_.wrap;
      }
    }
    // Each MiB is sent on to the disk at once, without waiting: the periodic and final syncs then
    // find little left to write and hold the writer up for less (a sync that found 256 MB
    // waiting took twice as long as putting them into the page cache had). It is sent after the
    // room is given back: the samples are in the file once the write has returned, and handing
    // a MiB to the disk (about 0.1 ms, allocating its blocks on a disk) would keep a server that
    // waits for room waiting that much longer.
    if (filePosition_ - writeBackFrom_ >= kWriteBackBytes) {
      file_.startWriteBack(writeBackFrom_, filePosition_ - writeBackFrom_);
      writeBackFrom_ = filePosition_;
    }
  }

  // Ends the file: a nonzero result is the error the program reports.
  void end(std::uint16_t result) {
    plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
    if (result != 0) atomicDiskWriterResult(cb_).store(result);
    cb_.fileBytesLeft = 0;
  }

  // Ends the file `bytes` earlier, at the end of the last whole scan.
  void cutPartialScan(std::uint32_t bytes) {
    partial_ = 0;
    if (bytes == 0) return;
    filePosition_ -= bytes;
    writeBackFrom_ = std::min(writeBackFrom_, filePosition_);
    if (file_.seek(filePosition_) >= 0) file_.setEnd();
  }

  void sync() {
    file_.flush();
    lastSync_ = plat::GetTickCount64();
  }

  AcquisitionControlBlock& cb_;
  const std::int16_t* ring_;
  plat::File& file_;
  plat::HANDLE32 ringMutex_;
  const WriterTiming& timing_;
  std::int64_t filePosition_;   // where the next write goes
  std::int64_t writeBackFrom_;  // the file's bytes from here on have not been sent to the disk
  bool fileInMemory_;            // the file lies in a memory-backed folder
  std::uint32_t largeWriteEnd_;  // where a write of more than half a block ends (ring_copy.h)
  RingPosition segmentSeen_;     // the server's segment start when last looked at
  RingPosition read_;
  unsigned partial_ = 0;  // samples of the scan at read_ that are in the file already
  bool inSegment_ = false;
  std::uint64_t lastSync_ = 0;
  std::uint64_t now_ = 0;        // the tick count at the start of the turn
  std::uint64_t heldSince_ = 0;  // when scans began to wait for a whole block; 0 while none do
};

enum class Waited { taken, ownerEnded, failed };

// Waits on `object` while the program lives. With `held` (the data file, open for writing, and
// where its next write goes) the header patches the program posts meanwhile are served.
struct HeldFile {
  AcquisitionControlBlock* cb = nullptr;
  plat::File* file = nullptr;
  std::int64_t end = 0;
};
Waited WaitWhileOwnerLives(plat::HANDLE32 object, const OwnerAlive& ownerAlive, const WriterTiming& timing,
                           HeldFile held = {}) {
  for (;;) {
    if (held.file) ServeHeaderPatch(*held.cb, *held.file, held.end);
    const plat::DWORD r =
        plat::WaitForSingleObject(object, held.file ? std::min(timing.ownerCheckMs, timing.idleWaitMs) : timing.ownerCheckMs);
    if (Taken(r)) return Waited::taken;
    if (r != plat::WAIT_TIMEOUT) return Waited::failed;
    if (!ownerAlive()) return Waited::ownerEnded;
  }
}

plat::SharedMapping OpenDiskBuffer(const InstanceCode& code) {
  auto disk = plat::SharedMapping::openExisting(objectName(kDiskBufferName, code));
  if (disk && disk.size() < DISK_BUFFER_BYTES) disk.close();
  return disk;
}

}  // namespace

int RunDiskWriter(const InstanceCode& code, const OwnerAlive& ownerAlive, const WriterTiming& timing) {
  Handles handles;
  handles.sem = plat::OpenSemaphore(objectName(kKivrelSemName, code).c_str());
  handles.mutex = plat::OpenMutex(objectName(kKivrelMutexName, code).c_str());
  if (handles.sem == 0 || handles.mutex == 0) return kExitNoHandshake;
  for (;;) {
    // 1. A request: open the file and answer.
    const Waited request = WaitWhileOwnerLives(handles.sem, ownerAlive, timing);
    if (request == Waited::ownerEnded) return kExitEnded;
    if (request == Waited::failed) return kExitWaitFailed;
    plat::SharedMapping disk = OpenDiskBuffer(code);
    if (!disk) return kExitEnded;  // woken at the program's end, after the disk buffer went
    AcquisitionControlBlock& cb = *controlBlockOf(disk.data());
    if (handles.ringMutex == 0) handles.ringMutex = plat::OpenMutex(objectName(kCirchdMutexName, code).c_str());
    if (WaitWhileOwnerLives(handles.mutex, ownerAlive, timing) != Waited::taken) return kExitEnded;
    const std::string path(recordingPathText(cb));
    plat::File file = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                       plat::FileDisposition::OpenExisting, plat::FileFlags::Sequential);
    const std::int64_t fileEnd = file ? file.seek(0, plat::SeekFrom::End) : -1;
    const std::uint16_t answer =
        fileEnd >= 0 ? DiskWriterResult::fileOpen : ResultForError(plat::GetLastError());
    cb.armStatus[1] = 1;
    const RingPosition segmentAtOpen = segmentStart(cb);
    if (answer == DiskWriterResult::fileOpen) atomicWriterFileOpen(cb).store(1);
    atomicDiskWriterResult(cb).store(answer);
    plat::ReleaseMutex(handles.mutex);
    if (answer != DiskWriterResult::fileOpen) continue;
    // 2. The go: write while holding the mutex. Until then the file is held already.
    const HeldFile held{&cb, &file, fileEnd};
    if (WaitWhileOwnerLives(handles.sem, ownerAlive, timing, held) != Waited::taken) return kExitEnded;
    if (WaitWhileOwnerLives(handles.mutex, ownerAlive, timing, held) != Waited::taken) return kExitEnded;
    FileWriter(cb, ringOf(disk.data()), file, fileEnd, handles.ringMutex, timing, segmentAtOpen).run(ownerAlive);
    file.close();
    atomicWriterFileOpen(cb).store(0);
    plat::ReleaseMutex(handles.mutex);
  }
}

}  // namespace kx::dsk
