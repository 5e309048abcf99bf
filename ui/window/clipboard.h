// The clipboard: open (fails while another window or process holds it open), empty, set and get
// by format, owner. Text is stored with CR LF line ends; a bitmap is stored as the drawing
// layer's handle and, for other programs, as a DIB. Hosts mirror it to the desktop clipboard.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <optional>
#include <vector>

#include "ui/base/win_types.h"

namespace ui {

enum : UINT { CF_TEXT = 1, CF_BITMAP = 2, CF_OEMTEXT = 7, CF_DIB = 8, CF_PALETTE = 9 };

struct ClipboardData {
  std::vector<uint8_t> bytes;  // text (terminated), DIB bytes ...
  uintptr_t handle = 0;        // CF_BITMAP / CF_PALETTE: the drawing layer's handle
};

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();  // the opener becomes the owner
BOOL SetClipboardData(UINT format, ClipboardData data);
std::optional<ClipboardData> GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
int CountClipboardFormats();

// Text helpers: SetClipboardText converts line ends to CR LF.
BOOL SetClipboardText(const std::string& text);
std::optional<std::string> GetClipboardText();

// Hosts: called after each CloseClipboard that followed a change; and a way to fill the
// clipboard from outside (another program copied something).
void SetClipboardObserver(std::function<void()> observer);
void ReplaceClipboardFromOutside(std::vector<std::pair<UINT, ClipboardData>> items);
// Tests: another process holds the clipboard open.
void SetClipboardHeldElsewhere(bool held);

}  // namespace ui
