// Serial build: the rule kx_list_length applies after storing the list length: the text family
// keeps its total throughput (10000 samples per second, 11000 with 11 channels) by slowing the
// scan rate for longer lists.
#include "driver/core/list_length_rule.h"
#include "driver/serial/sample_rate.h"
#include "driver/serial/serial_process.h"

namespace kx::drv {

void ApplyListLengthRule(SharedDriverBlock& block, uint32_t listLength) {
  serial::RateState s = serial::LoadRateState(block);
  if (s.family != serial::RateFamily::text) return;
  serial::applyTextListLimit(s, listLength);
  serial::StoreRateState(block, s);
}

}  // namespace kx::drv
