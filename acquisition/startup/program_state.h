// The program-wide state of one run of the acquisition program: what the start-up finds and
// binds (options, driver instance, device, parameter file, header image, buffers), what the
// acquisition control and the main window keep, and what the shutdown must undo.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/buffers/acquisition_buffers.h"
#include "acquisition/buffers/handshake.h"
#include "acquisition/calibration/calibration_memory.h"
#include "acquisition/display/display_modes.h"
#include "acquisition/display/vertical_scaling.h"
#include "acquisition/menu_state/menu_state.h"
#include "acquisition/mouse/mouse_state.h"
#include "acquisition/recording/recording_state.h"
#include "acquisition/startup/acquisition_settings.h"
#include "acquisition/startup/command_line.h"
#include "acquisition/startup/device_state.h"
#include "acquisition/startup/driver_exports.h"
#include "acquisition/startup/usb_lookup.h"
#include "acquisition/status/status_state.h"
#include "common/channel_record.h"
#include "common/data_file_header.h"
#include "platform/dynamic_library.h"
#include "platform/process.h"
#include "ui/base/win_types.h"

namespace kx::acq {

inline constexpr unsigned kChannelTableSize = 256;

struct ProgramDisplay;   // acquisition/display/program_display.h
struct ChannelKeyboard;  // acquisition/commands/channel_commands.cpp

// What tests change in the start-up: the waits on other processes and a look at the bound
// driver before it is used.
struct StartupHooks {
  HandshakeTimeouts timeouts;
  std::function<void(DriverExports&)> afterBind;
};

struct ProgramState {
  // Start-up.
  std::vector<std::string> arguments;   // after the program's name
  LinkOptions link;
  DataArguments data;
  bool dataFileGiven = false;           // the data file named exists: it is appended to
  ParameterFileState parameterFile;
  AcquisitionSettings settings;
  DeviceState device;
  std::uint8_t configuredLetter = 0;
  std::uint16_t activeBaudCode = 0;
  std::uint32_t baudDivisor = 1;
  bool durvexCapable = false;
  bool versionDiffers = false;
  bool remoteModesExclusive = false;
  std::string windowTitle;
  std::string libraryPath;              // what helper programs are given
  bool usbModel = false;                // the instance was found by the USB look-up
  std::string usbCopyPath;              // the private copy of a USB model's instance, if made
  std::uint16_t usbVendorId = kDefaultUsbVendorId;
  std::uint32_t fileSizeBytes = 368640;
  std::uint32_t fileSizeKB = 360;
  bool fileSizeChecked = false;         // the size was checked (argument or dialog)
  std::uint32_t exitCode = 0;
  StartupHooks hooks;

  // The driver instance.
  plat::Library library;
  DriverExports driver;
  bool driverOpen = false;

  // The header image the acquisition is set up from and the channel table.
  DataFileHeader header{};
  std::vector<ChannelRecord> headerRecords;
  std::array<ChannelRecord, kChannelTableSize> channels{};
  std::array<bool, kChannelTableSize> enabled{};
  std::vector<unsigned> scanOrder;      // the enabled channels (0-based) in scan order
  unsigned headerRecordCount = 29;      // R
  std::uint8_t channelCountMask = 0x1F;

  // Buffers and hand-shakes.
  std::optional<Handshake> handshake;
  std::optional<AcquisitionBuffers> buffers;
  bool serverStarted = false;
  bool compressorStarted = false;
  bool diskWriterStarted = false;
  bool diskWriterFailed = false;
  bool acquisitionOpen = false;
  bool scanStarted = false;
  bool mutexHeld = false;
  bool writerMutexHeld = false;
  std::uint32_t ethernetBytes = 0;
  bool headerPublishedOnce = false;

  // The main window.
  ui::HWND mainWindow = 0;
  ui::HMENU menu = 0;
  ui::UINT helpMessage = 0, fullMessage = 0, slaveMessage = 0, alarmMessage = 0, percentMessage = 0;
  int nestingDepth = 0;
  bool shutdownDone = false;
  bool toolbarOn = false;
  std::vector<plat::ProcessRef> companions;  // started companion programs not yet seen to end
  ui::HWND syncSender = 0;              // the instance whose broadcast command runs now (0 none)
  bool alwaysOnTop = false;
  bool exitUnderWay = false;
  std::shared_ptr<ProgramDisplay> display;  // the live display, made at the first paint

  // What the window procedure keeps between messages.
  bool graphicsPaused = false;          // Pause Graphics
  std::optional<DisplayMode> displayMode;  // set by the mode commands; the header's before
  MouseState mouse;                     // selection, drags and the level marker
  ScaleUndo scaleUndo;                  // the last scale change, for Undo
  MenuStateCache menuCache;             // what the menu's channel commands were last given
  bool channelDialogOpen = false;
  bool helpMode = false;                // the next command is a help request
  bool menuOpen = false;
  bool ctrlDown = false, shiftDown = false;
  int wheelRemainder = 0;
  bool firstPaintDone = false;
  bool placementPending = false;        // the window is placed at the first chance
  int windowX = 0, windowY = 0;         // outer position, kept for the parameter file
  int plotOriginX16 = 0;                // plot origin on the screen, down to a multiple of 16
  int savedPlotWidth = 0, savedPlotHeight = 0;  // kept while minimized
  int screenWidth = 0;                  // the screen width the screen buffer was made for
  int fontMaxCharWidth = 8, charHeight = 16;    // of the program's fixed font
  bool compressorResync = false;        // the compressor's counters are to be taken again

  std::shared_ptr<ChannelKeyboard> channelKeys;  // typed channel list, channel assignment

  // The data file and its recording (acquisition/recording/).
  RecordingState recording;

  // The calibrator memory and the channel the per-channel commands work on.
  CalibrationState calibration;

  // The status panel, the alarm and the device-restart thread (acquisition/status/).
  StatusState status;

  unsigned enabledCount() const { return static_cast<unsigned>(scanOrder.size()); }
  AcquisitionControlBlock* controlBlock() const {
    return buffers ? buffers->controlBlock() : nullptr;
  }
  // The kernel-object name of `base` for this instance.
  std::string objectName(std::string_view base) const;
};

}  // namespace kx::acq
