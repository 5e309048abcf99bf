// The program's sample rate: the rate set-up over the program state (the requested total rate
// bounded and turned into the device's divisors, with its warnings, written back into the
// header, the settings, the control block and the driver), the frequency units of frequency
// channels that follow the rate, and the application of a newly chosen rate to a running
// acquisition (stop, set-up, units, restart).
#pragma once

#include <optional>

#include "common/input_units.h"
#include "acquisition/display/sample_rate.h"
#include "acquisition/control/rate_rules.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

// Samples per second of the whole scan: channels / seconds per scan (0 while unknown).
double AggregateRate(const ChannelTable& state);
// Samples per second over all channels that the header's rate divisor divides: the rate running
// is this over the divisor. Taken from the header's seconds per scan, which the rate set-up fixes
// from what the device makes (a line family makes its line's speed, whatever maximum is set);
// the maximum aggregate rate while the header has no rate.
double RunningThroughput(const ProgramState& state);
// What the unit rules need of the scan: the device group, the aggregate rate, the channels.
UnitContext UnitContextOf(const ProgramState& state);

// The rate dialogs' view of the program: letter, groups, the device's sample clock, baud rate,
// divisors, maximum aggregate rate, channels and the automatic maximum of letter '1'.
RateContext RateContextOf(const ProgramState& state);
// The divisor the maximum USB burst rate gives (0 in the parameter block means 150).
std::uint16_t MaxUsbBurstDivisor(const DeviceBinding& state);

// Letter 'd' (a chain of modules) makes five scans a second over the burst divisor (the Maximum
// Sample Rate setting): its maximum aggregate rate is `channels` x 5 / that divisor. Every road
// that changes its channels or that divisor takes the maximum from here, so that the rate set-up
// counts the header's seconds per scan in the chain's own frames.
double ModuleChainMaximumRate(const DeviceBinding& state, unsigned channels);
// The period of the chain's frame rounds in milliseconds that this maximum stands for (200 x the
// burst divisor): the server tells it to the chain's first module as its period register plus
// one, and stores one scan per `averageCount` rounds.
std::uint16_t ModuleChainFramePeriodMs(const DeviceBinding& state);

// True when the serial line cannot carry even the slowest stream of a burst family: the
// smallest burst divisor whose samples the line carries is above the largest the instrument
// takes (the T0 family at 2400 baud). No rate could then be set that the file's time axis tells.
bool LineTooSlowForInstrument(const DeviceBinding& state);

// Bounds `aggregateRate` for the device (warnings 53, 77, 146, 147 unless quiet) and stores the
// result: the header's rate divisor and seconds per scan; for the burst families the maximum
// aggregate rate, the control block's list divisor, the burst divisor of an Ethernet link and
// the channel list handed to the driver again.
void SetUpSampleRate(ProgramState& state, ui::HWND owner, double aggregateRate, bool quiet);

// What the rate set-up makes of `aggregateRate` over `channels` channels on this device: the
// warning it shows when it bounds the rate (53, 77, 146 or 147 with the bound) and the total
// rate it then runs, which lies on the device's divisor grid. Nothing is changed.
struct RateRun {
  std::optional<RateWarning> bound;
  double rate = 0;
};
RateRun RateRunFor(const ProgramState& state, unsigned channels, double aggregateRate);

// The nearest total rate the device runs above (or below) `aggregateRate` over `channels`
// channels; the bound when there is none on that side.
double NeighbourRunRate(const ProgramState& state, unsigned channels, double aggregateRate, bool above);

// A rate chosen in a rate dialog (total samples per second): the scan stops, letter 'F' gets its
// rate command, the set-up runs, frequency channels follow, the status is redrawn and the scan
// restarts with the control block's list divisor.
void ApplyNewSampleRate(ProgramState& state, ui::HWND owner, double aggregateRate);

}  // namespace kx::acq
