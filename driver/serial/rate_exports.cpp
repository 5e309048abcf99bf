// Sample-rate exports of the serial build over the rate arithmetic of sample_rate.h.
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/serial/sample_rate.h"
#include "driver/serial/serial_process.h"

namespace kx::drv {
namespace {

// Both exports copy the rate state out of the shared block, let the rate function work on that
// copy and store it back. With no device open kx_maximum_rate returns 0 and leaves the block
// alone, while kx_sample_rate computes either way.
double kx_maximum_rate(double requested) {
  auto& b = Block();
  if (!b.deviceOpen) return 0;
  serial::RateState s = serial::LoadRateState(b);
  double result = serial::maximumRate(s, requested);
  serial::StoreRateState(b, s);
  return result;
}

double kx_sample_rate(double requested, uint32_t* multiplierOut, uint32_t* divisorOut) {
  auto& b = Block();
  serial::RateState s = serial::LoadRateState(b);
  double result = serial::sampleRate(s, requested, true);
  serial::StoreRateState(b, s);
  // Taken from the block after the store, not from the local state; either pointer may be null.
  if (multiplierOut) *multiplierOut = b.rateMultiplierOut;
  if (divisorOut) *divisorOut = b.rateMultiplierPair;
  return result;
}

KX_DRIVER_EXPORT(kx_maximum_rate, 8)
KX_DRIVER_EXPORT(kx_sample_rate, 16)

}  // namespace
}  // namespace kx::drv
