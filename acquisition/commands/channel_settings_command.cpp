// The Channel Settings command (see channel_settings_command.h).
#include "acquisition/commands/channel_settings_command.h"

#include <algorithm>
#include <cstring>

#include "acquisition/commands/command_dispatch.h"
#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/channel_configuration.h"
#include "acquisition/control/channel_naming.h"
#include "acquisition/control/channel_settings_line.h"
#include "acquisition/control/rate_setup.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/device/device_groups.h"
#include "acquisition/display/display_modes.h"
#include "acquisition/program/state_queries.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

// Carries a Channel Settings answer into the channel record, its calibrator memory, the device and
// the published header. The command loop takes a work copy of the channel, lets the dialog edit a
// second one and passes both on; the differences between them decide what is done. The gain code
// and line are changed first, then a running scan is stopped if needed, the device and the method
// bits follow, and the header copy is refreshed before the acquisition is reopened or the header
// published. Later steps rely on that order, for instance when a zero slope asks for a default
// line.
constexpr char kDegreeF[] = "\xF8" "F  ";
constexpr int kFrequencyMethod = 4;
constexpr int kRateMethod = 5;

// Compares exactly four bytes, so the tag passed must have at least four, blanks included.
bool TagIs(const ChannelRecord& r, const char* tag) { return std::memcmp(r.unitTag, tag, 4) == 0; }

void SetTag(ChannelRecord& r, const char* tag) {
  std::memset(r.unitTag, 0, sizeof r.unitTag);
  std::memcpy(r.unitTag, tag, 4);
}

// The method is bits 8 to 11 of the mode word: 0x0420 holds method 4.
int MethodOf(const ChannelRecord& r) { return (r.channelMode >> 8) & 0x0F; }

void SetMethod(ChannelRecord& r, int method) {
  r.channelMode = static_cast<std::uint16_t>((r.channelMode & ~0x0F00) | ((method & 0x0F) << 8));
}

int Pairs(const ChannelSettingsEnv& env) { return env.letters.groups.gainPairs ? 1 : 0; }

// The list positions the present gain is looked for in.
int SearchedPositions(const DeviceGroups& g) { return g.t0Protocol && !g.usb7 ? 10 : g.usb7 ? 8 : 4; }

double RateFactor(int secondIndex) {
  // An index outside the table is moved to its nearest end, so the dialog's "none selected" value
  // cannot read past it.
  return kRateChannelDivisors[static_cast<unsigned>(std::clamp(secondIndex, 0, 11))];
}

// The gain factor of a dialog gain index.
double FactorOf(const ChannelSettingsEnv& env, bool rate, int gainIndex) {
  if (rate) return RateFactor(gainIndex + 1);
  const std::vector<double> gains = GainListOf(env, false);
  // Devices with gain pairs have two dialog entries for a gain, so index 5 is gain position 2. A
  // negative index, meaning no gain was found, is clamped to the first gain.
  const int position = std::clamp(gainIndex / (1 + Pairs(env)), 0, static_cast<int>(gains.size()) - 1);
  return gains[static_cast<unsigned>(position)];
}

// The gain code of the gain table that holds `gain` (the first one), or none.
int GainCodeFor(double gain) {
  for (unsigned code = 0; code < kGainTable.size(); ++code) {
    // An exact comparison, which works for values taken unchanged from a gain table.
    if (kGainTable[code] == gain) return static_cast<int>(code);
  }
  return -1;
}

double PresentFactor(const ChannelRecord& r, bool rate) {
  if (rate) return RateFactor(static_cast<int>(SecondGainIndex(r)));
  const double g = kGainTable[ChannelGainIndex(r) % kGainTable.size()];
  // A zero table entry counts as gain 1, so that the result is usable as a factor.
  return g != 0 ? g : 1;
}

void SetUnipolar(ChannelRecord& r, bool on) {
  r.gainRange = static_cast<std::uint8_t>((r.gainRange & ~kUnipolarBit) | (on ? kUnipolarBit : 0));
}

// What the answer changed.
struct Changes {
  bool gain = false, range = false, method = false, frequencyUnit = false, temperatureUnit = false,
       rateUnit = false, reset = false;
  bool any() const { return gain || range || method || frequencyUnit || temperatureUnit || rateUnit || reset; }
  bool onlyRateUnit() const { return rateUnit && !gain && !range && !method && !reset; }
};

Changes ChangesOf(const ChannelSettingsWork& b, const ChannelSettingsWork& a, ui::INT_PTR answer) {
  Changes c;
  // A negative answer is the dialog's reset.
  c.reset = answer < 0;
  c.gain = a.newGainIndex != b.oldGainIndex;
  c.range = a.newUnipolar != b.oldUnipolar;
  c.method = !b.isRateChannel && a.newMethod != b.oldMethod;
  // Counts only while the method stays Frequency; switching to Frequency is already a method
  // change, which sets the unit too.
  c.frequencyUnit = !b.isRateChannel && b.oldMethod == kFrequencyMethod && a.newMethod == kFrequencyMethod &&
                    a.unitFlag != b.unitFlag;
  c.temperatureUnit = b.isTemperature && a.unitFlag != b.unitFlag;
  c.rateUnit = b.isRateChannel && a.unitFlag != b.unitFlag;
  return c;
}

// Whether the acquisition restarts after the change.
bool NeedsRestart(const DeviceBinding& s, const Changes& c, const ChannelSettingsWork& b, ui::INT_PTR answer) {
  // These devices restart on whatever change is made. On others a new temperature unit alone lets
  // the scan run on.
  if (StreamsOnItsOwn(s.configuredLetter) || s.device.groups().gainPairs) return true;
  return c.method || c.gain || c.range || c.reset || c.frequencyUnit || (b.isRateChannel && answer != 0);
}

// The new rate channel line: a new divisor scales the whole line (a count keeps its rate); a
// reset or a new unit gives the default line of the unit.
void RateChannelLine(ChannelRecord& r, const Changes& c, const ChannelSettingsWork& b, const ChannelSettingsWork& a) {
  const double oldFactor = RateFactor(b.oldGainIndex + 1), newFactor = RateFactor(a.newGainIndex + 1);
  if (!c.reset && !c.rateUnit) {
    // Replacing a divisor of 1 by 10 multiplies slope and intercept by 0.1, so a calibration made
    // by the user survives the change.
    r.calSlope *= oldFactor / newFactor;
    r.calIntercept *= oldFactor / newFactor;
    return;
  }
  // Full scale is 20000 Hz or, times 60, 1200000 CPM, over the divisor. With full/16384 as slope
  // and full/2 as intercept, count -8192 reads 0 and count 8192 reads full scale.
  const double full = (a.unitFlag ? 1200000.0 : 20000.0) / newFactor;
  r.calSlope = full / 16384;
  r.calIntercept = full * 0.5;
  SetTag(r, a.unitFlag ? "CPM " : "Hz  ");
}

}  // namespace

ChannelSettingsEnv ChannelSettingsEnvOf(const ProgramState& s, int channel) {
  ChannelSettingsEnv env;
  env.letters = s.device.letters;
  env.letters.configuredLetter = s.configuredLetter;
  env.featureFlagA = s.device.featureFlagA;
  env.triggeredDisplay = DisplayModeOfHeader(s.header) == DisplayMode::triggered;
  const RateContext rates = RateContextOf(s);
  env.slowRateAllowed = rates.slowRateAllowed;
  env.autoMaximumRate = rates.autoMaximumRate;
  env.rmsAvailable = s.driver.rmsMethodAvailable();
  env.frequencyAvailable = s.driver.frequencyMethodAvailable();
  env.units = UnitContextOf(s);
  env.channelName = ChannelName(s, channel);
  return env;
}

ChannelSettingsWork ChannelSettingsWorkOf(const ProgramState& s, const ChannelSettingsEnv& env, int channel) {
  const ChannelRecord& r = s.channels[static_cast<unsigned>(channel)];
  const DeviceGroups& g = s.device.groups();
  ChannelSettingsWork w;
  w.settingsChannel = channel;
  w.isRateChannel = g.usbTextList && (r.channelMode & kInputShownDigital) && (r.channelMode & kInputSpecial);
  w.oldUnipolar = g.gainPairs && Word32Unipolar(r);
  w.isTemperature = s.device.featureFlagD && (r.channelMode >> 12) == 8;
  if (w.isRateChannel) {
    // The dialog index is one below the stored index; the paths that write or look up the divisor
    // add the 1 again.
    w.oldGainIndex = static_cast<int>(SecondGainIndex(r)) - 1;
    w.oldMethod = 8;
    w.unitFlag = (r.gainRange >> 4) != 0;
  } else {
    const std::vector<double> gains = GainListOf(env, false);
    const double factor = PresentFactor(r, false);
    // The search stops at the end of the gain list even if the device group allows more positions.
    const int searched = std::min(SearchedPositions(g), static_cast<int>(gains.size()));
    w.oldGainIndex = -(1 + Pairs(env));  // no position holds the gain: none is selected
    for (int p = 0; p < searched; ++p) {
      if (gains[static_cast<unsigned>(p)] == factor) {
        w.oldGainIndex = p * (1 + Pairs(env));
        break;
      }
    }
    w.oldMethod = MethodOf(r);
    if (w.oldMethod == kFrequencyMethod) w.unitFlag = !TagIs(r, "Hz  ");
  }
  if (w.isTemperature) w.unitFlag = TagIs(r, kDegreeF);
  // The new values start equal to the old ones, so an untouched dialog yields no change.
  w.newGainIndex = w.oldGainIndex;
  w.newMethod = w.oldMethod;
  w.newUnipolar = w.oldUnipolar;
  return w;
}

void ApplyChannelSettingsAnswer(ProgramState& s, ui::HWND window, const ChannelSettingsEnv& env,
                                const ChannelSettingsWork& b, const ChannelSettingsWork& a, ui::INT_PTR answer) {
  const Changes c = ChangesOf(b, a, answer);
  // A changed rate unit is carried out even when the answer is 0.
  if (answer == 0 && !c.rateUnit) return;
  if (!c.any()) return;
  const auto channel = static_cast<unsigned>(b.settingsChannel);
  ChannelRecord& r = s.channels[channel];
  CalibrationPoints& points = s.calibration.points[channel];
  const DeviceGroups& g = s.device.groups();
  const bool rate = b.isRateChannel;
  // The lines follow the channel's range: chosen here on gain-pair devices, kept elsewhere.
  const bool unipolar = Word32Unipolar(r);
  // Taken before the gain code and range are written, since both are read from the record and the
  // rescaling needs the old values.
  const GainSetting before{PresentFactor(r, rate), unipolar};
  const GainSetting after{FactorOf(env, rate, a.newGainIndex), g.gainPairs ? a.newUnipolar : unipolar};

  // The new gain code and range.
  if (rate) {
    r.gainRange = static_cast<std::uint8_t>((r.gainRange & ~kGainLowMask) | ((a.newGainIndex + 1) & kGainLowMask));
  } else if (c.gain) {
    // A gain that is missing from the table leaves the old code in place.
    if (const int code = GainCodeFor(after.factor); code >= 0) SetChannelGainCode(r, static_cast<unsigned>(code));
  }
  if (g.gainPairs) SetUnipolar(r, a.newUnipolar);

  if (rate) {
    points.forgetPoints();
    points.previousSlope = 0;
    RateChannelLine(r, c, b, a);
    r.displayScale = 1.0f;
    // A new divisor alone keeps the display offset; a new default line starts without one.
    if (c.reset || c.rateUnit) r.displayOffset = 0;
  } else if ((c.gain || c.range) && !c.reset && !c.method) {
    // Keeps the existing calibration across a new gain or range. A reset or a method change is
    // excluded because it gets a new line further down.
    RescaleLineForGain(r, points, before, after);
  }
  if (!rate && (c.method || c.frequencyUnit || c.reset)) {
    if (a.newMethod != kFrequencyMethod) {
      DefaultLineForSettings(r, points, ChannelFullScaleVolts(r), after);
    } else {
      // Only the memory and the display scale are cleared here; the frequency line itself is
      // written after the method bits are set.
      points.forgetPoints();
      points.previousSlope = 0;
      r.displayScale = 1.0f;
      r.displayOffset = 0;
    }
  }
  if ((c.gain || c.range || c.reset) && !b.isTemperature && !rate && a.newMethod != kFrequencyMethod) SetTag(r, "Volt");

  // Whether the scan runs must be read before it is stopped; the result also decides between
  // reopening and publishing at the end.
  const bool restart = NeedsRestart(s, c, b, answer) && ScanRunning(s);
  if (restart) StopForReconfigure(s, true);

  // The device.
  const bool listed = g.t0Protocol || g.series91x;
  if (!listed && IsFFamily(s.configuredLetter)) {
    const int position = a.newGainIndex / (1 + Pairs(env));
    const int bipolar = Word32Unipolar(r) ? 0 : 1;
    // One byte carries position, channel and range: position 2 on channel 1, bipolar, gives 2 + 4
    // * (1 + 4 + 24) = 118.
    SendCommCommand(s, static_cast<std::uint8_t>(position + 4 * (static_cast<int>(channel) + 4 * bipolar + 24)));
  } else if (listed && rate && c.rateUnit) {
    // The high four bits hold the unit, where the next opening of the dialog reads it back.
    r.gainRange = static_cast<std::uint8_t>((r.gainRange & 0x0F) | (a.unitFlag ? 0x10 : 0));
    r.channelMode = static_cast<std::uint16_t>((r.channelMode & ~0x0F00) | 0x1000);
  }

  // The method bits.
  if (c.method || c.frequencyUnit || c.reset || rate) {
    SetMethod(r, rate ? kRateMethod : a.newMethod);
    if (!rate && b.oldMethod == kFrequencyMethod && a.newMethod != kFrequencyMethod) {
      // Leaving Frequency makes its line meaningless; slope 0 marks it for the default calibration
      // set after the scan settings.
      r.calSlope = 0;
    } else if (!rate && a.newMethod == kFrequencyMethod) {
      // The units come first, because the frequency calibration is then reset from the record they
      // were written to.
      SetFrequencyUnits(r, points.frequencyScale, a.unitFlag ? 1 : 0, UnitContextOf(s));
      ResetFrequencyCalibration(r, points, UnitContextOf(s));
    }
  }
  if (TakesChannelSettings(s) && !c.onlyRateUnit()) ApplyScanSettings(s);
  if (r.calSlope == 0) SetDefaultCalibration(r, ChannelFullScaleVolts(r));

  if (StreamsOnItsOwn(s.configuredLetter)) SendCommCommand(s, 2);
  if (!c.onlyRateUnit()) {
    // The column count starts over with the new settings; a rate unit change alone does not affect
    // it.
    if (AcquisitionControlBlock* cb = s.controlBlock()) cb->columnsProduced = 0;
  }
  // Header records lie in scan order, so the channel is looked up there. A channel that is not
  // scanned has no copy to refresh.
  for (unsigned i = 0; i < s.headerRecords.size() && i < s.scanOrder.size(); ++i) {
    if (s.scanOrder[i] == channel) s.headerRecords[i] = r;
  }
  StoreGainCodes(s);
  // A restart publishes the header; a change that needs none (a unit alone) publishes it here, so
  // that the programs reading the published header take the channel's new line and unit.
  if (restart) {
    ReopenAcquisition(s);
  } else {
    PublishFileHeader(s);
  }
  if (window) ui::InvalidateRect(window, nullptr, true);
}

void RunChannelSettingsCommand(ProgramState& s, ui::HWND window) {
  int channel = CurrentChannel(s);
  ChannelStep step;
  // The dialog names the channel to go on with in step, and a number outside the table ends the
  // loop. The current channel and the environment are renewed on each pass because both depend on
  // the channel.
  while (channel >= 0 && channel < static_cast<int>(kChannelTableSize)) {
    s.calibration.currentChannel = channel;
    const ChannelSettingsEnv env = ChannelSettingsEnvOf(s, channel);
    const ChannelSettingsWork before = ChannelSettingsWorkOf(s, env, channel);
    ChannelSettingsWork after = before;
    const ui::INT_PTR answer = RunChannelSettingsDialog(s, window, env, after, step);
    ApplyChannelSettingsAnswer(s, window, env, before, after, answer);
    channel = step.channel;
  }
}

}  // namespace kx::acq
