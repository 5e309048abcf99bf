// Styles the acquisition program's dialog templates share, and the buttons every per-channel
// dialog has.
#pragma once

#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"

namespace kx::acq {

inline constexpr ui::DWORD kTabStop = ui::DWORD{ui::WS_VISIBLE} | ui::WS_TABSTOP;
inline constexpr ui::DWORD kEditStyle = kTabStop | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
inline constexpr ui::DWORD kDialogStyle = ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;

// Next and Previous of the per-channel dialogs.
inline constexpr int kNextButton = 1222;
inline constexpr int kPreviousButton = 1223;

// Registers a template once (later calls keep the first).
inline void RegisterTemplateOnce(ui::DialogTemplate t) {
  if (!ui::FindDialogTemplate(t.name)) ui::RegisterDialogTemplate(std::move(t));
}

}  // namespace kx::acq
