// The start-up sequence of the acquisition program (see startup.h).
#include "acquisition/startup/startup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/channel_configuration.h"
#include "acquisition/control/rate_setup.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/data_file/auto_record.h"
#include "acquisition/device/command_line.h"
#include "acquisition/device/device_groups.h"
#include "acquisition/device/parameter_settings.h"
#include "acquisition/device/usb_lookup.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/program/command_calls.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/remote_modes.h"
#include "acquisition/startup/data_arguments.h"
#include "acquisition/startup/device_takeover.h"
#include "acquisition/startup/splash_window.h"
#include "common/command_byte.h"
#include "common/device_codes.h"
#include "common/info_record.h"
#include "common/parameter_block.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "ui/bus/message_bus.h"
#include "ui/draw/font.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/system_metrics.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace kx::acq {

namespace {

constexpr std::uint8_t kUnrecordedCode4 = 4;  // device codes of free-running families
constexpr std::uint8_t kUnrecordedCode5 = 5;

std::string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// The letters of the table of models by group and letter.
struct LetterModel {
  std::uint8_t letter;
  const char* model;
};
constexpr LetterModel kLetterModels[] = {
    {'_', "KX-474"}, {'3', "KX-424"}, {'2', "KX-423"}, {'d', "KX-361"}, {'F', "KX-458"},
    {'Z', "KX-469"}, {0x14, "KX-384"}, {0x1E, "KX-395"}, {'P', "KX-401"}, {4, "KX-404"},
    {5, "KX-405"}};

void SetRateLimits(DeviceBinding& s) {
  const std::uint8_t letter = s.configuredLetter;
  const DeviceGroups& g = s.device.groups();
  double factor = 1.0 / LinkBitsPerSample(letter);
  if (g.t0Protocol) factor = 1.0 / 32;
  if (!IsFFamily(letter)) s.settings.maximumAggregateRate = s.device.baudRate * factor;
}

RateLimits LimitsFor(const DeviceBinding& s) {
  RateLimits limits;
  const DeviceGroups& g = s.device.groups();
  const std::uint8_t letter = s.configuredLetter;
  if (g.series91x) {
    limits.minimumDivisor = static_cast<std::uint32_t>(14400.0 / (s.device.baudRate * 0.05) + 0.999999);
    limits.maximumDivisor = 128;
  } else if (KeepsMaxBurstDivisor(letter)) {
    const std::uint16_t word = s.parameterFile.block.maxUsbBurstDivisor;
    limits.minimumDivisor = word ? word : 150;
    limits.maximumDivisor = 65535;
  } else if (letter == '7') {
    limits.minimumDivisor = 75;
    limits.maximumDivisor = 65535;
  } else if (g.t0Protocol) {
    // Letters '0' and ':', and a device the identification re-typed to the group.
    limits.minimumDivisor = static_cast<std::uint32_t>(14745600.0 / (s.device.baudRate * 0.03125));
    limits.maximumDivisor = 32768;
  }
  return limits;
}

// The 'BX' variant of the 91x series: 16 analog inputs and "BX" after the model number.
void UseBxVariant(ProgramState& s, ui::HWND window) {
  s.device.letters.groups.letterI = false;
  s.device.bxVariant = true;
  s.device.analogInputs = 16;
  const std::size_t model = s.windowTitle.find(' ');
  s.windowTitle.insert(model == std::string::npos ? s.windowTitle.size() : model, "BX");
  ui::SetWindowText(window, s.windowTitle);
}

// The firmware revision (the DSP text's "d.dd" from character 13 on, to its end or first blank),
// the serial number, calibration time and option byte of an information record.
InstrumentIdentity IdentityOf(const std::array<std::uint8_t, KX_INFO_RECORD_BYTES>& info) {
  KxInfoRecord r;
  std::memcpy(&r, info.data(), sizeof r);
  InstrumentIdentity id;
  const char* revision = r.dspVersion + kVersionDigitPositions[0];
  const std::size_t room = sizeof r.dspVersion - kVersionDigitPositions[0];
  id.firmware.assign(revision, strnlen(revision, room));
  id.firmware.erase(std::min(id.firmware.size(), id.firmware.find(' ')));
  std::memcpy(&id.serialNumber, r.identification, sizeof id.serialNumber);  // stored bytes 4, 3, 2, 1
  id.calibrationTime = r.calibrationOrId;
  id.optionByte = r.gainGroupFlag;
  return id;
}

// The information record after the identification: the 'BX' variant and versionDiffers; for
// an Ethernet instrument also the feature flags. Returns the record.
std::array<std::uint8_t, KX_INFO_RECORD_BYTES> TakeInfoRecord(ProgramState& s, ui::HWND window) {
  std::array<std::uint8_t, KX_INFO_RECORD_BYTES> info{};
  if (s.driver.kx_info) s.driver.kx_info(info.data());
  const DeviceGroups& g = s.device.groups();
  if (g.series91x && info[98] == '9') UseBxVariant(s, window);
  if (s.device.isEthernet) {
    s.device.featureFlagA = info[100] != 0;
    if (g.t0Protocol) {
      s.device.featureFlagB = !s.device.featureFlagA;
      s.device.featureFlagA = false;
      if (info[98] == '1') s.device.featureFlagB = true;
    }
  }
  s.versionDiffers = std::memcmp(info.data() + 55, "1.00", 4) != 0;
  s.device.identity = IdentityOf(info);
  return info;
}

// The device description of the identification, its blanks at both ends removed.
std::string TrimmedDescription(const AcquisitionControlBlock& cb) {
  std::string text(cb.deviceDescription, strnlen(cb.deviceDescription, sizeof cb.deviceDescription));
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Step 27: the server's identification of a serial instrument. 0, or -1 after its message.
int TakeIdentification(ProgramState& s, ui::HWND window) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  const PeerAnswer answer = s.handshake->waitServer(PeerAliveFromDriver(&s.driver, kServerProcessSlot));
  if (answer != PeerAnswer::answered) {
    // A server that ended or stays silent counts as a device that is not responding.
    s.acquisitionOpen = false;
    ErrorBox(window, StringId::deviceNotResponding);
    return -1;
  }
  if (cb.commandByte & CommandByte::FAILED) {
    s.acquisitionOpen = false;
    if ((cb.deviceCode & 0x7F) == 0) {
      if (cb.baudOrError == 2) {
        ErrorBoxS(window, StringId::portNotAvailable, std::to_string(s.device.activeComPort));
      } else {
        ErrorBoxSs(window, StringId::portOpenFailed, std::to_string(s.device.activeComPort),
                   std::to_string(cb.baudOrError));
      }
      return -1;
    }
    cb.commandByte |= CommandByte::QUIT;
    s.handshake->releaseServer();
    ShowDeviceStopError(s, window);
    return -1;
  }
  const DeviceGroups& g = s.device.groups();
  s.device.featureFlagA = (cb.deviceSerial[4] & 1) == 0;
  if (g.t0Protocol) {
    if (g.usbTextList) {
      s.device.featureFlagC = false;
    } else if (g.t0ZeroRule) {
      s.device.featureFlagC = !s.device.featureFlagA;
      if (s.device.featureFlagC) s.device.analogInputs = 4;
    } else {
      s.device.featureFlagB = !s.device.featureFlagA;
    }
    s.device.featureFlagA = false;
  }
  TakeInfoRecord(s, window);
  if (ApplyConfiguration(s, window) != 0) return -1;
  if (g.usbTextList) s.driver.kx_sopen();
  StoreGainCodes(s);
  PrepareStartCommand(s);
  return 0;
}

// Step 28 for a serial instrument: the server runs the start. 0, or -1 after its message.
int RunFirstStart(ProgramState& s, ui::HWND window) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  StartAcquisition(s, false);
  s.handshake->releaseServer();
  const PeerAnswer answer = s.handshake->waitServer(PeerAliveFromDriver(&s.driver, kServerProcessSlot));
  if (answer != PeerAnswer::answered || (cb.commandByte & CommandByte::FAILED)) {
    ShowDeviceStopError(s, window);
    cb.commandByte |= CommandByte::QUIT;
    s.handshake->releaseServer();
    return -1;
  }
  const std::uint8_t letter = s.configuredLetter;
  if (ReportsItsSerialNumber(letter)) {
    char serial[9];
    std::snprintf(serial, sizeof serial, "%02X%02X%02X%02X", cb.deviceSerial[0], cb.deviceSerial[1],
                  cb.deviceSerial[2], cb.deviceSerial[3]);
    s.windowTitle += std::string(" ") + serial;
  }
  return 0;
}

// The program's fixed font ("Courier"), whose widest character and height size the labels.
void MeasureFixedFont(DisplayState& s) {
  ui::LogFont request;
  request.lfFaceName = "Courier";
  request.lfPitchAndFamily = ui::FIXED_PITCH;
  const ui::TextMetrics& metrics = ui::createFont(request)->metrics();
  if (metrics.tmMaxCharWidth > 0) s.fontMaxCharWidth = metrics.tmMaxCharWidth;
  if (metrics.tmHeight > 0) s.charHeight = metrics.tmHeight;
}

// Step 8: a USB instrument without a configured port is looked up among the USB serial
// devices; its port names the driver instance. 0, or -1 after box 41.
int FindUsbPort(DeviceBinding& s, ui::HWND window) {
  const std::uint8_t letter = s.configuredLetter;
  if (s.device.activeComPort != 0 || (letter != '-' && letter != '1' && letter != '7')) return 0;
  const std::optional<UsbInstrument> usb = FindUsbInstrument(s.usbVendorId);
  if (!usb) {
    ErrorBox(window, StringId::couldNotOpenDevice);
    return -1;
  }
  s.device.activeComPort = usb->comPort;
  s.link.driverLibraryName = LibraryNameForPort(s.link.driverLibraryName, usb->comPort);
  s.configuredLetter = usb->letter;
  s.usbModel = true;
  return 0;
}

// Step 9: loads the driver instance; a USB model's instance that has no file of its own is a
// private copy of KX100NT.DLL, which the helpers are then given. 0, or -1 after box 119.
int LoadDriverInstance(DeviceBinding& s, ui::HWND window) {
  s.library = plat::Library::Load(s.link.driverLibraryName);
  s.libraryPath = s.link.driverLibraryName;
  if (!s.library && s.usbModel && plat::GetLastError() == plat::ERROR_MOD_NOT_FOUND) {
    s.usbCopyPath = CopyDriverForInstance(s.link.driverLibraryName);
    if (!s.usbCopyPath.empty()) s.library = plat::Library::Load(s.usbCopyPath);
    s.libraryPath = s.usbCopyPath;
  }
  if (!s.library) {
    ErrorBox(window, StringId::cannotFindDriver);
    return -1;
  }
  return 0;
}

void LetTheScanRun(ProgramState& s) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  const DeviceGroups& g = s.device.groups();
  if (!g.standardStream && s.configuredLetter != '3') {
    s.remoteModesExclusive = true;
  } else if (g.selectableModel) {
    s.remoteModesExclusive = true;
  } else if (s.configuredLetter == '3' || ReportsItsSerialNumber(s.configuredLetter) || g.t0Protocol || g.series91x ||
             (cb.deviceSerial[0] | cb.deviceSerial[1] | cb.deviceSerial[2] | cb.deviceSerial[3]) != 0) {
    s.remoteModesExclusive = false;
  } else {
    s.remoteModesExclusive = cb.deviceSerial[4] == 0;
  }
  const unsigned n = s.enabledCount() ? s.enabledCount() : 1;
  cb.scanChannels = static_cast<std::uint16_t>(n);
  cb.screenRingColumns = static_cast<std::uint16_t>(s.buffers->blockSamples() / n);
  cb.armIndex = 0;
  atomicWriteIndex(cb).store(0);
  cb.triggerScanPos = 0;
  if (s.device.isEthernet) {
    cb.tcpScanActive = 1;
    s.driver.start_app_scan(0, 0, 0, 0, 0);
  } else {
    s.handshake->releaseServer();
  }
}

std::string HelperArgument(const DeviceBinding& s) { return s.libraryPath; }

void StartHelpers(ProgramState& s, ui::HWND window) {
  const std::string code(s.device.instanceCode.text());
  const std::string library = HelperArgument(s);
  s.fullMessage = ui::RegisterWindowMessage("KivrelFull");
  const std::uint32_t compressor = s.driver.ExecKXCmpr32(
      library.c_str(), s.objectName(kCmprSem1Name).c_str(), s.objectName(kCmprSem2Name).c_str());
  s.compressorStarted = compressor == 0;
  if (compressor != 0) WarnBoxSs(window, StringId::compressorNotStarted, code, Hex8(compressor));
  const std::uint32_t writer = s.driver.ExecKvrDsk32(
      library.c_str(), s.objectName(kKivrelSemName).c_str(), s.objectName(kKivrelMutexName).c_str());
  s.diskWriterStarted = true;
  s.diskWriterFailed = writer != 0;
  if (writer != 0) WarnBoxSs(window, StringId::diskWriterNotStarted, code, Hex8(writer));
}

}  // namespace

std::string ModelName(const DeviceState& device, std::uint8_t letter, bool bxVariant) {
  const DeviceGroups& g = device.groups();
  if (g.usb7) return "KX-432";
  if (letter == '1') return "KX-419";
  if (letter == '-') return "KX-407";
  if (g.letterI || bxVariant) return "KX-918";
  if (g.letterH) return "KX-915";
  if (letter == 'G') return "KX-913";
  if (g.t0ZeroRule) return "KX-418";
  if (g.t0Protocol) return "KX-436";
  if (g.selectableModel) return "KX-431";
  if (g.standardStream) return "KX-473";
  for (const LetterModel& m : kLetterModels) {
    if (m.letter == letter) return m.model;
  }
  return "KX-361";
}

void RetypeFromIdentification(ProgramState& s, std::uint8_t code) {
  DeviceGroups& g = s.device.letters.groups;
  const std::uint8_t letter = s.configuredLetter;
  auto putModel = [&](const char* model) {
    const std::size_t end = s.windowTitle.find(' ');
    s.windowTitle.replace(0, end == std::string::npos ? s.windowTitle.size() : end, model);
  };
  const bool fixed = g.t0Protocol || g.series91x || ReportsItsSerialNumber(letter);
  if (g.standardStream && !fixed && (code == '6') != g.selectableModel) {
    g.selectableModel = code == '6';
    putModel(code == '6' ? "KX-431" : "KX-473");
  }
  if (s.device.isSerial() && g.standardStream && !g.usbTextList && (code == ':' || code == '0') != g.t0Protocol) {
    g.t0Protocol = code == ':';
    putModel(code == ':' ? "KX-436" : "KX-418");
  }
  if (!g.standardStream) return;
  if (g.t0Protocol && !g.usbTextList) {
    // The group's clock (14745600) goes with the group; the divisor read from the parameter
    // file is held within the group's limits.
    s.settings.sampleRateDivisor = DivisorWithin(s.settings.sampleRateDivisorRead, LimitsFor(s));
  } else {
    s.settings.maximumAggregateRate = s.device.baudRate * 0.05;
  }
}

int RunStartup(ProgramState& s, ui::HWND window) {
  s.mainWindow = window;
  BoxState().mainWindow = window;
  s.helpMessage = ui::RegisterWindowMessage("commdlg_help");
  s.windowTitle = ui::GetWindowText(window);
  AddAlwaysOnTopItem(window);
  MeasureFixedFont(s);

  // The channel table: copies of record 0 numbered by their index.
  for (unsigned i = 1; i < kChannelTableSize; ++i) {
    s.channels[i] = s.channels[0];
    s.channels[i].physicalChannel = static_cast<std::uint8_t>(i + 1);
  }
  if (LoadParameterFile(s.parameterFile, plat::ProgramFolder(), window) != 0) return -1;
  RemoveAutoRecordLeftOver(s.parameterFile.path);
  const ParameterBlock& block = s.parameterFile.block;

  // "-D" and "-N".
  std::optional<LinkOptions> link = ParseLinkOptions(s.arguments, (block.markOptions & 0x08) != 0);
  if (!link) {
    ErrorBox(window, StringId::cannotFindDriver);
    return -1;
  }
  s.link = *link;
  s.device.isEthernet = s.link.isEthernet;
  s.windowTitle += s.link.titleSuffix;
  if (!s.link.titleSuffix.empty()) ui::SetWindowText(window, s.windowTitle);

  s.configuredLetter = block.deviceTypeCode;
  if (s.link.portGiven && !s.link.textAddress) {
    const std::uint32_t n = s.link.portNumber;
    if (IsModuleChain(s.configuredLetter)) {
      s.device.activeComPort = static_cast<std::uint16_t>((n >> 16) ? ((n >> 16) & 0xFF) : block.comPort);
    } else {
      s.device.activeComPort = static_cast<std::uint16_t>(n & 0xFFFF);
    }
    s.device.portArgument = n;
  } else {
    s.device.activeComPort = block.comPort;
  }

  if (FindUsbPort(s, window) != 0) return -1;
  if (LoadDriverInstance(s, window) != 0) return -1;
  s.device.instanceCode = *InstanceCode::fromModuleFileName(s.link.driverLibraryName);
  const std::vector<std::string> missing = DriverExports::RequiredAmong(s.driver.bind(s.library), s.device.isEthernet);
  if (!missing.empty()) {
    ErrorBox(window, StringId::cannotFindDriver);
    return -1;
  }
  if (s.hooks.afterBind) s.hooks.afterBind(s.driver);
  s.handshake.emplace(s.device.instanceCode);
  s.handshake->timeouts() = s.hooks.timeouts;
  // A program of this instance killed a moment ago: its helpers let go of the file, the disk
  // buffer and the device before this start looks at any of them.
  if (WaitForLeftHelpers(s, window) != 0) return -1;

  s.durvexCapable = s.device.isEthernet || s.device.activeComPort != 0;
  // A family whose port runs at a speed of its own (the F family's server sets 19200 whatever the
  // parameter file says) has its rates worked out from the speed its line really runs at.
  const std::uint32_t fixedSpeed = fixedPortSpeedOf(s.configuredLetter);
  s.activeBaudCode = s.configuredLetter == '-' ? 4800
                     : fixedSpeed != 0         ? static_cast<std::uint16_t>(fixedSpeed)
                                               : block.baudCode;
  if (!s.durvexCapable) {
    ErrorBox(window, StringId::installResidentPart);
    return -1;
  }
  const BaudSetting baud = BaudFromCode(s.activeBaudCode);
  s.device.baudRate = baud.rate;
  s.baudDivisor = baud.divisor;
  s.device.letters = ClassifyDeviceLetter(s.configuredLetter);
  s.configuredLetter = s.device.letters.configuredLetter;
  s.device.featureFlagA = s.device.letters.featureFlagA;
  // A line family's rates are those of the speed its line runs at, which is not always the one
  // asked: the header's rate must be what the instrument streams.
  if (StreamsAtLineSpeed(s.configuredLetter, s.device.workingLetter(), s.device.groups())) {
    const BaudSetting line =
        LineFamilySpeed(baud, (block.acquisitionFlags & AcquisitionFlag::special2400Baud) != 0);
    s.device.baudRate = line.rate;
    s.baudDivisor = line.divisor;
  }
  EnableMenuCommand(s, kCmdFreeze, false);
  // The free-running families of device codes 4 and 5 have no start command the program could
  // send: it says so rather than run a scan that never comes.
  if (s.configuredLetter == kUnrecordedCode4 || s.configuredLetter == kUnrecordedCode5) {
    ErrorBoxS(window, StringId::familyNotRecorded, std::to_string(s.configuredLetter));
    return -1;
  }

  // A line that cannot carry the instrument's slowest scan would give a file whose time axis is
  // false: the program says so and does not start.
  if (LineTooSlowForInstrument(s)) {
    ErrorBoxS(window, StringId::lineTooSlow, std::to_string(static_cast<long>(s.device.baudRate)));
    return -1;
  }

  // The rate limits and the parameter block's rate settings come first: a recording time among
  // the data-file arguments is counted at the rate the acquisition will run.
  SetRateLimits(s);
  ApplyParameterBlock(block, s.device, LimitsFor(s), nullptr, s.settings);

  // The data-file arguments and options.
  if (ApplyDataArguments(s, window) != 0) return -1;
  if (!s.data.any) ShowSplash(window);

  // The driver's version.
  std::uint8_t info[KX_INFO_RECORD_BYTES] = {};
  int version = 0;
  if (s.driver.kx_info) {
    s.driver.kx_info(info);
    version = DriverVersionOf(info);
  }
  if (version < kMinimumDriverVersion) {
    ErrorBoxS(window, StringId::driverTooOld, s.link.driverLibraryName);
    return -1;
  }
  if (OpenDevice(s, window) != 0) return -1;

  const std::string model = ModelName(s.device, s.configuredLetter, false);
  s.windowTitle = model + " Acquisition" + s.link.titleSuffix;
  ui::SetWindowText(window, s.windowTitle);
  s.device.featureFlagD = IsModuleChain(s.configuredLetter);
  ApplyParameterBlock(block, s.device, LimitsFor(s), &s.driver, s.settings);

  // The serial acquisition server.
  if (s.device.isSerial()) {
    const std::uint32_t result = s.driver.ExecKXComm32(
        s.libraryPath.c_str(), s.objectName(kCommSem1Name).c_str(),
        s.objectName(kCommSem2Name).c_str(), s.objectName(kCirchdMutexName).c_str());
    if (result != 0) {
      WarnBoxSs(window, StringId::serverNotStarted, std::string(s.device.instanceCode.text()), Hex8(result));
      return -1;
    }
    s.serverStarted = true;
  }

  // The header image the acquisition is set up from: the parameter file's default image.
  if (ReadHeaderSource(s, window) != 0) return -1;
  if (SetNextFileSize(s, window) != 0) return -1;
  BufferEnvironment env;
  env.device = &s.device;
  env.handshake = &*s.handshake;
  env.driver = &s.driver;
  env.owner = window;
  env.serverAlive = PeerAliveFromDriver(&s.driver, kServerProcessSlot);
  env.compressorAlive = PeerAliveFromDriver(&s.driver, kCompressorProcessSlot);
  s.buffers.emplace(env);
  DiskBufferSettings disk;
  disk.screenWidth = static_cast<std::uint32_t>(ui::GetSystemMetrics(ui::SM_CXSCREEN));
  disk.compression = 1;
  disk.skipFactor = s.settings.skipFactor ? s.settings.skipFactor : 1;
  disk.enabledChannels = s.header.channelCount ? s.header.channelCount : 1;
  disk.acquisitionFlags = s.settings.acquisitionFlags;
  if (s.buffers->createDiskBuffer(disk) != 0) return -1;
  s.controlBlock()->acqWindow = window;
  s.acquisitionOpen = true;

  const DeviceGroups& g = s.device.groups();
  if (!g.t0Protocol && !g.series91x && ApplyConfiguration(s, window) != 0) return -1;

  if (s.device.workingLetter() == kWorkingLetterGrouped) {
    if (s.device.isSerial()) {
      if (TakeIdentification(s, window) != 0) return -1;
      if (RunFirstStart(s, window) != 0) return -1;
    } else {
      TakeInfoRecord(s, window);
      if (ApplyConfiguration(s, window) != 0) return -1;
      StartAcquisition(s, false);
      if (ApplyGainsAndRestart(s)) {
        ShowDeviceStopError(s, window);
        s.driver.kx_close();
        s.driverOpen = false;
        return -1;
      }
    }
    if ((g.t0Protocol && !g.usbTextList) || g.series91x) {
      const std::string description = TrimmedDescription(*s.controlBlock());
      if (!description.empty()) s.windowTitle += " " + description;
    }
    CheckBurstGain(s, window);
    RetypeFromIdentification(s, s.controlBlock()->deviceCode & kDeviceCodeLetterMask);
    ui::SetWindowText(window, s.windowTitle);
    LetTheScanRun(s);
  } else if (IsFFamily(s.configuredLetter)) {
    SendChannelList(s);
  }

  // A recording time on the command line fills the file the set-up writes: its channels, its
  // rate and its own header, known now that the instrument answered.
  if (CountRecordingTimeAsSetUp(s, window) != 0) return -1;
  StartHelpers(s, window);
  PublishFileHeader(s);
  if (OpenAcquisition(s, window) != 0) {
    if (s.diskWriterStarted && !s.diskWriterFailed) {
      s.driver.ReleaseKivrelMutex();
      s.driver.ReleaseKivrelSem();
    }
    return -1;
  }
  if (s.settings.updateInterval != 0) ui::SetTimer(window, 1, s.settings.updateInterval);
  s.slaveMessage = ui::RegisterWindowMessage("KivrelSlave");
  s.alarmMessage = ui::RegisterWindowMessage("KivrelAlarm");
  // An append that cannot go on leaves a program run by another one ("-A -S") nothing to do.
  if (!s.data.dataFile.empty() && TakeCommandLineDataFile(s, s.data.dataFile, s.data.autoName) != 0 &&
      s.data.recordAtStart && s.data.slaveMode) {
    ui::PostMessage(window, ui::WM_CLOSE, 0, 0);
  }
  if (s.data.recordAtStart) ui::PostMessage(window, ui::WM_COMMAND, kCmdRecord, 0);
  // A toolbar that could not start leaves its option off.
  if (s.settings.switches.zezaDod) s.settings.switches.zezaDod = s.toolbarOn = StartZezadod(s, window);
  // The Remote menu shows the modes the set-up's header holds (Insert Mark grayed while one is on).
  UpdateRemoteMenus(s);
  SetStartupMenuState(s);
  char autostart[260] = {};
  plat::GetPrivateProfileString("Tools", "AUTOSTART", "", autostart, sizeof autostart, kToolsIniName);
  if (autostart[0] != '\0') RunAddOnCommandLine(s, window, autostart);
  return 0;
}

}  // namespace kx::acq
