// Writing remembered choices into the parameter file.
#include "playback/export/parameter_bytes.h"

#include "platform/file.h"
#include "playback/file/message_boxes.h"

namespace kx::pb {

void WriteParameterBytes(ui::HWND owner, const std::string& path, std::uint64_t offset, const void* bytes,
                         std::size_t count) {
  if (path.empty()) return;
  plat::File f = plat::File::Open(path, plat::FileAccess::Write, plat::FileShare::Read, plat::FileDisposition::OpenExisting);
  if (!f) {
    MessageByIdWithText(owner, PbString::cannotOpen, path);
    return;
  }
  if (f.seek(static_cast<std::int64_t>(offset)) < 0) {
    MessageByIdWithText(owner, PbString::cannotSeek, path);
    return;
  }
  plat::DWORD done = 0;
  if (!f.write(bytes, static_cast<plat::DWORD>(count), &done) || done != count) {
    MessageByIdWithText(owner, PbString::cannotWrite, path);
    return;
  }
  if (!f.close()) MessageByIdWithText(owner, PbString::cannotClose, path);
}

}  // namespace kx::pb
