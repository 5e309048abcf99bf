// What the main window keeps between mouse messages: the rubber band and selection, where a
// drag started, a trigger level being dragged, and the left release swallowed after a double
// click.
#pragma once

#include <functional>
#include <optional>

#include "acquisition/display/selection_overlay.h"
#include "common/channel_record.h"

namespace kx::acq {

struct ProgramState;

struct LevelDragState {
  bool on = false;
  int row = 0;          // window row of the marker
  int channel = -1;     // the level's channel
  int waveform = -1;    // the waveform that shows it
  bool frequency = false;  // the Frequency dialog's level (else the trigger dialogs')
  // The frequency channel's own record while it is shown on its Volt line.
  std::optional<ChannelRecord> frequencyRecord;
};

struct MouseState {
  MouseSelection band;
  int dragStartX = 0, dragStartY = 0;
  bool movingSelection = false;     // the capture moves the selection rectangle
  LevelDragState level;
  bool swallowLeftUp = false;       // a left double click opened a command
  bool busy = false;                // a modal operation of the main window runs
  // Restarts the scan after a level drag in Triggered mode (the program's producer restart
  // when not set).
  std::function<void(ProgramState&)> restartScan;

  int captureState() const { return band.captureState; }
  bool overlayShown() const { return band.selectionShown; }
};

}  // namespace kx::acq
