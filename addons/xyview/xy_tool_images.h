// PAIRVIEW's tool-row images (the grid's is the framework's), drawn as letters (see
// addons/framework/tool_image.h).
#pragma once

#include "addons/framework/tool_image.h"

namespace kx::xy {

extern const addons::ToolImage kGoImage;
extern const addons::ToolImage kLoopImage;
extern const addons::ToolImage kClearImage;
extern const addons::ToolImage kSaveImage;
extern const addons::ToolImage kPrintImage;
extern const addons::ToolImage kCursor1Image;
extern const addons::ToolImage kCursor2Image;
extern const addons::ToolImage kCursor3Image;
extern const addons::ToolImage kCursor4Image;
extern const addons::ToolImage kInvertXImage;
extern const addons::ToolImage kInvertYImage;
extern const addons::ToolImage kUseIndexImage;
extern const addons::ToolImage kZoomOutImage;
extern const addons::ToolImage kAboutImage;
extern const addons::ToolImage kHelpImage;
// The program's icon (the about box shows it): a trace plotted over a pair of axes.
extern const addons::ToolImage kProgramIcon;

}  // namespace kx::xy
