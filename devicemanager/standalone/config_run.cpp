// The Stand-alone Setup dialog's instrument commands: "Change Sample Rate", "Configure
// Instrument" and "Set Instrument Clock".
#include <chrono>
#include <vector>

#include "devicemanager/devices/device_queries.h"
#include "devicemanager/globals/day_count.h"
#include "devicemanager/globals/global_helpers.h"
#include "devicemanager/logger/clock_set.h"
#include "devicemanager/logger/config_memory.h"
#include "devicemanager/globals/number_text.h"
#include "devicemanager/globals/suite_settings.h"
#include "devicemanager/logger/sample_rate.h"
#include "devicemanager/standalone/config_form.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "platform/ini_file.h"
#include "platform/ticks.h"
#include "ui/window/dialog.h"
#include "ui/window/input_state.h"
#include "ui/window/message_box.h"

namespace kx::dm {

using namespace ui;

namespace {

constexpr char kScanning[] = "The KX913 is scanning and cannot access this function";
constexpr char kNoAnswer[] = "Error communicating with KX913";

}  // namespace

// The "Don't show this again" choice is stored as soon as it changes, so that a program stopped
// before its end (which writes it again) keeps it.
void ConfigForm::warnOnce(const std::string& text) {
  const int16_t before = desk_.SdWarningOff;
  ShowWarningOnce(dialog_, text, setup_.helpFile, desk_.SdWarningOff);
  if (desk_.SdWarningOff != before) WriteSdWarning(desk_);
}

bool ConfigForm::scanStateAllowsAccess(const std::string& caption) {
  switch (GetScanState(link())) {
    case 0: return true;
    case 1: message(kScanning, caption); return false;
    default: message(kNoAnswer, caption); return false;
  }
}

void ConfigForm::changeSampleRate() {
  if (!scanStateAllowsAccess("KX913 Change Sample Rate")) return;
  selectSampleRate();
  setup_.changed = true;
}

void ConfigForm::selectSampleRate() {
  KX_913& config = setup_.config;
  config.firmwareRevision = ReadMemoryByte(link(), kFirmwareRevisionAddress);
  const RateLimits limits = SampleRateLimits(config);
  const double minimum = RoundDecimals(8, limits.minimum);
  const double maximum = RoundDecimals(8, limits.maximum);
  std::string typed = GeneralNumberText(setup_.desiredRate, 7);
  if (!InputQuery(dialog_, "Sample Rate Selection",
                  "Enter the desired Throughput Rate for the KX-913.  This value must be between " +
                      GeneralNumberText(minimum, 15) + " and " + "14400" + "Hz.",
                  typed))
    return;
  double answer = 0;
  try {
    answer = NumberOrThrow(typed);
  } catch (const ConversionError& e) {
    message(e.what(), "");
    return;
  }
  const double rounded = RoundDecimals(8, answer);
  if (!(rounded >= minimum && rounded <= maximum)) {
    message("The value you entered is not in the specified range.  Please enter a number between " +
                GeneralNumberText(minimum, 15) + " and " + GeneralNumberText(maximum, 15) + ".",
            "");
    return;
  }
  setup_.desiredRate = answer;
  const double fitted = FitSampleRate(config, answer);
  if (desk_.SdWarningOff == 0)
    if (auto warning = RateChangeWarning(fitted)) warnOnce(*warning);
  ShowRateLabels(fitted);
}

void ConfigForm::configureInstrument() {
  KX_913& config = setup_.config;
  if (ScanListLength(config) == 0) {
    message(kNoChannelToRecord, "Configure Device");
    return;
  }
  if (desk_.SdWarningOff == 0)
    if (auto warning = ConfigureWarning(config.sampleRate)) warnOnce(*warning);
  if (!scanStateAllowsAccess("Configure Device")) return;
  // The gain codes of the files' header follow the input range set of this instrument, which
  // may differ from the one the setup last read (another instrument, or none this run).
  try {
    config.gainRangeSet = ReadGainRangeSet(link());
  } catch (const ConversionError&) {
    message(kCommunicationError, "Configure Device");
    return;
  }
  bool held = false;
  bool kept = false;
  {
    WaitCursor wait;
    transport_.SendCommand("RR", 0, entry_.portType);
    kept = WriteSettingsSection(config, kLastConfiguredSet, setup_.settingsFile);
    held = RunConfiguration(link(), config, modelCode(), setup_.remoteOptions, [this](int, bool) { UpdateWindow(dialog_); });
  }
  // The next opening of the dialog shows the set "Last Configured": one the file did not take
  // would show, and configure again, an older configuration than the one the instrument holds.
  if (!kept) message(CannotWriteText(setup_.settingsFile), "Configure Device");
  if (!held) {
    // The dialog stays open with the configuration, to configure again or close.
    message(kCommunicationError, "Configure Device");
    return;
  }
  MessageBox(dialog_, "The " + entry_.modelName + " has been successfully configured.", "", MB_OK);
  EndDialog(dialog_, IDOK);
}

void ConfigForm::setInstrumentClock() {
  // The groups and buttons rest while the clock is asked and set; each control gets back the
  // state it had (some are disabled for the model or the remote inputs).
  std::vector<int> ids = {kChangeRate, kSetClock, kConfigure, IDCANCEL, kCircular, kCloseAtEnd,
                          kNewFileOnPowerLoss, kMultipleFilesBox};
  for (int k = 0; k < kPairs; ++k) {
    ids.push_back(kPlusBox + k);
    ids.push_back(kMinusBox + k);
    ids.push_back(kModeBox + k);
  }
  std::vector<std::pair<HWND, BOOL>> before;
  for (int id : ids) {
    const HWND control = GetDlgItem(dialog_, id);
    before.emplace_back(control, IsWindowEnabled(control));
    EnableWindow(control, FALSE);
  }
  {
    WaitCursor wait;
    const std::string reply = ReadInstrumentClock(link());
    const TDateTime pcTime = LocalNow();
    const std::string instrumentText = InstrumentTimeText(reply, pcTime, NowUTC());
    if (MessageBox(dialog_, ClockQuestionText(DateTimeText(pcTime), instrumentText), "Set Instrument Clock",
                   MB_YESNO) == IDYES) {
      using std::chrono::seconds;
      using std::chrono::sys_seconds;
      const sys_seconds sent{seconds{DayCountToUnix(NowUTC())}};
      SetInstrumentClock(link(), sent);
      // The card's files take their times from this clock: it is read back, and only a clock
      // that runs on from the time sent is reported as set (a field the instrument refused
      // leaves it elsewhere).
      const auto held = ParseInstrumentTime(ReadInstrumentClock(link()));
      const sys_seconds after{seconds{DayCountToUnix(NowUTC())}};
      if (held && *held >= sent - seconds{1} && *held <= after + seconds{1})
        MessageBox(dialog_, "Clock Set Successfully", "KX913 Set Instrument Clock", MB_OK);
      else
        MessageBox(dialog_, kCommunicationError, "KX913 Set Instrument Clock", MB_OK);
    }
  }
  for (const auto& [control, enabled] : before) EnableWindow(control, enabled);
}

}  // namespace kx::dm
