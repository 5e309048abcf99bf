// Writing remembered choices into the parameter file.
#include "playback/export/parameter_bytes.h"

#include "common/parameter_file/parameter_patch.h"
#include "playback/file/message_boxes.h"

namespace kx::pb {

// Turns the caller's bytes into a single patch for the parameter file and translates a failure
// into a message naming that file; callers get no result.
void WriteParameterBytes(ui::HWND owner, const std::string& path, std::uint64_t offset, const void* bytes,
                         std::size_t count) {
  // Without a parameter file the choice is silently not remembered.
  if (path.empty()) return;
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  // The offset is narrowed to 32 bits, so it must fit them.
  const FilePatch patch{static_cast<std::uint32_t>(offset), {first, first + count}};
  switch (writeParameterPatches(path, {patch})) {
    case ParameterFileError::none: break;
    case ParameterFileError::cannotOpen: MessageByIdWithText(owner, PbString::cannotOpen, path); break;
    case ParameterFileError::cannotSeek: MessageByIdWithText(owner, PbString::cannotSeek, path); break;
    case ParameterFileError::cannotClose: MessageByIdWithText(owner, PbString::cannotClose, path); break;
    default: MessageByIdWithText(owner, PbString::cannotWrite, path); break;
  }
}

}  // namespace kx::pb
