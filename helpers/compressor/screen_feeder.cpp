// One hand-over of the screen buffer: take it, feed it, publish the counters.
#include "helpers/compressor/screen_feeder.h"

#include <span>

#include "common/screen_buffer.h"
#include "platform/scoped_mutex.h"

namespace kx::cmpr {
namespace {

constexpr plat::DWORD kRingMutexWaitMs = 1000;

// The parts of the settings that fix where samples and cells lie; a change of any of them
// drops the column being built.
bool SameGeometry(const ReductionSettings& a, const ReductionSettings& b) {
  return a.channels == b.channels && a.ringColumns == b.ringColumns &&
         a.scansPerColumn == b.scansPerColumn && a.skipSamples == b.skipSamples &&
         a.flagMask == b.flagMask;
}

}  // namespace

ScreenFeeder::ScreenFeeder(AcquisitionControlBlock& cb, const std::int16_t* ring,
                           plat::HANDLE32 ringMutex, const InstanceCode& code)
    : cb_(cb), ring_(ring), ringMutex_(ringMutex), code_(code) {}

bool ScreenFeeder::handedOver() {
  return atomicScreenBufferHandle(cb_).load() != 0;
}

bool ScreenFeeder::takeScreenBuffer(std::uint16_t handle) {
  started_ = false;
  screen_ = plat::SharedMapping::openExisting(objectName(kScreenBufferName, code_));
  // The mapping under the name must be the one the program announced.
  if (screen_ && static_cast<std::uint16_t>(screen_.handle()) != handle) screen_.close();
  return static_cast<bool>(screen_);
}

ReductionSettings ScreenFeeder::readSettings() const {
  ReductionSettings s;
  s.channels = cb_.scanChannels;
  s.ringColumns = cb_.screenRingColumns;
  s.scansPerColumn = std::uint32_t{cb_.compressionCode} + 1;
  s.skipSamples = cb_.skipSamples;
  s.flagMask = cb_.sampleFlagMask & kScreenCellFlagBits;
  const std::int8_t slope = cb_.triggerSlope;
  s.triggerSlope = static_cast<std::int8_t>(slope > 0 ? 1 : slope < 0 ? -1 : 0);
  s.triggerSlot = cb_.triggerSlot;
  s.triggerLevel = static_cast<std::int16_t>(cb_.displayMode & ~kScreenCellFlagBits);
  s.triggerHoldOff = cb_.triggerWindow;
  return s;
}

bool ScreenFeeder::producerPosition(std::uint32_t ringSamples, std::uint64_t* position) {
  const RingPosition here = producerPositionOf(cb_);
  if (here.index >= ringSamples) return false;
  *position = std::uint64_t{here.wrap} * ringSamples + here.index;
  return true;
}

bool ScreenFeeder::confirmRingAhead(std::uint32_t ringSamples, std::uint64_t* position) {
  plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
  if (ringMutex_ != 0 && !lock.held()) return false;  // looked at again on a later turn
  return producerPosition(ringSamples, position);
}

bool ScreenFeeder::step() {
  const std::uint16_t handle = atomicScreenBufferHandle(cb_).load();
  if (handle == 0) return false;
  if ((!screen_ || static_cast<std::uint16_t>(screen_.handle()) != handle) &&
      !takeScreenBuffer(handle)) {
    return false;
  }
  const std::uint8_t flags = atomicControlFlags(cb_).load();
  const bool restartRequest = (flags & ControlFlag::displayRestart) != 0;
  const bool restartEdge = restartRequest && !restartSeen_;
  restartSeen_ = restartRequest;

  const ReductionSettings settings = readSettings();
  const std::uint32_t ringSamples = cb_.ringSamples;
  std::uint64_t producer = 0;
  const bool fits = settings.channels != 0 && settings.ringColumns != 0 &&
                    ScreenBufferBytes(settings.ringColumns, settings.channels) <= screen_.size();
  if (!fits || ringSamples == 0 || ringSamples > DISK_RING_SAMPLES ||
      !producerPosition(ringSamples, &producer) || (flags & ControlFlag::displaySuspended)) {
    started_ = false;  // nothing is written; the samples meanwhile are passed over
    return false;
  }
  // The producer stores its wrap count and then its index, both under the ring mutex: a position
  // read between the two stores lies a whole ring ahead of where the producer stands, and the
  // ring there holds the last lap's samples, not yet written over. A producer a ring or more
  // ahead is taken only as read under the mutex.
  if (started_ && producer >= state_.position + ringSamples && !confirmRingAhead(ringSamples, &producer)) {
    restartSeen_ = false;  // a restart request is taken on the turn that looks
    return false;
  }
  if (!started_) {
    // A new hand-over or the end of a pause: go on from the producer with the program's count.
    state_.restart(producer, settings);
    state_.columns = published_ = atomicColumnsProduced(cb_).load();
    state_.triggerColumn = cb_.triggerColumn;
    started_ = true;
  } else if (restartEdge || !SameGeometry(settings, settings_) || ringSamples != ringSamples_ ||
             producer < state_.position || producer - state_.position > ringSamples) {
    // A restart request, new sizes, a producer that started again or ran a whole ring ahead.
    state_.resume(producer, settings);
  }
  if (restartRequest) {
    // Taken: the columns go on from the producer. The program waits for the bit to clear, and
    // while scans are stored nothing else clears it.
    atomicControlFlags(cb_).fetch_and(static_cast<std::uint8_t>(~ControlFlag::displayRestart));
    restartSeen_ = false;  // the next request is a new one
  }
  settings_ = settings;
  ringSamples_ = ringSamples;

  const std::uint64_t before = state_.position;
  auto* cells = static_cast<ScreenCell*>(screen_.data());
  ReduceSamples(std::span<const std::int16_t>(ring_, ringSamples), producer, settings_, state_,
                std::span<ScreenCell>(cells, std::size_t{settings_.ringColumns} * settings_.channels));
  publish(producer);
  return producer != before;
}

void ScreenFeeder::publish(std::uint64_t producer) {
  plat::ScopedMutex lock(ringMutex_, kRingMutexWaitMs);
  if (ringMutex_ != 0 && !lock.held()) return;  // published on a later turn
  const std::uint32_t current = atomicColumnsProduced(cb_).load();
  if (current != published_) {
    // The program (or the server) reset the counters: start again from the producer.
    state_.restart(producer, settings_);
    state_.columns = published_ = current;
    return;
  }
  if (state_.columns == published_) return;
  cb_.triggerColumn = state_.triggerColumn;
  atomicColumnsProduced(cb_).store(state_.columns);
  published_ = state_.columns;
}

}  // namespace kx::cmpr
