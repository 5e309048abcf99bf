// The command loop: each turn looks at the command byte, counts tick wraps, reads the stream
// (or, while the device is paused, tries to bring it back), wakes the ring's readers after a
// store and closes a finished event file.
#include <atomic>
#include <cstdio>
#include <string>

#include "commserver/server.h"
#include "driver/serial/link_io.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace kx::server {
namespace {

constexpr uint8_t kPausedBit = PauseState::devicePaused;

}  // namespace

LoopEnd Server::commandLoop() {
  for (;;) {
    // One clock reading serves the turn's looks at the time.
    const uint64_t now = plat::GetTickCount64();
    // An acquisition program that ended without a quit never sends one.
    if (acquisition_.ended(now)) return LoopEnd::OpenerEnded;
    LoopEnd end;
    if (dispatchCommand(&end)) return end;
    tickWraps_.count(*cb_, plat::TickCountAt(now));
    if (pausedState_ == -1) {
      pauseTurn();
    } else {
      readTurn();
      plat::Sleep(10);
    }
    if (eventFile_.isOpen() && cb_->fileBytesLeft == 0) {
      bookkeeping_.CloseEventFile(*cb_, stream::RecordingBookkeeping::CloseForm::Stop);
    }
  }
}

bool Server::dispatchCommand(LoopEnd* end) {
  const uint8_t v = cb_->commandByte;
  if (v == 0) return false;
  if (family_.streamFamily()) return streamCommand(v, end);
  if (family_.groupedPortRules() && portConfigured_ && (v & CommandByte::FAILED) == 0) return false;
  return binaryCommand(v, end);
}

// One turn of a paused device. Each turn makes one attempt to bring the device back, so that
// the command byte is looked at between attempts (a quit or detach is never held up).
void Server::pauseTurn() {
  const uint8_t pause = cb_->pauseState;
  if ((pause & kPausedBit) || ((pause & 0x08) && !(pause & 0x01))) {
    plat::Sleep(20);
    return;
  }
  decoder_.clearAccumulation();
  exchange_.sendDeviceCommand('S', '3', 2);
  for (int i = 0; i < 10; ++i) {
    plat::Sleep(10);
    if (link_.modemStatus() & serial::kModemDsrOn) {
      // Only a recording under way goes on after a gap: a start still pending sets its own
      // positions at its first scan, and a stop was taken when the device paused.
      if (stream::Acquiring(*cb_)) {
        bookkeeping_.CloseSegment(*cb_);
        bookkeeping_.WriteResumeEntry(*cb_);
      }
      decoder_.setParserState(stream::kStateBinWait);
      decoder_.markResumed();
      pausedState_ = 0;
      plat::Sleep(20);
      return;
    }
  }
  stopExchange();
}

void Server::storeStream(uint32_t got, bool endOfRun) {
  uint32_t* const producerWord = producerWordOf(*cb_);
  lockRing();
  const uint32_t before = std::atomic_ref<uint32_t>(*producerWord).load();
  if (got > 0) decoder_.feed(*cb_, ring_, std::span<const uint8_t>(readBuffer_.data(), got));
  if (endOfRun) decoder_.finishRun(*cb_, ring_);
  const bool stored = std::atomic_ref<uint32_t>(*producerWord).load() != before;
  // A block, or the run's last scan; at the end of a run a pending stop is taken where the
  // stream ended, since no scan comes after it.
  if (got > 0 || stored || endOfRun) stream::AfterParsedBlock(*cb_);
  unlockRing();
  // The disk writer and the compressor sleep until the ring's readers are woken here.
  if (stored) wakeRingReaders();
}

void Server::readTurn() {
  uint32_t got = 0;
  if (!link_.readTimed(readBuffer_.data(), static_cast<uint32_t>(readBuffer_.size()), &got)) {
    // A port that failed or hung up (the instrument went away) brings nothing any more: the
    // turns go on at their pace, answering commands, until the acquisition program quits.
    const uint32_t error = link_.lastSystemError();
    if (cb_->deviceLost == 0) {
      // The last scan the instrument sent is whole and waits for a next first byte that will
      // not come: it is stored before the loss is told.
      storeStream(0, true);
      cb_->deviceLost = 1;  // the acquisition program tells the user
      wakeRingReaders();    // the disk writer puts what it holds into the file now
    }
    if (error != reportedReadError_) {
      std::fprintf(stderr, "KXCOM%s: the port failed (error %u); commands are still answered\n",
                   std::string(code_.text()).c_str(), error);
      std::fflush(stderr);
    }
    reportedReadError_ = error;
  } else {
    reportedReadError_ = 0;
    // Written only when it changes: the block is shared, and a store each turn would take its
    // cache line from the processes that read it.
    if (cb_->deviceLost != 0) cb_->deviceLost = 0;
  }
  if (got > 0) {
    storeStream(got);
    return;
  }
  if (!t0or91x()) return;
  if (link_.modemStatus() & serial::kModemDsrOn) return;
  // A device that pauses while a recording is armed, acquired or stopped: nothing comes until it
  // is brought back, so the pending start or stop would wait for a scan for good.
  if (!decoder_.framesSeen() || (cb_->controlFlags & 3) == 0) return;
  if (cb_->pauseState & (0x01 | kPausedBit | 0x08)) return;
  // The last scan the instrument sent before DSR fell is whole and waits for a next first byte
  // that will not come: it is stored before the pause (the parser waits for a first byte after
  // the device returns).
  storeStream(0, true);
  const bool remoteStorage = (cb_->storageFlags & 0x30) != 0;
  const bool triggered = (cb_->displayMode & 2) && cb_->triggerSlot != kTriggerSlotNotScanned;
  if (!remoteStorage && !triggered) cb_->storageFlags |= 0x01;
  cb_->pauseState = static_cast<uint8_t>((cb_->pauseState & 0x30) | kPausedBit);
  pausedState_ = -1;
  wakeRingReaders();  // nothing more comes: the disk writer puts what it holds into the file now
}

void Server::wakeRingReaders() { plat::WakeCountedWordWaiters(producerWordOf(*cb_), ringWaitersOf(*cb_)); }

}  // namespace kx::server
