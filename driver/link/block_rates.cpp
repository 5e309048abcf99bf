// The family and the rate fields of the shared block, which both layouts carry under the same
// names.
#include "driver/link/device_link.h"
#include "driver/link/family_flags.h"

namespace kx::link {

// The tests run in order and the first match wins, so a block with several of these flags gets the
// earliest one. Identify can set kT0, so the result may differ before and after it.
RateFamily RateFamilyOf(const drv::SharedDriverBlock& b) {
  if (family::Has(b, family::k91x)) return RateFamily::series91x;
  if (family::Has(b, family::kText)) return RateFamily::text;
  if (family::Has(b, family::kT0)) return RateFamily::t0;
  return RateFamily::other;
}

void LoadBlockRates(const drv::SharedDriverBlock& b, RateState& s) {
  s.code = b.codeLetter;
  s.secondLetter = b.secondLetter;
  s.rateDivisor = b.rateDivisor;
  s.rateMultiplierOut = b.rateMultiplierOut;
  s.rateMultiplierPair = b.rateMultiplierPair;
  s.achievedRate = b.achievedRate;
  s.lastMaximumRate = b.lastMaximumRate;
  s.burstDivisor = static_cast<uint32_t>(b.burstDivisor);
  s.rateMultiplier = b.rateMultiplier;
  s.fClockWord = static_cast<uint32_t>(b.fClockWord);
  // A negative length becomes 0, since a bare cast would turn -1 into 4294967295. No upper limit
  // is applied here, unlike in ScanListLength.
  s.listLength = b.listLength < 0 ? 0 : static_cast<uint32_t>(b.listLength);
}

// Writes back six of the loaded fields. Changes to the letters, rateMultiplier, fClockWord or
// listLength in s never reach the block.
void StoreBlockRates(drv::SharedDriverBlock& b, const RateState& s) {
  b.rateDivisor = s.rateDivisor;
  b.rateMultiplierOut = s.rateMultiplierOut;
  b.rateMultiplierPair = s.rateMultiplierPair;
  b.achievedRate = s.achievedRate;
  b.lastMaximumRate = s.lastMaximumRate;
  b.burstDivisor = static_cast<int32_t>(s.burstDivisor);
}

}  // namespace kx::link
