// The saving library's texts of the playback program's string table.
#include "playback/save/save_strings.h"

#include <map>
#include <string>

#include "ui/window/string_table.h"

namespace kx::pb {

// Hands a fixed table of ids and texts to the string table in one call; a text is found by its id,
// so this has to run before the first lookup.
void RegisterSaveStrings() {
  // Each id repeats the number of a SaveText constant in save_strings.h, so the two change
  // together: 435 is noMemoryForMarks, whose %s is a slot for an argument.
  static const std::map<ui::UINT, std::string> kTexts = {
      {59, "Is acquisition complete on this file?"},
      {219, "NOTE"},
      {240, "Notepad Annotation"},
      {241, "&Notepad Annotation ="},
      {242, "Open Notepad File"},
      {392, "Do you want to change all acquisition input units back to Engineering Unit values?"},
      {393, "Do you want to change all Engineering Unit values back to acquisition input units?"},
      {394, "Open Source Calibration or Data File"},
      {395, "This is not a new header Firno data file."},
      {396, "This is not a Firno calibration or data file."},
      {397, "Insufficient memory to transfer calibration."},
      {398, "Insufficient memory to restore calibration."},
      {434, "Not enough memory to save event comments."},
      {435, "Not enough memory to save %s event marks."},
  };
  ui::RegisterStrings(kTexts);
}

}  // namespace kx::pb
