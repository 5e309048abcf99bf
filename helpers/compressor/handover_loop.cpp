// The compressor's hand-shake loop on KXCmprSem1 / KXCmprSem2.
#include "helpers/compressor/handover_loop.h"

#include <atomic>

#include "common/control_block.h"
#include "helpers/compressor/screen_feeder.h"
#include "platform/shared_memory.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace kx::cmpr {
namespace {

// The process's handles of the instance's objects, closed on every way out.
struct Handles {
  plat::HANDLE32 sem1 = 0, sem2 = 0, ringMutex = 0;
  ~Handles() {
    for (plat::HANDLE32 h : {sem1, sem2, ringMutex}) {
      if (h) plat::CloseHandle(h);
    }
  }
};

plat::SharedMapping OpenDiskBuffer(const InstanceCode& code) {
  auto disk = plat::SharedMapping::openExisting(objectName(kDiskBufferName, code));
  if (disk && disk.size() < DISK_BUFFER_BYTES) disk.close();
  return disk;
}

enum class Served { withdrawn, ownerEnded };

// Feeds the screen buffer until the program withdraws it (screenBufferHandle 0).
Served Serve(plat::SharedMapping& disk, Handles& handles, const InstanceCode& code,
             const OwnerAlive& ownerAlive, const CompressorTiming& timing) {
  if (handles.ringMutex == 0) handles.ringMutex = plat::OpenMutex(objectName(kCirchdMutexName, code).c_str());
  ScreenFeeder feeder(*controlBlockOf(disk.data()), ringOf(disk.data()), handles.ringMutex, code);
  std::uint64_t nextOwnerCheck = plat::GetTickCount64() + timing.ownerCheckMs;
  while (feeder.handedOver()) {
    AcquisitionControlBlock& cb = *controlBlockOf(disk.data());
    std::uint32_t* const producerWord = producerWordOf(cb);
    const std::uint32_t seen = std::atomic_ref<std::uint32_t>(*producerWord).load();
    if (!feeder.step()) {
      plat::WaitForCountedWordChange(producerWord, seen, timing.idleWaitMs, ringWaitersOf(cb));
    }
    if (plat::GetTickCount64() >= nextOwnerCheck) {
      if (!ownerAlive()) return Served::ownerEnded;
      nextOwnerCheck = plat::GetTickCount64() + timing.ownerCheckMs;
    }
  }
  feeder.letGo();
  return Served::withdrawn;
}

}  // namespace

int RunCompressor(const InstanceCode& code, const OwnerAlive& ownerAlive,
                  const CompressorTiming& timing) {
  Handles handles;
  handles.sem1 = plat::OpenSemaphore(objectName(kCmprSem1Name, code).c_str());
  handles.sem2 = plat::OpenSemaphore(objectName(kCmprSem2Name, code).c_str());
  if (handles.sem1 == 0 || handles.sem2 == 0) return kExitNoHandshake;
  bool diskSeen = false;
  for (;;) {
    const plat::DWORD woken = plat::WaitForSingleObject(handles.sem1, timing.ownerCheckMs);
    if (woken == plat::WAIT_TIMEOUT) {
      if (!ownerAlive()) return kExitEnded;
      // Looked at only while idle: the disk buffer may come after the compressor was started,
      // and ends once the program (and the server) let go of it.
      const bool exists = static_cast<bool>(OpenDiskBuffer(code));
      if (!exists && diskSeen) return kExitEnded;
      diskSeen = diskSeen || exists;
      continue;
    }
    if (woken != plat::WAIT_OBJECT_0) return kExitWaitFailed;
    plat::SharedMapping disk = OpenDiskBuffer(code);
    if (!disk) return kExitEnded;  // woken at the program's end, after the disk buffer went
    diskSeen = true;
    const Served served = Serve(disk, handles, code, ownerAlive, timing);
    disk.close();
    if (served == Served::ownerEnded) return kExitEnded;
    plat::ReleaseSemaphore(handles.sem2, 1, nullptr);
  }
}

}  // namespace kx::cmpr
