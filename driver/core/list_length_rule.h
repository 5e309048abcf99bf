// A build's own rule that runs after kx_list_length stored a new list length (the serial text
// family limits its sample rate by the channel count). Each build defines it once in its own
// folder (serial/, tcp/); a build without such a rule defines it to do nothing.
#pragma once

#include <cstdint>

#include "driver/core/build_variant.h"

namespace kx::drv {

void ApplyListLengthRule(SharedDriverBlock& block, uint32_t listLength);

}  // namespace kx::drv
