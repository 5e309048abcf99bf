// The open and save file dialogs: filter pairs and index, initial folder, default extension,
// an OK-validation callback that can refuse the name and keep the dialog open, and read-back of
// the chosen name. The host presents them; the owner is disabled meanwhile.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/win_types.h"

namespace ui {

enum : DWORD { OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4,
               OFN_NOCHANGEDIR = 0x8, OFN_ENABLEHOOK = 0x20, OFN_ENABLETEMPLATE = 0x40,
               OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000, OFN_CREATEPROMPT = 0x2000,
               OFN_SHAREAWARE = 0x4000, OFN_NOTESTFILECREATE = 0x10000,
               OFN_NODEREFERENCELINKS = 0x100000, OFN_EXPLORER = 0x80000 };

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
};

BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);

// Splits "desc\0pattern\0desc\0pattern\0" into pairs.
std::vector<std::pair<std::string, std::string>> ParseFilterPairs(const std::string& filter);

}  // namespace ui
