// The password lock of the calibration and channel-settings commands: AskPassword before each
// guarded command (the shared prompt of common/password_prompt) and New Password. The parameter
// file keeps only the one-way stored form (common/parameter_file/access_password.h); the typed
// text is compared and then dropped, never kept, written, shown or logged. An empty password
// means no lock; there is no built-in password.
#pragma once

#include "acquisition/program/program_state.h"
#include "common/password_prompt/password_prompt.h"
#include "ui/base/win_types.h"

namespace kx::acq {

inline constexpr int kNewPasswordEdit = 4600;
inline constexpr int kVerifyPasswordEdit = 4601;

// 0 allowed (no password, or the right one typed), 1 refused (wrong password or Cancel).
int AskPassword(DeviceBinding& state, ui::HWND owner);

// Command 228 New Password (after AskPassword): 1 when a password was stored (the parameter
// file written, or its failure reported), 0 when cancelled.
ui::INT_PTR RunNewPasswordDialog(ProgramState& state, ui::HWND owner);

}  // namespace kx::acq
