// The About box and Channel Properties (see info_dialogs.h).
#include "acquisition/dialogs/info_dialogs.h"

#include <cstdio>
#include <cstring>

#include "acquisition/dialogs/dialog_strings.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/display/number_formats.h"
#include "ui/base/codepage.h"
#include "ui/window/clipboard.h"

namespace kx::acq {
namespace {

using namespace ui;

// Shows two modal windows built from in-memory templates, which are registered before DialogBox
// looks them up by name. For the About box, AboutFieldsFor turns the instrument's identity into
// finished texts, and RunAboutDialog fills the controls from them and paints the logo on request.
// For a channel, PropertiesInputFor gathers its values from the program state, and
// RunPropertiesDialog turns them into lines for the list and the clipboard. Moving to a
// neighbouring channel closes the window and passes the new channel back through `step`, so the
// caller has to open it again.
void RegisterTemplates() {
  RegisterTemplateOnce({"ABOUTBOX", "About KX361ANT", RECT{0, 0, 240, 120}, kDialogStyle,
                        {{kAboutLogo, "Button", "", RECT{8, 8, 96, 60}, DWORD{WS_VISIBLE} | BS_OWNERDRAW, 0},
                         {kAboutVersion, "Static", "", RECT{104, 10, 232, 20}, WS_VISIBLE, 0},
                         {kAboutSerial, "Static", "", RECT{104, 26, 232, 36}, WS_VISIBLE, 0},
                         {kAboutLastCalibrated, "Static", "", RECT{104, 42, 232, 52}, WS_VISIBLE, 0},
                         {kAboutFirmware, "Static", "", RECT{104, 58, 232, 68}, WS_VISIBLE, 0},
                         {IDOK, "Button", "OK", RECT{95, 98, 145, 112}, kTabStop | BS_DEFPUSHBUTTON, 0}}});
  RegisterTemplateOnce({"PROPERTIESBOX", "Channel Properties", RECT{0, 0, 240, 180}, kDialogStyle,
                        {{kPropertiesList, "ListBox", "", RECT{8, 8, 232, 150},
                          kTabStop | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_USETABSTOPS, 0},
                         {kNextButton, "Button", "&Next", RECT{8, 158, 58, 172}, kTabStop, 0},
                         {kPreviousButton, "Button", "&Previous", RECT{64, 158, 114, 172}, kTabStop, 0},
                         {kPropertiesToClipboard, "Button", "To &Clipboard", RECT{120, 158, 176, 172}, kTabStop, 0},
                         {IDCANCEL, "Button", "Cancel", RECT{182, 158, 232, 172}, kTabStop, 0}}});
}

// Only trailing spaces go; a text of nothing but spaces becomes empty.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Puts the text (CR LF line ends already in place) on the clipboard as it is.
void CopyText(HWND d, const std::string& text) {
  if (!OpenClipboard(d)) {
    WarnBox(d, dialog_text::kClipboardOpen);
    return;
  }
  EmptyClipboard();
  ClipboardData data;
  data.bytes.assign(text.begin(), text.end());
  // CF_TEXT data ends at a zero byte, so the terminator has to be part of the block.
  data.bytes.push_back(0);
  // A failure is reported but still runs on to CloseClipboard; a clipboard left open would block
  // other programs.
  if (!SetClipboardData(CF_TEXT, std::move(data))) WarnBox(d, dialog_text::kClipboardMemory);
  CloseClipboard();
}

}  // namespace

// A field stays empty when the family does not show it, and the dialog then leaves that control
// untouched.
AboutFields AboutFieldsFor(const AboutInfo& info) {
  AboutFields f;
  const DeviceGroups& g = info.groups;
  // An Ethernet instrument always counts as identified, another one only when at least one of its
  // five identity bytes is not zero.
  const bool identified = info.isEthernet || info.identity != std::array<std::uint8_t, 5>{};
  if (g.standardStream && !g.selectableModel && identified) {
    std::string serial;
    if (!info.isEthernet) {
      serial = BytesToHex(info.identity);
    } else if (g.t0Protocol || g.series91x) {
      char text[16];
      // The last digit depends on the family: for series 91x it is 1 when the option byte is 0,
      // otherwise it follows featureFlagA. Serial 0x1234 on a 91x with option byte 0 gives
      // "0000123401", ten characters that fit the buffer of 16.
      const int digit = g.series91x ? (info.optionByte == 0 ? 1 : 0) : (info.featureFlagA ? 1 : 0);
      std::snprintf(text, sizeof text, "%08X0%d", info.ethernetSerial, digit);
      serial = text;
    }
    // The serial is still empty for an Ethernet instrument of neither family, and then no serial
    // line appears.
    if (!serial.empty()) f.serial = FormatMessageText(LoadProgramText(0, dialog_text::kSerialNumber), {serial});
  }
  if (g.t0Protocol || g.series91x) {
    f.lastCalibrated = FormatMessageText(LoadProgramText(0, dialog_text::kLastCalibrated), {FormatDateTime(info.calibrationTime)});
    f.firmware = FormatMessageText(LoadProgramText(0, dialog_text::kFirmwareVersion), {info.firmware});
  }
  return f;
}

INT_PTR RunAboutDialog(HWND owner, const AboutInfo& info, const std::string& logoPath) {
  RegisterTemplates();
  LogoState logo;
  const AboutFields fields = AboutFieldsFor(info);
  const INT_PTR result = DialogBox("ABOUTBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetDlgItemText(d, kAboutVersion, Trimmed(LoadProgramText(d, dialog_text::kVersion)));
      if (!fields.serial.empty()) SetDlgItemText(d, kAboutSerial, fields.serial);
      if (!fields.lastCalibrated.empty()) SetDlgItemText(d, kAboutLastCalibrated, fields.lastCalibrated);
      if (!fields.firmware.empty()) SetDlgItemText(d, kAboutFirmware, fields.firmware);
      return TRUE;
    }
    if (msg == WM_DRAWITEM && wParam == static_cast<WPARAM>(kAboutLogo)) {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      // The file is loaded anew for each paint request, which is sound because the loader frees
      // the previous logo first. The window origin of (-16, -4) moves the picture 16 to the right
      // and 4 down inside the button.
      if (LoadBitmapFile(logo, logoPath) && item->hDC) DrawDib(*item->hDC, logo, -16, -4);
      return TRUE;
    }
    // The template has no Cancel button, but Escape arrives as IDCANCEL, so both commands close
    // the box.
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
      FreeLogo(logo);
      EndDialog(d, 1);
      return TRUE;
    }
    return FALSE;
  });
  // Also covers a dialog that ended without passing through the command branch; freeing an already
  // empty logo changes nothing.
  FreeLogo(logo);
  return result;
}

PropertiesInput PropertiesInputFor(const ProgramState& s, unsigned channel, const std::string& dataPath) {
  PropertiesInput in;
  in.channel = channel;
  for (unsigned i = 0; i < s.scanOrder.size(); ++i) {
    // There is no break, so the last match wins; a channel outside the scan order keeps the
    // default position.
    if (s.scanOrder[i] == channel) in.scanPosition = i;
  }
  // A channel number beyond the table gets a default record instead of reading past the end.
  in.record = channel < kChannelTableSize ? s.channels[channel] : ChannelRecord{};
  in.naming.recordCount = s.headerRecordCount;
  in.naming.fileKind = s.header.fileKind;
  in.naming.zeroBased = (s.header.fileFlags & kFileChannelsFromZero) != 0;
  in.naming.usbTextList = s.device.groups().usbTextList;
  in.scanInterval = s.header.sampleInterval;
  in.packedDivisors = (s.header.fileFlags & kFilePacked) != 0;
  // The total rate is the enabled channels divided by the scan interval: 4 channels at an interval
  // of 2 give 2. An interval of zero or less gives 0 and avoids the division.
  const double rate = in.scanInterval > 0 ? s.enabledCount() / in.scanInterval : 0;
  in.units = DefaultInputUnits(in.record, channel, UnitContext{in.naming.usbTextList, rate, s.enabledCount()});
  in.decimals = DecimalPlacesFor(in.record.calSlope);
  if (channel < s.parameterFile.annotations.size()) {
    const auto& a = s.parameterFile.annotations[channel];
    // An annotation may fill its array without a terminating zero, so the search is bounded and
    // the full size is used when none is found.
    const auto* end = static_cast<const char*>(std::memchr(a.data(), 0, a.size()));
    in.annotation = ui::oemToAnsi(std::string_view(a.data(), end ? static_cast<std::size_t>(end - a.data()) : a.size()));
  }
  in.filePath = dataPath;
  return in;
}

INT_PTR RunPropertiesDialog(HWND owner, const PropertiesInput& in, const EnabledChannels& enabled, ChannelStep& step) {
  RegisterTemplates();
  // Cleared first, so Cancel leaves no channel to reopen; the return value is -1 for the step
  // buttons as well and cannot tell them apart.
  step = ChannelStep{};
  const std::vector<std::string> lines = PropertiesLines(in);
  const int channel = static_cast<int>(in.channel);
  return DialogBox("PROPERTIESBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      static const int kTabStops[] = {100};
      SendDlgItemMessage(d, kPropertiesList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(kTabStops));
      for (const auto& line : lines) {
        SendDlgItemMessage(d, kPropertiesList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
      }
      // The scroll width is taken from the last line at 6 per character plus 6, so 50 characters
      // give 306. PropertiesLines must return at least one line.
      const int extent = static_cast<int>(lines.back().size()) * 6 + 6;
      SendDlgItemMessage(d, kPropertiesList, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
      const bool next = StepChannel(enabled, channel, +1) >= 0;
      const bool previous = StepChannel(enabled, channel, -1) >= 0;
      EnableWindow(GetDlgItem(d, kNextButton), next);
      EnableWindow(GetDlgItem(d, kPreviousButton), previous);
      // A disabled button cannot take the focus, so it goes to the first usable one of Next,
      // Previous and Cancel. Returning FALSE keeps the dialog manager from moving it again.
      SetFocus(GetDlgItem(d, next ? kNextButton : previous ? kPreviousButton : IDCANCEL));
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case kNextButton:
      case kPreviousButton: {
        const int direction = LOWORD(wParam) == kNextButton ? +1 : -1;
        step = {StepChannel(enabled, channel, direction), direction};
        EndDialog(d, -1);
        return TRUE;
      }
      case IDCANCEL: EndDialog(d, -1); return TRUE;
      case kPropertiesToClipboard: CopyText(d, PropertiesClipboardText(lines)); return TRUE;
      default: return FALSE;
    }
  });
}

}  // namespace kx::acq
