// Requests to the server, scan start and the published header.
#include "acquisition/control/acquisition_control.h"

#include <algorithm>
#include <cstring>

#include "acquisition/buffers/ring_layout.h"
#include "acquisition/control/channel_configuration.h"
#include "acquisition/control/rate_setup.h"
#include "acquisition/control/ring_lock.h"
#include "acquisition/device/device_groups.h"
#include "acquisition/display/sample_rate.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/messages/program_exception.h"
#include "common/command_byte.h"
#include "platform/sync_objects.h"
#include "ui/window/system_metrics.h"

namespace kx::acq {
namespace {

constexpr unsigned kFirstPublishedRecords = 255;

PeerAnswer WaitServer(ProgramState& s) {
  return s.handshake->waitServer(PeerAliveFromDriver(&s.driver, kServerProcessSlot));
}

bool DigitalOutputAtStart(const ProgramState& s) {
  const DeviceGroups& g = s.device.groups();
  if (g.gainPairs) {
    return s.enabled[0] && (s.channels[0].channelMode & kInputShownDigital) != 0;
  }
  if (g.standardStream) return (s.parameterFile.block.markOptions & 0x02) != 0;
  return RemoteModeOn(s);
}

}  // namespace

bool RemoteModeOn(const ProgramState& s) {
  const bool storage = (s.header.storageOptions & kStorageRemoteStorageOn) != 0;
  const bool event = (s.header.storageOptions & kStorageRemoteEventOn) != 0;
  return storage || (event && !s.device.groups().letter3Device);
}

std::uint8_t RemoteStorageFlags(const ChannelTable& s, std::uint8_t storageFlags) {
  const auto modes = static_cast<std::uint8_t>((s.header.storageOptions >> kStorageRemoteShift) << 4);
  return static_cast<std::uint8_t>((storageFlags & 0x0F) | modes);
}

std::uint16_t GainPairCodes(const ChannelTable& s) {
  return static_cast<std::uint16_t>(((ChannelGainCode(s.channels[1]) & 3) << 2) | (ChannelGainCode(s.channels[0]) & 3));
}

void StoreGainCodes(ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (cb == nullptr) return;
  if (s.device.groups().gainPairs) {
    cb->gainCodes = GainPairCodes(s);
  } else if (s.device.groups().standardStream || IsModuleChain(s.configuredLetter)) {
    cb->gainCodes = EnabledChannelBits(s);
  }
}

bool SendCommCommand(ProgramState& s, std::uint8_t command) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (cb == nullptr || !s.serverStarted) return false;
  cb->commandByte = command;
  const bool answered = WaitServer(s) == PeerAnswer::answered;
  s.handshake->releaseServer();
  return answered;
}

void PrepareStartCommand(ProgramState& s) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  const unsigned n = s.enabledCount();
  cb.commandByte = CommandByte::startCommand(cb.commandByte, DigitalOutputAtStart(s), n == 2, s.enabled[1]);
}

void ShowDeviceStopError(AcquisitionLinks& s, ui::HWND owner) {
  const AcquisitionControlBlock* cb = s.controlBlock();
  ErrorBox(owner, cb && cb->deviceCode == 0xFF ? StringId::deviceDidNotStop : StringId::deviceNotResponding);
}

void SetCompressorColumns(ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (cb == nullptr) return;
  const std::uint32_t compression = s.header.compressionSetting > 0 ? static_cast<std::uint32_t>(s.header.compressionSetting) : 1;
  const std::uint32_t skipColumns = SkipColumnsFor(std::max<std::uint16_t>(1, s.settings.skipFactor),
                                                   std::max<std::uint16_t>(1, s.header.rateDivisor));
  s.buffers->setCompressionCode(compression, skipColumns);
  cb->skipSamples = static_cast<std::uint16_t>((skipColumns - 1) * std::max(1u, s.enabledCount()));
}

bool RestartEthernetInstrument(ProgramState& s) {
  if (!s.driver.sukx469) return true;
  RingLock lock(s);
  return s.driver.sukx469(0x33) != 0;
}

void StoreScanPace(const ProgramState& s, AcquisitionControlBlock& cb) {
  // Frames per stored scan: the sample-rate divisor (4 when the list divisor stands for 0).
  const bool toldWithTheList = s.device.groups().toldDivisorWithList();
  cb.averageCount = ListDivisorStandsForZero(cb, toldWithTheList) ? 4 : std::max<std::uint16_t>(1, s.header.rateDivisor);
  // A module chain streams at the period its start (command 25) gives it from moduleConfig[0];
  // nothing else writes that word before a start, and 0 would set the longest period there is.
  if (IsModuleChain(s.configuredLetter)) cb.moduleConfig[0] = ModuleChainFramePeriodMs(s);
}

void StoreModuleChannels(const ChannelTable& s, AcquisitionControlBlock& cb) {
  std::uint8_t masks[kModuleEnableMasks] = {};
  for (unsigned c : s.scanOrder) {
    if (c / 8 < kModuleEnableMasks) masks[c / 8] = static_cast<std::uint8_t>(masks[c / 8] | (1u << (c % 8)));
  }
  for (unsigned m = 0; m < kModuleEnableMasks; ++m) setModuleEnableMask(cb, m, masks[m]);
  cb.scanChannels = static_cast<std::uint16_t>(s.scanOrder.size());
}

void StartAcquisition(ProgramState& s, bool restartServer) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  const DeviceGroups& g = s.device.groups();
  const unsigned n = std::max(1u, s.enabledCount());
  // The producer compresses the live display as the display is laid out (the user's Compress).
  SetCompressorColumns(s);
  // The USB text-list devices are told the burst divisor of the pair the rate set-up found, the
  // one the header's seconds per scan are worked from; only before any set-up, the floor.
  if (g.usbTextList && cb.listDivisor == 0) {
    cb.listDivisor = std::max<std::uint16_t>(1, s.settings.sampleRateDivisor);
  }
  StoreScanPace(s, cb);
  cb.rateWord = s.settings.sampleRateDivisor;
  {
    RingLock lock(s);
    const std::uint8_t w = s.device.workingLetter();
    if (ScansTheChannelList(w)) {
      cb.scanChannels = static_cast<std::uint16_t>(n);
      if (s.buffers->blockSamples()) cb.screenRingColumns = static_cast<std::uint16_t>(s.buffers->blockSamples() / n);
      cb.ringSamples = RingSamplesFor(w, n);
      cb.channelGroupMasks[0] = 0xFF;
      cb.channelGroupMasks[1] = 0xFF;
      if (g.series91x) {
        cb.channelGroupMasks[2] = 1;
        cb.channelGroupMasks[3] = 0;
      }
    } else if (IsModuleChain(s.configuredLetter)) {
      StoreModuleChannels(s, cb);
    }
    cb.word104 = 0;
    if (s.driver.SetAcqMethod) {
      for (unsigned slot = 0; slot < s.scanOrder.size(); ++slot) {
        const ChannelRecord& r = s.channels[s.scanOrder[slot]];
        const std::uint8_t method = (r.channelMode & 0x2000) ? 8 : static_cast<std::uint8_t>((r.channelMode >> 8) & 0x0F);
        s.driver.SetAcqMethod(method, slot);
      }
      if (s.driver.SetF2VTrig) s.driver.SetF2VTrig(static_cast<std::int32_t>(s.settings.f2vTrigger | 0x80000000u));
    }
    cb.segmentIndex = 0;
    cb.wrapCount = 0;
    atomicWriteIndex(cb).store(0);
    cb.armIndex = 0;
    cb.columnsProduced = 0;
    // The display stays suspended while graphics are paused.
    cb.controlFlags = static_cast<std::uint8_t>(cb.controlFlags | ControlFlag::RESTART |
                                                (s.graphicsPaused ? ControlFlag::displaySuspended : 0));
  }
  // A restart tells the instrument the channels (or gain pairs) of the set-up now in force: a
  // header taken since (a file appended to, a reference file) may name others than the last start.
  if (restartServer && s.device.workingLetter() == kWorkingLetterGrouped) StoreGainCodes(s);
  if (restartServer && s.device.workingLetter() == kWorkingLetterGrouped && s.device.isSerial()) {
    PrepareStartCommand(s);
    s.handshake->releaseServer();
    if (WaitServer(s) != PeerAnswer::answered || (cb.commandByte & CommandByte::FAILED)) {
      ShowDeviceStopError(s, s.mainWindow);
      cb.commandByte |= CommandByte::QUIT;
      s.handshake->releaseServer();
      RaiseProgramException(kExceptionDeviceStart);
    }
  }
  if (restartServer && s.device.isSerial()) s.handshake->releaseServer();
  // An Ethernet instrument goes on with the channel list and divisor it was last told until its
  // start sequence tells it those of the set-up now in force: without it a new rate or channel
  // list would be in the file's header while the instrument kept the old one.
  if (restartServer && s.device.workingLetter() == kWorkingLetterGrouped && s.device.isEthernet &&
      RestartEthernetInstrument(s)) {
    ShowDeviceStopError(s, s.mainWindow);
    if (s.driver.kx_close) s.driver.kx_close();
    s.driverOpen = false;
    RaiseProgramException(kExceptionDeviceStart);
  }
  {
    RingLock lock(s);
    cb.sideFilesActive = 1;
    cb.byte230 = 8;
  }
  cb.ringSegments = RingSegmentsFor(cb.ringSamples);
  FillSegmentStarts(cb, cb.ringSamples, n, cb.ringSegments);
  if (StreamsOnItsOwn(s.configuredLetter)) SendCommCommand(s, CommandByte::START_FD);
  cb.screenBufferHandle = s.buffers->screenBuffer() ? s.buffers->screenBuffer().handleWord() : 0;
  if (cb.screenBufferHandle) s.handshake->releaseCompressor();
  if (s.device.isEthernet) {
    cb.tcpScanActive = 1;
    s.driver.start_app_scan(0, 0, 0, 0, 0);
  }
}

int OpenAcquisition(ProgramState& s, ui::HWND owner) {
  const DeviceGroups& g = s.device.groups();
  const unsigned n = std::max(1u, s.enabledCount());
  if (g.t0Protocol || g.series91x) s.driver.kx_list_length(n, 0);
  // The header's rate set up for the device (its divisor is what the server averages over):
  // quietly, its warnings came with the choice of the rate.
  if (const double rate = AggregateRate(s); rate > 0) SetUpSampleRate(s, owner, rate, true);
  const auto width = static_cast<std::uint32_t>(ui::GetSystemMetrics(ui::SM_CXSCREEN));
  if (s.buffers->createScreenBuffer(width, n) != 0) return -1;
  StartAcquisition(s, s.scanStarted);
  s.scanStarted = true;
  return 0;
}

void SendBurstCommand(ProgramState& s) {
  const std::uint32_t divisor = s.settings.sampleRateDivisor ? s.settings.sampleRateDivisor : 1;
  SendCommCommand(s, static_cast<std::uint8_t>(-static_cast<std::int32_t>(divisor)));
}

bool ReleaseDevicePause(ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (!cb) return false;
  if ((cb->pauseState & PauseState::devicePaused) == 0) return false;
  RingLock lock(s);
  cb->pauseState = static_cast<std::uint8_t>(cb->pauseState & ~PauseState::devicePaused);
  return true;
}

std::vector<std::uint8_t> HeaderImageBytes(const ChannelTable& s, unsigned records) {
  std::vector<std::uint8_t> image(sizeof(DataFileHeader) + records * sizeof(ChannelRecord), 0);
  DataFileHeader header = s.header;
  header.channelCount = static_cast<std::uint16_t>(s.enabledCount());
  header.headerSize = static_cast<std::uint16_t>(112 + 36 * s.headerRecordCount);
  std::memcpy(image.data(), &header, sizeof header);
  for (unsigned i = 0; i < records && i < s.scanOrder.size(); ++i) {
    std::memcpy(image.data() + sizeof header + i * sizeof(ChannelRecord), &s.channels[s.scanOrder[i]],
                sizeof(ChannelRecord));
  }
  return image;
}

void PublishFileHeader(ProgramState& s) {
  if (!s.driver.set_acq_header) return;
  const unsigned records = s.headerPublishedOnce ? s.enabledCount() : kFirstPublishedRecords;
  const std::vector<std::uint8_t> image = HeaderImageBytes(s, records);
  s.driver.set_acq_header(image.data(), static_cast<std::uint32_t>(image.size()));
  s.headerPublishedOnce = true;
}

}  // namespace kx::acq
