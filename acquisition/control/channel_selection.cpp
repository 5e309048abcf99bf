// Applying a new channel selection (see channel_selection.h).
#include "acquisition/control/channel_selection.h"

#include <algorithm>

#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/calibration_state.h"
#include "acquisition/control/channel_configuration.h"
#include "acquisition/control/rate_setup.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/messages/message_boxes.h"
#include "common/command_byte.h"
#include "common/parameter_block.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq {

ChannelSets ChannelSetsOf(const ChannelTable& s) {
  ChannelSets sets;
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    sets.enabled[c] = s.enabled[c];
    sets.digitalPlot[c] = (s.channels[c].channelMode & kInputShownDigital) != 0;
    sets.digitalCapable[c] = (s.channels[c].channelMode & kInputSpecial) != 0;
  }
  return sets;
}

void StoreChannelSets(ChannelTable& s, const ChannelSets& sets) {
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

namespace {

constexpr double kUsbClock = 750000;

// The rates of the new channel count: letter 'd' and letter '1' take their maximum aggregate
// rate from it; letter '1' raises its list divisor when the burst limit needs it (426 unless the
// maximum is automatic) and lowers it only with the automatic maximum where slow rates are
// allowed.
void FollowChannelCount(ProgramState& s) {
  const unsigned n = std::max(1u, s.enabledCount());
  if (IsModuleChain(s.configuredLetter)) s.settings.maximumAggregateRate = ModuleChainMaximumRate(s, n);
  if (!PlainTextList(s.device.groups())) return;
  const RateContext ctx = RateContextOf(s);
  const std::uint32_t needed = AutomaticDivisor(ctx);
  const std::uint16_t present = ctx.sampleRateDivisor;
  if (needed > present) {
    s.settings.sampleRateDivisor = static_cast<std::uint16_t>(std::min<std::uint32_t>(needed, 0xFFFF));
    if (!ctx.autoMaximumRate) {
      WarnBoxSs(s.mainWindow, StringId::usbRateReduced, std::to_string(n), RateText(kUsbClock / needed));
    }
  } else if (needed < present && ctx.autoMaximumRate && ctx.slowRateAllowed) {
    s.settings.sampleRateDivisor = static_cast<std::uint16_t>(needed);
  }
  s.settings.maximumAggregateRate = n * kUsbClock / std::max<std::uint16_t>(1, s.settings.sampleRateDivisor);
}

}  // namespace

bool ConfirmUsbRateLimit(ProgramState& s, ui::HWND dialog, unsigned channels) {
  if (!PlainTextList(s.device.groups()) || channels == 0) return true;
  RateContext ctx = RateContextOf(s);
  ctx.channels = channels;
  const double perChannel = kUsbClock / (std::max<std::uint16_t>(1, s.header.rateDivisor) * static_cast<double>(ctx.sampleRateDivisor));
  const double limit = BurstTotal(ctx);
  if (channels * perChannel <= limit) return true;
  if (!ctx.autoMaximumRate) {
    const auto allowed = static_cast<unsigned>(limit / perChannel);
    if (AskYesNoSs(dialog, StringId::usbRateLimit, RateText(perChannel), std::to_string(allowed)) != ui::IDYES) {
      return false;
    }
  }
  const std::uint32_t listDivisor = AutomaticDivisor(ctx);
  s.settings.sampleRateDivisor = static_cast<std::uint16_t>(std::min<std::uint32_t>(listDivisor, 0xFFFF));
  s.header.rateDivisor = 1;
  s.header.sampleInterval = listDivisor / kUsbClock;
  if (AcquisitionControlBlock* cb = s.controlBlock()) cb->listDivisor = s.settings.sampleRateDivisor;
  return true;
}

int ApplyChannelSelection(ProgramState& s) {
  const auto count = static_cast<unsigned>(std::count(s.enabled.begin(), s.enabled.end(), true));
  if (count == 0) return 1;
  if (IsModuleChain(s.configuredLetter)) SendCommCommand(s, CommandByte::CHANNEL_LIST_D);
  // Over either link: an Ethernet instrument has no server, yet its scan must be stopped and
  // started again with the new list like a serial one's.
  const bool running = ScanRunning(s);
  if (running) StopForReconfigure(s, true);

  // Scan order: the digital input first, then the enabled channels by number.
  s.scanOrder = ScanOrderOf(s.enabled, s.channels);
  if (ChannelRecord& first = s.channels[s.scanOrder.front()]; first.channelMode & kInputSpecial) {
    first.channelMode &= static_cast<std::uint16_t>(~(0xC000u));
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
  FollowChannelCount(s);
  if (TakesChannelSettings(s) && s.header.sampleInterval > 0) {
    SetUpSampleRate(s, s.mainWindow, s.enabledCount() / s.header.sampleInterval, false);
  }
  StoreGainCodes(s);
  if (running) ReopenAcquisition(s);
  RescaleFrequencyChannels(s, s.calibration, UnitContextOf(s));
  if (s.mainWindow) ui::InvalidateRect(s.mainWindow, nullptr, true);
  // The new channel set-up, with the units that follow it, for the programs that read it.
  PublishFileHeader(s);
  return 0;
}

}  // namespace kx::acq
