// The Stand-alone Setup dialog's template: the channel rows, the memory and rate groups, the
// buttons, and below the visible area the service controls.

#include "devicemanager/standalone/small_dialogs.h"
#include "devicemanager/standalone/config_form.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/menu.h"

namespace kx::dm {

using namespace ui;

// Builds the setup window once as data: a list of controls in dialog units, then a menu registered
// under the same name, which the form loads when the window opens. Later calls find the template
// and return before either is registered again. The order in which items are added is also the tab
// order and decides where each radio group begins and ends. The ids given here are the ones the
// form's command switch and box functions work with, so the rows must keep consecutive ids from
// their base.
void RegisterConfigFormTemplate() {
  if (FindDialogTemplate(kConfigFormTemplate)) return;  // registered by an earlier opening
  constexpr DWORD tab = kTabStop;
  // Lacks WS_VISIBLE, so a control with this style is created hidden. It can still be read and
  // checked through its id, as the form does with kMultipleFilesBox.
  constexpr DWORD hiddenTab = WS_TABSTOP;
  DialogTemplate t;
  t.name = kConfigFormTemplate;
  t.caption = "Stand-alone Setup";
  t.rect = RECT{0, 0, 316, 196};  // the service controls below y 196 stay outside
  t.style = kFormStyle | WS_MINIMIZEBOX;
  // Only the edit fields pass a limit; the other controls keep 0.
  auto add = [&](int id, const char* cls, const std::string& text, RECT r, DWORD style, int limit = 0) {
    t.items.push_back({id, cls, text, r, style, limit});
  };
  add(kDescriptionLabel, "Static", "Settings Description: ", RECT{8, 4, 308, 14}, WS_VISIBLE);
  // Group boxes are only frames. This one encloses the three row frames below it, so moving a row
  // means checking both rectangles.
  add(kChannelGroup, "Button", "Channels", RECT{4, 14, 312, 102}, DWORD{WS_VISIBLE} | BS_GROUPBOX);
  add(kPlusGroup, "Button", "Diff +  Inputs", RECT{8, 22, 308, 46}, DWORD{WS_VISIBLE} | BS_GROUPBOX);
  add(kMinusGroup, "Button", "Diff - Inputs", RECT{8, 48, 308, 72}, DWORD{WS_VISIBLE} | BS_GROUPBOX);
  add(kModeGroup, "Button", "Mode", RECT{8, 74, 308, 98}, DWORD{WS_VISIBLE} | BS_GROUPBOX);
  for (int k = 0; k < kPairs; ++k) {
    // Columns are 36 units apart and 34 wide, leaving a gap of 2. Pair 0 covers 14 to 48 and pair
    // 7 covers 266 to 300, inside the frames that end at 308.
    const int x = 14 + 36 * k;
    add(kPlusBox + k, "Button", std::to_string(k + 1), RECT{x, 32, x + 34, 42}, tab | BS_AUTOCHECKBOX);
    // The minus captions continue the numbering of the plus row: pair 0 shows 1 and 9, pair 7
    // shows 8 and 16.
    add(kMinusBox + k, "Button", std::to_string(k + 9), RECT{x, 58, x + 34, 68}, tab | BS_AUTOCHECKBOX);
    // The height of a combo box includes its opened list. Closed, it takes one line inside the
    // Mode frame; the rest of the 40 units is room for the two entries.
    add(kModeBox + k, "ComboBox", "", RECT{x, 83, x + 34, 123}, tab | CBS_DROPDOWNLIST);
  }
  add(kStatusLabel, "Static", "", RECT{8, 104, 308, 114}, WS_VISIBLE);
  add(kMemoryGroup, "Button", "Memory", RECT{4, 116, 156, 172}, DWORD{WS_VISIBLE} | BS_GROUPBOX);
  // WS_GROUP starts the radio group, which lasts until the next control carrying that style.
  // Circular and close-at-end thus switch each other off, and the arrow keys move between them.
  add(kCircular, "Button", "Circular Memory", RECT{10, 126, 150, 136}, tab | WS_GROUP | BS_AUTORADIOBUTTON);
  add(kCloseAtEnd, "Button", "Close file at end of MMC", RECT{10, 138, 150, 148}, DWORD{WS_VISIBLE} | BS_AUTORADIOBUTTON);
  // WS_GROUP here ends the radio pair above, keeping the check boxes out of it.
  add(kNewFileOnPowerLoss, "Button", "Start new file on power interruption", RECT{10, 150, 150, 160},
      tab | WS_GROUP | BS_AUTOCHECKBOX);
  add(kMultipleFilesBox, "Button", "Enable multiple files on MMC", RECT{10, 160, 150, 170}, hiddenTab | BS_AUTOCHECKBOX);
  add(kRateGroup, "Button", "Sample Rate", RECT{160, 116, 312, 172}, DWORD{WS_VISIBLE} | BS_GROUPBOX);
  // Labels whose text never changes share the id -1, since no code looks them up.
  add(-1, "Static", "Throughput:", RECT{166, 126, 222, 136}, WS_VISIBLE);
  add(kThroughputLabel, "Static", "", RECT{224, 126, 308, 136}, WS_VISIBLE);
  add(-1, "Static", "Per channel:", RECT{166, 138, 222, 148}, WS_VISIBLE);
  add(kPerChannelLabel, "Static", "", RECT{224, 138, 308, 148}, WS_VISIBLE);
  add(kChangeRate, "Button", "Change Sample Rate", RECT{166, 152, 306, 166}, tab);
  add(kRemoteOptions, "Button", "Remote Options", RECT{4, 178, 78, 192}, tab);
  add(kSetClock, "Button", "Set Instrument Clock", RECT{82, 178, 160, 192}, tab);
  // As the default button, this one is pressed by Enter when no other push button has the focus.
  add(kConfigure, "Button", "Configure Instrument", RECT{164, 178, 242, 192}, tab | BS_DEFPUSHBUTTON);
  add(IDCANCEL, "Button", "Close", RECT{246, 178, 312, 192}, tab);

  // Service controls.
  add(-1, "Static", "Address", RECT{4, 204, 40, 214}, WS_VISIBLE);
  add(kFramAddress, "Edit", "0600", RECT{44, 202, 84, 214}, tab | WS_BORDER, 4);
  add(-1, "Static", "Data", RECT{90, 204, 110, 214}, WS_VISIBLE);
  add(kFramData, "Edit", "0010", RECT{114, 202, 154, 214}, tab | WS_BORDER, 4);
  add(kBinaryOutput, "Button", "Binary Output", RECT{160, 202, 230, 214}, tab | BS_AUTOCHECKBOX);
  add(kReadFram, "Button", "Read FRAM", RECT{4, 218, 64, 232}, tab);
  add(kWriteFram, "Button", "Write FRAM", RECT{68, 218, 128, 232}, tab);
  add(kCommandText, "Edit", "Z0", RECT{132, 218, 192, 230}, tab | WS_BORDER, 16);
  add(kSendCommand, "Button", "Send Command", RECT{196, 218, 256, 232}, tab);
  add(kServiceList, "ListBox", "", RECT{4, 236, 256, 300}, tab | WS_BORDER | WS_VSCROLL);
  add(kClearList, "Button", "Clear List", RECT{260, 236, 312, 250}, tab);
  add(kPortText, "Edit", "1", RECT{260, 254, 312, 266}, tab | WS_BORDER, 2);
  add(kSettingsText, "Edit", "38400,n,8,1", RECT{260, 270, 312, 282}, tab | WS_BORDER, 16);
  add(kOpenCom, "Button", "Open COM", RECT{260, 286, 312, 300}, tab);
  add(kCloseCom, "Button", "Close COM", RECT{260, 304, 312, 318}, tab);
  add(kButton10, "Button", "Button10", RECT{4, 304, 64, 318}, tab);
  add(kConfigureDigital, "Button", "Configure Digital Channel", RECT{68, 304, 176, 318}, hiddenTab);
  // Comes after the last add, when the list of items is complete.
  RegisterDialogTemplate(t);

  // The ids reach the form as WM_COMMAND, like those of buttons, so they must differ from the
  // control ids. The procedure loads this menu by the template's name.
  RegisterMenuTemplate(kConfigFormTemplate,
                       {{"&Settings", 0, 0,
                         {{"&Load Settings", kLoadSettings}, {"&Save Settings", kSaveSettings},
                          {"Save Settings &As..", kSaveSettingsAs}}},
                        {"&Help", 0, 0, {{"&Access Help", kAccessHelp}}}});
}

}  // namespace kx::dm
