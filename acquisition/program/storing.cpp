// Whether the program stores samples to its data file now (see storing.h).
#include "acquisition/program/storing.h"

#include "common/control_block.h"

namespace kx::acq {

bool Storing(const ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  return cb && s.recording.state != 0 && s.recording.freeBytes != 0 &&
         (atomicControlFlags(*cb).load() & ControlFlag::RECORDING) != 0;
}

}  // namespace kx::acq
