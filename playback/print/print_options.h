// The print options kept while the program runs, and the decisions of the print options
// dialog: the kind shown with its fallbacks, which controls are enabled, and the zoom factor
// read on OK.
#pragma once

#include <optional>
#include <string>

namespace kx::pb {

enum PrintKind : int {
  kPrintWholeWindow = 3102,
  kPrintClientArea = 3103,
  kPrintSelection = 3104,
  kPrintContinuous = 3105,
};
enum PrintFitChoice : int { kChoiceBestFit = 3107, kChoiceStretch = 3108 };

struct PrintOptions {
  int kind = kPrintWholeWindow;
  int fit = kChoiceBestFit;
  bool leftBar = true;
  bool rightBar = true;
  int zoom = 1;  // 1 to 99
};

// The kind the dialog shows: continuous falls back to the whole window while the time marker
// is off, the selection to the client area without a graphic selection.
int ShownPrintKind(int storedKind, bool markerOn, bool hasSelection);

struct PrintDialogEnabling {
  bool selection = false;   // 3104
  bool continuous = false;  // 3105
  bool windowOptions = false;      // 3107, 3108
  bool continuousOptions = false;  // 3110 - 3113
};
PrintDialogEnabling PrintDialogEnablings(int shownKind, bool markerOn, bool hasSelection);

// The zoom factor typed: a number of 1 to 99, none for anything else (message 107).
std::optional<int> ParseZoomFactor(const std::string& text);

inline constexpr const char* kInvalidValueText = "Value is invalid.";

}  // namespace kx::pb
