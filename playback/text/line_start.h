// Lines appended to a text file that another program, another window or a killed run may have left
// ending part-way through a line.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file.h"

namespace kx::pb {

// The byte of `file` at `at`, or -1 when there is none or it cannot be read.
inline int FileByteAt(plat::File& file, std::int64_t at) {
  unsigned char byte = 0;
  plat::DWORD done = 0;
  return at >= 0 && file.readAt(at, &byte, 1, &done) && done == 1 ? byte : -1;
}

// What goes before a line appended after `last`, the file's last byte (-1 for an empty file), so
// that the new line starts a line of its own and the earlier text stays as it was: nothing after a
// line end, LF after a lone CR, CR LF after a line left without its end.
inline std::string_view LineBreakBeforeAppend(int last) {
  if (last < 0 || last == '\n') return {};
  if (last == '\r') return "\n";
  return "\r\n";
}

}  // namespace kx::pb
