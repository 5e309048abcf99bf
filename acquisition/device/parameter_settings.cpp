// Loading, applying and saving the parameter file's settings.
#include "acquisition/device/parameter_settings.h"

#include <algorithm>
#include <cstring>

#include "acquisition/messages/message_boxes.h"
#include "common/parameter_file/parameter_patch.h"

namespace kx::acq {
namespace {

// Moves settings between the parameter file, the running program and the driver. LoadParameterFile
// fills a ParameterFileState, ApplyParameterBlock turns a parameter block into AcquisitionSettings
// and passes three values on to the driver, and SaveDefaultSetup writes the current settings back
// as patches. The save also needs the loaded state, from which it takes values the settings do not
// supply, such as the RMS window. ReadDefaultHeaderImage works apart from these, on a file that is
// already open.
constexpr std::uint16_t kSerialSkipFactorReset = 8;

// The warning of a parameter-file failure; nothing for the silent ones.
std::optional<StringId> WarningFor(ParameterFileError error) {
  switch (error) {
    case ParameterFileError::cannotOpen: return StringId::cannotOpen;
    case ParameterFileError::cannotRead: return StringId::cannotRead;
    case ParameterFileError::cannotWrite: return StringId::cannotWrite;
    case ParameterFileError::cannotClose: return StringId::cannotClose;
    case ParameterFileError::cannotSeek: return StringId::cannotSeek;
    // Other kinds show no box, but the callers still return their failure code.
    default: return std::nullopt;
  }
}

void Report(ui::HWND owner, ParameterFileError error, const std::string& path) {
  if (auto id = WarningFor(error)) WarnBoxS(owner, *id, path);
}

}  // namespace

AcquisitionSwitches AcquisitionSwitches::fromByte(std::uint8_t bits) {
  namespace O = AcquisitionOption;
  AcquisitionSwitches s;
  s.fastScroll = bits & O::fastScroll;
  s.openNewFileOnFull = bits & O::openNewFileOnFull;
  s.beepOnFileFull = bits & O::beepOnFileFull;
  s.beepOnGap = bits & O::beepOnGap;
  s.frameRate = bits & O::frameRate;
  s.recordNextFileOnFull = bits & O::recordNextFileOnFull;
  s.zezaDod = bits & O::zezaDod;
  s.alarmOnTrigger = bits & O::alarmOnTrigger;
  return s;
}

// The reverse of fromByte, using the same bits. A switch added to one must be added to the other,
// or it is lost between loading and saving.
std::uint8_t AcquisitionSwitches::toByte() const {
  namespace O = AcquisitionOption;
  return static_cast<std::uint8_t>(
      (fastScroll ? O::fastScroll : 0) | (openNewFileOnFull ? O::openNewFileOnFull : 0) |
      (beepOnFileFull ? O::beepOnFileFull : 0) | (beepOnGap ? O::beepOnGap : 0) |
      (frameRate ? O::frameRate : 0) | (recordNextFileOnFull ? O::recordNextFileOnFull : 0) |
      (zezaDod ? O::zezaDod : 0) | (alarmOnTrigger ? O::alarmOnTrigger : 0));
}

// Returns 0, or -1 after a failure. The state is written only once the file has loaded, so a
// failed load leaves its earlier contents in place.
int LoadParameterFile(ParameterFileState& state, const std::string& programFolder, ui::HWND owner) {
  std::string tried;
  const auto path = findParameterFile(programFolder, &tried);
  if (!path) {
    Report(owner, ParameterFileError::cannotOpen, tried);
    return -1;
  }
  ParameterFileError error = ParameterFileError::none;
  auto file = ParameterFile::load(*path, &error);
  if (!file) {
    Report(owner, error, *path);
    return -1;
  }
  state.path = *path;
  state.block = file->block();
  state.layout = file->layout();
  state.annotations.clear();
  for (unsigned c = 0; c < file->annotationCount(); ++c) state.annotations.push_back(*file->annotation(c));
  state.defaultFileSize = file->defaultFileSize();
  // Moved last, because the lines above still read through file.
  state.file = std::move(file);
  return 0;
}

// The minimum is applied first, so the maximum wins if the two conflict. With limits 2 and 1000, 0
// becomes 2 and 5000 becomes 1000; without a maximum only the lower limit holds.
std::uint16_t DivisorWithin(std::uint32_t divisor, const RateLimits& limits) {
  divisor = std::max(divisor, limits.minimumDivisor);
  if (limits.maximumDivisor) divisor = std::min(divisor, *limits.maximumDivisor);
  return static_cast<std::uint16_t>(divisor);
}

void ApplyParameterBlock(const ParameterBlock& block, const DeviceState& device,
                         const RateLimits& limits, const DriverExports* driver,
                         AcquisitionSettings& settings) {
  std::array<std::uint16_t, 16> userPalettes;
  std::memcpy(userPalettes.data(), block.userPalettes, sizeof userPalettes);
  ApplyUserPalettes(settings.palettes, userPalettes);
  settings.updateInterval = block.updateInterval;
  settings.scrollLimit = block.scrollLimit;
  settings.skipFactor = block.skipFactor;
  // Zero becomes 1 on either link, but 8 becomes 1 only for a serial instrument; an Ethernet one
  // keeps it.
  if (settings.skipFactor == 0 || (device.isSerial() && settings.skipFactor == kSerialSkipFactorReset)) {
    settings.skipFactor = 1;
  }
  // A zero in the block leaves the value already in settings.
  if (block.reserved942 != 0) settings.reserved942 = block.reserved942;
  settings.switches = AcquisitionSwitches::fromByte(static_cast<std::uint8_t>(block.acquisitionOptions));
  settings.markSizing = block.markSizing;
  settings.acquisitionFlags = block.acquisitionFlags;
  settings.sampleRateDivisorRead = block.sampleRateDivisor;
  settings.sampleRateDivisor = DivisorWithin(block.sampleRateDivisor, limits);
  // Uses the limited divisor, so it must come after DivisorWithin. At 115200 baud, divisor 1 gives
  // 4800, 2 gives 3600 and 3 gives 2400. Other letters leave maximumAggregateRate as it was.
  if (IsFFamily(device.workingLetter())) {
    settings.maximumAggregateRate =
        settings.sampleRateDivisor == 1 ? device.baudRate / 24.0
                                        : device.baudRate / (16.0 * settings.sampleRateDivisor);
  }
  settings.f2vWindowSamples = block.f2vWindowSamples;
  settings.f2vTrigger = block.f2vTrigger;
  // Without a driver the settings are still filled in; with one, each export may be null and is
  // tested by itself.
  if (driver == nullptr) return;
  if (driver->SetRMSAvgSmp) driver->SetRMSAvgSmp(static_cast<std::int16_t>(block.rmsWindowSize));
  if (driver->SetF2VWinSmp) driver->SetF2VWinSmp(static_cast<std::int16_t>(block.f2vWindowSamples));
  if (driver->SetF2VTrig) driver->SetF2VTrig(static_cast<std::int32_t>(block.f2vTrigger));
}

int ReadDefaultHeaderImage(plat::File& source, std::int64_t offset, const std::string& name,
                           ui::HWND owner, DataFileHeader& headerCopy, unsigned& records,
                           const std::function<int(plat::File&)>& displaySetUp) {
  constexpr plat::DWORD kFirstBytes = 12;
  if (source.seek(offset) != offset) return -1;
  plat::DWORD done = 0;
  // The read goes into a copy, so headerCopy keeps its contents if the read or the size check
  // fails. Past the first 12 bytes the copy holds what the caller passed in.
  DataFileHeader header = headerCopy;
  if (!source.read(&header, kFirstBytes, &done) || done != kFirstBytes) {
    WarnBoxS(owner, StringId::cannotRead, name);
    return -1;
  }
  const auto count = recordCountFromHeaderSize(header.headerSize);
  if (!count) {
    WarnBoxS(owner, StringId::cannotRead, name);
    return -1;
  }
  headerCopy = header;
  records = *count;
  // displaySetUp gets the file positioned at the start of the image again, not after the 12 bytes.
  // By then headerCopy and records are set, even when the result is -1.
  if (source.seek(offset) != offset) return -1;
  return displaySetUp && displaySetUp(source) != 0 ? -1 : 0;
}

int SaveDefaultSetup(const std::string& path, const ParameterFileState& file,
                     const AcquisitionSettings& settings, const DeviceState& device,
                     const DefaultSetupState& state, ui::HWND owner) {
  // The ranges follow the layout of the file as it is now.
  ParameterFileError error = ParameterFileError::none;
  auto current = ParameterFile::load(path, &error);
  if (!current) {
    Report(owner, error, path);
    return 1;
  }
  const ParameterFileLayout layout = current->layout();
  const std::uint64_t size = current->fileSize();
  // Only the layout and size are needed from this load, so the file is closed before the patches
  // are written to the same path.
  current->close();

  DefaultSetup s;
  s.displayModeCode = static_cast<std::int16_t>(state.displayMode + 1);
  s.updateInterval = settings.updateInterval;
  s.scrollLimit = settings.scrollLimit;
  s.skipFactor = settings.skipFactor;
  s.reserved942 = settings.reserved942;
  // fromByte took only the low byte, so the high byte comes from the loaded block: 0x1205 with
  // switches 0x41 is stored as 0x1241.
  s.acquisitionOptions = static_cast<std::uint16_t>((file.block.acquisitionOptions & 0xFF00) |
                                                    settings.switches.toByte());
  // The divisor in use is saved, not the one kept in sampleRateDivisorRead.
  s.sampleRateDivisor = settings.sampleRateDivisor;
  s.markSizing = settings.markSizing;
  s.acquisitionFlags = settings.acquisitionFlags;
  s.rmsWindowSize = file.block.rmsWindowSize;
  s.windowOrigin = state.windowOrigin;
  s.f2vWindowSamples = settings.f2vWindowSamples;
  s.f2vTrigger = settings.f2vTrigger;
  s.writeMaxUsbBurstDivisor = KeepsMaxBurstDivisor(device.letters.configuredLetter);
  s.maxUsbBurstDivisor = file.block.maxUsbBurstDivisor;
  s.annotations = state.annotations;
  s.tableChannels = static_cast<unsigned>(state.annotations.size());
  s.header = state.header;
  s.records = state.records;
  s.defaultFileSize = file.defaultFileSize;

  const DefaultSetupWrite write = defaultSetupPatches(s, layout, size);
  error = writeParameterPatches(path, write.patches, write.fileSize);
  if (error == ParameterFileError::none) return 0;
  Report(owner, error, path);
  return 1;
}

}  // namespace kx::acq
