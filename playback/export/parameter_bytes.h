// Writes a few bytes of the parameter file where the playback program remembers its choices
// (the last extensions, the export format and options, the spreadsheet's mark channel). The file
// must exist; failures are reported (messages 0, 5, 3, 4 with its name) and otherwise ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/base/win_types.h"

namespace kx::pb {

void WriteParameterBytes(ui::HWND owner, const std::string& path, std::uint64_t offset, const void* bytes,
                         std::size_t count);

}  // namespace kx::pb
