// The typed channel field (see channel_field.h).
#include "acquisition/dialogs/channel_field.h"

#include "acquisition/control/channel_naming.h"

#include <cctype>
#include <cstdint>

namespace kx::acq {
namespace {

// The index of a multiplexer letter, or -1.
int MuxLetterIndex(char c) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'H') return c - 'A';
  if (c >= 'J' && c <= 'N') return c - 'J' + 8;
  if (c == 'P' || c == 'Q') return c - 'P' + 13;
  return -1;
}

// Decimal digits only; nothing for an empty text or another character.
bool ReadNumber(std::string_view digits, std::uint32_t& value) {
  if (digits.empty()) return false;
  value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    // Cannot overflow here, since both callers cut the text to three characters first.
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return true;
}

}  // namespace

int ParseChannelText(std::string_view text, const ChannelFieldRules& rules) {
  text = text.substr(0, 3);
  const std::uint32_t perLetter = 16u << rules.muxShift;
  std::int64_t channel = 0;
  const int letter = text.empty() ? -1 : MuxLetterIndex(text[0]);
  std::uint32_t number = 0;
  if (letter >= 0) {
    if (text.size() == 1) return kChannelIncomplete;
    if (!ReadNumber(text.substr(1), number)) return kChannelInvalid;
    // The test against the base comes first, because the unsigned subtraction would wrap for a
    // number below it.
    if (number < rules.base || number - rules.base >= perLetter) return kChannelInvalid;
    // Letters start one group up, as the first P numbers are typed without one: with base 0 and P
    // = 16, "C5" is 3 x 16 + 5 = 53.
    channel = std::int64_t{letter + 1} * perLetter + number - rules.base;
  } else {
    if (!ReadNumber(text, number)) return kChannelInvalid;
    if (number < rules.base || number - rules.base >= perLetter) return kChannelInvalid;
    channel = number - rules.base;
  }
  if (channel < 0 || channel > 255) return kChannelInvalid;
  // Both cases return 255 before the input limit is applied. With base 1 and P = 16, "P3" comes to
  // 226 and "Q16" to 255.
  if ((channel == 226 && letter >= 0 && text.size() == 2) || channel == 255) return 255;
  const DeviceGroups& g = rules.groups;
  const bool t0OrSeries = g.t0Protocol || g.series91x;
  if (channel == 15 && !t0OrSeries) return 15;
  std::int64_t limit = rules.analogCount + 2 * ((g.usbTextList ? 1 : 0) + 2 * (g.usb7 ? 1 : 0));
  if (t0OrSeries) limit += 1;
  if (channel >= limit) return kChannelInvalid;
  // The four channels after the analog inputs count towards the limit but cannot be typed. With 8
  // inputs, usb7 and usbTextList, the limit is 14: 8 to 11 are refused, 12 and 13 pass.
  if (g.usb7 && channel >= rules.analogCount && channel < std::int64_t{rules.analogCount} + 4) {
    return kChannelInvalid;
  }
  return static_cast<int>(channel);
}

std::string ChannelFieldText(int channel, const ChannelFieldRules& rules) {
  return ChannelName(channel, rules.base, 16u << rules.muxShift);
}

unsigned TypedChannelNumber(std::string_view text) {
  text = text.substr(0, 3);
  if (!text.empty() && MuxLetterIndex(text[0]) >= 0) text.remove_prefix(1);
  std::uint32_t number = 0;
  // ReadNumber leaves a partial value when it fails, so "A1x" must give 0 and not 1.
  return ReadNumber(text, number) ? number : 0;
}

}  // namespace kx::acq
