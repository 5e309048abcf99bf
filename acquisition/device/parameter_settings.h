// The program's use of the parameter file: loading it at start-up (with the messages that name
// the file), applying its block to the program's settings and the driver, reading the default
// header image, and Save Default Setup.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/device/acquisition_settings.h"
#include "acquisition/device/device_state.h"
#include "acquisition/device/driver_exports.h"
#include "common/parameter_file/default_setup.h"
#include "platform/file.h"
#include "ui/base/win_types.h"

namespace kx::acq {

// Finds, opens and loads DIZERARO.BIN (the current folder, then `programFolder`): 0, or -1
// after warning 0 ("Cannot open %s.") or 1 ("Cannot read %s.") with the file's name (none when
// its size cannot be taken). The file stays open in `state.file`.
int LoadParameterFile(ParameterFileState& state, const std::string& programFolder, ui::HWND owner);

// The device's sample-rate divisor limits (no upper limit for some letters).
struct RateLimits {
  std::uint32_t minimumDivisor = 1;
  std::optional<std::uint32_t> maximumDivisor;
};

// `divisor` held within the limits.
std::uint16_t DivisorWithin(std::uint32_t divisor, const RateLimits& limits);

// Copies the block's settings into `settings` and hands the RMS window, the frequency window and
// the frequency trigger to the driver (`driver` null: not bound yet).
void ApplyParameterBlock(const ParameterBlock& block, const DeviceState& device,
                         const RateLimits& limits, const DriverExports* driver,
                         AcquisitionSettings& settings);

// Reads the first 12 bytes of a header at `offset` of `source` into `headerCopy` and sets
// `records`, seeks back to the header's start and hands the source to `displaySetUp`, which reads
// the whole header (0 or -1). -1 on a failed seek (no message), after warning 1 with `name` on a
// short read or a header size below the fixed header, or when the set-up fails.
int ReadDefaultHeaderImage(plat::File& source, std::int64_t offset, const std::string& name,
                           ui::HWND owner, DataFileHeader& headerCopy, unsigned& records,
                           const std::function<int(plat::File&)>& displaySetUp);

// What Save Default Setup takes from the program's state besides the settings.
struct DefaultSetupState {
  std::int16_t displayMode = 0;                 // the display mode (stored + 1)
  std::array<std::int16_t, 2> windowOrigin{};   // left and top of the main window
  std::vector<ChannelAnnotation> annotations;   // one per channel of the channel table
  DataFileHeader header{};                      // rebuilt from the current state
  std::vector<ChannelRecord> records;           // its R records in record order
};

// Writes the current settings into the existing parameter file at `path`, in the layout of the
// program's channel table (`state.annotations`, which may have been widened to the instrument's
// channels): 0, or 1 after warning 0, 1, 4 ("Cannot seek %s."), 2 or 3 with the path.
int SaveDefaultSetup(const std::string& path, const ParameterFileState& file,
                     const AcquisitionSettings& settings, const DeviceState& device,
                     const DefaultSetupState& state, ui::HWND owner);

}  // namespace kx::acq
