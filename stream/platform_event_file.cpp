// .KVE side file on plat::File.
#include "stream/platform_event_file.h"

namespace kx::stream {

bool PlatformEventFile::open(const std::string& path, bool writeThrough) {
  using plat::File;
  File::Flags flags = File::Flags::Sequential;
  if (writeThrough) flags = flags | File::Flags::WriteThrough;
  file_ = File::Open(path, File::Access::ReadWrite, File::Share::ReadWrite,
                     File::Disposition::OpenExisting, flags);
  return file_.isOpen();
}

int64_t PlatformEventFile::seekEnd() {
  return file_.isOpen() ? file_.seek(0, plat::SeekFrom::End) : -1;
}

bool PlatformEventFile::write32(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  plat::DWORD done = 0;
  return file_.isOpen() && file_.write(bytes, 4, &done) && done == 4;
}

}  // namespace kx::stream
