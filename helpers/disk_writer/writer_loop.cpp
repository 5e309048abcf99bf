// The disk writer's hand-shake and copy loop (see writer_loop.h).
#include "helpers/disk_writer/writer_loop.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "common/control_block.h"
#include "helpers/disk_writer/ring_copy.h"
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

// Words another process writes while this one reads them, at offsets the packed record leaves
// unaligned: read after a fence so that every look sees memory anew.
template <typename T>
T Load(const T& field) {
  std::atomic_thread_fence(std::memory_order_acquire);
  T value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

RingPosition ProducerPosition(AcquisitionControlBlock& cb) {
  for (;;) {
    const std::uint32_t wrap = atomicWrapCount(cb).load();
    const std::uint16_t index = atomicWriteIndex(cb).load();
    if (atomicWrapCount(cb).load() == wrap) return {index, wrap};
  }
}

// Each MiB written is sent on to the disk at once, without waiting: the periodic and final syncs
// then find little left to write and hold the writer up for less (a sync that found 256 MB
// waiting took twice as long as putting them into the page cache had).
constexpr std::int64_t kWriteBackBytes = 1 << 20;

// The writer's own buffer between the ring and the file: it holds a ring's worth of scans beside
// the part of a block that waits for the rest.
constexpr std::uint32_t kStagingBytes = 256 * 1024;
struct StagingFree {
  void operator()(char* p) const { std::free(p); }
};

bool Taken(plat::DWORD r) { return r == plat::WAIT_OBJECT_0 || r == plat::WAIT_ABANDONED; }

// One open data file being written while the writer holds KivrelMutex.
class FileWriter {
 public:
  FileWriter(AcquisitionControlBlock& cb, const std::int16_t* ring, plat::File& file, std::int64_t fileEnd,
             plat::HANDLE32 ringMutex, const WriterTiming& timing)
      : cb_(cb),
        ring_(ring),
        file_(file),
        ringMutex_(ringMutex),
        timing_(timing),
        filePosition_(fileEnd),
        writeBackFrom_(fileEnd) {}

  // Writes until fileBytesLeft is 0 or `ownerAlive` says the program has gone.
  void run(const OwnerAlive& ownerAlive) {
    std::uint64_t nextOwnerCheck = plat::GetTickCount64() + timing_.ownerCheckMs;
    lastSync_ = plat::GetTickCount64();
    for (;;) {
      if (Load(cb_.fileBytesLeft) == 0) break;
      const std::uint32_t seen = std::atomic_ref<std::uint32_t>(*producerWordOf(cb_)).load();
      if (!step()) {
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
    // program closed takes nothing more.
    if (inSegment_ && Load(cb_.fileBytesLeft) != 0) copyUpTo(ProducerPosition(cb_), true);
    staged_ = 0;
    // Closed with part of a scan in the file: the file ends at the last whole scan.
    cutPartialScan(fileTail_);
    sync();
    cb_.armStatus[1] = 1;
  }

 private:
  // One turn: true when it copied something.
  bool step() {
    const std::uint8_t flags = atomicControlFlags(cb_).load();
    const bool recording = (flags & ControlFlag::RECORDING) != 0;
    if (!inSegment_) {
      if (!recording) {
        plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
        if ((Load(cb_.controlFlags) & ControlFlag::RECORDING) == 0) cb_.armStatus[1] = 1;
        return false;
      }
      if (flags & ControlFlag::ARM) return false;
      plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
      read_ = {Load(cb_.armIndex), Load(cb_.armIndexWrap)};
      inSegment_ = true;
      cb_.armStatus[1] = 0;
    }
    now_ = plat::GetTickCount64();
    const bool syncDue = now_ - lastSync_ >= timing_.syncIntervalMs;
    const bool heldLong = heldSince_ != 0 && now_ - heldSince_ >= timing_.holdMs;
    // Everything stored goes into the file at a stop, before a sync, with write-through and once
    // scans have waited holdMs; otherwise a copy may end on the file's last whole block or page.
    const bool copied =
        copyUpTo(ProducerPosition(cb_), !recording || syncDue || heldLong || writeThrough());
    if (!recording && inSegment_) {  // stopped: what was stored before the stop is in the file
      inSegment_ = false;
      sync();
      plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
      if ((Load(cb_.controlFlags) & ControlFlag::RECORDING) == 0) cb_.armStatus[1] = 1;
    } else if (syncDue) {
      sync();
    }
    return copied;
  }

  bool writeThrough() const { return (Load(cb_.storageFlags) & StorageFlag::writeThrough) != 0; }

  // Copies whole scans up to `produced` out of the ring into the staging buffer (armIndex moves
  // on at once, so the server gets the room back before the file is written) and writes the
  // staged bytes; unless `all`, only up to the file's last whole block, the rest waiting in the
  // staging buffer for a later turn. With write-through the scans go from the ring into the file
  // at once. True when it took or wrote something.
  bool copyUpTo(RingPosition produced, bool all) {
    const bool through = writeThrough();
    const std::uint32_t ringSamples = Load(cb_.ringSamples);
    const unsigned channels = Load(cb_.scanChannels);
    CopyPlan plan = PlanCopy(read_, produced, ringSamples, channels, roomInFile());
    if (plan.overrun) {
      // The producer stores wrapCount and writeIndex one after the other under the ring mutex:
      // a position read between the two lies a ring ahead (or behind) and looks like an
      // overrun. Only a position read under the mutex counts as one.
      plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
      produced = ProducerPosition(cb_);
      plan = PlanCopy(read_, produced, ringSamples, channels, roomInFile());
      if (plan.overrun) {
        // The samples taken before the gap are whole scans and stay staged.
        atomicGapCount(cb_).fetch_add(1);
        read_ = produced;
        return false;
      }
    }
    const std::uint32_t stagingRoom = channels == 0 ? 0 : (kStagingBytes - staged_) / 2 / channels * channels;
    if (plan.samples > stagingRoom) plan = {stagingRoom, false, false, std::min(stagingRoom, plan.firstPiece)};
    // Everything at once when asked, with write-through and when this copy fills the file.
    const bool everything = all || through || plan.fileFull;
    // While recording, scans leave the ring once they complete a block of the file or half the
    // ring waits: taking each scan as it comes would cost a ring-mutex turn per scan.
    const bool take = plan.samples > 0 && (everything || plan.samples >= ringSamples / 2 ||
                                           AlignedSamples(staged_ / 2 + plan.samples, filePosition_, kFileBlockBytes) > 0);
    bool moved = false;
    if (take && through && staged_ == 0) {
      // Write-through: straight from the ring, the piece up to its end and the piece from its
      // start in one write.
      const plat::File::Piece pieces[] = {{ring_ + read_.index, plan.firstPiece * 2u},
                                          {ring_, (plan.samples - plan.firstPiece) * 2u}};
      if (!writeOut(plan.samples > plan.firstPiece ? std::span(pieces) : std::span(pieces, 1), channels)) return true;
      takeFromRing(plan.samples, ringSamples);
      moved = true;
    } else if (take) {
      std::memcpy(staging_.get() + staged_, ring_ + read_.index, plan.firstPiece * 2u);
      std::memcpy(staging_.get() + staged_ + plan.firstPiece * 2u, ring_, (plan.samples - plan.firstPiece) * 2u);
      staged_ += plan.samples * 2u;
      takeFromRing(plan.samples, ringSamples);
      moved = true;
    }
    if (staged_ > 0) {  // whole blocks of the file while recording
      const std::uint32_t bytes = everything ? staged_ : 2 * AlignedSamples(staged_ / 2, filePosition_, kFileBlockBytes);
      if (bytes > 0) {
        const plat::File::Piece piece{staging_.get(), bytes};
        if (!writeOut(std::span(&piece, 1), channels)) return true;
        staged_ -= bytes;
        std::memmove(staging_.get(), staging_.get() + bytes, staged_);
        moved = true;
      }
    }
    if (staged_ == 0 && (take || plan.samples == 0)) {
      heldSince_ = 0;
      if (plan.fileFull) end(0);
    } else if (heldSince_ == 0) {
      heldSince_ = now_;
    }
    return moved;
  }

  // The bytes the file still takes after what is staged for it.
  std::uint32_t roomInFile() const {
    const std::uint32_t left = Load(cb_.fileBytesLeft);
    return left > staged_ ? left - staged_ : 0;
  }

  // `samples` copied out of the ring: the server may store up to the new read position.
  void takeFromRing(std::uint32_t samples, std::uint32_t ringSamples) {
    read_ = Advance(read_, samples, ringSamples);
    plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
    if (Load(cb_.controlFlags) & ControlFlag::RECORDING) {
      cb_.armIndex = read_.index;
      cb_.armIndexWrap = read_.wrap;
    }
  }

  // Writes `pieces` to the file and counts the bytes in fileBytesLeft; a failed write ends the
  // file at its last whole scan with the error as the answer (false).
  bool writeOut(std::span<const plat::File::Piece> pieces, unsigned channels) {
    plat::DWORD done = 0;
    bool written = pieces.size() > 1 ? file_.writeGather(pieces, &done)
                                     : file_.write(pieces[0].data, pieces[0].count, &done);
    filePosition_ += done;
    if (written && writeThrough() && !file_.flush()) written = false;
    const std::uint32_t scanBytes = std::max(2u * channels, 2u);
    if (!written) {
      const std::uint32_t error = plat::GetLastError();
      staged_ = 0;
      cutPartialScan((fileTail_ + done) % scanBytes);
      end(ResultForError(error));
      return false;
    }
    fileTail_ = (fileTail_ + done) % scanBytes;
    if (filePosition_ - writeBackFrom_ >= kWriteBackBytes) {
      file_.startWriteBack(writeBackFrom_, filePosition_ - writeBackFrom_);
      writeBackFrom_ = filePosition_;
    }
    plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
    const std::uint32_t left = Load(cb_.fileBytesLeft);
    if (left != 0) cb_.fileBytesLeft = left > done ? left - done : 0;
    return true;
  }

  // Ends the file: a nonzero result is the error the program reports.
  void end(std::uint16_t result) {
    plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
    if (result != 0) atomicDiskWriterResult(cb_).store(result);
    cb_.fileBytesLeft = 0;
  }

  // Ends the file `bytes` earlier, at the end of the last whole scan.
  void cutPartialScan(std::uint32_t bytes) {
    fileTail_ = 0;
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
  std::int64_t filePosition_;  // where the next write goes
  std::int64_t writeBackFrom_;  // the file's bytes from here on have not been sent to the disk
  RingPosition read_;
  std::uint32_t fileTail_ = 0;  // bytes of the file's last scan, when it is not whole yet
  std::unique_ptr<char[], StagingFree> staging_{
      static_cast<char*>(std::aligned_alloc(kFilePageBytes, kStagingBytes))};
  std::uint32_t staged_ = 0;  // bytes taken from the ring and not yet in the file
  bool inSegment_ = false;
  std::uint64_t lastSync_ = 0;
  std::uint64_t now_ = 0;        // the tick count at the start of the turn
  std::uint64_t heldSince_ = 0;  // when scans began to wait for a whole block; 0 while none do
};

enum class Waited { taken, ownerEnded, failed };

// Waits on `object` while the program lives.
Waited WaitWhileOwnerLives(plat::HANDLE32 object, const OwnerAlive& ownerAlive, const WriterTiming& timing) {
  for (;;) {
    const plat::DWORD r = plat::WaitForSingleObject(object, timing.ownerCheckMs);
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
    if (answer == DiskWriterResult::fileOpen) atomicWriterFileOpen(cb).store(1);
    atomicDiskWriterResult(cb).store(answer);
    plat::ReleaseMutex(handles.mutex);
    if (answer != DiskWriterResult::fileOpen) continue;
    // 2. The go: write while holding the mutex.
    if (WaitWhileOwnerLives(handles.sem, ownerAlive, timing) != Waited::taken) return kExitEnded;
    if (WaitWhileOwnerLives(handles.mutex, ownerAlive, timing) != Waited::taken) return kExitEnded;
    FileWriter(cb, ringOf(disk.data()), file, fileEnd, handles.ringMutex, timing).run(ownerAlive);
    file.close();
    atomicWriterFileOpen(cb).store(0);
    plat::ReleaseMutex(handles.mutex);
  }
}

}  // namespace kx::dsk
