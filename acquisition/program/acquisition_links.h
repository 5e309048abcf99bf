// The program's links to the processes that acquire with it: the shared buffers and hand-shakes
// with the server, the compressor and the disk writer, which of them were started, and the
// locks the program holds.
#pragma once

#include <cstdint>
#include <optional>

#include "acquisition/buffers/acquisition_buffers.h"
#include "acquisition/buffers/handshake.h"

namespace kx::acq {

struct AcquisitionLinks {
  std::optional<Handshake> handshake;
  std::optional<AcquisitionBuffers> buffers;
  bool serverStarted = false;
  bool compressorStarted = false;
  bool diskWriterStarted = false;
  bool diskWriterFailed = false;
  bool acquisitionOpen = false;
  bool scanStarted = false;
  bool mutexHeld = false;
  bool writerMutexHeld = false;
  std::uint32_t ethernetBytes = 0;
  bool headerPublishedOnce = false;
  bool compressorResync = false;        // the compressor's counters are to be taken again

  AcquisitionControlBlock* controlBlock() const {
    return buffers ? buffers->controlBlock() : nullptr;
  }
};

}  // namespace kx::acq
