// The Volt line of a frequency channel during level setting (see frequency_level.h).
#include "acquisition/control/frequency_level.h"

#include <cstring>

#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/channel_configuration.h"
#include "common/input_units.h"

namespace kx::acq {

void RefreshChannelRecord(ProgramState& s, unsigned channel) {
  for (unsigned i = 0; i < s.headerRecords.size() && i < s.scanOrder.size(); ++i) {
    if (s.scanOrder[i] == channel) s.headerRecords[i] = s.channels[channel];
  }
  if (TakesChannelSettings(s)) ApplyScanSettings(s);
}

void SetFrequencyTrigger(ProgramState& s, std::uint32_t trigger) {
  s.settings.f2vTrigger = trigger;
  s.parameterFile.block.f2vTrigger = trigger;
  if (s.driver.SetF2VTrig) s.driver.SetF2VTrig(static_cast<std::int32_t>(trigger));
}

std::optional<ChannelRecord> PutFrequencyChannelOnVoltLine(ProgramState& s, unsigned channel) {
  ChannelRecord& r = s.channels[channel];
  if (!IsFrequencyChannel(r)) return std::nullopt;
  const ChannelRecord kept = r;
  const InputUnits volt = VoltUnits(r);
  r.calSlope = volt.slope;
  r.calIntercept = volt.intercept;
  std::memset(r.unitTag, 0, sizeof r.unitTag);
  std::memcpy(r.unitTag, kDefaultUnitTag, 4);
  // The method and input type go (the Average method acquires the plain input); the gain and
  // range bits of the word stay, so that the instrument keeps the gain the line was made for.
  r.channelMode = static_cast<std::uint16_t>(r.channelMode & (kGainHighBit | kRangeHighBit));
  r.displayScale = 1.0f;
  r.displayOffset = 0.0f;
  RefreshChannelRecord(s, channel);
  return kept;
}

void TakeBackFrequencyRecord(ProgramState& s, unsigned channel, const ChannelRecord& kept) {
  s.channels[channel] = kept;
  RefreshChannelRecord(s, channel);
  PublishFileHeader(s);
}

}  // namespace kx::acq
