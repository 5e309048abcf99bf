// Processor pinning of an instance and its helpers.
#include "driver/core/processor_pinning.h"

#include <bit>

#include "driver/core/driver_process.h"
#include "platform/process.h"
#include "platform/ticks.h"

namespace kx::drv {
namespace {

// Turns the second and third characters of the instance code into a one-bit processor mask,
// counting a non-digit as 0, keeps it in the shared block, applies it to the calling process and
// then patches the object names.
uint32_t DigitValue(char c) { return c >= '0' && c <= '9' ? static_cast<uint32_t>(c - '0') : 0; }

}  // namespace

uint32_t ChooseInstanceMask(const char instanceCode[4], uint32_t processMask) {
  if (processMask == 0) processMask = 1;
  uint32_t allowed = static_cast<uint32_t>(std::popcount(processMask));
  // With processMask 0b1101 and digits 0 and 4, allowed is 3 and k is 4 % 3 = 1, so the loop
  // leaves 0b1100 and the result is 0b0100.
  uint32_t k = allowed > 1 ? (10 * DigitValue(instanceCode[1]) + DigitValue(instanceCode[2])) % allowed : 0;
  uint32_t mask = processMask;
  for (uint32_t skipped = 0; skipped < k; ++skipped) mask &= mask - 1;  // drop the lowest set bit
  return mask & (~mask + 1);                                            // keep the lowest set bit
}

void PinToInstanceProcessor(SharedDriverBlock& block, const char instanceCode[4]) {
  uint32_t processMask = 0;
  uint32_t systemMask = 0;
  int32_t self = plat::GetCurrentProcessId();
  if (!plat::GetProcessAffinityMask(self, &processMask, &systemMask)) {
    processMask = 1;
    systemMask = 1;
  }
  uint32_t mask = ChooseInstanceMask(instanceCode, processMask);
  block.helperAffinityMask = mask;
  block.systemAffinityMask = systemMask;
  plat::SetProcessAffinityMask(self, mask);
  plat::Sleep(10);
  PatchObjectNames(block, instanceCode);
}

}  // namespace kx::drv
