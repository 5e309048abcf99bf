// The compressor at work on one hand-over of the screen buffer: reads the producer's position in
// the disk buffer's ring, reduces the new samples into the screen buffer (column_reduction.h) and
// publishes columnsProduced and triggerColumn under the instance's ring mutex.
//
// Every size comes from shared memory and is checked before it addresses anything: the ring
// length against the disk buffer, the screen ring (screenRingColumns x scanChannels cells)
// against the mapping's size. Values that do not fit stop the output until they do.
#pragma once

#include <cstdint>

#include "common/control_block.h"
#include "common/object_names.h"
#include "helpers/compressor/column_reduction.h"
#include "platform/shared_memory.h"
#include "platform/win_types.h"

namespace kx::cmpr {

class ScreenFeeder {
 public:
  // cb and ring belong to the disk buffer mapped by the caller; ringMutex may be 0 (no lock).
  ScreenFeeder(AcquisitionControlBlock& cb, const std::int16_t* ring, plat::HANDLE32 ringMutex,
               const InstanceCode& code);

  // True while the program lets the compressor have the screen buffer (screenBufferHandle != 0).
  bool handedOver();
  // One turn: takes the buffer when needed, reduces what is new, publishes. True when it
  // found new samples (the caller sleeps otherwise).
  bool step();
  // Drops the screen buffer (before the answer on KXCmprSem2).
  void letGo() { screen_.close(); }

  const ReductionState& state() const { return state_; }

 private:
  bool takeScreenBuffer(std::uint16_t handle);
  ReductionSettings readSettings() const;
  // The producer's absolute position (wrapCount x ringSamples + writeIndex, read so that the
  // two belong together); false when the index lies outside the ring.
  bool producerPosition(std::uint32_t ringSamples, std::uint64_t* position);
  // The producer's position read again under the ring mutex; false when the mutex or the
  // position cannot be had this turn.
  bool confirmRingAhead(std::uint32_t ringSamples, std::uint64_t* position);
  void publish(std::uint64_t producer);

  AcquisitionControlBlock& cb_;
  const std::int16_t* ring_;
  plat::HANDLE32 ringMutex_;
  InstanceCode code_;
  plat::SharedMapping screen_;
  ReductionSettings settings_;
  std::uint32_t ringSamples_ = 0;
  ReductionState state_;
  std::uint32_t published_ = 0;   // columnsProduced as this compressor last wrote it
  bool started_ = false;          // state_ follows the producer
  bool restartSeen_ = false;      // displayRestart as last seen
};

}  // namespace kx::cmpr
