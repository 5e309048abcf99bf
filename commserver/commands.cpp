// The command byte's requests: binary families (quit, stop, detach, start) and the stream
// families (codes 4/5, 'F', 'd').
#include "commserver/server.h"

#include <atomic>

#include "stream/scan_table.h"
#include "platform/ticks.h"

namespace kx::server {
namespace {

constexpr uint8_t kNul = 0;
constexpr uint8_t kQuitStream = 1;
constexpr uint8_t kDetachStream = 2;
constexpr uint8_t kStopStream = 24;
constexpr uint8_t kStartStream = 25;
// The pause after a stopping NUL: ten listens 10 ms apart; a stream still ending is listened to
// for up to a second.
constexpr uint32_t kTailListenMs = 10;
constexpr int kStopPauseListens = 10;
constexpr int kTailListens = 100;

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

// The pause after the NUL that stops the stream is spent storing what arrives: the scans the
// instrument sent before it took the stop are still on the line or queued in the port, and the
// exchanges that follow empty the port. A family the NUL stops is read on, while bytes still
// come, until the line is quiet; its run's last scan is then stored, before the echoes of the
// exchanges can reach the parser.
void Server::storeStreamTail() {
  const bool stopsAtNul = !t0or91x();
  for (int listen = 1;; ++listen) {
    plat::Sleep(kTailListenMs);
    uint32_t got = 0;
    if (!link_.readQueued(readBuffer_.data(), static_cast<uint32_t>(readBuffer_.size()), &got)) return;
    const bool paused = listen >= kStopPauseListens;
    const bool quiet = paused && got == 0 && stopsAtNul;
    if (got > 0 || quiet) storeStream(got, quiet);
    if (paused && (got == 0 || !stopsAtNul || listen >= kTailListens)) return;
  }
}

void Server::stopCommand(uint8_t v) {
  exchange_.writeLogged(kNul);
  storeStreamTail();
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
    storeStreamTail();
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
  // parser keeps its state, so a last scan of the previous run still held (a family the NUL does
  // not stop) is stored with the new run's first byte.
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
    // A channel code of the 'F' list comes through deviceByte: its values 1 and 2 would read here
    // as quit and release.
    std::atomic_thread_fence(std::memory_order_acquire);
    const uint8_t out = v == CommandByte::DEVICE_BYTE ? cb_->deviceByte : v;
    // The start drops what the port holds from before it, and does so before the start byte
    // goes out: the instrument streams from the moment it takes the byte, and a purge after the
    // write would also drop the run's first scans whenever the server is held up between the two.
    if (v == kStartStream) link_.purgeReceive();
    if (link_.write(&out, 1)) cb_->commandByte = 0;
  }
  if (releaseWait()) return false;
  *end = LoopEnd::OpenerEnded;
  return true;
}

}  // namespace kx::server
