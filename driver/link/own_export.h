// Calls another export of this very library (exports of the core live in other files and are
// reached, like by every caller, through the library's export table).
#pragma once

#include <cstring>

#include "platform/export_table.h"

extern "C" const ::plat::ExportTable kx_export_table;

namespace kx::link {

template <typename Fn>
Fn* OwnExport(const char* name) {
  for (uint32_t i = 0; i < kx_export_table.count; ++i)
    if (std::strcmp(kx_export_table.entries[i].name, name) == 0)
      return reinterpret_cast<Fn*>(kx_export_table.entries[i].address);
  return nullptr;
}

}  // namespace kx::link
