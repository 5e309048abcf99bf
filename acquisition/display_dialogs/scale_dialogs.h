// Display Limits (SCLLIMBOX) and Units/Division (SCLDIVBOX) of one channel: the fields start
// from what the channel's strip shows; OK, Next and Previous check the typed values
// (scale_rules.h) and hand back the new display scale and offset, which the main window applies
// with SetChannelScale. Next and Previous name the channel to reopen the dialog for.
#pragma once

#include <string>

#include "acquisition/dialogs/channel_stepping.h"
#include "acquisition/display_dialogs/scale_rules.h"
#include "ui/base/win_types.h"

namespace kx::acq {

inline constexpr int kTopLimitEdit = 1600, kBottomLimitEdit = 1601;
inline constexpr int kUnitsPerDivisionEdit = 5200, kBaselineEdit = 5201;

struct ScaleDialogInput {
  ChannelScaleView channel;
  int channelIndex = 0;
  std::string channelName;        // for the title
  float maxScale = 64;
  int gridSpacing = 20;           // pixels (GridSpacingPixels of the header's bits)
  int stripHeight = 0;
  EnabledChannels enabled{};
  int lastDirection = 0;
};

struct ScaleDialogResult {
  double scale = 0;
  double offset = 0;
  ChannelStep step;               // Next or Previous
};

// 1 with new scale and offset, 0 when nothing was changed or the dialog was cancelled.
ui::INT_PTR RunLimitsDialog(ui::HWND owner, const ScaleDialogInput& in, ScaleDialogResult& out);
ui::INT_PTR RunDivisionDialog(ui::HWND owner, const ScaleDialogInput& in, ScaleDialogResult& out);

}  // namespace kx::acq
