// Processor pinning of an instance: the last two digits of the instance code choose one of the
// processors the opening process may use; the opening process and every helper the launchers
// start run there.
#pragma once

#include <cstdint>

#include "driver/core/build_variant.h"

namespace kx::drv {

// The one-processor mask for an instance: with n processors allowed in processMask,
// processor k = (10 x second digit + third digit) mod n of them, counting set bits from the
// lowest; the lowest when n <= 1. A processMask of 0 counts as 1.
uint32_t ChooseInstanceMask(const char instanceCode[4], uint32_t processMask);

// First step of every open: pins the calling process to the instance's processor, keeps the
// mask for the helpers (helperAffinityMask) and patches the instance code into the object names.
void PinToInstanceProcessor(SharedDriverBlock& block, const char instanceCode[4]);

}  // namespace kx::drv
