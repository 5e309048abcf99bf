// The service controls of the Stand-alone Setup dialog, outside its visible area: a raw memory
// read and write and a free command, each sent only from checked field values.
#include "devicemanager/globals/number_text.h"
#include "devicemanager/logger/service_commands.h"
#include "devicemanager/standalone/config_form.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/sound.h"

namespace kx::dm {

using namespace ui;

namespace {

void addLine(HWND dialog, const std::string& line) {
  SendDlgItemMessage(dialog, kServiceList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

// Raw bytes as upper-case hexadecimal pairs, so that a binary reply reads in a list.
std::string hexBytes(const std::string& bytes) {
  std::string text;
  for (unsigned char b : bytes) text += (text.empty() ? "" : " ") + HexText(b, 2);
  return text;
}

}  // namespace

void ConfigForm::readFram() {
  const auto request = ServiceReadRequest(GetDlgItemText(dialog_, kFramAddress), GetDlgItemText(dialog_, kFramData));
  if (!request) {
    MessageBeep(0);
    return;
  }
  const bool binary = IsDlgButtonChecked(dialog_, kBinaryOutput) == BST_CHECKED;
  const std::string reply = queries_.ReadDeviceMemory(request->address, entry_.portType, binary, request->count).data;
  addLine(dialog_, binary ? hexBytes(reply) : reply);
}

void ConfigForm::writeFram() {
  const auto commands = ServiceWriteCommands(GetDlgItemText(dialog_, kFramAddress), GetDlgItemText(dialog_, kFramData),
                                             IsDlgButtonChecked(dialog_, kBinaryOutput) == BST_CHECKED);
  if (!commands) {
    MessageBeep(0);
    return;
  }
  const std::string nul(1, NUL);
  transport_.WriteSerialText(nul);
  transport_.WriteSerialText((*commands)[0]);
  transport_.WriteSerialText(nul);
  transport_.WriteSerialText((*commands)[1]);
  transport_.WaitStep(50);
  transport_.WaitStep(100);
  addLine(dialog_, "");
}

void ConfigForm::sendServiceCommand() {
  const auto command = ServiceCommandText(GetDlgItemText(dialog_, kCommandText));
  if (!command) {
    MessageBeep(0);
    return;
  }
  transport_.SendCommand(*command, 100, PORT_SERIAL);
  transport_.WaitStep(100);
  addLine(dialog_, "");
}

void ConfigForm::openCom() {
  const auto choice = ServicePortChoice(GetDlgItemText(dialog_, kPortText), GetDlgItemText(dialog_, kSettingsText));
  if (!choice) {
    MessageBeep(0);
    return;
  }
  setup_.servicePort = choice->port;
  setup_.serviceSettings = choice->settings;
  SetWindowPos(dialog_, 0, 0, 0, 520, 600, SWP_NOMOVE | SWP_NOZORDER);
}

}  // namespace kx::dm
