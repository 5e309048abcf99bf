// Serial build: the rule kx_list_length applies after storing the list length. The text
// family's rate limit belongs here with the rate code; until it is in place the rule changes
// nothing.
#include "driver/core/list_length_rule.h"

namespace kx::drv {

void ApplyListLengthRule(SharedDriverBlock&, uint32_t) {}

}  // namespace kx::drv
