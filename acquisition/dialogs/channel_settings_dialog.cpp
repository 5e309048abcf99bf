// GAINBOX (see channel_settings_dialog.h).
#include "acquisition/dialogs/channel_settings_dialog.h"

#include <algorithm>
#include <cstring>

#include "acquisition/control/channel_configuration.h"
#include "acquisition/dialogs/channel_properties_text.h"
#include "acquisition/dialogs/dialog_helpers.h"
#include "acquisition/dialogs/dialog_strings.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/display/number_formats.h"

namespace kx::acq {
namespace {

using namespace ui;

// Shows one channel's gain, range, method and input type in a modal dialog and returns the choice
// through the caller's working values. On opening, the controls are set from the record and those
// values; then `fill` builds the gain list from the state of the controls, and it runs again
// whenever a control that affects the rows changes. `finish` reads the controls back into the
// working values and, for Next and Previous, names the channel to open next. The channel record
// itself is only read here, so the caller has to apply the result.
constexpr int kMethodIds[] = {1207, 1208, 1209, 1210, 1211};  // Average .. Frequency (method + 1207)
// The literal is split because F is a hexadecimal digit and would otherwise be taken into the
// escape. The blanks bring it to the four bytes that TagIs compares.
constexpr char kDegreeF[] = "\xF8" "F  ";                     // OEM degree sign, "F", blanks

void RegisterTemplate() {
  auto radio = [](int id, const char* text, RECT r, bool group) {
    // Only the first button of a set carries WS_GROUP. An automatic radio button clears the others
    // of its own group, so the methods and the input types can each keep one choice.
    return DialogItemTemplate{id, "Button", text, r, (group ? kTabStop | WS_GROUP : DWORD{WS_VISIBLE}) | BS_AUTORADIOBUTTON, 0};
  };
  RegisterTemplateOnce(
      {"GAINBOX", "Channel Settings", RECT{0, 0, 260, 170}, kDialogStyle,
       {{-1, "Static", "Gain", RECT{8, 6, 38, 16}, WS_VISIBLE, 0},
        {kMinusHeader, "Static", "", RECT{40, 6, 90, 16}, WS_VISIBLE, 0},
        {kPlusHeader, "Static", "", RECT{92, 6, 150, 16}, WS_VISIBLE, 0},
        {kGainList, "ListBox", "", RECT{8, 18, 150, 110}, kTabStop | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_USETABSTOPS, 0},
        {kUnipolarBox, "Button", "&Unipolar", RECT{8, 114, 80, 124}, kTabStop | BS_AUTOCHECKBOX, 0},
        {kUnitBox, "Button", "&Fahrenheit", RECT{84, 114, 150, 124}, kTabStop | BS_AUTOCHECKBOX, 0},
        radio(1207, "&Average", RECT{158, 18, 252, 28}, true), radio(1215, "&Last Point", RECT{158, 30, 252, 40}, false),
        radio(1208, "Ma&ximum", RECT{158, 42, 252, 52}, false), radio(1209, "M&inimum", RECT{158, 54, 252, 64}, false),
        radio(1210, "&RMS", RECT{158, 66, 252, 76}, false), radio(1211, "Fre&quency", RECT{158, 78, 252, 88}, false),
        radio(kLinearRadio, "Li&near", RECT{158, 96, 252, 106}, true),
        radio(kNonlinearRadio, "N&onlinear", RECT{158, 108, 252, 118}, false),
        radio(kThermocoupleRadio, "&Thermocouple", RECT{158, 120, 252, 130}, false),
        {IDOK, "Button", "OK", RECT{8, 148, 50, 162}, kTabStop | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, "Button", "Cancel", RECT{54, 148, 96, 162}, kTabStop, 0},
        {kResetEuButton, "Button", "Reset &EU", RECT{100, 148, 150, 162}, kTabStop, 0},
        {kNextButton, "Button", "&Next", RECT{154, 148, 200, 162}, kTabStop, 0},
        {kPreviousButton, "Button", "&Previous", RECT{204, 148, 252, 162}, kTabStop, 0}}});
}

// Methods 0 to 4 use the identifiers 1207 to 1211; method 8, Last Point, uses 1215.
int MethodId(int method) { return method == 8 ? kLastPointRadio : kMethodFirst + method; }

// Compares exactly four bytes, without needing a terminator in the record, so the tag passed in
// must have at least four characters.
bool TagIs(const ChannelRecord& r, const char* tag) { return std::memcmp(r.unitTag, tag, 4) == 0; }

// The gain factor a record has now.
double PresentGain(const ChannelRecord& r, bool rateChannel) {
  if (rateChannel) return kRateChannelDivisors[SecondGainIndex(r) % 12];
  const double g = kGainTable[ChannelGainIndex(r)];
  // A table entry of 0 counts as 1, because a present gain of 0 would shrink each row's range to
  // the intercept.
  return g != 0 ? g : 1;
}

}  // namespace

// The position of a gain in the list matters as well as its value: `finish` computes the new gain
// index from the selected row, so reordering or inserting entries changes what gets stored. The
// first matching device group decides the list.
std::vector<double> GainListOf(const ChannelSettingsEnv& env, bool rateList) {
  const DeviceGroups& g = env.letters.groups;
  if (rateList) return {kRateChannelDivisors.begin(), kRateChannelDivisors.end()};
  if (g.usb7) return {1, 2, 4, 5, 8, 10, 16, 20};
  if (g.t0Protocol) return {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
  if (g.gainPairs) return {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  return {1, 2, 4, 8, 10, 20, 40, 80};
}

std::string GainRowText(const ChannelRecord& r, double presentGain, bool presentUnipolar, double rowGain,
                        bool newUnipolar) {
  // Scales the present range to the row's gain, with unipolar counting as a doubled gain. From
  // gain 1 to a row of 2, both bipolar, the factor is 0.5, so a channel reading -10 to 10 shows -5
  // to 5.
  const double factor = (presentGain * (presentUnipolar + 1)) / (rowGain * (newUnipolar + 1));
  const double minus = r.calIntercept - r.calSlope * 8192 * factor;
  const double plus = r.calIntercept + r.calSlope * 8192 * factor;
  // Each end gets its decimals from its own size per count, so the two can differ in places.
  auto text = [](double v) { return FormatNumberTrimmed(v, DecimalPlacesFor(v / 8192)); };
  return std::to_string(static_cast<long>(rowGain)) + "\t" + text(minus) + "\t" + text(plus);
}

INT_PTR RunChannelSettingsDialog(ChannelTable& s, HWND owner, const ChannelSettingsEnv& env, ChannelSettingsWork& work,
                                 ChannelStep& step) {
  RegisterTemplate();
  // `step` carries the last direction in and the next channel out, so it has to be read before it
  // is cleared.
  const int lastDirection = step.direction;
  step = ChannelStep{};
  const int channel = work.settingsChannel;
  const ChannelRecord& r = s.channels[static_cast<unsigned>(channel)];
  const DeviceGroups& g = env.letters.groups;
  const std::uint8_t letter = env.letters.configuredLetter;
  const int pairs = g.gainPairs ? 1 : 0;
  const bool t0OrSeries = g.t0Protocol || g.series91x;
  const bool recordUnipolar = Word32Unipolar(r);
  // Next and Previous pass over channels with mode bit 13 set.
  const SkipChannel digital = [&](int c) { return (s.channels[static_cast<unsigned>(c)].channelMode & 0x2000) != 0; };
  auto method = [](HWND d) {
    for (int m : {0, 1, 2, 3, 4, 8}) {
      if (IsDlgButtonChecked(d, MethodId(m)) == BST_CHECKED) return m;
    }
    return 0;
  };
  auto fill = [&](HWND d) {
    // Read before the list is emptied, since the reset also drops the selection.
    const int position = static_cast<int>(SendDlgItemMessage(d, kGainList, LB_GETCURSEL, 0, 0));
    SendDlgItemMessage(d, kGainList, LB_RESETCONTENT, 0, 0);
    const bool frequency = method(d) == 4;
    const bool cpm = IsDlgButtonChecked(d, kUnitBox) == BST_CHECKED;
    const bool unipolar = IsDlgButtonChecked(d, kUnipolarBox) == BST_CHECKED;
    const std::string unit = work.isRateChannel || frequency ? (cpm ? "CPM " : "Hz  ") : "Volt";
    SetDlgItemText(d, kMinusHeader, FormatMessageText(LoadProgramText(d, StringId{122}), {unit}));
    SetDlgItemText(d, kPlusHeader, FormatMessageText(LoadProgramText(d, StringId{123}), {unit}));
    const bool rateList = work.isRateChannel || frequency;
    const std::vector<double> gains = GainListOf(env, rateList);
    // A rate channel's list leaves out the first divisor; the Frequency method's list shows it.
    for (std::size_t i = work.isRateChannel ? 1 : 0; i < gains.size(); ++i) {
      std::string row;
      if (rateList) {
        // Full scale is 20000 Hz, or 60 times that in cycles per minute, divided by the row's
        // divisor: a divisor of 4 gives 5000 Hz or 300000 CPM.
        const double full = (cpm ? 1200000.0 : 20000.0) / gains[i];
        row = std::to_string(static_cast<long>(gains[i])) + "\t0\t" + FormatNumberTrimmed(full, DecimalPlacesFor(full / 8192));
      } else {
        // The range the record has now is the starting point, and the state of the Unipolar box is
        // the target.
        row = GainRowText(r, PresentGain(r, false), recordUnipolar, gains[i], unipolar);
      }
      SendDlgItemMessage(d, kGainList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    }
    const int count = static_cast<int>(SendDlgItemMessage(d, kGainList, LB_GETCOUNT, 0, 0));
    // The new list may be shorter than the old one, so the position is held to the last row. With
    // nothing selected it stays -1, which leaves the list without a selection.
    SendDlgItemMessage(d, kGainList, LB_SETCURSEL, static_cast<WPARAM>(std::min(position, count - 1)), 0);
  };
  // A null text keeps the present caption, and without `clear` the check mark survives the change.
  auto unitBox = [&](HWND d, bool enable, bool clear, const char* text) {
    if (text) SetDlgItemText(d, kUnitBox, text);
    if (clear) CheckDlgButton(d, kUnitBox, BST_UNCHECKED);
    EnableWindow(GetDlgItem(d, kUnitBox), enable);
  };
  // A nonzero `forced` becomes the dialog's result as it stands; 0 lets the result depend on the
  // gain. A nonzero `direction` also fills `step`.
  auto finish = [&](HWND d, INT_PTR forced, int direction) {
    const LRESULT position = SendDlgItemMessage(d, kGainList, LB_GETCURSEL, 0, 0);
    const bool thermocouple = IsDlgButtonChecked(d, kThermocoupleRadio) == BST_CHECKED;
    // Without a selected row the old index stays. With gain pairs each row stands for two indexes,
    // so row 3 becomes 6 instead of 3; the thermocouple input adds 2.
    work.newGainIndex = position < 0 ? work.oldGainIndex
                                     : static_cast<int>(position) * (1 + pairs) + 2 * (thermocouple ? 1 : 0);
    // Only the gain-pair devices take a range per channel from here; elsewhere the box shows the
    // range the channel has and the range stays as it is.
    work.newUnipolar = g.gainPairs ? IsDlgButtonChecked(d, kUnipolarBox) == BST_CHECKED : work.oldUnipolar;
    work.unitFlag = IsDlgButtonChecked(d, kUnitBox) == BST_CHECKED;
    work.newMethod = method(d);
    // `step` is set whatever the result is, so a rate channel left unchanged returns 0 and still
    // moves on to the next channel.
    if (direction != 0) step = {StepChannel(s.enabled, channel, direction, digital), direction};
    INT_PTR result = forced;
    if (result == 0) result = work.isRateChannel && work.newGainIndex == work.oldGainIndex ? 0 : 1;
    EndDialog(d, result);
  };
  return DialogBox("GAINBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetWindowText(d, DialogTitle(d, dialog_text::kSettingsTitle, env.channelName));
      static const int kTabs[] = {30, 72};
      // The two stops, in dialog units, line up the columns that the rows separate with tabs.
      SendDlgItemMessage(d, kGainList, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(kTabs));
      const bool thermocouple = (r.channelMode & 0xF000) == 0x8000 && (r.channelMode & 0x00FF) == 0;
      // The buttons and boxes must be set before the `fill` below, which reads the method, the
      // unit and the range from them. A rate channel is shown as Last Point.
      CheckRadioButton(d, kMethodFirst, kLastPointRadio, MethodId(work.isRateChannel ? 8 : work.oldMethod));
      CheckRadioButton(d, kLinearRadio, kThermocoupleRadio, thermocouple ? kThermocoupleRadio : kLinearRadio);
      CheckDlgButton(d, kUnipolarBox, recordUnipolar && !thermocouple && !t0OrSeries ? BST_CHECKED : BST_UNCHECKED);
      // Stays disabled until Linear or Nonlinear is clicked, and on t0Protocol and series91x
      // devices even then.
      EnableWindow(GetDlgItem(d, kUnipolarBox), FALSE);
      EnableWindow(GetDlgItem(d, kThermocoupleRadio), env.thermocoupleCapable && channel >= 9);
      EnableWindow(GetDlgItem(d, kNonlinearRadio), env.thermocoupleCapable);
      const bool frequency = work.oldMethod == 4 && !work.isRateChannel;
      if ((work.isRateChannel && g.usbTextList) || frequency) SetDlgItemText(d, kUnitBox, "Cycles&/min");
      // For a thermocouple or the Frequency method the unit is recognised from the record's unit
      // tag; the working flag counts only for rate channels.
      const bool unitChecked = (thermocouple && TagIs(r, kDegreeF)) || (work.isRateChannel && work.unitFlag) ||
                               (frequency && TagIs(r, "CPM "));
      CheckDlgButton(d, kUnitBox, unitChecked ? BST_CHECKED : BST_UNCHECKED);
      EnableWindow(GetDlgItem(d, kUnitBox), thermocouple || work.isRateChannel || frequency);
      const bool slowOff = (env.letters.groups.usbTextList && !g.usb7 && env.slowRateAllowed && env.autoMaximumRate) ||
                           env.triggeredDisplay;
      EnableWindow(GetDlgItem(d, 1210), !slowOff && env.rmsAvailable && !work.isRateChannel);
      EnableWindow(GetDlgItem(d, 1211), !slowOff && env.frequencyAvailable && !work.isRateChannel);
      if (work.isRateChannel) {
        // RMS and Frequency were already disabled for rate channels just above, so only the other
        // four methods are left.
        for (int m : {0, 1, 2, 8}) EnableWindow(GetDlgItem(d, MethodId(m)), FALSE);
      }
      fill(d);
      const int count = static_cast<int>(SendDlgItemMessage(d, kGainList, LB_GETCOUNT, 0, 0));
      // Reverses the row-to-index step of `finish`: with gain pairs, index 7 selects row 3. This
      // has to follow `fill`, since before it the list is empty.
      const int present = std::min(work.oldGainIndex / (1 + pairs), count - 1);
      SendDlgItemMessage(d, kGainList, LB_SETCURSEL, static_cast<WPARAM>(present), 0);
      // Passing the last direction keeps Enter on the same step button while the user walks
      // through the channels.
      SetUpStepButtons(d, s.enabled, channel, lastDirection, digital);
      const bool listFocus = IsFFamily(letter) || g.gainPairs || SelectsGainsPerChannel(g);
      SetFocus(GetDlgItem(d, listFocus ? kGainList : IDOK));
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    switch (id) {
      case kLinearRadio:
      case kNonlinearRadio:
        // Volt inputs have no second unit, so the box is cleared and disabled before the rows are
        // rebuilt.
        unitBox(d, false, true, nullptr);
        if (!t0OrSeries) EnableWindow(GetDlgItem(d, kUnipolarBox), TRUE);
        fill(d);
        return TRUE;
      case kThermocoupleRadio:
        unitBox(d, true, false, "&Fahrenheit");
        fill(d);
        return TRUE;
      // The same box serves as the Fahrenheit and the cycles-per-minute choice, so it gets a new
      // caption here while its check mark stays.
      case 1211: unitBox(d, true, false, "Cycles&/min"); fill(d); return TRUE;
      case 1210: unitBox(d, false, true, nullptr); fill(d); return TRUE;
      case 1207: case 1208: case 1209: case kLastPointRadio:
        unitBox(d, false, true, nullptr);
        fill(d);
        return TRUE;
      case kUnitBox:
      case kUnipolarBox: fill(d); return TRUE;
      case kGainList:
        // A double click on a row acts as OK. Merely selecting a row changes no range, so nothing
        // is rebuilt.
        if (HIWORD(wParam) == LBN_DBLCLK) finish(d, 0, 0);
        return TRUE;
      case IDOK: finish(d, 0, 0); return TRUE;
      case kNextButton: finish(d, 0, +1); return TRUE;
      case kPreviousButton: finish(d, 0, -1); return TRUE;
      // The working values are filled here too, and the forced -1 tells the caller of the reset.
      case kResetEuButton: finish(d, -1, 0); return TRUE;
      // Bypasses `finish`, so the new values in `work` stay as the caller set them and `step`
      // stays cleared.
      case IDCANCEL: EndDialog(d, 0); return TRUE;
      default: return FALSE;
    }
  });
}

}  // namespace kx::acq
