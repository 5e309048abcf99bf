// ZEZADOD's button images: the pictures of the "Control" and "Format" bars (the grid's is the
// framework's), drawn as letters (see addons/framework/tool_image.h).
#pragma once

#include "addons/framework/tool_image.h"

namespace kx::zezadod {

extern const addons::ToolImage kOpenReferenceImage;
extern const addons::ToolImage kOpenCloseImage;
extern const addons::ToolImage kRecordImage;
extern const addons::ToolImage kEnableChannelsImage;
extern const addons::ToolImage kChannelSetupImage;
extern const addons::ToolImage kCalibrationImage;
extern const addons::ToolImage kSampleRateImage;
extern const addons::ToolImage kCompressionImage;
extern const addons::ToolImage kEventMarkerImage;
extern const addons::ToolImage kPaletteImage;
extern const addons::ToolImage kExpandImage;
extern const addons::ToolImage kShrinkImage;
extern const addons::ToolImage kShiftUpImage;
extern const addons::ToolImage kShiftDownImage;
extern const addons::ToolImage kScrollModeImage;
extern const addons::ToolImage kOscModeImage;
extern const addons::ToolImage kTriggeredModeImage;

}  // namespace kx::zezadod
