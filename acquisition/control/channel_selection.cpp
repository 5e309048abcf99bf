// Applying a new channel selection (see channel_selection.h).
#include "acquisition/control/channel_selection.h"

#include <algorithm>

#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/channel_configuration.h"
#include "acquisition/control/reconfiguration.h"

namespace kx::acq {

ChannelSets ChannelSetsOf(const ProgramState& s) {
  ChannelSets sets;
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    sets.enabled[c] = s.enabled[c];
    sets.digitalPlot[c] = (s.channels[c].channelMode & kInputShownDigital) != 0;
    sets.digitalCapable[c] = (s.channels[c].channelMode & kInputSpecial) != 0;
  }
  return sets;
}

void StoreChannelSets(ProgramState& s, const ChannelSets& sets) {
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    s.enabled[c] = sets.enabled[c];
    std::uint16_t mode = s.channels[c].channelMode & ~(kInputShownDigital | kInputSpecial);
    if (sets.digitalPlot[c]) mode |= kInputShownDigital;
    if (sets.digitalCapable[c]) mode |= kInputSpecial;
    s.channels[c].channelMode = mode;
  }
}

ChannelGridRules GridRulesOf(const ProgramState& s) {
  ChannelGridRules rules;
  rules.groups = s.device.groups();
  rules.analogInputs = s.device.analogInputs;
  rules.base = (s.header.fileFlags & kFileChannelsFromZero) ? 0 : 1;
  return rules;
}

int ApplyChannelSelection(ProgramState& s) {
  const auto count = static_cast<unsigned>(std::count(s.enabled.begin(), s.enabled.end(), true));
  if (count == 0) return 1;
  if (s.configuredLetter == 'F') {
    SendCommCommand(s, 0x10);
    SendBurstCommand(s);
  } else if (s.configuredLetter == 'd') {
    SendCommCommand(s, 0x18);
  }
  const bool running = s.buffers.has_value() && s.serverStarted;
  if (running) StopForReconfigure(s, true);

  // Scan order: the digital input first, then the enabled channels by number.
  s.scanOrder.clear();
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    if (s.enabled[c] && (s.channels[c].channelMode & kInputSpecial)) {
      s.channels[c].channelMode &= static_cast<std::uint16_t>(~(0xC000u));
      s.scanOrder.push_back(c);
      break;
    }
  }
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    if (s.enabled[c] && (s.scanOrder.empty() || s.scanOrder.front() != c)) s.scanOrder.push_back(c);
  }
  for (unsigned c : s.scanOrder) s.channels[c].physicalChannel = static_cast<std::uint8_t>(c + 1);
  if (TakesChannelSettings(s)) {
    ApplyScanSettings(s);
  } else {
    for (unsigned c : s.scanOrder) {
      ChannelRecord& r = s.channels[c];
      if (r.calSlope == 0) SetDefaultCalibration(r, kRangeMillivolts[ChannelRangeCode(r)] * 0.001);
    }
  }
  s.headerRecords.clear();
  for (unsigned c : s.scanOrder) s.headerRecords.push_back(s.channels[c]);
  s.header.channelCount = static_cast<std::uint16_t>(s.scanOrder.size());
  for (unsigned k = 0; k < sizeof s.header.waveformChannels; ++k) {
    s.header.waveformChannels[k] = static_cast<std::uint8_t>(k < s.scanOrder.size() ? k : 0xFF);
  }
  ExpandChannelTable(s);
  SetHeaderRecordCount(s);
  BuildScanTable(s);
  if (running) ReopenAcquisition(s);
  return 0;
}

}  // namespace kx::acq
