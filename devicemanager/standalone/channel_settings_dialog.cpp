// "Channel Settings": the input range, enable and differential flags, two-point calibration and
// units of one channel, with the previous / next channel and "Set ALL Channels".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "devicemanager/globals/global_helpers.h"
#include "devicemanager/logger/channel_settings.h"
#include "devicemanager/globals/number_text.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "devicemanager/standalone/config_form.h"
#include "devicemanager/standalone/setup_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"

namespace kx::dm {

using namespace ui;

namespace {

// The two "Calibrated Value" boxes' numbers: rounded to 6 decimals, or finer for small values,
// to twelve significant digits of the larger one. That takes off the calibration arithmetic's
// last-digit noise and nothing typed (0.0000012, 12.3456789), so the values read back as typed
// and "OK" with nothing changed keeps the calibration.
std::pair<double, double> ShownCalibratedValues(double low, double high) {
  // One scale serves both values, so they get the same number of decimals. With 0 and 250 the
  // scale is 250, log10 floors to 2 and both are rounded to 10 decimals.
  const double scale = std::max(std::abs(low), std::abs(high));
  // A scale of 0 has no finite logarithm to convert to int, so two zero values take 6 decimals
  // directly.
  const int decimals = scale > 0 ? 12 - static_cast<int>(std::floor(std::log10(scale))) : 6;
  // The lower bound applies to large values: 5000000000 gives 12 - 9 = 3, raised to 6. The upper
  // bound applies to tiny ones: 0.0000000012 gives 12 + 9 = 21, cut to 18.
  const auto places = static_cast<std::int16_t>(std::clamp(decimals, 6, 18));
  return {RoundDecimals(places, low), RoundDecimals(places, high)};
}

void registerTemplate() {
  if (FindDialogTemplate(kChannelSettingsTemplate)) return;  // registered by an earlier opening
  constexpr DWORD tab = kTabStop;
  constexpr DWORD edit = tab | WS_BORDER | ES_AUTOHSCROLL;
  RegisterDialogTemplate(
      {kChannelSettingsTemplate, "", RECT{0, 0, 240, 166},
       kFormStyle | WS_MINIMIZEBOX,
       {{-1, "Static", "Input Range", RECT{8, 8, 60, 18}, WS_VISIBLE, 0},
        {kRangeList, "ComboBox", "", RECT{64, 6, 124, 60}, tab | CBS_DROPDOWNLIST, 0},
        {kEnabledBox, "Button", "Enabled", RECT{132, 6, 184, 16}, tab | BS_AUTOCHECKBOX, 0},
        {kDifferentialBox, "Button", "Differential", RECT{184, 6, 236, 16}, tab | BS_AUTOCHECKBOX, 0},
        {-1, "Static", "Volts", RECT{80, 24, 140, 34}, WS_VISIBLE, 0},
        {-1, "Static", "Calibrated Value", RECT{150, 24, 230, 34}, WS_VISIBLE, 0},
        {-1, "Static", "Low Calibrator", RECT{8, 38, 76, 48}, WS_VISIBLE, 0},
        {kLowVolts, "Edit", "", RECT{80, 36, 140, 48}, edit, 24},
        {kLowValue, "Edit", "", RECT{150, 36, 230, 48}, edit, 24},
        {-1, "Static", "High Calibrator", RECT{8, 56, 76, 66}, WS_VISIBLE, 0},
        {kHighVolts, "Edit", "", RECT{80, 54, 140, 66}, edit, 24},
        {kHighValue, "Edit", "", RECT{150, 54, 230, 66}, edit, 24},
        {-1, "Static", "Calibrated Units", RECT{8, 74, 76, 84}, WS_VISIBLE, 0},
        {kUnitsEdit, "Edit", "", RECT{80, 72, 140, 84}, edit, kUnitChars},
        {kPreviousChannel, "Button", "Previous Channel", RECT{8, 100, 80, 114}, tab, 0},
        {kNextChannel, "Button", "Next Channel", RECT{84, 100, 156, 114}, tab, 0},
        {kSetAllChannels, "Button", "Set ALL Channels", RECT{160, 100, 232, 114}, tab, 0},
        {IDOK, "Button", "OK", RECT{100, 144, 160, 158}, tab | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, "Button", "Cancel", RECT{166, 144, 226, 158}, tab, 0}}});
}

// Edits one channel at a time directly in the form's configuration. The controls hold the pending
// values, validFields() reads them, save() stores them and activate() loads a channel back into
// them. Cancel only closes the dialog, so channels already saved by a step or by "Set ALL
// Channels" stay as saved.
class ChannelSettingsDialog {
 public:
  // The channel clicked in the setup form is read once; later steps move only index_.
  explicit ChannelSettingsDialog(ConfigForm& form) : form_(form), index_(form.setup().rightClickedChannel) {}

  INT_PTR procedure(HWND d, UINT msg, WPARAM wParam) {
    if (msg == WM_INITDIALOG) {
      // The handle has to be stored before activate(), which reaches every control through it.
      dialog_ = d;
      activate();
      return TRUE;
    }
    if (msg == WM_SYSCOMMAND) return FormSystemCommand(d, wParam, form_.desk().mainWindow) ? TRUE : FALSE;
    if (msg != WM_COMMAND) return FALSE;
    // The low word is the control's id. Notifications from the edit boxes and the range list have
    // ids not listed here and fall through to FALSE.
    switch (LOWORD(wParam)) {
      case IDOK: ok(); return TRUE;
      case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
      case kPreviousChannel: step(-1); return TRUE;
      case kNextChannel: step(1); return TRUE;
      case kSetAllChannels: setAll(); return TRUE;
      default: return FALSE;
    }
  }

 private:
  KX_913& config() { return form_.config(); }
  int model() const { return form_.modelCode(); }

  // Loads channel index_ from the configuration into every control. It runs at opening and again
  // after each step, so it must overwrite whatever the previous channel left behind.
  void activate() {
    SetWindowText(dialog_, "Channel " + std::to_string(index_ + 1) + " Settings");
    const ChannelFields f = LoadChannelFields(config(), index_, model());
    // Without the reset, each step to another channel would append the ranges to the list again.
    SendDlgItemMessage(dialog_, kRangeList, CB_RESETCONTENT, 0, 0);
    for (const InputRange& r : InputRanges(model(), config().gainRangeSet))
      SendDlgItemMessage(dialog_, kRangeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.text.c_str()));
    // The stored range is a position in InputRanges(), so the list must keep that order;
    // validFields() reads the position back the same way.
    SendDlgItemMessage(dialog_, kRangeList, CB_SETCURSEL, static_cast<WPARAM>(f.rangeIndex), 0);
    CheckDlgButton(dialog_, kEnabledBox, f.enabled ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog_, kDifferentialBox), DifferentialAllowed(model()));
    CheckDlgButton(dialog_, kDifferentialBox, f.differential ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(dialog_, kHighVolts, GeneralNumberText(f.hiVolts, 15));
    SetDlgItemText(dialog_, kLowVolts, GeneralNumberText(f.loVolts, 15));
    // Only the calibrated values are rounded for display; the volts are shown as loaded.
    const auto [low, high] = ShownCalibratedValues(f.loValue, f.hiValue);
    SetDlgItemText(dialog_, kLowValue, GeneralNumberText(low, 15));
    SetDlgItemText(dialog_, kHighValue, GeneralNumberText(high, 15));
    SetDlgItemText(dialog_, kUnitsEdit, f.units);
  }

  // The dialog's fields when the four numbers can calibrate; otherwise the user is told why.
  std::optional<ChannelFields> validFields() {
    ChannelFields f;
    // The first field that is not a number ends the reading, so the user sees one message even
    // when several are wrong.
    try {
      f.loVolts = NumberOrThrow(GetDlgItemText(dialog_, kLowVolts));
      f.hiVolts = NumberOrThrow(GetDlgItemText(dialog_, kHighVolts));
      f.loValue = NumberOrThrow(GetDlgItemText(dialog_, kLowValue));
      f.hiValue = NumberOrThrow(GetDlgItemText(dialog_, kHighValue));
    } catch (const ConversionError& e) {
      MessageBox(dialog_, e.what(), "", MB_OK);
      return std::nullopt;
    }
    // An empty text from ValidateCalibration means the four numbers are usable.
    if (const std::string problem = ValidateCalibration(f.loVolts, f.hiVolts, f.loValue, f.hiValue); !problem.empty()) {
      MessageBox(dialog_, problem, "", MB_OK);
      return std::nullopt;
    }
    f.enabled = IsDlgButtonChecked(dialog_, kEnabledBox) == BST_CHECKED;
    f.differential = IsDlgButtonChecked(dialog_, kDifferentialBox) == BST_CHECKED;
    // With nothing selected CB_GETCURSEL returns -1, which becomes 0, the first range.
    f.rangeIndex = static_cast<int>(std::max<LRESULT>(0, SendDlgItemMessage(dialog_, kRangeList, CB_GETCURSEL, 0, 0)));
    f.units = GetDlgItemText(dialog_, kUnitsEdit);
    return f;
  }

  // The fields into channel `index`, and the Stand-alone Setup dialog shows the result.
  void save(int index, const ChannelFields& f) {
    StandaloneSetup& setup = form_.setup();
    SaveChannelFields(config(), index, f, model(), setup.desiredRate);
    form_.ShowModeChoices();
    form_.ShowChannelBoxes();
    setup.initialised = true;
    // Counted after the fields are stored, so that the new enabled flag is included.
    CountEnabledChannels(config(), model());
    form_.ShowStatus();
    form_.ShowSampleRate(setup.desiredRate);
  }

  void ok() {
    const auto f = validFields();
    if (!f) return;
    Daq_Channel& channel = config().channels[static_cast<std::size_t>(index_)];
    // The flag is written before the other fields so that the count below sees the configuration
    // as it would be after OK. If this was the last recorded channel and its box was cleared, the
    // count is 0 and OK is refused.
    channel.enabled = f->enabled;
    if (CountRecordedChannels(config()) < 1) {
      MessageBox(dialog_, kCannotDisableAll, kChannelSettingsCaption, MB_OK);
      // Undoes the trial write, in both the configuration and the box, and leaves the dialog open.
      // This channel is then the only one recorded, hence the count of 1.
      channel.enabled = true;
      CheckDlgButton(dialog_, kEnabledBox, BST_CHECKED);
      config().channelCount = 1;
      return;
    }
    save(index_, *f);
    form_.setup().changed = true;
    // Has to follow save(), which refreshes the form's channel boxes first. The count and the
    // sample rate are then worked out again from the result.
    form_.ApplyChannelBoxes();
    CountEnabledChannels(config(), model());
    form_.ShowSampleRate(form_.setup().desiredRate);
    EndDialog(dialog_, IDOK);
  }

  // The current channel is stored before moving on, so invalid numbers keep the dialog where it
  // is.
  void step(int direction) {
    const auto f = validFields();
    if (!f) return;
    save(index_, *f);
    index_ = StepChannelIndex(index_, direction, model());
    activate();
  }

  void setAll() {
    const auto f = validFields();
    if (!f) return;
    // Copying a cleared "Enabled" box to every channel would leave none to record.
    if (!f->enabled) {
      MessageBox(dialog_, kCannotDisableAll, kSetAllCaption, MB_OK);
      return;
    }
    // Asked before the first write; any answer but Yes leaves the configuration as it was.
    if (MessageBox(dialog_, kSetAllQuestion, kSetAllCaption, MB_YESNO) != IDYES) return;
    // Model 918 is set up by pairs, so its loop ends at kPairs.
    const int count = model() == kModel918 ? kPairs : kLoggerChannels;
    for (int i = 0; i < count; ++i) save(i, *f);
  }

  ConfigForm& form_;
  // Zero-based; the window title shows index_ + 1.
  int index_;
  HWND dialog_ = 0;
};

}  // namespace

void RunChannelSettings(ConfigForm& form) {
  // The template must be registered before DialogBox looks it up.
  registerTemplate();
  ChannelSettingsDialog dialog(form);
  // The callback holds a reference to the local dialog object, which outlives it because DialogBox
  // returns only once the dialog has ended.
  DialogBox(kChannelSettingsTemplate, form.window(),
            [&dialog](HWND d, UINT msg, WPARAM wParam, LPARAM) { return dialog.procedure(d, msg, wParam); });
}

}  // namespace kx::dm
