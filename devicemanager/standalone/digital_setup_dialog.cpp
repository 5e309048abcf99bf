// The Digital Setup dialog: which lines are inputs and which start high, read from and written
// to the instrument for its model.
#include "devicemanager/standalone/small_dialogs.h"
#include "devicemanager/standalone/digital_setup_dialog.h"

#include "devicemanager/devices/device_queries.h"
#include "devicemanager/devices/entry_link.h"
#include "devicemanager/logger/digital_setup.h"
#include "devicemanager/globals/number_text.h"
#include "devicemanager/standalone/logger_instrument.h"
#include "platform/ticks.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"

namespace kx::dm {

using namespace ui;

namespace {

// Lets the user choose direction and power-up level for up to eight digital lines. The template is
// registered once, with one row of two radio pairs per line. On opening, the dialog picks serial
// or TCP, fits the rows to the model, and loads two bytes, one for direction and one for levels,
// which it shows on the buttons. Clicks change only these bytes; OK writes both to the instrument
// and closes the dialog if that succeeds, while Cancel drops them.
void registerTemplate() {
  if (FindDialogTemplate(kDigitalSetupTemplate)) return;  // registered by an earlier opening
  constexpr DWORD tab = kTabStop;
  DialogTemplate t;
  t.name = kDigitalSetupTemplate;
  t.caption = "1";
  t.rect = RECT{0, 0, 230, 150};
  t.style = kFormStyle;
  t.items.push_back({-1, "Static", "Direction", RECT{40, 4, 130, 14}, WS_VISIBLE, 0});
  t.items.push_back({-1, "Static", "Power-up Default", RECT{136, 4, 226, 14}, WS_VISIBLE, 0});
  // Ids count from 1 but captions from 0, so row i belongs to line i - 1. Rows are 14 units apart:
  // row 1 starts at y 20, and row 8 covers 118 to 130, just above the buttons at 132.
  for (int i = 1; i <= 8; ++i) {
    const int y = 6 + 14 * i;
    t.items.push_back({kLineLabel + i, "Static", std::to_string(i - 1), RECT{8, y + 2, 34, y + 12}, WS_VISIBLE, 0});
    // WS_GROUP on Input and again on High gives each row two independent radio pairs, so choosing
    // a level does not clear the direction.
    t.items.push_back({kInputButton + i, "Button", "Input", RECT{40, y, 84, y + 12}, tab | WS_GROUP | BS_AUTORADIOBUTTON, 0});
    t.items.push_back({kOutputButton + i, "Button", "Output", RECT{86, y, 130, y + 12}, DWORD{WS_VISIBLE} | BS_AUTORADIOBUTTON, 0});
    t.items.push_back({kHighButton + i, "Button", "High", RECT{136, y, 180, y + 12}, tab | WS_GROUP | BS_AUTORADIOBUTTON, 0});
    t.items.push_back({kLowButton + i, "Button", "Low", RECT{182, y, 226, y + 12}, DWORD{WS_VISIBLE} | BS_AUTORADIOBUTTON, 0});
  }
  // WS_GROUP closes the Low button's group of the last row.
  t.items.push_back({IDOK, "Button", "OK", RECT{112, 132, 164, 146}, tab | WS_GROUP | BS_DEFPUSHBUTTON, 0});
  t.items.push_back({IDCANCEL, "Button", "Cancel", RECT{170, 132, 222, 146}, tab, 0});
  RegisterDialogTemplate(t);
}

// Lives for one showing of the dialog. direction_ and defaults_ are the working copy that clicks
// edit, and portType_ is settled in activate before any exchange with the instrument.
class DigitalSetupDialog {
 public:
  DigitalSetupDialog(const StandaloneSetup& setup, DeskState& desk, CommandTransport& transport,
                     DeviceQueries& queries, const TMyGlobals& entry)
      : setup_(setup), desk_(desk), transport_(transport), queries_(queries), entry_(entry) {}

  INT_PTR procedure(HWND d, UINT msg, WPARAM wParam) {
    switch (msg) {
      case WM_INITDIALOG:
        dialog_ = d;
        activate();
        // FALSE keeps the focus activate has set on OK; TRUE would let the dialog manager move it
        // to the first control.
        return FALSE;
      case WM_DESTROY:
        // portType_ starts as serial, so nothing is disconnected unless activate has chosen TCP.
        if (portType_ != PORT_SERIAL) transport_.xport().Disconnect();
        return FALSE;
      case WM_COMMAND:
        return command(LOWORD(wParam));
      default:
        return FALSE;
    }
  }

 private:
  void showRow(int line, bool visible) {
    for (int base : {kLineLabel, kInputButton, kOutputButton, kHighButton, kLowButton})
      ShowWindow(GetDlgItem(dialog_, base + line + 1), visible ? SW_SHOW : SW_HIDE);
  }

  // Only the four buttons are switched; the caption of a disabled line keeps its normal look.
  void enableLine(int line, bool enabled) {
    for (int base : {kInputButton, kOutputButton, kHighButton, kLowButton})
      EnableWindow(GetDlgItem(dialog_, base + line + 1), enabled);
  }

  void show(const std::vector<LineButton>& lines, int setBase, int clearBase) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // A line marked none keeps both its buttons as they are.
      if (lines[i] == LineButton::none) continue;
      const int line = static_cast<int>(i) + 1;
      // Both buttons of the pair are set explicitly, because CheckDlgButton does not clear the
      // partner as a click would.
      CheckDlgButton(dialog_, setBase + line, lines[i] == LineButton::set ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog_, clearBase + line, lines[i] == LineButton::clear ? BST_CHECKED : BST_UNCHECKED);
    }
  }

  // A memory byte as the dialog starts from it; an unreadable reply leaves the buttons as they
  // are and tells the user.
  std::uint8_t readByte(std::uint16_t address, bool* ok) {
    try {
      return ReadDigitalByte({transport_, queries_, portType_}, address);
    } catch (const ConversionError& e) {
      MessageBox(dialog_, e.what(), "", MB_OK);
      *ok = false;
      // The 0 is only a filler. The caller looks at ok, which this function sets to false but
      // never to true, so an earlier failure is not lost.
      return 0;
    }
  }

  void activate() {
    const std::int32_t address = desk_.SelectedAddress;
    // An address from 1 to 254 means a serial instrument; anything else, 0 included, is reached
    // over TCP with the entry's address text.
    if (address >= 1 && address <= 254) {
      portType_ = PORT_SERIAL;
      plat::Sleep(100);
    } else {
      portType_ = PORT_TCP;
      const std::string error = ConnectEntryTcp(transport_, entry_, entry_.ipText);
      // A failed connection does not close the dialog. The rows are still laid out for the model,
      // and OK checks the connection again.
      if (!error.empty()) MessageBox(dialog_, error, "", MB_OK);
    }
    const int model = entry_.modelCode;
    const DigitalLayout layout = DigitalLayoutFor(model);
    const DigitalLineUse use = DigitalLineUseFor(model, setup_.config);
    showRow(4, layout.row4Visible);
    for (int line = 5; line <= 7; ++line) showRow(line, layout.rows5to7Visible);
    enableLine(0, use.line0Enabled);
    enableLine(1, use.line1Enabled);

    // Without a connection there is nothing to read: the buttons stay as they are.
    bool ok = portType_ == PORT_SERIAL || transport_.xport().Connected();
    // Models that do not keep these bytes in memory start from 0 without a read, and ok stays as
    // it was.
    direction_ = layout.bytesInMemory ? readByte(kDigitalDirectionAddress, &ok) : 0;
    if (ok) show(ShowDirections(direction_, model, setup_.config), kInputButton, kOutputButton);
    // Skipped after a failed direction read, so the user gets one message, not two.
    defaults_ = layout.bytesInMemory && ok ? readByte(kDigitalDefaultAddress, &ok) : 0;
    if (ok) show(ShowDefaults(defaults_, model), kHighButton, kLowButton);
    SetFocus(GetDlgItem(dialog_, IDOK));
  }

  INT_PTR command(int id) {
    auto bit = [](int id, int base) { return static_cast<std::uint8_t>(1u << (id - base - 1)); };
    if (id > kInputButton && id <= kInputButton + 8) direction_ |= bit(id, kInputButton);
    else if (id > kOutputButton && id <= kOutputButton + 8) direction_ &= static_cast<std::uint8_t>(~bit(id, kOutputButton));
    else if (id > kHighButton && id <= kHighButton + 8) defaults_ |= bit(id, kHighButton);
    else if (id > kLowButton && id <= kLowButton + 8) defaults_ &= static_cast<std::uint8_t>(~bit(id, kLowButton));
    else if (id == IDOK) {
      transport_.gate().Run([this] {
        // Done only when the instrument was reached and holds the lines; otherwise the dialog
        // stays open with the user's choice, to try again or cancel.
        const bool reached = portType_ == PORT_SERIAL || transport_.xport().Connected();
        // The order of the test matters: without a connection the write is not attempted. A write
        // that reports failure ends in the same message.
        if (!reached || !WriteDigitalSetup({transport_, queries_, portType_}, entry_.modelCode, direction_, defaults_)) {
          MessageBox(dialog_, kCommunicationError, "", MB_OK);
          return;
        }
        MessageBox(dialog_, kDigitalSetupDone, "", MB_OK);
        EndDialog(dialog_, IDOK);
      });
    } else if (id == IDCANCEL) {
      EndDialog(dialog_, IDCANCEL);
    } else {
      // Not one of this dialog's ids, so the message is left to the default handling.
      return FALSE;
    }
    return TRUE;
  }

  const StandaloneSetup& setup_;
  DeskState& desk_;
  CommandTransport& transport_;
  DeviceQueries& queries_;
  const TMyGlobals& entry_;
  HWND dialog_ = 0;
  std::int16_t portType_ = PORT_SERIAL;
  std::uint8_t direction_ = 0;
  std::uint8_t defaults_ = 0;
};

}  // namespace

void RunDigitalSetup(HWND owner, const StandaloneSetup& setup, DeskState& desk, CommandTransport& transport,
                     DeviceQueries& queries, const TMyGlobals& entry) {
  registerTemplate();
  // The dialog object is local and captured by reference, which holds because DialogBox does not
  // return until the window is gone.
  DigitalSetupDialog dialog(setup, desk, transport, queries, entry);
  DialogBox(kDigitalSetupTemplate, owner,
            [&dialog](HWND d, UINT msg, WPARAM wParam, LPARAM) { return dialog.procedure(d, msg, wParam); });
}

}  // namespace kx::dm
