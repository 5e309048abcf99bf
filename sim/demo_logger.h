// The stand-alone logger kxsim plays for the device manager ("kxsim unit"): a KX-913 that records
// on its own memory card, with its clock set and a card holding recordings, so that discovery,
// status and the upload of a card recording can be tried against it.
#pragma once

#include <cstdint>

#include "sim/card_image.h"
#include "sim/unit_instrument.h"

namespace kx::sim {

UnitConfig DemoLoggerConfig();
// The card's recordings, the last one ending `nowUtc` (seconds since 1970) less one minute.
CardImageSpec DemoLoggerCard(int64_t nowUtc);
// Puts the card in and sets the clock to `nowUtc`.
void LoadDemoLogger(UnitInstrument& logger, int64_t nowUtc);

}  // namespace kx::sim
