// The open and save file dialogs: filter pairs and index, initial folder, default extension,
// an OK-validation callback that can refuse the name and keep the dialog open, and read-back of
// the chosen name. The host presents them; the owner is disabled meanwhile.
//
// With OFN_ENABLEHOOK the program adds controls of its own (the dialog template named by
// lpTemplateName, with OFN_ENABLETEMPLATE) run by its hook procedure: the hook's dialog is a
// child of the file dialog's window, gets WM_INITDIALOG with lParam pointing at the
// OPENFILENAME, and WM_NOTIFY with an OFNOTIFY: CDN_INITDONE, CDN_TYPECHANGE (another filter),
// CDN_SELCHANGE (another name typed), CDN_FOLDERCHANGE, CDN_HELP (the Help button that
// OFN_SHOWHELP adds), CDN_FILEOK (OK pressed: a nonzero DWLP_MSGRESULT refuses
// and the dialog stays). Sent to the file dialog's window (the hook's parent): CDM_GETSPEC,
// CDM_GETFILEPATH, CDM_GETFOLDERPATH (copied into the wParam-sized buffer at lParam; the
// length with its terminator is returned), CDM_SETCONTROLTEXT (IDOK, IDCANCEL); WM_COMMAND
// IDOK or IDCANCEL posted to it presses that button.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/window/messages.h"
#include "ui/base/win_types.h"

namespace ui {

enum : DWORD { OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4,
               OFN_NOCHANGEDIR = 0x8, OFN_SHOWHELP = 0x10, OFN_ENABLEHOOK = 0x20, OFN_ENABLETEMPLATE = 0x40,
               OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000, OFN_CREATEPROMPT = 0x2000,
               OFN_SHAREAWARE = 0x4000, OFN_NOTESTFILECREATE = 0x10000,
               OFN_NODEREFERENCELINKS = 0x100000, OFN_EXPLORER = 0x80000 };

struct OPENFILENAME;
using LPOFNHOOKPROC = std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>;

enum : UINT {
  CDM_GETSPEC = WM_USER + 100, CDM_GETFILEPATH = WM_USER + 101, CDM_GETFOLDERPATH = WM_USER + 102,
  CDM_SETCONTROLTEXT = WM_USER + 104,
};
enum : UINT {
  CDN_INITDONE = static_cast<UINT>(-601), CDN_SELCHANGE = static_cast<UINT>(-602),
  CDN_FOLDERCHANGE = static_cast<UINT>(-603), CDN_HELP = static_cast<UINT>(-605),
  CDN_FILEOK = static_cast<UINT>(-606), CDN_TYPECHANGE = static_cast<UINT>(-607),
};

struct OFNOTIFY {
  NMHDR hdr;
  OPENFILENAME* lpOFN = nullptr;
  const char* pszFile = nullptr;
};

struct OPENFILENAME {
  HWND hwndOwner = 0;
  // Description/pattern pairs, each part ended by '\0' as the programs build them:
  // std::string("Data files (*.KVR)\0*.KVR\0All files (*.*)\0*.*\0", ...)
  std::string lpstrFilter;
  int nFilterIndex = 1;  // 1-based; updated with the chosen filter
  std::string lpstrFile;  // in: initial name or pattern; out: the chosen path
  std::string lpstrInitialDir;
  std::string lpstrTitle;
  std::string lpstrDefExt;  // appended when the chosen name has no extension
  DWORD Flags = 0;
  // Called with the chosen path when OK is pressed; false refuses it and the dialog stays.
  std::function<bool(const std::string&)> validate;
  std::string lpTemplateName;  // OFN_ENABLETEMPLATE: the extra controls
  LPOFNHOOKPROC lpfnHook;      // OFN_ENABLEHOOK
  LPARAM lCustData = 0;
};

// For hosts: the person typed another name (or pattern) in the file dialog `fileDialog`
// (FileDialogRequest::fileDialog); the hook hears of it.
void FileDialogNameTyped(HWND fileDialog, const std::string& typedName);
// For hosts: the person went to another folder, or pressed Help.
void FileDialogFolderChanged(HWND fileDialog, const std::string& folder);
void FileDialogHelpPressed(HWND fileDialog);

BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);

// Splits "desc\0pattern\0desc\0pattern\0" into pairs.
std::vector<std::pair<std::string, std::string>> ParseFilterPairs(const std::string& filter);

}  // namespace ui
