// The marks library's texts of the playback program's string table.
#include "playback/marks/marks_strings.h"

#include <map>
#include <string>

#include "ui/window/string_table.h"

namespace kx::pb {

// Gives the string table the message texts of the mark, cursor and clipboard commands, keyed by
// number. The numbers must agree with the MarksText constants, through which the code asks for a
// text. The map is built once, on the first call, and lives until the program ends.
void RegisterMarksStrings() {
  static const std::map<ui::UINT, std::string> kTexts = {
      {23, "Cursor is outside of data."},
      {24, "Strip 1 is empty."},
      {53, "No more marks before this point on selected channel."},
      {55, "Options Event Marks must be enabled to edit marks."},
      {56, "Compression must be 1 to edit marks."},
      {57, "Cannot toggle channel 1 mark."},
      {58, "Cannot delete channel 1 positive-going mark."},
      {60, "No more marks after this point on selected channel."},
      {95, "Another window already has clipboard open."},
      {108, "Insufficient memory to copy all event markers to clipboard."},
      {110, "Insufficient memory to copy statistics to clipboard."},
  };
  ui::RegisterStrings(kTexts);
}

}  // namespace kx::pb
