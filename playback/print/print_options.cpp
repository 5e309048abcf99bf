// Print option decisions of the print options dialog.
#include "playback/print/print_options.h"

#include <cctype>

namespace kx::pb {

// These decisions keep no state and depend only on their arguments. ShownPrintKind replaces a
// stored kind that cannot be used now, and its result is the kind to pass to PrintDialogEnablings:
// the stored kind itself would enable the continuous options while the marker is off.
int ShownPrintKind(int storedKind, bool markerOn, bool hasSelection) {
  if (storedKind == kPrintContinuous && !markerOn) return kPrintWholeWindow;
  if (storedKind == kPrintSelection && !hasSelection) return kPrintClientArea;
  return storedKind;
}

PrintDialogEnabling PrintDialogEnablings(int shownKind, bool markerOn, bool hasSelection) {
  PrintDialogEnabling e;
  e.selection = hasSelection;
  e.continuous = markerOn;
  e.continuousOptions = shownKind == kPrintContinuous;
  e.windowOptions = !e.continuousOptions;
  return e;
}

std::optional<int> ParseZoomFactor(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // Counted apart from the value, so "007" is refused for its three digits while " 05 " gives 5.
  std::size_t digits = 0;
  int value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits)
    value = value * 10 + (text[i] - '0');
  while (i < text.size() && text[i] == ' ') ++i;
  // The field holds at most 2 characters, so 99 is the largest factor.
  if (digits == 0 || digits > 2 || i != text.size() || value < 1) return std::nullopt;
  return value;
}

}  // namespace kx::pb
