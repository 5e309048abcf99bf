// The firmware upload dialog.
#include "devicemanager/firmware/upload_dialog.h"

#include <string>

#include "devicemanager/devices/entry_link.h"
#include "devicemanager/firmware/firmware_file.h"
#include "devicemanager/firmware/firmware_upload.h"
#include "devicemanager/globals/number_text.h"
#include "platform/file.h"
#include "platform/ticks.h"
#include "ui/window/common_dialogs.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/input_state.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"
#include "ui/window/process_messages.h"

namespace kx::dm {
namespace {

using namespace ui;

// The template lookup makes repeated calls harmless, so ShowFirmwareUpload can call this at each
// opening.
void registerTemplate() {
  if (FindDialogTemplate(kUploadTemplate)) return;
  const DWORD tab = kTabStop;
  RegisterDialogTemplate({kUploadTemplate, "Upload Status", RECT{0, 0, 240, 92},
                          DWORD{WS_POPUP} | WS_BORDER | DS_MODALFRAME,
                          {{-1, "Static", "Open File:", RECT{8, 6, 100, 16}, WS_VISIBLE, 0},
                           {kUploadFileName, "Edit", "", RECT{8, 18, 180, 30}, tab | WS_BORDER | ES_AUTOHSCROLL, 260},
                           {kUploadBrowse, "Button", "Browse", RECT{184, 17, 232, 31}, tab, 0},
                           {-1, "Static", "Line#", RECT{8, 40, 40, 50}, WS_VISIBLE, 0},
                           {kUploadProgress, "Static", "", RECT{42, 40, 232, 50}, WS_VISIBLE, 0},
                           {kUploadNow, "Button", "Upload Now", RECT{60, 68, 130, 82}, tab | BS_DEFPUSHBUTTON, 0},
                           {IDCANCEL, "Button", "Cancel", RECT{140, 68, 200, 82}, tab, 0}}});
}

// Holds what one showing of the dialog needs. The transport is used by reference and must outlive
// the dialog; the entry is a copy.
class FirmwareUpload {
 public:
  FirmwareUpload(CommandTransport& t, const TMyGlobals& entry) : t_(t), entry_(entry) {}
  INT_PTR handle(HWND d, UINT msg, WPARAM wParam);

 private:
  void enable(HWND d, bool on) {
    for (int id : {int{kUploadBrowse}, int{kUploadNow}, int{IDCANCEL}}) EnableWindow(GetDlgItem(d, id), on ? TRUE : FALSE);
  }
  void tell(HWND d, const std::string& text) { MessageBox(d, text, "", MB_OK); }
  void browse(HWND d);
  void upload(HWND d);
  // Runs the checked file; the message that ends it.
  std::string send(HWND d, int16_t portType, const FirmwareFile& file, std::uint64_t start);

  CommandTransport& t_;
  TMyGlobals entry_;
  // Needed besides the disabled buttons: Escape reaches handle() as a command without a button
  // click. A failed TCP connection clears it too, so that another try can start.
  bool running_ = false;  // from Upload Now to the dialog's end
};

void FirmwareUpload::browse(HWND d) {
  OPENFILENAME ofn;
  ofn.hwndOwner = d;
  // The explicit length keeps the embedded nulls: 17 characters and a null, 5 characters and a
  // null, then the literal's own terminator make 25, and the two nulls at the end close the filter
  // list.
  ofn.lpstrFilter = std::string("Hex Files (*.hex)\0*.hex\0", 25);
  ofn.lpstrFile = "*.hex";
  ofn.lpstrDefExt = "hex";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileName(&ofn)) return;
  if (!HasHexExtension(ofn.lpstrFile)) {
    tell(d, kSelectOnlyHexFile);
    return;
  }
  if (!ofn.lpstrFile.empty()) SetDlgItemText(d, kUploadFileName, ofn.lpstrFile);
}

// Starts the loader, then lets UploadFirmware drive the transfer through the three callbacks in
// `io`. Nothing is shown from here: the returned text goes into upload()'s closing message.
std::string FirmwareUpload::send(HWND d, int16_t portType, const FirmwareFile& file, std::uint64_t start) {
  t_.SendCommand(kFirmwareLoaderStart, kFirmwareLineMode, portType);  // a failure is ignored
  FirmwareUploadIo io;
  // The result tells UploadFirmware whether to go on. It belongs to the last reply, so it must be
  // read before another command is sent.
  io.send = [this, portType](const std::string& line) {
    t_.SendCommand(line, kFirmwareLineMode, portType);
    return t_.LastReplyAcknowledged();
  };
  // Handling queued messages between lines keeps the window painted, but it also lets clicks and
  // Escape into handle() while this upload is still on the stack.
  io.progress = [d](int, const std::string& text) {
    SetDlgItemText(d, kUploadProgress, text);
    ProcessMessages();
  };
  io.log = [this](const std::string& line) { t_.log().Debug(line); };
  const FirmwareOutcome outcome = UploadFirmware(io, file);
  switch (outcome.result) {
    case FirmwareResult::Done: return FirmwareLoadedText(plat::GetTickCount64() - start);
    case FirmwareResult::NotAcknowledged:
      // A connection that ended is told apart from a loader that did not answer.
      if (portType == PORT_TCP && !t_.xport().Connected()) return LinkLostText(outcome.linesSent + 1);
      return NotAcknowledgedText(outcome.linesSent + 1);
  }
  return "";
}

// A bad name or a failed connection returns early and leaves the dialog open. From the file
// reading on, each outcome, a refused file included, shows one message and closes the dialog.
void FirmwareUpload::upload(HWND d) {
  const std::string name = GetDlgItemText(d, kUploadFileName);
  if (!FileNameBoxValid(name)) {
    tell(d, kSelectValidHexFile);
    return;
  }
  // From here to its end the upload cannot be left: Cancel, Browse and Upload Now are off.
  enable(d, false);
  running_ = true;
  // Taken before connecting, so the time reported at the end includes the connection and the file
  // checks.
  const std::uint64_t start = plat::GetTickCount64();
  // The address value, not the entry's portType, selects the connection here. Text that gives no
  // integer counts as address 0.
  t_.state().SelectedAddress = ParseInteger(entry_.addressText).value_or(0);
  const int16_t portType = PortTypeOfAddress(t_.state().SelectedAddress);
  t_.state().currentPortType = portType;
  if (portType == PORT_TCP) {
    const std::string error = ConnectEntryTcp(t_, entry_, IntToIP(t_.state().SelectedAddress));
    if (!error.empty()) {
      tell(d, error);
      running_ = false;
      enable(d, true);
      return;
    }
  }
  plat::Sleep(100);
  const ui::WaitCursor wait;  // until the dialog closes
  std::string ending;
  std::string text;
  if (!plat::ReadWholeFile(name, &text)) {
    ending = "Unable to open " + name;
  } else {
    const FirmwareFile file = ReadFirmwareText(text);
    if (!file.hasMarker) ending = NotValidHexText(name);
    else if (!file.problem.empty()) ending = BadRecordText(name, file.badLine, file.problem);
    else if (!FirmwareNameFitsPort(name, portType)) ending = NotForThisDeviceText(name);
    else ending = send(d, portType, file, start);
  }
  tell(d, ending);
  // The connection was made before the file was read, so a refused file has to pass here as well.
  // It stays open until the user has closed the message.
  if (portType == PORT_TCP) t_.xport().Disconnect();
  running_ = false;
  EndDialog(d, IDOK);
}

INT_PTR FirmwareUpload::handle(HWND d, UINT msg, WPARAM wParam) {
  if (msg == WM_INITDIALOG) {
    enable(d, true);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case kUploadBrowse: browse(d); return TRUE;
    case kUploadNow:
      // A second Upload Now handled during send() would otherwise start an upload inside the
      // running one.
      if (!running_) upload(d);
      return TRUE;
    case IDCANCEL:
      if (!running_) EndDialog(d, IDCANCEL);  // no leaving an upload that runs (Escape)
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// DialogBox returns only after the dialog has closed, so the callback may hold the local object by
// reference.
void ShowFirmwareUpload(HWND owner, CommandTransport& transport, const TMyGlobals& entry) {
  registerTemplate();
  FirmwareUpload dialog(transport, entry);
  DialogBox(kUploadTemplate, owner,
            [&dialog](HWND d, UINT msg, WPARAM wParam, LPARAM) { return dialog.handle(d, msg, wParam); });
}

}  // namespace kx::dm
