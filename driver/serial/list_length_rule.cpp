// Serial build: the rule kx_list_length applies after storing the list length: the text family
// keeps its total throughput (10000 samples per second, 11000 with 11 channels) by slowing the
// scan rate for longer lists.
#include "driver/core/list_length_rule.h"
#include "driver/link/device_link.h"

namespace kx::drv {

void ApplyListLengthRule(SharedDriverBlock& block, uint32_t listLength) {
  link::RateState s = link::LoadRateState(block);
  if (s.family != link::RateFamily::text) return;
  link::applyTextListLimit(s, listLength);
  link::StoreRateState(block, s);
}

}  // namespace kx::drv
