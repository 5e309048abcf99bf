// Layouts of the parameter file by size.
#include "common/parameter_block.h"

namespace kx {
namespace {

constexpr std::uint64_t kSixteenChannelFileBytes = 2734;
constexpr std::uint64_t kSizeBase = 1134;      // block + fixed header part with no channels
constexpr std::uint64_t kBytesPerChannel = 68; // 32 annotation + 36 record
constexpr std::uint64_t kWideFileBase = 9326;  // 256-channel block and annotations + header

// Channel counts that the files of these k values stand for.
unsigned channelsForK(std::uint64_t k) {
  if (k == 83) return 144;
  if (k == 135) return 256;
  return static_cast<unsigned>(k);
}

ParameterFileLayout spanLayout(unsigned channels) {
  const std::uint32_t start = (channels + 32u) * 32u;
  return {channels, start, static_cast<std::uint32_t>(PARAMETER_BLOCK_BYTES), start};
}

}  // namespace

std::optional<ParameterFileLayout> parameterFileLayout(std::uint64_t fileSize) {
  if (fileSize == kSixteenChannelFileBytes) {
    return ParameterFileLayout{16, static_cast<std::uint32_t>(PARAMETER_BLOCK_BYTES), 144, 2048};
  }
  if (fileSize < kSizeBase) return std::nullopt;
  const std::uint64_t k = (fileSize - kSizeBase) / kBytesPerChannel;
  if (k <= 144) return spanLayout(channelsForK(k));
  if (k <= 256 && fileSize >= kWideFileBase && (fileSize - kWideFileBase) % 36 == 0) {
    return spanLayout(256);
  }
  return std::nullopt;
}

std::uint64_t parameterFileSizeHolding(unsigned channels) {
  return kSizeBase + kBytesPerChannel * channels;
}

}  // namespace kx
