// Help as a recorded service: HTML help and the older help calls are recorded and show nothing
// (no help viewer is installed). HtmlHelp answers 0, so callers take their fallback; WinHelp
// answers TRUE (the request counts as taken and is ignored).
#pragma once

#include <string>
#include <vector>

#include "ui/base/win_types.h"

namespace ui {

enum : UINT { HH_DISPLAY_TOPIC = 0x0, HH_DISPLAY_TOC = 0x1, HH_DISPLAY_INDEX = 0x2,
              HH_GET_WIN_TYPE = 0x5, HH_SET_WIN_TYPE = 0x4, HH_HELP_CONTEXT = 0xF,
              HH_INITIALIZE = 0x1C, HH_UNINITIALIZE = 0x1D };
enum : UINT { HELP_CONTEXT = 0x1, HELP_QUIT = 0x2, HELP_CONTENTS = 0x3, HELP_PARTIALKEY = 0x105 };

struct HelpRecord {
  bool html = false;
  HWND window = 0;
  std::string file;
  UINT command = 0;
  uintptr_t data = 0;
};

HWND HtmlHelp(HWND caller, const std::string& file, UINT command, uintptr_t data);
BOOL WinHelp(HWND caller, const std::string& file, UINT command, uintptr_t data);

std::vector<HelpRecord> RecordedHelpRequests();
void ClearRecordedHelpRequests();

}  // namespace ui
