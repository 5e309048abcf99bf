// The calibration file's image and the older header's input slope (see calibration_file_image.h).
#include "playback/file/calibration_file_image.h"

#include <cstring>
#include <span>

#include "common/byte_order.h"

namespace kx::pb {
namespace {

// Converts between the in-memory calibration tables and their fixed file layout, and derives a
// slope from an input range and gain. Both directions use these offsets, so a change here moves
// reading and writing together.
constexpr std::size_t kSlopesAt = kCalibrationFileEntries * kCalibrationTagBytes;       // 80
constexpr std::size_t kInterceptsAt = kSlopesAt + 8 * kCalibrationFileEntries;         // 208

}  // namespace

std::vector<std::uint8_t> CalibrationFileImage::bytes() const {
  std::vector<std::uint8_t> out(kCalibrationFileBytes, 0);
  for (unsigned i = 0; i < kCalibrationFileEntries; ++i) {
    // Copies all five bytes, so a tag that fills them has no terminator.
    std::memcpy(out.data() + kCalibrationTagBytes * i, tags[i].data(), kCalibrationTagBytes);
    storeLe<double>(out, kSlopesAt + 8 * i, slopes[i]);
    storeLe<double>(out, kInterceptsAt + 8 * i, intercepts[i]);
  }
  return out;
}

CalibrationFileImage CalibrationFileImage::FromBytes(const std::uint8_t* bytes) {
  CalibrationFileImage image;
  // The caller must supply all 336 bytes; the length is assumed, not checked.
  const std::span<const std::uint8_t> all(bytes, kCalibrationFileBytes);
  for (unsigned i = 0; i < kCalibrationFileEntries; ++i) {
    std::memcpy(image.tags[i].data(), bytes + kCalibrationTagBytes * i, kCalibrationTagBytes);
    image.slopes[i] = loadLe<double>(all, kSlopesAt + 8 * i).value_or(0);
    image.intercepts[i] = loadLe<double>(all, kInterceptsAt + 8 * i).value_or(0);
  }
  return image;
}

double OlderInputSlope(const OlderChannelScale& scale) {
  // Zero selects the default, which also avoids dividing by a zero gain: 10000 mV at gain 2 gives
  // 10 / 2 / 8192, the same as 5 V at gain 1.
  const double volts = scale.fullScaleMillivolts != 0 ? scale.fullScaleMillivolts * 0.001 : 5.0;
  return volts / (scale.gain != 0 ? scale.gain : 1.0) / 8192.0;
}

}  // namespace kx::pb
