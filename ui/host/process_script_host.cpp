// The process script host (see process_script_host.h).
#include "ui/host/process_script_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/ticks.h"
#include "ui/draw/pdf_print_sink.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/sound.h"

namespace ui {

namespace {

// Answers a program's modal requests from prepared lists, so that it runs unattended. The
// constructor cuts the lists into queues, dropping empty items, and the show methods take the
// front answer and pass the result to `done` before they return. Dialogs are matched by template
// name instead: answerFromEntry uses up one entry and plays its actions into the dialog, and
// dialogShown repeats this until the dialog has ended or no entry is left. A path given for a
// print dialog travels as the device name to openPrinter, which writes the PDF there.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, separator)) {
    if (!item.empty()) parts.push_back(item);
  }
  return parts;
}

// The file answer that takes the name the dialog offers.
constexpr char kOfferedName[] = "=";

// Sends the command the button would send its parent, without going through the button. A dialog
// that has no Cancel button therefore still receives IDCANCEL.
void PressButton(HWND dialog, int id) {
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED),
              static_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace

ProcessScriptHost::ProcessScriptHost(std::string recordPath, const std::string& answers,
                                     const std::string& dialogAnswers, const std::string& fileAnswers,
                                     const std::string& soundRecordPath, const std::string& printAnswers)
    : recordPath_(std::move(recordPath)), recordsSounds_(!soundRecordPath.empty()) {
  // Text that is not a number becomes 0, which showMessageBox takes as "use the default".
  for (const std::string& item : Split(answers, ',')) answers_.push_back(std::atoi(item.c_str()));
  for (const std::string& path : Split(fileAnswers, ';')) fileAnswers_.push_back(path);
  for (const std::string& path : Split(printAnswers, ';')) printAnswers_.push_back(path);
  for (const std::string& entry : Split(dialogAnswers, ';')) {
    const auto colon = entry.find(':');
    // An entry without a colon names no template and is skipped silently.
    if (colon == std::string::npos) continue;
    // "FILESIZEBOX:101=5000,1" gives the actions "101=5000" and "1". "SEARCHINGBOX:" gives no
    // actions but still counts as an entry. Spaces are kept, so they would become part of the
    // name.
    dialogEntries_.push_back({entry.substr(0, colon), Split(entry.substr(colon + 1), ',')});
  }
  if (recordsSounds_) {
    // The path is captured by value because the player runs long after the constructor's arguments
    // are gone.
    SetSoundPlayer([path = soundRecordPath](const SoundRecord& r) {
      // Indexed by the record's kind, so the order must match the enumeration.
      static constexpr const char* kKinds[] = {"MessageBeep", "Beep", "PlaySound"};
      char value[16];
      std::snprintf(value, sizeof value, "%X", r.kind == SoundRecord::Kind::Beep ? r.frequency : r.type);
      std::ofstream out(path, std::ios::app);
      out << "SOUND|" << kKinds[static_cast<int>(r.kind)] << '|' << value << '|' << r.name << '\n';
    });
  }
}

ProcessScriptHost::~ProcessScriptHost() {
  // Without a sound record no player was set here, so one set elsewhere must be left alone.
  if (recordsSounds_) SetSoundPlayer(nullptr);
}

std::unique_ptr<ProcessScriptHost> ProcessScriptHost::FromEnvironment() {
  const char* kind = std::getenv("KX_UI_HOST");
  if (kind == nullptr || std::string(kind) != "script") return nullptr;
  const char* record = std::getenv("KX_UI_BOX_RECORD");
  const char* answers = std::getenv("KX_UI_BOX_ANSWERS");
  const char* dialogs = std::getenv("KX_UI_DIALOG_ANSWERS");
  const char* files = std::getenv("KX_UI_FILE_ANSWERS");
  const char* sounds = std::getenv("KX_UI_SOUND_RECORD");
  const char* printers = std::getenv("KX_UI_PRINT_ANSWERS");
  // Unset variables arrive as null, from which a std::string must not be built; an empty string
  // turns that list or record off.
  return std::make_unique<ProcessScriptHost>(record ? record : "", answers ? answers : "",
                                             dialogs ? dialogs : "", files ? files : "",
                                             sounds ? sounds : "", printers ? printers : "");
}

DWORD ProcessScriptHost::tickCount() { return plat::GetTickCount(); }

void ProcessScriptHost::record(const std::string& line) const {
  if (recordPath_.empty()) return;
  // Opening in append mode and closing for each line puts the line in the file at once, so it can
  // be read while the program still runs.
  std::ofstream out(recordPath_, std::ios::app);
  out << line << '\n';
}

bool ProcessScriptHost::answerFromEntry(HWND dialog, const std::string& templateName) {
  auto it = std::find_if(dialogEntries_.begin(), dialogEntries_.end(),
                         [&](const DialogEntry& e) { return e.templateName == templateName; });
  if (it == dialogEntries_.end()) return false;
  // Copied and erased before the first action, because a sent message can open another dialog,
  // which comes back into this function and changes the list.
  const std::vector<std::string> actions = it->actions;
  dialogEntries_.erase(it);
  for (const std::string& action : actions) {
    // An earlier key or command may have ended the dialog; the remaining actions are dropped.
    if (IsDialogEnded(dialog)) break;
    const auto equals = action.find('=');
    // atoi stops at the first character that is not a digit, so "101=5000" and "101+" both give
    // 101.
    const int id = std::atoi(action.c_str());
    if (action.rfind("key:", 0) == 0) {
      // A key (its virtual-key code) pressed in the control that has the focus.
      const auto vk = static_cast<WPARAM>(std::atoi(action.c_str() + 4));
      const HWND focused = GetFocus();
      const HWND target = focused ? focused : dialog;
      SendMessage(target, WM_KEYDOWN, vk, 1);
      // Repeat count 1 with bits 30 and 31 set: the key was down and is now released.
      SendMessage(target, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    } else if (equals != std::string::npos) {
      // Tested before the '+' and '-' endings, so "101=5-" sets the text "5-" instead of clearing
      // a check. "101=" empties the item.
      SetDlgItemText(dialog, id, action.substr(equals + 1));
    } else if (action.back() == '+' || action.back() == '-') {
      // Sets the state directly, so the dialog gets no click notification. Taking back() relies on
      // Split having dropped empty actions.
      CheckDlgButton(dialog, id, action.back() == '+' ? BST_CHECKED : BST_UNCHECKED);
    } else {
      PressButton(dialog, id);
      // A press closes the entry; actions written after it are not run. The next entry for the
      // template serves a dialog that stays open.
      break;
    }
  }
  return true;
}

void ProcessScriptHost::dialogShown(HWND dialog, const std::string& templateName) {
  record("DIALOG|" + templateName);
  // Answered here, before the dialog's modal loop starts: the loop ends at once when the answer
  // ended the dialog. A refused answer (a box, the dialog stays) takes the template's next entry.
  while (!IsDialogEnded(dialog) && answerFromEntry(dialog, templateName)) {
  }
  // The program's own cancel handling gets its chance first; EndDialog below is for a dialog that
  // ignores or refuses it.
  if (!IsDialogEnded(dialog)) PressButton(dialog, IDCANCEL);
  if (!IsDialogEnded(dialog)) EndDialog(dialog, IDCANCEL);
}

void ProcessScriptHost::modelessDialogShown(HWND dialog, const std::string& templateName) {
  // Checked before recording, so an unlisted modeless dialog leaves no line. A listed one uses a
  // single entry and is not cancelled afterwards.
  const bool named = std::any_of(dialogEntries_.begin(), dialogEntries_.end(),
                                 [&](const DialogEntry& e) { return e.templateName == templateName; });
  if (!named) return;
  record("DIALOG|" + templateName);
  answerFromEntry(dialog, templateName);
}

void ProcessScriptHost::showMessageBox(const MessageBoxRequest& request, std::function<void(int)> done) {
  char type[16];
  std::snprintf(type, sizeof type, "%X", request.type);
  record(std::string(type) + '|' + request.caption + '|' + request.text);
  int answer = MessageBoxDefaultResult(request.type);
  if (!answers_.empty()) {
    // 0 keeps the box's default but still uses up its place: with "0,2" the first box gets its
    // default and the second gets 2.
    if (answers_.front() != 0) answer = answers_.front();
    answers_.pop_front();
  }
  done(answer);
}

void ProcessScriptHost::showFileDialog(const FileDialogRequest& request, std::function<void(FileDialogResult)> done) {
  record("FILEDIALOG|" + request.title + '|' + request.fileName);
  FileDialogResult result;
  if (!fileAnswers_.empty()) {
    result.ok = true;
    result.path = fileAnswers_.front();
    result.filterIndex = request.filterIndex;
    fileAnswers_.pop_front();
    if (result.path == kOfferedName) {
      const bool hasFolder = request.fileName.find_first_of("/\\") != std::string::npos;
      // "=" with the name "a.txt" and the folder "out" gives "out/a.txt"; "sub/a.txt" already has
      // a folder and stays as it is.
      result.path = hasFolder || request.initialFolder.empty() ? request.fileName
                                                              : request.initialFolder + "/" + request.fileName;
      // With no name on offer there is nothing to accept, so "=" counts as Cancel.
      result.ok = !request.fileName.empty();
    }
  }
  done(result);
}

void ProcessScriptHost::showPrintDialog(const PrintDialogRequest& request,
                                        std::function<void(PrintDialogResult)> done) {
  PrintDialogResult result;
  // Returns before anything is recorded or taken, so the next print answer stays for a dialog that
  // is really shown.
  if (request.returnDefault) {  // no default printer: nothing is shown
    done(result);
    return;
  }
  record(std::string("PRINTDIALOG|") + (request.setupOnly ? "Print Setup" : "Print") + '|' + request.deviceName);
  if (!printAnswers_.empty()) {
    const std::string answer = printAnswers_.front();
    printAnswers_.pop_front();
    const bool offered = answer == kOfferedName;
    result.ok = !offered || !request.deviceName.empty();
    result.deviceName = offered ? request.deviceName : answer;
    // The file port marks the device name as a path; openPrinter returns null for other ports,
    // including an offered printer's.
    result.portName = offered ? request.portName : kFilePort;
    result.copies = std::max(request.copies, 1);
  }
  done(result);
}

std::shared_ptr<PrintSink> ProcessScriptHost::openPrinter(const PrintDialogResult& printer) {
  if (printer.portName != kFilePort || printer.deviceName.empty()) return nullptr;
  return std::make_shared<PdfPrintSink>(printer.deviceName);
}

}  // namespace ui
