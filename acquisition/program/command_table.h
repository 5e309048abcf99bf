// The acquisition program's command table: the ids of the menu commands, which of them ask for
// the password first, the option switches each toggle flips, the accelerator keys, and the rules
// of the remote event and storage modes with the Insert Mark item they gray.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "acquisition/device/acquisition_settings.h"
#include "acquisition/ids/command_ids.h"
#include "ui/window/accelerator.h"

namespace kx::acq {

// The commands guarded by the password.
bool NeedsPassword(ui::UINT command);
// The commands that open on the selected waveform's channel (the calibrations, Frequency,
// Channel Properties): they do nothing (and ask for no password) when no waveform is selected or
// it shows no channel. (Channel Settings and User Annotation open on it too, but the first asks
// for the password before it looks, the second takes the first enabled channel without one.)
bool NeedsCurrentChannel(ui::UINT command);

// A toggle of one option switch: a bit of acquisitionOptions (word 944) or of acquisitionFlags
// (word 956).
struct OptionToggle {
  ui::UINT command;
  bool AcquisitionSwitches::*option;  // 944, or null
  std::uint16_t flag;                 // 956 bit, when `option` is null
  bool usbTextListOnly;
};
std::span<const OptionToggle> OptionToggles();
std::optional<OptionToggle> FindOptionToggle(ui::UINT command);
// Flips the toggle's switch in `settings`; true when it is now on.
bool FlipOptionToggle(const OptionToggle& toggle, AcquisitionSettings& settings);
// Whether the toggle's switch is on.
bool OptionToggleOn(const OptionToggle& toggle, const AcquisitionSettings& settings);

// The accelerator table KX361AC.
std::vector<ui::ACCEL> CommandAccelerators();

// The remote event and storage modes: 0, 1 or 2 each.
struct RemoteModes {
  int events = 0;
  int storage = 0;
  bool operator==(const RemoteModes&) const = default;
};
// The modes after command 1074-1077: the chosen mode, or 0 when it was already on; with
// `exclusive` the other mode goes off when this one comes on.
RemoteModes NextRemoteModes(RemoteModes modes, ui::UINT command, bool exclusive);
// Insert Mark is grayed while either mode is on.
inline bool InsertMarkGrayed(RemoteModes modes) { return modes.events != 0 || modes.storage != 0; }

}  // namespace kx::acq
