// CHANSELBOX (see channel_select_dialog.h).
#include "acquisition/dialogs/channel_select_dialog.h"

#include "acquisition/control/channel_selection.h"
#include "acquisition/dialogs/mux_chan_sel.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/messages/message_boxes.h"

namespace kx::acq {
namespace {

using namespace ui;

// Runs a modal dialog in which a grid edits a private copy of the channel sets.
// RunChannelSelectDialog registers the template, attaches the grid to the copy and hands the copy
// back only when OK passes its checks. EditChannels wraps this for the program state: it takes the
// sets out, adds the rate-limit question, then stores and applies the result.
constexpr char kGridHelp[] =
    "Click or press Space to select (check) or deselect.\n"
    "Double click or press + in top row empty box to select differential.\n"
    "Click right or press I to select digital input.\n"
    "MUX letters occupy the expansion inputs.";

void RegisterTemplate() {
  // The grid's window class has to exist before DialogBox creates the control from the template.
  RegisterChannelGridClass();
  RegisterTemplateOnce({"CHANSELBOX", "Channel Selection", RECT{0, 0, 300, 200}, kDialogStyle,
                        {{kChannelGridControl, kChannelGridClass, kGridHelp, RECT{4, 4, 296, 176}, kTabStop, 0},
                         {IDOK, "Button", "OK", RECT{90, 180, 140, 194}, kTabStop | BS_DEFPUSHBUTTON, 0},
                         {IDCANCEL, "Button", "Cancel", RECT{160, 180, 210, 194}, kTabStop, 0}}});
}

}  // namespace

INT_PTR RunChannelSelectDialog(HWND owner, const ChannelGridRules& rules, bool bxVariant, ChannelSets& sets,
                               const AcceptChannelCount& acceptCount) {
  RegisterTemplate();
  // The grid edits this copy through a reference. Both locals outlive the dialog, because
  // DialogBox returns only after it has closed.
  ChannelSets working = sets;
  ChannelGrid grid(rules, working);
  return DialogBox("CHANSELBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      const HWND control = GetDlgItem(d, kChannelGridControl);
      if (rules.groups.usbTextList) SetWindowText(control, LoadProgramText(d, StringId::usbChannelHelp));
      AttachChannelGrid(control, &grid, GridDeviceName(rules.groups, bxVariant));
      SetFocus(control);
      // FALSE tells the dialog manager to keep the focus just set on the grid.
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case IDOK:
        if (working.enabledCount() == 0) {
          WarnBox(d, StringId::noChannelSelected);
          SetFocus(GetDlgItem(d, kChannelGridControl));
          return TRUE;
        }
        // An empty function means no further question; a refusal leaves the dialog open with the
        // choice intact.
        if (acceptCount && !acceptCount(d, working.enabledCount())) return TRUE;
        sets = working;
        EndDialog(d, 1);
        return TRUE;
      case IDCANCEL: EndDialog(d, 0); return TRUE;
      default: return FALSE;  // the grid's notifications among them
    }
  });
}

bool EditChannels(ProgramState& s, HWND owner) {
  ChannelSets sets = ChannelSetsOf(s);
  const AcceptChannelCount withinRateLimit = [&s](HWND d, unsigned n) { return ConfirmUsbRateLimit(s, d, n); };
  if (RunChannelSelectDialog(owner, GridRulesOf(s), s.device.bxVariant, sets, withinRateLimit) != 1) return false;
  // Stored before applying, since ApplyChannelSelection is given nothing but the program state.
  StoreChannelSets(s, sets);
  return ApplyChannelSelection(s) == 0;
}

}  // namespace kx::acq
