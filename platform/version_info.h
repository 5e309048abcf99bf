// Version resources: a program or library states its file version once with
// KX_VERSION_RESOURCE(major, minor, release, build) in one of its own source files (the main
// file of a program); the record lands in the ELF section ".kx_version", and GetFileVersion
// reads it back from the file on disk, as the fixed file information of a version resource.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win_types.h"

namespace plat {

// The record in the section: file version as four 16-bit parts, most significant first.
struct VersionResource {
  uint16_t fileVersion[4];
};
static_assert(sizeof(VersionResource) == 8);

// The fixed file information's file version: MS = major << 16 | minor, LS = release << 16 | build.
struct FileVersion {
  DWORD fileVersionMS = 0;
  DWORD fileVersionLS = 0;
};

// The version of the program or library file at path; nothing when the file cannot be read,
// is no ELF file, or carries no version record (GetLastError(): 2, 5, 1812).
std::optional<FileVersion> GetFileVersion(const std::string& path);

// The path of the running program's file.
std::string ProgramFilePath();

inline constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;

}  // namespace plat

#define KX_VERSION_RESOURCE(major, minor, release, build)                                      \
  extern "C" __attribute__((used, section(".kx_version")))                                    \
  const ::plat::VersionResource kxVersionResource = {{(major), (minor), (release), (build)}}
