// TCP build: kx_list_length has no further rule.
#include "driver/core/list_length_rule.h"

namespace kx::drv {

void ApplyListLengthRule(SharedDriverBlock&, uint32_t) {}

}  // namespace kx::drv
