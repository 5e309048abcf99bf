// The standard edition's record.
#include "playback/window/program/program_edition.h"

namespace kx::pb {

const ProgramEdition& StandardPlaybackEdition() {
  static const ProgramEdition standard;
  return standard;
}

}  // namespace kx::pb
