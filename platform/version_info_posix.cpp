// Reading the ".kx_version" section of a 64-bit ELF file.
#include "platform/version_info.h"

#include <elf.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/file.h"
#include "platform/last_error.h"

namespace plat {
namespace {

// A short read counts as failure, so a file that ends too early is never taken for a complete
// structure.
bool readAt(File& file, int64_t offset, void* buffer, DWORD count) {
  DWORD done = 0;
  return file.seek(offset) == offset && file.read(buffer, count, &done) && done == count;
}

std::optional<FileVersion> notFound() {
  SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return std::nullopt;
}

}  // namespace

std::optional<FileVersion> GetFileVersion(const std::string& path) {
  File file = File::Open(path, FileAccess::Read, FileShare::ReadWrite | FileShare::Delete,
                         FileDisposition::OpenExisting);
  // The last error stays as the open left it, so a missing file is reported differently from one
  // without a record.
  if (!file) return std::nullopt;
  Elf64_Ehdr header{};
  // The entry size must match because the table is read straight into an array of Elf64_Shdr.
  // Requiring e_shstrndx below e_shnum also rejects a file with no sections and keeps the index
  // below in range.
  if (!readAt(file, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
      header.e_shstrndx >= header.e_shnum)
    return notFound();
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  // A file cut to its first 64 bytes still passes the header checks and fails here.
  if (!readAt(file, static_cast<int64_t>(header.e_shoff), sections.data(),
              static_cast<DWORD>(sections.size() * sizeof(Elf64_Shdr))))
    return notFound();
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  // The size comes from the file, so it is bounded to 16 MiB before anything is allocated.
  if (names.sh_size > (1u << 24)) return notFound();
  // The extra zero byte ends a last name that lacks its terminator, so strcmp stops inside the
  // buffer.
  std::vector<char> nameTable(names.sh_size + 1, '\0');
  if (!readAt(file, static_cast<int64_t>(names.sh_offset), nameTable.data(), static_cast<DWORD>(names.sh_size)))
    return notFound();
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_name >= names.sh_size || std::strcmp(&nameTable[section.sh_name], ".kx_version") != 0) continue;
    VersionResource record{};
    // A SHT_NOBITS section occupies no bytes in the file, so its offset leads to no record.
    if (section.sh_type == SHT_NOBITS || section.sh_size < sizeof record ||
        !readAt(file, static_cast<int64_t>(section.sh_offset), &record, sizeof record))
      return notFound();
    FileVersion version;
    // Version 2.31 gives 0x0002001F.
    version.fileVersionMS = DWORD{record.fileVersion[0]} << 16 | record.fileVersion[1];
    version.fileVersionLS = DWORD{record.fileVersion[2]} << 16 | record.fileVersion[3];
    return version;
  }
  return notFound();
}

std::string ProgramFilePath() {
  char buffer[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length; a failure gives
  // an empty path.
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

}  // namespace plat
