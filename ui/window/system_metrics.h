// System facts the programs read: screen size and work area, frame, caption, menu and scroll-bar
// metrics, mouse presence. Values come from a table that hosts fill from the real screen and
// tests set directly (the live display sizes its buffers from the screen width).
#pragma once

#include "ui/base/win_types.h"

namespace ui {

enum : int {
  SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
  SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CYVTHUMB = 9,
  SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14,
  SM_CYMENU = 15, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17, SM_CYVSCROLL = 20,
  SM_CXHSCROLL = 21, SM_CXMIN = 28, SM_CYMIN = 29, SM_CXFRAME = 32, SM_CYFRAME = 33,
  SM_MOUSEPRESENT = 19, SM_CMOUSEBUTTONS = 43, SM_MOUSEWHEELPRESENT = 75,
  SM_CXMAXIMIZED = 61, SM_CYMAXIMIZED = 62,
  SM_COUNT = 96,
};
int GetSystemMetrics(int index);
// Sets one metric (hosts and tests). Setting the screen size also moves the work area and the
// full-screen size unless they were set explicitly.
void SetSystemMetric(int index, int value);
void ResetSystemMetrics();

enum : UINT { SPI_GETWORKAREA = 0x0030, SPI_SETWORKAREA = 0x002F, SPI_GETWHEELSCROLLLINES = 0x0068 };
// SPI_GETWORKAREA fills a RECT; SPI_GETWHEELSCROLLLINES fills a UINT.
BOOL SystemParametersInfo(UINT action, UINT param, void* data, UINT winIni = 0);
void SetWorkArea(const RECT& area);

}  // namespace ui
