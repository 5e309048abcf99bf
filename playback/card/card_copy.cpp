// Copies and exports of card recordings: rescaled records and words, per-channel names, the
// input-file filter and the narrowed input levels.
#include "playback/card/card_copy.h"

#include <algorithm>
#include <cctype>

namespace kx::pb::card {

// Converts channel records and sample words from a card channel's own full scale to the ordinary
// one, and builds the names and filter texts that go with the copies. Slope and words scale in
// opposite directions: with R at 16384 a count halves and the slope doubles, so their product
// stays the same. A record and the words of its channel therefore have to be rescaled with the
// same R.
ChannelRecord ScaledChannelRecord(const ChannelRecord& record, std::uint16_t countRange) {
  ChannelRecord r = record;
  const double R = countRange;
  r.calSlope = record.calSlope * 32768.0 / R;
  const double scale = record.displayScale * 32768.0 / R;
  r.displayScale = scale > 1.0 ? static_cast<float>(scale) : 1.0f;
  r.displayOffset = static_cast<float>(std::clamp(record.displayOffset * R / 32768.0, -0.5, 0.5));
  return r;
}

int WriteScaledChannelRecord(plat::File& handle, const ChannelRecord& record, std::uint16_t countRange) {
  const ChannelRecord r = ScaledChannelRecord(record, countRange);
  plat::DWORD done = 0;
  return handle.write(&r, sizeof r, &done) && done == sizeof r ? 0 : 1;
}

// Word 1001 with R 16384: the count 1000 gives 500, and the flag bit 1 put back makes 501. An R
// above 32768 can pass 16 bits, hence the clamp.
std::int16_t RescaleCardWord(std::int16_t word, std::uint16_t countRange) {
  const std::int64_t P = static_cast<std::int64_t>(word & ~3) * countRange;
  std::int64_t r = (P >> 15) | (((P >> 14) & 1) << 2);
  r = std::clamp<std::int64_t>(r, -32768, 32767);
  return static_cast<std::int16_t>((r & ~3) | (word & 3));
}

std::string CardChannelOutputName(const std::string& path, unsigned channel) {
  const unsigned n = channel + 1;
  const std::size_t separator = path.find_last_of("\\/:");
  std::size_t dot = path.find_last_of('.');
  // A dot inside a folder name starts no extension: for "a.b\TEST" the field goes at the very end.
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) dot = path.size();
  const char field[3] = {n >= 200 ? '2' : n >= 100 ? '1' : 'x', static_cast<char>('0' + (n / 10) % 10),
                         static_cast<char>('0' + n % 10)};
  return path.substr(0, dot) + std::string(field, 3) + path.substr(dot);
}

std::optional<FileFilter> CardInputFilter(const std::string& extension) {
  std::string upper = extension;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper != "KVR" && upper != "KVD") return std::nullopt;
  std::string other = extension;
  const char last = extension.back();
  // The last letter's own case decides, so "kvd" pairs with "kvr" even when the first letters are
  // capitals.
  other.back() = last == 'R' ? 'D' : last == 'r' ? 'd' : last == 'D' ? 'R' : 'r';
  const std::string pattern = "*." + extension + ";*." + other;
  return FileFilter{"Input Files (" + pattern + ")", pattern};
}

}  // namespace kx::pb::card
