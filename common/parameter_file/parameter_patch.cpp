// Writing byte ranges into an existing parameter file.
#include "common/parameter_file/parameter_patch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace kx {

FilePatch accessPasswordPatch(const StoredPassword& password) {
  const auto& bytes = password.bytes();
  return {offsetof(ParameterBlock, accessPassword), {bytes.begin(), bytes.end()}};
}

StoredPassword storedPasswordOf(const ParameterBlock& block) {
  std::array<std::uint8_t, StoredPassword::kBytes> bytes;
  std::memcpy(bytes.data(), block.accessPassword, bytes.size());
  return StoredPassword::fromBytes(bytes);
}

ParameterFileError writeParameterPatches(const std::string& path,
                                         const std::vector<FilePatch>& patches,
                                         std::uint64_t growTo) {
  plat::File file = plat::File::Open(path, plat::FileAccess::Write, plat::FileShare::ReadWrite,
                                     plat::FileDisposition::OpenExisting);
  if (!file.isOpen()) return ParameterFileError::cannotOpen;
  // The acquisition program, the playback program, the setup tool and the device manager all
  // write into this file; the lock keeps each writer's check and writes whole.
  if (!file.lock()) return ParameterFileError::cannotWrite;
  const std::int64_t size = file.size();
  if (size < 0) return ParameterFileError::cannotSeek;
  const std::uint64_t end = std::max(static_cast<std::uint64_t>(size), growTo);
  for (const FilePatch& patch : patches) {
    if (std::uint64_t{patch.offset} + patch.bytes.size() > end) {
      return ParameterFileError::cannotWrite;
    }
  }
  for (const FilePatch& patch : patches) {
    if (file.seek(patch.offset) != std::int64_t{patch.offset}) return ParameterFileError::cannotSeek;
    plat::DWORD done = 0;
    const auto count = static_cast<plat::DWORD>(patch.bytes.size());
    if (!file.write(patch.bytes.data(), count, &done) || done != count) {
      return ParameterFileError::cannotWrite;
    }
  }
  return file.close() ? ParameterFileError::none : ParameterFileError::cannotClose;
}

}  // namespace kx
