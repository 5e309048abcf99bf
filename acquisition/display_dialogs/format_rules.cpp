// Screen format, compression and integer preference checks.
#include "acquisition/display_dialogs/format_rules.h"

#include <string>

#include "acquisition/control/rate_rules.h"
#include "acquisition/display/display_geometry.h"

namespace kx::acq {
namespace {

// Checks typed screen-format, compression and integer entries and computes the values to store
// from them. A check hands the text and its range to CheckIntegerField, whose message 0 means
// accepted, and returns an entry with either a refusal or the value. The remaining functions are
// plain arithmetic on values already accepted.
Refusal Refuse(StringId id, std::string arg = {}) { return Refusal{static_cast<unsigned>(id), std::move(arg)}; }

}  // namespace

int ScreenFormatCode(unsigned n, bool overlapped) {
  return n == 0 ? 0 : FormatCodeFor(static_cast<int>(n), overlapped);
}

FormatEntry CheckFormatEntry(std::string_view text, bool overlapped) {
  using namespace display_text;
  const IntegerField n = CheckIntegerField(text, 0, overlapped ? 32 : 16);
  if (n.message == static_cast<unsigned>(kValueIllegal)) return {Refuse(kValueIllegal)};
  if (n.message == static_cast<unsigned>(kValueTooLow)) return {Refuse(kTooFewChannels)};
  if (n.message == static_cast<unsigned>(kValueTooHigh)) return {Refuse(kTooManyChannels)};
  FormatEntry e;
  // An odd overlapped count goes up to the next even one: 5 becomes 6, and 31 becomes 32, still
  // within the limit.
  e.waveforms = static_cast<unsigned>(n.value) + (overlapped && (n.value & 1) ? 1 : 0);
  e.overlapped = overlapped;
  return e;
}

CompressionEntry CheckCompressionEntry(std::string_view text) {
  using namespace display_text;
  const IntegerField n = CheckIntegerField(text, 1, kMaxCompression);
  if (n.message == static_cast<unsigned>(kValueIllegal)) return {Refuse(kValueIllegal)};
  if (n.message == static_cast<unsigned>(kValueTooHigh))
    return {Refuse(kCompressionAboveLimit, std::to_string(kMaxCompression))};
  if (n.message == static_cast<unsigned>(kValueTooLow)) return {Refuse(kCompressionBelowOne)};
  return {Refusal{}, static_cast<std::uint32_t>(n.value)};
}

std::uint32_t DoubledCompression(std::uint32_t c) {
  if (c >= kMaxCompression) return c;
  // 300 gives 600; 40000 would give 80000 and is held at 65536.
  return std::uint64_t{c} * 2 > kMaxCompression ? kMaxCompression : c * 2;
}

std::uint32_t HalvedCompression(std::uint32_t c) { return c > 1 ? c / 2 : c; }

IntegerEntry CheckIntegerEntry(std::string_view text, long min, long max) {
  const IntegerField n = CheckIntegerField(text, min, max);
  if (n.message == 0) return {Refusal{}, n.value};
  // A range refusal carries the limit that was missed; text that is no integer has no number to
  // show.
  const bool bounded = n.message != static_cast<unsigned>(display_text::kValueIllegal);
  return {Refusal{n.message, bounded ? std::to_string(n.value) : std::string{}}, 0};
}

std::uint8_t WithGridSpacing(std::uint8_t slotsAndGrid, unsigned spacing) {
  // Spacing 5 with low bits 2 gives 5 << 2 | 2 = 22. The mask drops spacing bits above 63, so they
  // cannot spill out of the byte.
  return static_cast<std::uint8_t>((slotsAndGrid & 0x03) | ((spacing & 0x3F) << 2));
}

}  // namespace kx::acq
