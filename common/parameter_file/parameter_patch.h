// Writing chosen byte ranges into an existing parameter file: Save Default Setup, the password
// dialog and the tools that set the port, device type and baud fields each write only the
// ranges they own, so that every other byte of the file stays as the templates and the other
// programs left it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/parameter_file/access_password.h"
#include "common/parameter_file/parameter_file.h"

namespace kx {

struct FilePatch {
  std::uint32_t offset;
  std::vector<std::uint8_t> bytes;
};

// The password field (964-971) holding `password`.
FilePatch accessPasswordPatch(const StoredPassword& password);
// The stored password of a block.
StoredPassword storedPasswordOf(const ParameterBlock& block);

// Opens the existing file for writing (sharing reads, writes and deletion), takes its advisory
// write lock (every program that writes the file goes through here; a file replaced while the
// lock was awaited is opened again), writes each patch after a seek, in order, and closes it.
// Stops at the first failure: cannotOpen, cannotSeek, cannotWrite (a short write) or
// cannotClose; the file keeps what was written before it. A patch that would reach past the
// file's end, or past `growTo` when that is larger, is refused with cannotWrite before anything
// is written (the file's size chooses its layout, so only a writer that lays the whole file out
// anew for its new size may grow it). A file that grows is written whole beside itself
// ("<name>.new") and put in its place in one rename, so that no stop part-way leaves it in a
// layout its bytes do not follow; when another program holds it without sharing deletion, it is
// written in place as any other.
ParameterFileError writeParameterPatches(const std::string& path,
                                         const std::vector<FilePatch>& patches,
                                         std::uint64_t growTo = 0);

}  // namespace kx
