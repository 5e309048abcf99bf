// The channel table's configuration (see channel_configuration.h).
#include "acquisition/control/channel_configuration.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/calibration_state.h"
#include "acquisition/control/channel_settings_line.h"
#include "acquisition/control/header_channel_rules.h"
#include "acquisition/control/rate_setup.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/menu/menu_checks.h"
#include "acquisition/messages/message_boxes.h"
#include "common/command_byte.h"

namespace kx::acq {

namespace {

constexpr double kStandardSlope = 0.001220703125;
constexpr std::uint8_t kNoWaveformRecord = 0xFF;

bool IsUnipolar(const ChannelRecord& r) { return (r.gainRange & kUnipolarBit) != 0; }
bool IsSpecial(const ChannelRecord& r) { return (r.channelMode & kInputSpecial) != 0; }

// The device's gain steps (the first ten entries a channel code can select).
std::array<double, 10> GainSteps(const ProgramState& s) {
  const DeviceGroups& g = s.device.groups();
  if (g.usb7) return {1, 2, 4, 5, 8, 10, 16, 20, 1, 2};
  if (g.t0Protocol) return {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
  if (s.device.featureFlagA) return {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 1, 2};
  return {1, 2, 4, 8, 10, 20, 40, 80, 1, 10};
}

// The range a grouped device forces on a record; nothing when it keeps the record's range.
std::optional<std::pair<unsigned, bool>> ForcedRange(const ProgramState& s, const ChannelRecord& r) {
  const DeviceGroups& g = s.device.groups();
  if (g.usb7) return std::pair{3u, true};
  if (s.device.featureFlagB) return std::pair{0u, true};
  if (g.gainPairs || g.letter3Device || g.standardStream) {
    const bool keepSpecial = IsSpecial(r) && (!g.standardStream || g.t0Protocol || g.series91x);
    if (keepSpecial) return std::nullopt;
    return std::pair{g.letterI ? 0u : 1u, false};
  }
  return std::nullopt;
}

// Only letter 'F' and the plain letter 'Z' (none of the groups that name their inputs from 1)
// may take a header's channel numbering from 0; every other device counts from 1.
bool CountsChannelsFromZero(const ProgramState& s) {
  const DeviceGroups& g = s.device.groups();
  if (IsFFamily(s.configuredLetter)) return true;
  return s.device.workingLetter() == kWorkingLetterGrouped &&
         !(g.gainPairs || g.letter3Device || g.standardStream || g.letterUnderscoreDevice);
}

// The highest channel number (1-based) the device supports.
unsigned SupportedChannels(const DeviceBinding& s) {
  const DeviceGroups& g = s.device.groups();
  unsigned extra = 0;
  if (g.t0Protocol || g.series91x) extra += 1;
  if (g.usbTextList) extra += 2;
  if (g.usb7) extra += 4;
  return s.device.analogInputs + extra;
}

void NormaliseRange(ProgramState& s, ChannelRecord& r) {
  if (RangesPerChannel(s.device.workingLetter())) {
    if (auto forced = ForcedRange(s, r)) {
      if (ChannelRangeCode(r) != forced->first || ((r.channelMode & kRangeHighBit) != 0) != forced->second) {
        SetChannelRangeCode(r, forced->first);
        r.channelMode = static_cast<std::uint16_t>((r.channelMode & ~kRangeHighBit) | (forced->second ? kRangeHighBit : 0));
        r.calSlope = 0;
      }
    }
  } else if (ChannelRangeCode(r) != 0) {
    const bool standard = ChannelRangeCode(r) == 1 && r.calSlope == kStandardSlope && r.calIntercept == 0 &&
                          std::memcmp(r.unitTag, "Volt", 4) == 0;
    if (ChannelRangeCode(r) != 1 || standard) r.calSlope = 0;
    SetChannelRangeCode(r, 0);
    r.channelMode = static_cast<std::uint16_t>(r.channelMode & ~kRangeHighBit);
  }
  const DeviceGroups& g = s.device.groups();
  if (!g.gainPairs) {
    const bool selectsGains = SelectsGainsPerChannel(g) || (s.configuredLetter == '1' && ChannelGainCode(r) < 16);
    if (!selectsGains && ChannelGainCode(r) != 0) {
      SetChannelGainCode(r, 0);
      r.calSlope = 0;
    }
  }
  if (r.calSlope == 0 && !IsModuleChain(s.configuredLetter)) {
    SetDefaultCalibration(r, kRangeMillivolts[ChannelRangeCode(r)] * 0.001);
  }
}

}  // namespace

bool ChannelSupported(const ProgramState& s, unsigned number) {
  const std::uint8_t w = s.device.workingLetter();
  // A module chain has the inputs of its modules: a channel beyond them is placed nowhere.
  if (!ScansTheChannelList(w) && !IsModuleChain(w)) return true;
  if (number > SupportedChannels(s)) return false;
  if (s.device.groups().usb7 && number > s.device.analogInputs && number <= s.device.analogInputs + 4) {
    return false;
  }
  return true;
}

unsigned ChannelGainCode(const ChannelRecord& r) {
  return ((r.channelMode & kGainHighBit) ? 16u : 0u) + (r.gainRange & kGainLowMask);
}
double ChannelGain(const ChannelRecord& r) { return kGainTable[ChannelGainCode(r) & 31]; }
void SetChannelGainCode(ChannelRecord& r, unsigned code) {
  r.gainRange = static_cast<std::uint8_t>((r.gainRange & ~kGainLowMask) | (code & 0x0F));
  r.channelMode = static_cast<std::uint16_t>((r.channelMode & ~kGainHighBit) | ((code & 0x10) ? kGainHighBit : 0));
}
unsigned ChannelRangeCode(const ChannelRecord& r) {
  return ((r.channelMode & kRangeHighBit) ? 8u : 0u) + ((r.gainRange & kRangeLowMask) >> 4);
}
void SetChannelRangeCode(ChannelRecord& r, unsigned code) {
  r.gainRange = static_cast<std::uint8_t>((r.gainRange & ~kRangeLowMask) | ((code & 7) << 4));
  r.channelMode = static_cast<std::uint16_t>((r.channelMode & ~kRangeHighBit) | ((code & 8) ? kRangeHighBit : 0));
}

void SetDefaultCalibration(ChannelRecord& r, double volts) {
  const double gain = ChannelGain(r) != 0 ? ChannelGain(r) : 1;
  const DefaultLine line = DefaultLineOf(volts, gain, IsUnipolar(r));
  r.calSlope = line.slope;
  r.calIntercept = line.intercept;
  std::memset(r.unitTag, 0, sizeof r.unitTag);
  std::memcpy(r.unitTag, "Volt", 4);
}

void SetHeaderRecordCount(ChannelTable& s) {
  unsigned highest = 0;
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    if (s.enabled[c]) highest = c + 1;
  }
  unsigned records = s.enabledCount() + 1;
  if (highest <= 16) {
    s.channelCountMask = 0x1F;
    records = 29;
  } else {
    s.channelCountMask = 0xFF;
    records = std::max(records, 144u);
  }
  s.headerRecordCount = records;
}

void ExpandChannelTable(ProgramState& s) {
  const unsigned tableChannels = static_cast<unsigned>(s.parameterFile.annotations.size());
  if (tableChannels == 0 || SupportedChannels(s) <= tableChannels) return;
  for (unsigned c = 0; c < 16 && c < kChannelTableSize; ++c) {
    ChannelRecord& r = s.channels[c];
    if (r.physicalChannel & kPhysicalChannelDigitalFlag) {
      r.channelMode = static_cast<std::uint16_t>((r.channelMode | kInputShownDigital) & ~kInputSpecial);
    }
    r.physicalChannel = static_cast<std::uint8_t>(c + 1);
  }
  s.parameterFile.annotations.resize(s.device.analogInputs < 144 ? 144 : 256);
}

namespace {

// The device's gain step that equals the record's gain, if any.
std::optional<unsigned> GainStep(const ProgramState& s, const ChannelRecord& r) {
  const std::array<double, 10> steps = GainSteps(s);
  const unsigned stepCount = s.device.groups().series91x ? 4 : 10;
  for (unsigned i = 0; i < stepCount; ++i) {
    if (steps[i] == ChannelGain(r)) return i;
  }
  return std::nullopt;
}

}  // namespace

unsigned DeviceChannelCode(const ProgramState& s, unsigned channel) {
  const ChannelRecord& r = s.channels[channel];
  unsigned code = (channel << 5) | GainStep(s, r).value_or(0);
  if (!IsUnipolar(r) && RangesPerChannel(s.device.workingLetter())) code |= 16;
  if ((r.channelMode & 0xF0FF) == 0x8000 && s.device.featureFlagD) code |= 2;
  return code;
}

void SendChannelList(ProgramState& s) {
  SendCommCommand(s, CommandByte::CHANNEL_LIST_F);
  SendBurstCommand(s);
  AcquisitionControlBlock* cb = s.controlBlock();
  if (cb == nullptr) return;
  for (unsigned c : s.scanOrder) {
    if (IsSpecial(s.channels[c])) continue;
    // Through deviceByte: the first input's codes at its lowest gains are 0, 1 and 2, which the
    // server reads as requests when they come as the command byte itself.
    cb->deviceByte = static_cast<std::uint8_t>(DeviceChannelCode(s, c));
    std::atomic_thread_fence(std::memory_order_release);
    SendCommCommand(s, CommandByte::DEVICE_BYTE);
  }
}

void ApplyChannelSettings(ProgramState& s, unsigned position, unsigned channel, ChannelListEntry& e) {
  (void)position;
  ChannelRecord& r = s.channels[channel];
  const DeviceGroups& g = s.device.groups();
  const bool listed = g.t0Protocol || g.series91x;
  const bool special = IsSpecial(r) || (g.usbTextList && (r.channelMode & kInputShownDigital));
  e = ChannelListEntry{};
  if (special) {
    if (g.usbTextList && (channel == 8 || channel == 9)) {
      e.code = static_cast<std::uint16_t>(channel + 1);
      e.digital = 1;
      e.kind = channel == 8 ? 5 : 6;
      e.gainBits = channel == 8 ? static_cast<std::uint16_t>(ChannelGainCode(r)) : 0;
      return;
    }
    if (listed) {
      e.code = 8;
      e.digital = 1;
      std::memcpy(r.unitTag, "LSB ", 5);
      SetChannelRangeCode(r, 0);
      SetChannelGainCode(r, 0);
      if (!IsSpecial(r)) {
        r.channelMode = 0x2000;
        r.calSlope = 0.015625;
        r.calIntercept = 0;
      }
    }
    return;
  }
  const unsigned oldGain = ChannelGainCode(r), oldRange = ChannelRangeCode(r);
  NormaliseRange(s, r);
  const std::optional<unsigned> step = GainStep(s, r);
  if (!step && channel < (g.extendedInputs ? 32u : 16u)) SetChannelGainCode(r, 0);
  if (ChannelGainCode(r) != oldGain || ChannelRangeCode(r) != oldRange || r.calSlope == 0) {
    SetDefaultCalibration(r, kRangeMillivolts[ChannelRangeCode(r)] * 0.001);
  }
  const unsigned code = DeviceChannelCode(s, channel);
  if (g.t0Protocol) {
    e.code = static_cast<std::uint16_t>(code >> 5);
    e.gainBits = static_cast<std::uint16_t>(code & 15);
  } else if (g.series91x) {
    e.code = static_cast<std::uint16_t>((code >> 5) | (code & 8));
    e.gainBits = static_cast<std::uint16_t>(code & 7);
    e.digital = (r.channelMode & kInputShownDigital) ? 1 : 0;
  }
}

std::vector<unsigned> ScanOrderOf(const std::array<bool, kChannelTableSize>& enabled,
                                  const std::array<ChannelRecord, kChannelTableSize>& channels) {
  std::vector<unsigned> order;
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    if (enabled[c] && IsSpecial(channels[c])) {
      order.push_back(c);
      break;
    }
  }
  for (unsigned c = 0; c < kChannelTableSize; ++c) {
    if (enabled[c] && (order.empty() || order.front() != c)) order.push_back(c);
  }
  return order;
}

bool TakesChannelSettings(const DeviceBinding& s) {
  const DeviceGroups& g = s.device.groups();
  return IsFFamily(s.configuredLetter) || g.gainPairs || g.t0Protocol || g.series91x;
}

void ApplyScanSettings(ProgramState& s) {
  const DeviceGroups& g = s.device.groups();
  std::vector<ChannelListEntry> list(s.scanOrder.size());
  for (unsigned p = 0; p < s.scanOrder.size(); ++p) ApplyChannelSettings(s, p, s.scanOrder[p], list[p]);
  if ((g.t0Protocol || g.series91x) && s.driverOpen && s.driver.kx_list_length && s.driver.kx_inlist) {
    s.driver.kx_list_length(static_cast<std::uint32_t>(list.size()), 0);
    s.driver.kx_inlist(reinterpret_cast<const std::uint8_t*>(list.data()));
  }
}

void BuildScanTable(ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (cb == nullptr) return;
  const bool usbList = s.device.groups().usbTextList;
  for (unsigned p = 0; p < kScanTableEntries; ++p) {
    std::uint32_t entry = 0;
    if (p < s.scanOrder.size()) {
      const unsigned c = s.scanOrder[p];
      const std::uint16_t mode = s.channels[c].channelMode;
      const bool inverted = (mode & kInputSpecial) && (mode & kInputShownDigital) && (!usbList || c == 8);
      entry = inverted ? kScanTableDigitalInverted : kScanTablePlain;
    }
    cb->scanTable[p] = entry;
  }
}

std::uint16_t EnabledChannelBits(const ChannelTable& s) {
  std::uint16_t bits = 0;
  for (unsigned c = 0; c < 16; ++c) {
    if (s.enabled[c]) bits = static_cast<std::uint16_t>(bits | (1u << c));
  }
  return bits;
}

unsigned ServerChannelCount(const AcquisitionLinks& s) {
  const AcquisitionControlBlock* cb = s.controlBlock();
  return cb ? cb->scanChannels : 0;
}

void AdoptServerChannels(ChannelTable& s, unsigned n) {
  n = std::min<unsigned>(n, kChannelTableSize);
  s.enabled.fill(false);
  s.scanOrder.clear();
  s.headerRecords.clear();
  for (unsigned c = 0; c < n; ++c) {
    ChannelRecord& r = s.channels[c];
    r.physicalChannel = static_cast<std::uint8_t>(c + 1);
    r.calSlope = kAdoptedSlope;
    r.calIntercept = 0;
    s.enabled[c] = true;
    s.scanOrder.push_back(c);
    s.headerRecords.push_back(r);
  }
  for (unsigned k = 0; k < sizeof s.header.waveformChannels; ++k) {
    s.header.waveformChannels[k] = static_cast<std::uint8_t>(k < n ? k : 0xFF);
  }
  s.header.channelCount = static_cast<std::uint16_t>(n);
}

namespace {

// The device codes with rules of their own for the header's channels (header_channel_rules.h).
// True when the header's records are to be taken as they now are.
bool ApplyDeviceChannelRules(ProgramState& s, ui::HWND owner, unsigned& count) {
  const HeaderChannelRule rule = HeaderChannelRuleOf(s.configuredLetter);
  if (rule.channels == HeaderChannels::followSwitch) {
    const AcquisitionControlBlock* cb = s.controlBlock();
    if (cb != nullptr && count != cb->scanChannels) {
      WarnBox(owner, StringId::channelsFollowSwitch);
      AdoptServerChannels(s, cb->scanChannels);
      return false;
    }
    // At most two strip cells (waveforms per strip x strips); the slot multiplier is kept.
    if (s.header.screenFormat * s.header.stripCount > 2) {
      s.header.stripCount = s.header.screenFormat > 1 ? 1 : 2;
    }
  } else if (rule.channels == HeaderChannels::single) {
    count = std::min(count, 1u);
    if (!s.headerRecords.empty()) {
      ChannelRecord& r = s.headerRecords[0];
      r.channelMode = static_cast<std::uint16_t>(r.channelMode & ~0x0003);
      r.gainRange = rule.gainRange;
    }
    s.header.screenFormat = 1;
    s.header.waveformChannels[0] = 0;
  }
  return true;
}

// The waveforms keep their channels: each entry of the header's waveform table names a record
// of the header as it was read; it now names that channel's scan position, and a waveform whose
// record was dropped shows none.
void RenumberWaveforms(ChannelTable& s, const std::vector<int>& channelOfRecord) {
  for (std::uint8_t& entry : s.header.waveformChannels) {
    if (entry >= channelOfRecord.size()) continue;
    const int channel = channelOfRecord[entry];
    const auto at = std::find(s.scanOrder.begin(), s.scanOrder.end(), static_cast<unsigned>(channel));
    entry = channel < 0 || at == s.scanOrder.end() ? kNoWaveformRecord
                                                   : static_cast<std::uint8_t>(at - s.scanOrder.begin());
  }
}

}  // namespace

int ApplyConfiguration(ProgramState& s, ui::HWND owner) {
  const unsigned recordsInHeader = s.header.headerSize >= 112 ? (s.header.headerSize - 112u) / 36u : 0;
  s.channelCountMask = recordsInHeader > 29 ? 0xFF : 0x1F;
  unsigned count = std::min<unsigned>(s.header.channelCount & s.channelCountMask,
                                      static_cast<unsigned>(s.headerRecords.size()));
  const std::uint16_t cleared = kFile16BitData | (CountsChannelsFromZero(s) ? 0 : kFileChannelsFromZero);
  s.header.fileFlags = static_cast<std::uint16_t>(s.header.fileFlags & ~cleared);
  // The display runs in the mode the header tells (scrolling, Oscilloscope or Triggered
  // Storage), not in one chosen before it: the mode shown and the one the recorded and published
  // header tell agree.
  s.displayMode.reset();
  if (!ApplyDeviceChannelRules(s, owner, count)) {
    SetHeaderRecordCount(s);
    SetOptionMenuChecks(s);
    return 0;
  }

  s.enabled.fill(false);
  s.scanOrder.clear();
  const bool takesSettings = TakesChannelSettings(s);
  std::vector<ChannelRecord> kept;
  std::vector<int> channelOfRecord(count, -1);  // the header's record index -> its channel
  unsigned beyondDevice = 0;
  for (unsigned i = 0; i < count; ++i) {
    ChannelRecord r = s.headerRecords[i];
    const unsigned number = r.physicalChannel & (s.channelCountMask == 0xFF ? 0xFF : 0x3F);
    if (number == 0) continue;  // an unused record
    if (!ChannelSupported(s, number)) {  // removed from the header
      ++beyondDevice;
      continue;
    }
    channelOfRecord[i] = static_cast<int>(number - 1);
    NormaliseRange(s, r);
    if (recordsInHeader < 63 && (r.physicalChannel & kPhysicalChannelDigitalFlag)) {
      r.channelMode = static_cast<std::uint16_t>(r.channelMode | kInputShownDigital);
      r.physicalChannel = static_cast<std::uint8_t>(number);
    }
    s.channels[number - 1] = r;
    s.enabled[number - 1] = true;
    kept.push_back(r);
  }
  s.headerRecords = kept;
  s.header.channelCount = static_cast<std::uint16_t>(kept.size());
  // Channels the instrument does not have are not recorded: the user is told how many are.
  if (beyondDevice != 0 && !kept.empty()) {
    WarnBoxSs(owner, StringId::channelsLimited, std::to_string(SupportedChannels(s)), std::to_string(kept.size()));
  }

  if (kept.empty()) {
    s.enabled[0] = true;
    ChannelRecord& first = s.channels[0];
    first.calSlope = 0;
    SetChannelGainCode(first, 0);
    NormaliseRange(s, first);
    WarnBox(owner, StringId::firstChannelEnabled);
  }
  s.scanOrder = ScanOrderOf(s.enabled, s.channels);
  if (!kept.empty()) RenumberWaveforms(s, channelOfRecord);
  if (IsModuleChain(s.configuredLetter)) {
    if (s.scanOrder.empty()) AdoptServerChannels(s, ServerChannelCount(s));
    // The chain's maximum follows the header's channels: the rate set-up that comes next counts
    // its divisor in the chain's frames, never in those of the channels scanned before.
    s.settings.maximumAggregateRate = ModuleChainMaximumRate(s, s.enabledCount());
  }
  // The frequency scales are taken at the header's own rate, before the rate set-up moves it.
  ResetCalibrationStates(s, s.calibration, UnitContextOf(s));
  ExpandChannelTable(s);
  // A file appended to keeps its header's record count: its samples start where they were.
  if (s.recording.appendMode && s.recording.file) {
    s.headerRecordCount = recordsInHeader;
  } else {
    SetHeaderRecordCount(s);
  }
  if (takesSettings) {
    ApplyScanSettings(s);
    // The rate the header's time axis assumes, set up before any start sends its divisors to the
    // instrument (quietly: its warnings came with the choice of the rate).
    if (const double rate = AggregateRate(s); rate > 0) SetUpSampleRate(s, owner, rate, true);
  }
  if (AggregateRate(s) > 0) RescaleFrequencyChannels(s, s.calibration, UnitContextOf(s));
  if (StopDeviceSerial(s)) {
    ErrorBox(owner, StringId::deviceNotResponding);
    return 1;
  }
  SetOptionMenuChecks(s);
  return 0;
}

}  // namespace kx::acq
