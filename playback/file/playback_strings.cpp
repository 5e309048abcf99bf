// The file layer's texts of the playback program's string table.
#include "playback/file/playback_strings.h"

#include <map>
#include <string>

#include "ui/window/string_table.h"

namespace kx::pb {

// Hands a fixed table of message templates, keyed by number, to the ui string table in one call.
// The keys are the PbString values written as plain numbers, so a text added, renumbered or
// dropped here needs the same change in that enum.
void RegisterPlaybackStrings() {
  // Number and order of the placeholders belong to each text: 12 takes two %s, 13 a %s and then a
  // %c. A key entered twice would keep only one of its texts.
  static const std::map<ui::UINT, std::string> kTexts = {
      {0, "Cannot open %s."},
      {1, "Cannot read %s."},
      {2, "Cannot reopen %s."},
      {3, "Cannot write %s."},
      {4, "Cannot close %s."},
      {5, "Cannot seek %s."},
      {6, "Cannot reopen %s for write."},
      {7, "Illegal header value %s bytes from start of file."},
      {11, "Unpack file before reviewing."},
      {12, "DATA FILE BLOCK %s DISK ERROR %s."},
      {13, "Cannot find %s, Please insert in drive %c:"},
      {14, "File is too short to be a Firno old header file."},
      {64, "Not enough memory to display event markers."},
      {68, "Not enough memory to hold user annotation."},
      {116, "File has a header but no data."},
      {133, "Specifed time falls in gap preceding event mark now at cursor."},
      {134, "Specified time is before earliest data in file."},
      {135, "Specified time is after latest data in file."},
      {383, "Not enough memory to review packed files."},
      {385, "File %s contains 16-bit data, which this application does not support."},
      {386, "Not enough memory to edit user annotation."},
      {388, "Another process has file %s open for write."},
      {464, "Open Stand-alone files with KPV for SD."},
  };
  ui::RegisterStrings(kTexts);
}

}  // namespace kx::pb
