// The device codes with rules of their own for the data file header's channels (they differ
// from the device groups): the KX-384 (0x14) takes the channel count its switch sets and shows
// at most two strip cells; the single-channel codes (0, 'P', 0x1E) keep one channel, whose
// record gets the code's gain-range byte.
#pragma once

#include <cstdint>

namespace kx::acq {

enum class HeaderChannels : std::uint8_t { asConfigured, followSwitch, single };

struct HeaderChannelRule {
  std::uint8_t letter;
  HeaderChannels channels;
  std::uint8_t gainRange;  // the single channel's gain-range byte
};

inline constexpr HeaderChannelRule kHeaderChannelRules[] = {
    {0x14, HeaderChannels::followSwitch, 0},
    {0, HeaderChannels::single, 0x80},
    {'P', HeaderChannels::single, 0x00},
    {0x1E, HeaderChannels::single, 0x20},
};

// The rule of a configured letter; letters without one keep the header's channels as configured.
constexpr HeaderChannelRule HeaderChannelRuleOf(std::uint8_t configuredLetter) {
  for (const HeaderChannelRule& r : kHeaderChannelRules) {
    if (r.letter == configuredLetter) return r;
  }
  return {configuredLetter, HeaderChannels::asConfigured, 0};
}

}  // namespace kx::acq
