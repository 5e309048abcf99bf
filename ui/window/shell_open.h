// Opening a document or a web address with the desktop, as a recorded service: every request is
// recorded (tests check what was asked); it reaches the desktop only through an opener a host
// installs (the Qt host hands it to the desktop's handler). Nothing is run through a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/base/win_types.h"

namespace ui {

// TRUE when an opener took the request.
BOOL ShellOpen(HWND owner, const std::string& target);

std::vector<std::string> RecordedShellOpens();
void ClearRecordedShellOpens();
// Hosts may install an opener; it is called after recording and answers whether it opened.
void SetShellOpener(std::function<bool(const std::string&)> opener);

}  // namespace ui
