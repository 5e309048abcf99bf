// Trigger fields of the header image.
#include "acquisition/display_dialogs/trigger_rules.h"

#include "acquisition/control/rate_rules.h"

namespace kx::acq {

// Packs the trigger settings into shared 16-bit words of the header image and unpacks them again,
// so both directions must use the same bit positions. Writing replaces only the bits it owns. The
// level word is handled separately: one function sets its mode bits and another reads its signed
// count. The points check works on typed text and needs the channel and mode, because a channel
// without a level must store at least one point.
TriggerSettings ReadTriggerSettings(const DataFileHeader& h) {
  TriggerSettings s;
  const unsigned fileFlags = h.fileFlags, options = h.triggerOptions;
  s.channel = ((fileFlags >> 4) & 0xF) << 4 | ((options >> 8) & 0xF);
  s.freeRun = (fileFlags & 0x0100) != 0;
  s.eraseBar = (options & 0x1000) != 0;
  s.fallingSlope = (options & 0x8000) != 0;
  // The two 16-bit fields together hold one number. Widening before the shift keeps high words
  // from 0x8000 up out of the sign bit of an int.
  s.pointsAfterTrigger = std::uint32_t{h.pretriggerPoints} | std::uint32_t{h.posttriggerPoints} << 16;
  return s;
}

void WriteTriggerSettings(DataFileHeader& h, const TriggerSettings& s) {
  unsigned fileFlags = h.fileFlags, options = h.triggerOptions;
  // The mask clears bits 4 to 8 and keeps the rest. Channel 200 (0xC8) puts 12 here and 8 in the
  // options word.
  fileFlags = (fileFlags & ~0x01F0u) | ((s.channel >> 4) & 0xF) << 4 | (s.freeRun ? 0x0100u : 0u);
  // Bits 8 to 12 and 15 are replaced; 13, 14 and the low byte survive.
  options = (options & ~0x9F00u) | (s.channel & 0xF) << 8 | (s.eraseBar ? 0x1000u : 0u) |
            (s.fallingSlope ? 0x8000u : 0u);
  h.fileFlags = static_cast<std::uint16_t>(fileFlags);
  h.triggerOptions = static_cast<std::uint16_t>(options);
  h.pretriggerPoints = static_cast<std::uint16_t>(s.pointsAfterTrigger & 0xFFFF);
  h.posttriggerPoints = static_cast<std::uint16_t>(s.pointsAfterTrigger >> 16);
}

std::uint16_t AcceptedLevelWord(std::uint16_t w, int mode) {
  w = static_cast<std::uint16_t>(w & ~1u);
  // 0x0191 becomes 0x0192 for Triggered Storage and 0x0190 otherwise; the count is 100 either way.
  return mode == kTriggeredStorageMode ? static_cast<std::uint16_t>(w | 2u) : static_cast<std::uint16_t>(w & ~2u);
}

// The signed cast must precede the shift: 0xFFF4 is -12 and gives -3, where the unsigned word
// would give 16381.
int LevelCount(std::uint16_t w) { return static_cast<std::int16_t>(w) >> 2; }

bool IsNoLevelChannel(unsigned channel, int mode, bool otherLetters) {
  return (mode == kTriggeredStorageMode && channel == 255) || (otherLetters && channel == 15);
}

PointsEntry CheckPointsAfterTrigger(std::string_view text, unsigned channel, int mode, bool otherLetters) {
  const Refusal illegal{static_cast<unsigned>(display_text::kValueIllegal), {}};
  const IntegerField n = CheckIntegerField(text, 0, 0xFFFFFFFFl);
  if (n.message != 0) return {illegal};
  if (n.value == 0 && IsNoLevelChannel(channel, mode, otherLetters)) return {illegal};
  return {Refusal{}, static_cast<std::uint32_t>(n.value)};
}

}  // namespace kx::acq
