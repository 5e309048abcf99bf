// The program-wide state (see program_state.h).
#include "acquisition/program/program_state.h"

#include "common/object_names.h"

namespace kx::acq {

std::string ProgramState::objectName(std::string_view base) const {
  return kx::objectName(base, device.instanceCode);
}

}  // namespace kx::acq
