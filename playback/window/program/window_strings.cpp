// The window layer's texts.
#include "playback/window/program/window_strings.h"

#include <map>
#include <string>

#include "playback/file/message_boxes.h"
#include "playback/marks/marks_strings.h"
#include "playback/window/options/live_link_commands.h"
#include "playback/window/xy/xy_commands.h"
#include "ui/window/message_box.h"
#include "playback/save/save_strings.h"
#include "playback/window/spectrum/spectrum_commands.h"
#include "playback/window/dialogs/calibration_strings.h"
#include "playback/window/edit/clear_marks_command.h"
#include "playback/window/edit/copy_command.h"
#include "playback/window/options/option_commands.h"
#include "playback/window/file/save_as_commands.h"
#include "playback/window/view/view_commands.h"
#include "ui/window/string_table.h"

namespace kx::pb {

// Fills the process's string table with the texts the playback window needs. Control first goes
// through the registration functions of the other layers, such as marks, saving, spectrum and
// calibration, and then adds a table of its own for start-up, key, timer and Open dialog messages.
// The numbers in that table are the same ids the header casts to PbString, so a text and its
// constant have to change together.
void RegisterPlaybackWindowStrings() {
  RegisterPlaybackStrings();
  RegisterMarksStrings();
  RegisterSaveStrings();
  RegisterSpectrumStrings();
  RegisterXyStrings();
  RegisterLiveLinkStrings();
  RegisterCalibrationStrings();
  RegisterSaveAsResources();
  RegisterOptionTexts();
  RegisterCopyTexts();
  RegisterClearMarksText();
  RegisterViewTexts();
  // Static, so the map is built on the first call and reused by later ones. A text with %s, such
  // as 430, needs a caller that supplies the argument.
  static const std::map<ui::UINT, std::string> kTexts = {
      {16, "KIVREL was configured to ignore (Ctrl+)Home without Shift."},
      {17, "KIVREL was configured to ignore (Ctrl+)End without Shift."},
      {66, "Not enough memory to create bitmap."},
      {67, "Not enough memory to playback file with so many channels."},
      {114, "Version 2.87"},
      {117, "VORNA board not installed."},
      {120, "No timers are available."},
      {149, " Playback"},
      {223, "Volt"},
      {230, "Input Averaging = "},
      {231, "Always on &Top"},
      {233, "KIVREL Playback Open"},
      {365, "Open"},
      {382, "Not enough memory to allocate disk buffer."},
      {430, "Cannnot find Windows directory %s."},
  };
  ui::RegisterStrings(kTexts);
}

}  // namespace kx::pb
