// The program's changes of the header of the recording the disk writer holds open (control block
// words 314-425, HeaderPatch): the writer is the only one that may write the file then, so a
// calibration or display setting entered while the file records reaches the file's header
// through it, and a program killed afterwards leaves it there for the recovery.
#pragma once

#include <cstdint>

#include "common/control_block.h"
#include "platform/file.h"

namespace kx::dsk {

// Serves a posted patch, if there is one: writes it into `file` (held for writing) and syncs, or
// refuses it when it lies outside the header's bytes 4 .. headerSize - 3 or would change the
// file's geometry or counts (bytes 4-17). The file position is `resumeAt` afterwards. True when
// a patch was answered.
bool ServeHeaderPatch(AcquisitionControlBlock& cb, plat::File& file, std::int64_t resumeAt);

}  // namespace kx::dsk
