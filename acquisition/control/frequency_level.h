// A frequency channel while its trigger level is placed with the mouse: the channel is acquired
// and shown as the plain input it converts (its default Volt line, Average method, scale 1.0 and
// offset 0), so that the level is set on the voltage the converter triggers on; afterwards its
// own record comes back.
#pragma once

#include <optional>

#include "acquisition/program/program_state.h"

namespace kx::acq {

// The header records follow channel `channel` of the table, and the device-side settings are
// applied again for the families that take them.
void RefreshChannelRecord(ProgramState& state, unsigned channel);

// The frequency trigger word (level, hysteresis, slope) kept for the parameter file and passed
// to the driver.
void SetFrequencyTrigger(ProgramState& state, std::uint32_t trigger);

// Channel `channel` a frequency channel: its record is put on the Volt line and the record as it
// was is returned; any other channel is left as it is (none returned).
std::optional<ChannelRecord> PutFrequencyChannelOnVoltLine(ProgramState& state, unsigned channel);
// The record `kept` becomes channel `channel`'s again and the header is published.
void TakeBackFrequencyRecord(ProgramState& state, unsigned channel, const ChannelRecord& kept);

}  // namespace kx::acq
