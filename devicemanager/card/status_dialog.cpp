// The Status dialog: its template, the query with its connection, and the rows.
#include "devicemanager/card/status_dialog.h"

#include <array>

#include "devicemanager/card/card_status.h"
#include "devicemanager/devices/entry_link.h"
#include "devicemanager/globals/global_helpers.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"
#include "ui/window/process_messages.h"

namespace kx::dm {
namespace {

using namespace ui;

// Queries the instrument's card and recording state and shows it as rows of caption and value. A
// row number i ties the parts together: kCaptions[i], the controls kStatusCaption + i and
// kStatusValue + i, and the i-th pointer in showRows must all mean the same row. ShowStatusDialog
// owns the CardStatusRows; query has RunStatusQuery fill them and showRows copy them into the
// controls, on opening and again on each press of the firmware caption.
constexpr std::array<const char*, kStatusRows> kCaptions = {
    "Available Free Memory", "Recording Status",  "Current position  in file", "Memory Configuration",
    "Number of Channels",    "Throughput Rate",   "Time of Oldest Data",       "Time to Memory Full",
    "Percent Full",          "Firmware Revision", "File Open?"};

void registerTemplate() {
  if (FindDialogTemplate(kStatusTemplate)) return;
  DialogTemplate t{kStatusTemplate, "Status", RECT{0, 0, 230, 190},
                   kFormStyle, {}};
  // Rows start at 8 and are 14 units apart, so the last one, row 10, spans 148 to 160 and clears
  // the OK button at 168. That row is made without WS_VISIBLE: its value is still written, but not
  // seen.
  for (int i = 0; i < kStatusRows; ++i) {
    const bool visible = i != kStatusRows - 1;
    const int top = 8 + 14 * i;
    const DWORD shown = visible ? DWORD{WS_VISIBLE} : DWORD{0};
    // A button sends WM_COMMAND when pressed, here with the id 4001 + 9 = 4010, which
    // ShowStatusDialog answers with a new query.
    if (i == kStatusFirmwareRow)
      t.items.push_back({kStatusCaption + i, "Button", kCaptions[i], RECT{8, top, 110, top + 12},
                         shown | WS_TABSTOP, 0});
    else
      t.items.push_back({kStatusCaption + i, "Static", kCaptions[i], RECT{8, top, 110, top + 12}, shown, 0});
    t.items.push_back({kStatusValue + i, "Static", kNotAvailable, RECT{114, top, 222, top + 12}, shown, 0});
  }
  t.items.push_back({IDOK, "Button", "OK", RECT{90, 168, 140, 182}, kTabStop | BS_DEFPUSHBUTTON, 0});
  RegisterDialogTemplate(t);
}

double secondsOf(TDateTime value) { return (value - kUnixEpochDays) * 86400.0; }

void showRows(HWND d, const CardStatusRows& rows) {
  // Fewer pointers than kStatusRows would still compile, but would leave the last ones null for
  // the loop below to dereference.
  const std::array<const std::string*, kStatusRows> values = {
      &rows.freeMemory, &rows.recording, &rows.position, &rows.configuration, &rows.channels, &rows.throughput,
      &rows.oldest,     &rows.full,      &rows.percent,  &rows.firmware,      &rows.fileOpen};
  for (int i = 0; i < kStatusRows; ++i) SetDlgItemText(d, kStatusValue + i, *values[static_cast<size_t>(i)]);
}

// The status query with its connection; the rows keep what an earlier query showed where this
// one does not reach.
void query(HWND d, CommandTransport& t, const TMyGlobals& entry, CardStatusRows& rows) {
  const int16_t portType = PortTypeOfAddress(t.state().SelectedAddress);
  if (portType == PORT_TCP) {
    const std::string error = ConnectEntryTcp(t, entry, IntToIP(t.state().SelectedAddress));
    if (!error.empty()) {
      MessageBox(d, error, "", MB_OK);
      // Leaving here skips both showRows and Disconnect, so the values on display stay.
      return;
    }
  }
  StatusQueryIo io;
  io.exchange = ExchangeOf(t, portType);
  io.message = [d](const std::string& text) { MessageBox(d, text, "", MB_OK); };
  io.nowUtc = [] { return secondsOf(NowUTC()); };
  io.dateTimeText = [](double utcSeconds) {
    // The inverse of secondsOf: 43200 seconds become half a day past kUnixEpochDays, which is then
    // turned into local time.
    return DateTimeText(UTCToLocalText(kUnixEpochDays + utcSeconds / 86400.0));
  };
  RunStatusQuery(io, rows);
  showRows(d, rows);
  ProcessMessages();
  if (portType == PORT_TCP) t.xport().Disconnect();
}

}  // namespace

void ShowStatusDialog(HWND owner, CommandTransport& transport, const TMyGlobals& entry) {
  registerTemplate();
  CardStatusRows rows;
  DialogBox(kStatusTemplate, owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      showRows(d, rows);
      query(d, transport, entry, rows);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case kStatusCaption + kStatusFirmwareRow:
        query(d, transport, entry, rows);
        return TRUE;
      case IDOK:
      case IDCANCEL:
        // The template has no Cancel button; by Win32 convention IDCANCEL arrives when Esc is
        // pressed.
        EndDialog(d, IDOK);
        return TRUE;
      default:
        return FALSE;
    }
  });
}

}  // namespace kx::dm
