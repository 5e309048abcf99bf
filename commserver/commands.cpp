// The command byte's requests: binary families (quit, stop, detach, start) and the stream
// families (codes 4/5, 'F', 'd').
#include "commserver/server.h"
#include "stream/scan_table.h"
#include "platform/ticks.h"

namespace kx::server {
namespace {

constexpr uint8_t kNul = 0;
constexpr uint8_t kQuitStream = 1;
constexpr uint8_t kDetachStream = 2;
constexpr uint8_t kStopStream = 24;
constexpr uint8_t kStartStream = 25;

}  // namespace

bool Server::binaryCommand(uint8_t v, LoopEnd* end) {
  const bool stopBits = (v & 0x0C) == 0x0C;
  const bool releaseBits = (v & 0x30) == 0x30;
  if (stopBits && releaseBits) {
    quitExchange();
    quit();
    *end = LoopEnd::Quit;
    return true;
  }
  if (stopBits) {
    stopCommand(v);
  } else if (releaseBits) {
    detach(false);
    *end = LoopEnd::Detach;
    return true;
  } else {
    startCommand(v);
  }
  if (releaseWait()) return false;
  *end = LoopEnd::OpenerEnded;
  return true;
}

void Server::quitExchange() {
  if (!link_.isOpen()) return;
  exchange_.writeLogged(kNul);
  if (t0or91x()) {
    link_.purgeReceive();
    stopExchange();
    if (family_.x91) exchange_.sendDeviceCommand('G', 'G', 1);
    exchange_.sendDeviceCommand('B', '3', 1);
  } else {
    plat::Sleep(100);
    exchange_.sendDeviceCommand('S', '0', 0);
  }
}

void Server::stopCommand(uint8_t v) {
  exchange_.writeLogged(kNul);
  plat::Sleep(100);
  const bool ok = exchange_.sendDeviceCommand('S', '0', 0) == serial::kExchangeOk &&
                  exchange_.sendDeviceCommand('D', (v & 0x40) ? '1' : '0', 1) ==
                      serial::kExchangeOk &&
                  exchange_.sendDeviceCommand('S', 0x01, 2) == serial::kExchangeOk;
  if (ok) cb_->commandByte &= static_cast<uint8_t>(~CommandByte::FAILED);
}

void Server::startCommand(uint8_t v) {
  if (!portConfigured_) return;
  exchange_.writeLogged(kNul);
  if (family_.textT0or91x()) {
    link_.purgeReceive();
  } else {
    plat::Sleep(100);
  }
  const int result = startScanSequence(v);
  if (result == -1) {
    cb_->deviceCode = kDeviceDidNotStop;
    return;
  }
  if (result != 0) return;
  if (family_.base) storeIdentity();
  cb_->controlFlags |= ControlFlag::RESTART;
  cb_->commandByte &= static_cast<uint8_t>(~CommandByte::FAILED);
  // The identification may have changed the resolution and the channel list was re-read; the
  // parser keeps its state, so the last scan of the previous run is stored with the new run's
  // first byte.
  lockRing();
  decoder_.newRun(decoderSetup(), *cb_);
  unlockRing();
}

bool Server::streamCommand(uint8_t v, LoopEnd* end) {
  if (v == kQuitStream) {
    quit();
    *end = LoopEnd::Quit;
    return true;
  }
  if (v == kDetachStream) {
    detach(true);
    *end = LoopEnd::Detach;
    return true;
  }
  if (v == kStartStream) {
    lockRing();
    decoder_.resetForRun(*cb_);
    unlockRing();
  }
  if (family_.codes45()) {
    if (v == kStopStream) decoder_.setDecodingPaused(true);
    if (v == kStartStream) link_.purgeReceive();
    cb_->commandByte = 0;
  } else if (family_.modbus()) {
    modbus_.command(v, *cb_, decoder_.modbus());
  } else {
    if (link_.write(&v, 1)) {
      if (v == kStartStream) link_.purgeReceive();
      cb_->commandByte = 0;
    }
  }
  if (releaseWait()) return false;
  *end = LoopEnd::OpenerEnded;
  return true;
}

}  // namespace kx::server
