// The card's file list window.
#include <cstdio>

#include "devicemanager/card/card_listing.h"
#include "devicemanager/card/upload_dialogs.h"
#include "devicemanager/devices/entry_link.h"
#include "devicemanager/globals/global_helpers.h"
#include "devicemanager/globals/number_text.h"
#include "platform/ticks.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"

namespace kx::dm {
namespace {

using namespace ui;

// Shows the files on an instrument's card and hands the chosen one to the range window. On
// WM_INITDIALOG the dialog procedure opens the port of a serial instrument, reads the listing and
// fills the list box in the order of listing.files, so that a row's index is also the index of its
// file. The listing lives in ShowCardFileList's frame, where the later button commands find it.
// Cancel, and a listing that asks for closing, go through one lambda that releases the entry
// before it ends the dialog.
void registerTemplate() {
  if (FindDialogTemplate(kFileListTemplate)) return;
  const DWORD tab = kTabStop;
  // LBS_NOTIFY makes the list report selection changes, which the kFileList case needs, and
  // LBS_USETABSTOPS makes it expand the tabs that rowText puts between the columns. Without
  // LBS_SORT the rows stay in the order they were added, on which the upload's lookup by index
  // relies.
  RegisterDialogTemplate({kFileListTemplate, "Upload Data", RECT{0, 0, 300, 170},
                          kFormStyle,
                          {{kFileList, "ListBox", "", RECT{8, 6, 292, 140},
                            tab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_USETABSTOPS, 0},
                           {kFileListUpload, "Button", "Upload Data", RECT{150, 148, 220, 162}, tab | BS_DEFPUSHBUTTON, 0},
                           {IDCANCEL, "Button", "Cancel", RECT{226, 148, 292, 162}, tab, 0}}});
}

std::string rowText(const CardFileEntry& file) {
  return file.name + "\t" + std::to_string(file.size) + "\t" + DateTimeText(UTCToLocalText(file.timeStamp));
}

}  // namespace

void ShowCardFileList(HWND owner, CommandTransport& t, const TMyGlobals& entry, int row) {
  (void)row;
  registerTemplate();
  const int16_t portType = entry.portType;
  CardListing listing;
  DialogBox(kFileListTemplate, owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    const auto close = [&] {
      ReleaseEntry(t, portType == PORT_SERIAL ? PORT_SERIAL : PORT_TCP);
      EndDialog(d, IDCANCEL);
    };
    if (msg == WM_INITDIALOG) {
      // A report-style list: name, size and creation time in columns under their captions.
      std::vector<int> stops{74, 144};
      SendDlgItemMessage(d, kFileList, LB_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data()));
      SetListColumnCaptions(GetDlgItem(d, kFileList), {"Filename", "File Size", "File Created"});
      SendDlgItemMessage(d, kFileList, LB_RESETCONTENT, 0, 0);
      EnableWindow(GetDlgItem(d, kFileListUpload), FALSE);
      if (portType == PORT_SERIAL) {
        try {
          OpenEntryPort(t, entry.address);
        } catch (const EComError& e) {
          MessageBox(d, e.what(), "", MB_OK);
          // The port did not open, so the dialog ends without the ReleaseEntry that close() would
          // do.
          EndDialog(d, IDCANCEL);
          return TRUE;
        }
        plat::Sleep(100);
      } else if (portType != PORT_TCP) {
        MessageBox(d, "Invalid port type = " + std::to_string(portType), "", MB_OK);
      }
      SetWindowText(d, "Upload Data for " + entry.description);
      listing = ReadCardListing(ExchangeOf(t, EntryPortType(entry)),
                                [d](const std::string& text) { MessageBox(d, text, "", MB_OK); },
                                entry.firmwareRevision);
      if (listing.close) {
        close();
        return TRUE;
      }
      for (const CardFileEntry& file : listing.files)
        SendDlgItemMessage(d, kFileList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rowText(file).c_str()));
      // With no files the Upload button stays disabled as set above, and the window stays open.
      if (!listing.files.empty()) {
        SendDlgItemMessage(d, kFileList, LB_SETCURSEL, 0, 0);
        EnableWindow(GetDlgItem(d, kFileListUpload), TRUE);
        SetFocus(GetDlgItem(d, kFileList));
      }
      // FALSE keeps the focus set above; by the Win32 rule, TRUE would let the dialog choose the
      // control.
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case kFileList: {
        const LRESULT selected = SendDlgItemMessage(d, kFileList, LB_GETCURSEL, 0, 0);
        EnableWindow(GetDlgItem(d, kFileListUpload), selected != LB_ERR);
        return TRUE;
      }
      case kFileListUpload: {
        const LRESULT selected = SendDlgItemMessage(d, kFileList, LB_GETCURSEL, 0, 0);
        // LB_ERR is negative, so it is tested before the cast to an unsigned index.
        if (selected == LB_ERR || static_cast<size_t>(selected) >= listing.files.size()) return TRUE;
        ShowSelectRange(d, t, EntryPortType(entry), listing.volume, listing.files[static_cast<size_t>(selected)],
                        t.state().programFolder);
        return TRUE;
      }
      case IDCANCEL:
        close();
        return TRUE;
      default:
        return FALSE;
    }
  });
}

}  // namespace kx::dm
