// .KVE side file on plat::File.
#include "stream/platform_event_file.h"

#include <vector>

namespace kx::stream {

bool PlatformEventFile::open(const std::string& path, bool writeThrough) {
  using plat::File;
  File::Flags flags = File::Flags::Sequential | File::Flags::Append;
  if (writeThrough) flags = flags | File::Flags::WriteThrough;
  // A missing file is not created: the open fails, and OpenEventFile() then returns -1.
  file_ = File::Open(path, File::Access::ReadWrite, File::Share::ReadWrite | File::Share::Delete,
                     File::Disposition::OpenExisting, flags);
  return file_.isOpen();
}

int64_t PlatformEventFile::seekEnd() {
  return file_.isOpen() ? file_.seek(0, plat::SeekFrom::End) : -1;
}

// The group goes out in one write, low byte first: 0x80000001 becomes 01 00 00 80. A short write
// counts as failure, so AppendGroup() leaves the COMMENT flag set and the reference stays pending.
bool PlatformEventFile::append(std::span<const uint32_t> values) {
  std::vector<uint8_t> bytes;
  bytes.reserve(values.size() * 4);
  for (const uint32_t value : values) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
  }
  plat::DWORD done = 0;
  return file_.isOpen() && file_.write(bytes.data(), static_cast<plat::DWORD>(bytes.size()), &done) &&
         done == bytes.size();
}

}  // namespace kx::stream
