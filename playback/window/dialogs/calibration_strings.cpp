// The calibration and display-setting dialogs' texts (see calibration_strings.h).
#include "playback/window/dialogs/calibration_strings.h"

#include <map>

#include "playback/file/message_boxes.h"
#include "ui/window/string_table.h"

namespace kx::pb {

// Supplies numbered dialog texts to the string table and builds channel titles from them. The map
// is built on the first call and kept for the rest of the run; registration has to come before a
// title is loaded by its number. The numbers must agree with the CalText constants, since nothing
// else ties a constant to its text. Placeholders stay in the table as they are: ChannelTitle fills
// in %d, while the %s of 399 and 400 is left for whoever shows those texts.
void RegisterCalibrationStrings() {
  static const std::map<ui::UINT, std::string> kTexts = {
      {20, "Same data as high calibrator."},
      {21, "Same data as low calibrator."},
      {22, "Do low calibration first on zero data."},
      {25, "Same value as entered for high calibrator."},
      {26, "Same value as entered for low calibrator."},
      {27, "Do low calibration first for zero value."},
      {28, "Same value entered for both calibrators."},
      {32, "Limit is too close to opposite limit."},
      {33, "Limit is too low."},
      {34, "Limit is too high."},
      {109, "Input level is outside A/D converter range."},
      {399, "Value must not be less than %s."},
      {400, "Value must not be greater than %s."},
      {401, "Value is illegal."},
      {403, "Channel %d Display Limits"},
      {404, "Channel %d Fixed Calibration"},
      {405, "Channel %d Low Calibration"},
      {406, "Channel %d High Calibration"},
      {428, "Channel %d Units/Division"},
      {429, "Magnitude is too small for vertical window size."},
      {436, "Channel %d X Units/Division"},
      {437, "Channel %d Y Units/Division"},
      {455, "Lower level is same as Upper."},
      {456, "Channel %d Engineering Unit Settings"},
      {458, "Click OK to change calibration slope and offset. To change only offset click Cancel and then "
            "\"Set Offset\"."},
      {459, "Set Channel %d Offset"},
      {460, "Value is outside dynamic range."},
      {461, "Input level is outside A/D converter range. Continue anyway?"},
      {462, "Input level is saturated."},
      {463, "Do you want to change channel %d EU values back to acquisition input units?"},
  };
  ui::RegisterStrings(kTexts);
}

// Replaces the first "%d" only, and a text without one comes back unchanged. The number is used as
// given, so a caller holding a zero-based index adds 1 first: 456 with 2 gives "Channel 2
// Engineering Unit Settings".
std::string ChannelTitle(ui::HWND owner, PbString id, int number) {
  std::string text = LoadPlaybackText(owner, id);
  const std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return text;
}

}  // namespace kx::pb
