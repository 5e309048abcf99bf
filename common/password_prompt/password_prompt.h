// The password prompt of the guarded commands (calibration, channel settings): the "Password"
// dialog PASSWORDBOX, asked only while a password is stored. The typed text is compared with the
// parameter file's one-way stored form (common/parameter_file/access_password.h) and then cleared;
// it is never kept, written, shown or logged.
#pragma once

#include "common/parameter_file/access_password.h"
#include "ui/base/win_types.h"

namespace kx {

inline constexpr int kPasswordEdit = 4500;
inline constexpr int kPasswordChars = 8;

// 0 allowed (no password stored, or the right one typed in any letter case), 1 refused (wrong
// password or Cancel).
int AskStoredPassword(const StoredPassword& stored, ui::HWND owner);

}  // namespace kx
