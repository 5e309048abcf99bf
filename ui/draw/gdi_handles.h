// Pen and brush handles: 32-bit handles that stand for pens and brushes, as window classes
// (their background brush) and programs that select drawing objects by handle use them; the
// stock objects; the system colours and their brushes; selecting a handle into a device
// context; filling and framing with a brush handle; deleting any drawing object.
//
// A handle holds a pen or brush value. Selecting it copies the value into the context, which
// remembers the handle it came from, so SelectObject gives back the previous handle and
// deleting a handle never disturbs a context that still has its value selected. Handles are
// never reused while the process runs: a deleted handle stays refused. Stock objects and
// system-colour brushes belong to the system: deleting them succeeds and changes nothing.
//
// Where a brush is taken (class backgrounds, FillRect, FrameRect), a system colour index + 1
// stands for the brush of that colour, the `(HBRUSH)(COLOR_WINDOW + 1)` convention.
#pragma once

#include <cstdint>

#include "ui/draw/bitmap_handle.h"
#include "ui/draw/draw_dc.h"
#include "ui/base/win_types.h"

namespace ui {

using HGDIOBJ = uint32_t;
using HPEN = uint32_t;
using HBRUSH = uint32_t;

enum StockObject : int {
  WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
  NULL_BRUSH = 5, HOLLOW_BRUSH = NULL_BRUSH, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
};
// The stock pen or brush of an index; 0 for an index that names none.
HGDIOBJ GetStockObject(int index);

// A pen of a style (PenStyle), width (0 draws one pixel wide) and colour.
HPEN CreatePen(int style, int width, ColorRef colour);
HBRUSH CreateSolidBrush(ColorRef colour);
// A brush of the top-left 8x8 pixels of a bitmap, copied: the bitmap may change or go after.
// 0 when the bitmap handle is not a live bitmap.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
// Deletes a pen, brush or bitmap handle. FALSE for 0, a deleted handle or a value that is no
// handle; TRUE (nothing deleted) for stock objects and system-colour brushes.
BOOL DeleteObject(HGDIOBJ object);

// Selects a pen or brush into a context; returns the previously selected one of the same kind,
// or 0 (the context unchanged) for a null context or a handle that is no live pen or brush.
// A previous value that did not come from a handle is given as the stock object equal to it,
// else as a new handle the caller owns.
HGDIOBJ SelectObject(DC* dc, HGDIOBJ object);
// Fill and frame a rectangle (logical coordinates) with a brush handle; 0 when the brush is no
// live brush.
int FillRect(DC* dc, const RECT* rect, HBRUSH brush);
int FrameRect(DC* dc, const RECT* rect, HBRUSH brush);

// System colours (a classic grey-and-white scheme).
enum : int {
  COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
  COLOR_COUNT = 21,
};
// The colour of an index; 0 (black) for an index outside the table.
ColorRef GetSysColor(int index);
// The brush of a system colour (never to be deleted); 0 for an index outside the table.
HBRUSH GetSysColorBrush(int index);

}  // namespace ui
