// Stop, reconfiguration and restart of the acquisition (see reconfiguration.h).
#include "acquisition/control/reconfiguration.h"

#include <algorithm>

#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/channel_configuration.h"
#include "acquisition/device/device_groups.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/messages/program_exception.h"
#include "common/command_byte.h"
#include "platform/ticks.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

// Quiets a running scan, brings it up again on the current configuration and passes smaller
// requests to the producer. Commands for the serial server go into the control block's command
// byte, followed by a wait on the handshake; an Ethernet scan is stopped through the driver
// instead. StopForReconfigure has to run before ReopenAcquisition, which closes the old screen
// buffer, opens the acquisition, has the window redrawn and publishes the header.
// StopForReconfigure and RequestProducerRestart do nothing until a scan was started and a control
// block exists.
constexpr std::uint8_t kSpecialInput = 0x20;  // channelMode high byte bit 13

// The wait gets a liveness check on the server's process slot. Callers that report failure compare
// the answer with PeerAnswer::answered; the release steps go on whatever it is.
PeerAnswer WaitServer(ProgramState& s) {
  return s.handshake->waitServer(PeerAliveFromDriver(&s.driver, kServerProcessSlot));
}

}  // namespace

void ReleaseStreamingServer(ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (!s.scanStarted || cb == nullptr) return;
  cb->commandByte = CommandByte::RELEASE_FD;
  WaitServer(s);
}

void StopForReconfigure(ProgramState& s, bool releaseBuffer) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (!s.scanStarted || cb == nullptr) return;
  s.buffers->withdrawScreenBuffer();
  const std::uint8_t letter = s.configuredLetter;
  // A letter that streams on its own takes STOP_FD and then, on request, the release; Ethernet
  // ignores releaseBuffer; any other device is sent a command just when the buffer must be let go.
  if (StreamsOnItsOwn(letter)) {
    SendCommCommand(s, CommandByte::STOP_FD);
    if (releaseBuffer) ReleaseStreamingServer(s);
  } else if (s.device.isEthernet) {
    cb->tcpScanActive = 0;
    StopScan(s);
  } else if (releaseBuffer && s.serverStarted) {
    cb->commandByte = CommandByte::releaseCommand(cb->commandByte);
    WaitServer(s);
    // Cleared after the wait, so that the release command stays readable until the server has
    // answered or the wait has ended. The other bits survive: 0xF3 becomes 0x43.
    cb->commandByte = static_cast<std::uint8_t>(cb->commandByte & ~0xB0);
  }
}

void ReconfigureAcquisition(ProgramState& s) {
  if (ApplyConfiguration(s, s.mainWindow) != 0) RaiseProgramException(kExceptionConfiguration);
  StopForReconfigure(s, true);
  ReopenAcquisition(s);
}

void ReopenAcquisition(ProgramState& s) {
  s.buffers->closeScreenBuffer();
  if (AcquisitionControlBlock* cb = s.controlBlock()) cb->controlFlags = 0;
  if (OpenAcquisition(s, s.mainWindow) != 0) RaiseProgramException(kExceptionFatal);
  CheckBurstGain(s, s.mainWindow);
  if (IsFFamily(s.configuredLetter)) SendChannelList(s);
  // A new screen buffer, counters from 0, and a server that suspended the display when it took
  // the buffer again: the display lays itself out and starts again at its next paint.
  s.compressorResync = true;
  if (s.mainWindow) ui::InvalidateRect(s.mainWindow, nullptr, false);
  // The programs that read the published header take the scans as they now are.
  PublishFileHeader(s);
}

void RequestProducerRestart(ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (!s.scanStarted || cb == nullptr) return;
  SetCompressorColumns(s);
  // The columns are set before the flag that asks for the restart, and the atomic OR keeps flags
  // another party sets at the same moment.
  atomicControlFlags(*cb).fetch_or(ControlFlag::RESTART);
}

void StopScan(ProgramState& s) {
  EndRestartThread(s);
  if (s.driver.stop_app_scan) s.ethernetBytes += static_cast<std::uint32_t>(s.driver.stop_app_scan());
}

bool StopDeviceSerial(ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  const DeviceGroups& g = s.device.groups();
  // Only a server that has channels runs a scan to stop.
  if (cb == nullptr || !s.serverStarted || cb->scanChannels == 0 || s.device.workingLetter() != 'Z' ||
      g.gainPairs || g.standardStream) {
    return false;
  }
  cb->commandByte = CommandByte::stopCommand(static_cast<std::uint8_t>(cb->commandByte & ~0x70), RemoteModeOn(s));
  bool failed = WaitServer(s) != PeerAnswer::answered || CommandByte::failed(cb->commandByte);
  s.handshake->releaseServer();
  // An answer can still carry the failed mark, so both are tested. After a failure the server is
  // waited for once more and then told to quit.
  if (failed) {
    WaitServer(s);
    cb->commandByte = CommandByte::quitCommand(cb->commandByte);
    s.handshake->releaseServer();
  }
  return failed;
}

bool ApplyGainsAndRestart(ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (cb == nullptr) return true;
  StoreGainCodes(s);
  if (s.device.isEthernet) return RestartEthernetInstrument(s);
  if (!s.serverStarted) return true;
  PrepareStartCommand(s);
  return WaitServer(s) != PeerAnswer::answered || CommandByte::failed(cb->commandByte);
}

void CheckBurstGain(ProgramState& s, ui::HWND owner) {
  const DeviceGroups& g = s.device.groups();
  if (!g.series91x || !s.device.featureFlagA || s.enabledCount() < 2) return;
  const AcquisitionControlBlock* cb = s.controlBlock();
  if (s.versionDiffers && cb && cb->listDivisor >= 16) return;
  const unsigned tooHigh = s.versionDiffers ? 7 : 5;
  unsigned counted = 0;
  int first = -1;
  for (unsigned c = 0; c < 16; ++c) {
    if (!s.enabled[c] || (s.channels[c].channelMode >> 8) & kSpecialInput) continue;
    ++counted;
    if (first < 0 && ChannelGainCode(s.channels[c]) == tooHigh) first = static_cast<int>(c);
  }
  // The enabled count tested at the top includes special inputs, this one does not: with two
  // enabled channels, one of them special, no warning appears.
  if (first < 0 || counted < 2) return;
  if (s.device.isEthernet && cb && !s.graphicsPaused) {
    AcquisitionControlBlock& block = *s.controlBlock();
    block.controlFlags = static_cast<std::uint8_t>((block.controlFlags | ControlFlag::displayRestart) &
                                                   ~ControlFlag::displaySuspended);
  }
  // Bit 0x0200 makes channel numbers start at 0, otherwise at 1: index 3 is shown as "3" or "4".
  const int base = (s.header.fileFlags & 0x0200) ? 0 : 1;
  const std::string channel = std::to_string(first + base);
  WarnBoxS(owner, StringId::burstGainTooHigh, channel);
  if (s.versionDiffers) WarnBoxS(owner, StringId::burstGainReduce, channel);
}

void WaitDevicePowerOff(ProgramState& s, ui::HWND owner, unsigned attempts) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (cb == nullptr || s.configuredLetter != 0x14) return;
  cb->scanChannels = 0;
  // Zero was written once before the loop, so a nonzero count after a sleep was stored since. When
  // the attempts run out the caller is not told.
  for (unsigned i = 0; i < attempts; ++i) {
    plat::Sleep(100);
    if (cb->scanChannels == 0) return;
    WarnBox(owner, StringId::turnPowerOff);
  }
}

}  // namespace kx::acq
