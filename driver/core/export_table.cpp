// The library's one visible symbol: kx_export_table, built from the entries that the source
// files registered in the "kx_driver_exports" section (driver_exports.h).
#include <cstdint>

#include "platform/export_table.h"

extern "C" {
// Bounds of the section, provided by the linker; hidden so each library copy sees its own.
extern const ::plat::ExportEntry __start_kx_driver_exports[] __attribute__((visibility("hidden")));
extern const ::plat::ExportEntry __stop_kx_driver_exports[] __attribute__((visibility("hidden")));

__attribute__((visibility("default"))) extern const ::plat::ExportTable kx_export_table;
const ::plat::ExportTable kx_export_table = {
    ::plat::kExportTableMagic,
    static_cast<uint32_t>(__stop_kx_driver_exports - __start_kx_driver_exports),
    __start_kx_driver_exports};
}
