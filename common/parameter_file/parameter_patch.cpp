// Writing byte ranges into an existing parameter file.
#include "common/parameter_file/parameter_patch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>

#include "platform/staged_copy.h"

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

namespace {

constexpr int kOpenAttempts = 5;

// The file's new contents whole, put in its place in one rename (StagedCopy): a program that
// ends part-way leaves the file as it was, in its old layout, or the new one complete.
// cannotWrite when the staged copy cannot be written (the file is untouched); nothing when the
// file cannot be replaced (another program holds it without sharing deletion), the caller then
// writes in place.
std::optional<ParameterFileError> replaceWhole(plat::File& file, const std::string& path,
                                               const std::vector<FilePatch>& patches, std::uint64_t end) {
  std::vector<std::uint8_t> bytes(end, 0);
  const std::int64_t size = file.size();
  plat::DWORD got = 0;
  if (size < 0 || !file.readAt(0, bytes.data(), static_cast<plat::DWORD>(size), &got) ||
      got != static_cast<plat::DWORD>(size)) {
    return ParameterFileError::cannotWrite;
  }
  for (const FilePatch& patch : patches) std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + patch.offset);
  plat::StagedCopy copy(path);
  const bool written = copy.write([&](plat::File& staged) {
    plat::DWORD done = 0;
    return staged.write(bytes.data(), static_cast<plat::DWORD>(bytes.size()), &done) && done == bytes.size();
  });
  if (!written) return ParameterFileError::cannotWrite;
  if (copy.replace()) return ParameterFileError::none;
  return std::nullopt;
}

}  // namespace

ParameterFileError writeParameterPatches(const std::string& path,
                                         const std::vector<FilePatch>& patches,
                                         std::uint64_t growTo) {
  plat::File file;
  // The acquisition program, the playback program, the setup tool and the device manager all
  // write into this file; the lock keeps each writer's check and writes whole. A file replaced
  // while this one waited for the lock is opened again, so that nothing is written into the
  // file it replaced.
  for (int attempt = 0;; ++attempt) {
    file = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::ReadWrite | plat::FileShare::Delete,
                            plat::FileDisposition::OpenExisting);
    if (!file.isOpen()) return ParameterFileError::cannotOpen;
    if (!file.lock()) return ParameterFileError::cannotWrite;
    if (plat::StillNamedBy(file, path) || attempt + 1 == kOpenAttempts) break;
    file.close();
  }
  const std::int64_t size = file.size();
  if (size < 0) return ParameterFileError::cannotSeek;
  const std::uint64_t end = std::max(static_cast<std::uint64_t>(size), growTo);
  for (const FilePatch& patch : patches) {
    if (std::uint64_t{patch.offset} + patch.bytes.size() > end) {
      return ParameterFileError::cannotWrite;
    }
  }
  // The file's size chooses its layout: a file that grows changes in one step. So does a save of
  // several fields, so that a program stopped part-way leaves the old set-up or the new one, not
  // some fields of each; a single field is one write in place.
  if (end > static_cast<std::uint64_t>(size) || patches.size() > 1) {
    if (const std::optional<ParameterFileError> replaced = replaceWhole(file, path, patches, end)) {
      if (*replaced != ParameterFileError::none) return *replaced;
      return file.close() ? ParameterFileError::none : ParameterFileError::cannotClose;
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
