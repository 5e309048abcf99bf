// One-way stored form of the access password.
#include "common/parameter_file/access_password.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/parameter_file/sha256.h"

namespace kx {
namespace {

constexpr std::string_view kDomain = "KX access password";
constexpr int kStretchRounds = 4096;

// Upper case in the ANSI (1252) set: ASCII letters, the accented letters 0xE0-0xFE except the
// division sign, and the four letters whose capitals lie below 0xC0.
std::uint8_t upperAnsi(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<std::uint8_t>(c - 0x20);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

}  // namespace

StoredPassword StoredPassword::fromBytes(std::span<const std::uint8_t, kBytes> stored) {
  StoredPassword p;
  std::copy(stored.begin(), stored.end(), p.bytes_.begin());
  return p;
}

StoredPassword StoredPassword::fromEntry(std::string_view entry) {
  std::array<std::uint8_t, kBytes> padded{};
  const std::size_t n = std::min(entry.size(), kMaxChars);
  for (std::size_t i = 0; i < n; ++i) padded[i] = upperAnsi(static_cast<std::uint8_t>(entry[i]));
  StoredPassword p;
  if (padded[0] == 0) return p;  // the empty password: no lock

  std::vector<std::uint8_t> input(kDomain.begin(), kDomain.end());
  input.insert(input.end(), padded.begin(), padded.end());
  Sha256Digest digest = sha256(input);
  for (int round = 1; round < kStretchRounds; ++round) {
    input.assign(digest.begin(), digest.end());
    input.insert(input.end(), padded.begin(), padded.end());
    digest = sha256(input);
  }
  std::copy(digest.begin(), digest.begin() + kBytes, p.bytes_.begin());
  if (p.bytes_[0] == 0) p.bytes_[0] = 1;  // a set password never reads as "no password"
  return p;
}

bool StoredPassword::matches(std::string_view entry) const { return fromEntry(entry) == *this; }

}  // namespace kx
