// The rewrite of a data file's byte counts (see header_counts.h).
#include "acquisition/dialogs/header_counts.h"

#include <cstddef>

#include "acquisition/messages/message_boxes.h"

namespace kx::acq {

// Writes ten count bytes of the in-memory header over those in the data file. The image and the
// flag change only after a complete write, so a failure leaves both as they were.
int RewriteHeaderCounts(plat::File& file, DataFileHeader& image, bool& pendingRewrite, const std::string& fileName,
                        ui::HWND owner) {
  constexpr std::size_t kOffset = offsetof(DataFileHeader, dataBytes);
  // The length runs up to savedPlotHeight, 18 - 8 = 10; the assertion stops the build if the
  // layout shifts.
  constexpr std::size_t kBytes = offsetof(DataFileHeader, savedPlotHeight) - kOffset;
  static_assert(kOffset == 8 && kBytes == 10);
  if (file.seek(kOffset) != static_cast<std::int64_t>(kOffset)) {
    WarnBoxS(owner, StringId::cannotSeek, fileName);
    file.close();
    return -1;
  }
  plat::DWORD done = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&image) + kOffset;
  // A short write counts as a failure too.
  if (!file.write(bytes, kBytes, &done) || done != kBytes) {
    WarnBoxS(owner, StringId::cannotWrite, fileName);
    file.close();
    return -1;
  }
  image.displayOptions = static_cast<std::uint8_t>(image.displayOptions & ~kDisplayTimeMarker);
  pendingRewrite = false;
  return 0;
}

}  // namespace kx::acq
