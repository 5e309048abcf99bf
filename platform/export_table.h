// The export table a loadable library compiles in. ELF symbol names cannot carry "@", yet
// callers bind exports both by plain name ("kx_open") and by decorated name ("kx_open@4", the
// byte size of the 32-bit arguments). Each library lists its exports once:
//
//   KX_EXPORTS_BEGIN
//     KX_EXPORT_PLAIN_AND_DECORATED(kx_open, 4)
//     KX_EXPORT_DECORATED_ONLY(ExecKvrDsk32, 12)
//   KX_EXPORTS_END
//
// which defines the one symbol `kx_export_table` with default visibility (the library itself is
// built with hidden visibility). Library::GetProcAddress looks names up there, so a
// decorated-only export does not bind by its plain name. Header-only: no system headers.
#pragma once

#include <cstdint>

namespace plat {

struct ExportEntry {
  const char* name;
  void (*address)();
};

struct ExportTable {
  uint32_t magic;    // kExportTableMagic
  uint32_t count;
  const ExportEntry* entries;
};

inline constexpr uint32_t kExportTableMagic = 0x4B584554u;  // "KXET"
inline constexpr const char* kExportTableSymbol = "kx_export_table";

}  // namespace plat

#define KX_EXPORT_ENTRY_(text, function) \
  ::plat::ExportEntry{text, reinterpret_cast<void (*)()>(&function)},

#define KX_EXPORTS_BEGIN \
  namespace { const ::plat::ExportEntry kx_export_entries_[] = {

#define KX_EXPORT_PLAIN_AND_DECORATED(function, bytes) \
  KX_EXPORT_ENTRY_(#function, function) KX_EXPORT_ENTRY_(#function "@" #bytes, function)

#define KX_EXPORT_DECORATED_ONLY(function, bytes) KX_EXPORT_ENTRY_(#function "@" #bytes, function)

#define KX_EXPORTS_END                                                                       \
  }; }                                                                                       \
  extern "C" __attribute__((visibility("default"))) const ::plat::ExportTable kx_export_table; \
  extern "C" const ::plat::ExportTable kx_export_table = {                                   \
      ::plat::kExportTableMagic,                                                             \
      static_cast<uint32_t>(sizeof(kx_export_entries_) / sizeof(kx_export_entries_[0])),    \
      kx_export_entries_};
