// .KVE side file access of the server.
#include "commserver/event_file_io.h"

namespace kx::server {

bool EventFileIo::open(const std::string& path, bool writeThrough) {
  using plat::File;
  const uint32_t flags = static_cast<uint32_t>(plat::FileFlags::Sequential) |
                         (writeThrough ? static_cast<uint32_t>(plat::FileFlags::WriteThrough) : 0);
  // OpenExisting makes a missing file a failure instead of creating an empty one.
  file_ = File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::ReadWrite,
                     plat::FileDisposition::OpenExisting, static_cast<plat::FileFlags>(flags));
  return file_.isOpen();
}

// A freshly opened file is positioned at its start, so a write without this seek would overwrite
// the first entries.
int64_t EventFileIo::seekEnd() { return file_.seek(0, plat::SeekFrom::End); }

bool EventFileIo::write32(uint32_t value) {
  plat::DWORD done = 0;
  // A write that stores fewer than four bytes counts as failed, even if the call itself succeeded.
  return file_.write(&value, 4, &done) && done == 4;
}

void EventFileIo::close() { file_.close(); }

bool EventFileIo::remove(const std::string& path) { return plat::DeleteFile(path); }

}  // namespace kx::server
