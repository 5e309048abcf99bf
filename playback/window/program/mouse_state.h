// The playback window's mouse state: which drag runs (band or Copy rectangle, shift line, split
// line, cursor or limit line), the finished selection and the press that started it.
#pragma once

#include "ui/base/win_types.h"

namespace kx::pb {

struct MouseState {
  int dragKind = 0;  // 0 none, 1 rectangle being drawn, -1 horizontal shift line
  bool splitDrag = false;
  int splitStartRow = 0;
  int splitRow = 0;
  bool lineDrag = false;
  int activeLine = 0;  // 0 cursor, 1 left limit, 2 right limit
  int lineColumnAtPress = 0;
  bool selectionShown = false;
  bool copyRect = false;
  bool movingSelection = false;
  ui::RECT selection{};
  ui::POINT frameFirst{}, frameSecond{};
  ui::POINT pressPoint{};
  bool selectionJustCleared = false;
  bool dataCursorBefore = false;
  bool rightDrag = false;
};

}  // namespace kx::pb
