// The rate fields of a copied older-layout header: a rate divisor and a rate factor that must fit
// their bits (the factor at most 127, or 1023 for files of 30 or more channel records; the
// divisor 17 bits). A fraction that does not fit is approximated.
#pragma once

#include <cstdint>

namespace kx::pb {

// Reduces divisor/factor: `divisor` is replaced; the result is the factor, positive when the
// fraction is exact, negative when it was approximated (the divisor may then come out 0, or
// 0x3FFFF when no approximation exists).
std::int32_t ReduceRateFraction(std::uint32_t& divisor, std::uint32_t factor, unsigned records);

// The rate words of an older-layout file read as a scan lasting channels x factor / divisor
// seconds: the factor from word 0 above the channel field (bits 5-14, or 8-14 with 30 or more
// channel records) and the divisor from word 1 (plus 65536 with word 0 bit 15); without a factor
// the divisor is the decade code's throughput and the factor 1.
struct OlderRateWords {
  std::uint32_t divisor = 1;
  std::uint32_t factor = 1;
};
OlderRateWords ReadOlderRateWords(std::uint16_t word0, std::uint16_t word1, unsigned records);

// Greatest common divisor (Euclid on unsigned values).
std::uint32_t GreatestCommonDivisor(std::uint32_t a, std::uint32_t b);

}  // namespace kx::pb
