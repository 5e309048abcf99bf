// Test support: a dialog template with every common kind of control and a dialog procedure that
// exchanges its values through a program-state struct, as the programs' dialogs do. Shared by
// the scripted-host and Qt-host dialog tests.
#pragma once

#include <string>

#include "ui/window/dialog.h"

namespace ui::test {

enum SampleIds : int {
  kSizeEdit = 2401, kExitCheck = 2402, kModeFirst = 2410, kModeLast = 2412, kChannelList = 2420,
  kSpeedCombo = 2430, kPasswordEdit = 2440, kNextButton = 2450, kPreviousButton = 2451,
  kProgress = 2460,
};

struct SampleValues {
  unsigned size = 1024;
  bool exitOnFull = false;
  int mode = 0;  // 0..2, the checked radio button
  int channel = 0;
  std::string speed = "Normal";
  std::string password;
  int nextClicks = 0;
  int refusals = 0;  // OK pressed with an unusable size
};

// Registers "SAMPLEBOX" (idempotent).
void RegisterSampleDialog();
// The dialog procedure over `values` (committed on OK, left alone on Cancel). OK with a size of
// 0 or above 99999999 shows a box and keeps the dialog; a double click in the list ends it with 2.
DLGPROC SampleDialogProc(SampleValues* values);

}  // namespace ui::test
