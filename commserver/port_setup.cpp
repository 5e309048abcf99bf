// Port configuration by the server's family rules, the family set-up ('F' hand-shake, DTR/RTS
// pulse, speed and identification) and the port's close.
#include <cstring>

#include "commserver/server.h"
#include "driver/serial/device_sequences.h"
#include "driver/serial/port_link.h"
#include "driver/link/family_flags.h"
#include "platform/ticks.h"

namespace kx::server {
namespace {

constexpr uint8_t kNul = 0;
constexpr int kHandshakeAttempts = 3;
constexpr int kOptionsReplies = 10;

void SetFlags(drv::SharedDriverBlock& b, const stream::FamilyProfile& f) {
  family::Set(b, family::kBase, f.base);
  family::Set(b, family::kT0Sub, f.t0Sub);
  family::Set(b, family::kText, f.text);
  family::Set(b, family::kT0, f.t0);
  family::Set(b, family::k91x, f.x91);
  family::Set(b, family::kExtendedCalibration, f.extendedCal);
  family::Set(b, family::kGainGroups, f.gainGroups);
  family::Set(b, family::kCode3, f.code3);
  b.codeLetter = static_cast<uint8_t>(f.code);
  b.secondLetter = static_cast<uint8_t>(f.second);
  b.ResolutionMask = f.mask;
}

}  // namespace

bool Server::configurePort() {
  drv::InitialiseLayoutFields(*block_);
  SetFlags(*block_, family_);
  if (family_.keepPortState) return true;
  plat::DCB dcb;
  if (!link_.readState(&dcb)) return false;
  serial::SetLinkFrame(dcb);
  const int32_t requested = cb_->baudOrError;
  if (family_.fFamily()) {
    dcb.BaudRate = 19200;
  } else if (family_.hasFamilyRules) {
    if (t0or91x()) {
      dcb.BaudRate = 38400;
      serial::SetHardwareHandshake(dcb);
    } else {
      dcb.BaudRate = requested == kSpecialBaud2400 ? 2400 : 4800;
    }
  } else {
    dcb.BaudRate = static_cast<plat::DWORD>(requested < 0 ? -requested : requested);
  }
  return link_.applyState(dcb);
}

void Server::closePort() {
  if (!link_.isOpen()) return;
  link_.close(t0or91x());
  driver_.SetOpeningHandle(-1);
  portOpen_ = false;
}

bool Server::familySetup() {
  if (family_.codes45()) {
    decoder_.setDecodingPaused(true);
    cb_->commandByte = 0;
    return true;
  }
  if (family_.fFamily()) return fHandshake();
  if (family_.modbus()) return modbus_.setUp(*cb_, decoder_.modbus());
  const bool noPulse = t0or91x() || family_.keepPortState;
  if (!noPulse) {
    link_.lines(false, false);
    plat::Sleep(100);
    link_.lines(true, true);
    plat::Sleep(100);
  }
  return speedAndIdentification();
}

bool Server::speedAndIdentification() {
  const int32_t requested = cb_->baudOrError;
  uint8_t raw = 1;
  if (requested == kSpecialBaud2400) raw = 3;
  else if (requested == 9600) raw = 0;
  else if (requested == 2400) raw = 2;
  portConfigured_ = true;
  serial::ConfigureExchange(exchange_, *block_);
  // A session that ended in the middle of a command (a server killed between a command letter
  // and its argument) leaves the instrument waiting for the rest: a NUL ends that command. An
  // instrument left streaming is stopped before the set-up talks to it.
  exchange_.writeLogged(kNul);
  if (!serial::LineQuiet(exchange_)) stopStreaming();
  if (!family_.textT0or91x()) {
    if (raw != 3) {
      const bool told = exchange_.sendDeviceCommand('B', raw, 1) == serial::kExchangeOk;
      // 9600 and 2400 move the line. An instrument that does not take the change streams on at
      // its own speed, while the program works its rates out from the speed it asked for: the
      // set-up fails rather than record a time axis that is not the instrument's.
      if (raw == 0 || raw == 2) portConfigured_ = told && link_.setSpeed(raw == 0 ? 9600 : 2400);
    }
    if (portConfigured_) cb_->commandByte &= static_cast<uint8_t>(~CommandByte::FAILED);
    return portConfigured_;
  }
  cb_->gapCount = 0;
  if (family_.x91) {
    const uint8_t v0[3] = {kNul, 'V', '0'};
    if (!exchange_.writeLogged(v0, 3)) portConfigured_ = false;
    // Take the echo of "V0" before the speed exchange: arriving late, it would be read as the
    // echo of 'B' and every retry of that exchange would read the echo of the one before.
    uint8_t echo[2];
    if (portConfigured_) exchange_.readDeviceBytes(echo, 2);
  }
  if (t0or91x()) {
    int index = -1;
    for (int i = 0; i < 9; ++i) {
      if (block_->BAUD_TABLE[i] == requested) index = i;
    }
    // An unknown speed keeps the power-on speed (index 3, 38400). A speed the instrument does
    // not take fails the set-up: the program's rate limits are those of the speed asked, and a
    // line left at 38400 would not carry the rates they allow.
    if (index >= 0 && index != 3 && portConfigured_) {
      portConfigured_ = exchange_.sendDeviceCommand('B', static_cast<uint8_t>('0' + index), 1) ==
                            serial::kExchangeOk &&
                        link_.setSpeed(static_cast<uint32_t>(block_->BAUD_TABLE[index]));
    }
  }
  if (!portConfigured_) return false;
  if (family_.x91 && !stopStreaming()) {
    cb_->deviceCode = kDeviceDidNotStop;
    return false;
  }
  portConfigured_ = readIdentityAndCalibration();
  if (portConfigured_) cb_->commandByte &= static_cast<uint8_t>(~CommandByte::FAILED);
  return portConfigured_;
}

// "A1" board id, "A2" firmware revision, then the family's calibration read; the copy is
// published to the driver once it holds what was read.
bool Server::readIdentityAndCalibration() {
  uint8_t id[4] = {0, 0, 0, 0};
  if (exchange_.sendDeviceCommand('A', '1', 1) != serial::kExchangeOk ||
      exchange_.readDeviceBytes(id, 4) != serial::kExchangeOk) {
    return false;
  }
  std::memcpy(block_->boardId, id, 4);
  driver_.setboardid(reinterpret_cast<const char*>(id));
  uint8_t revision[4] = {0, 0, 0, 0};
  const uint32_t digits = family_.x91 ? 4 : 2;
  if (exchange_.sendDeviceCommand('A', '2', 1) != serial::kExchangeOk ||
      exchange_.readDeviceHex(revision, digits) != serial::kExchangeOk) {
    return false;
  }
  if (family_.x91 && id[3] == '9') {
    family_.extendedCal = false;
    family::Set(*block_, family::kExtendedCalibration, false);
  }
  std::memcpy(block_->firmwareVersion, revision, 4);
  driver_.setfrmwv(reinterpret_cast<const char*>(revision));
  if (serial::ReadCalibration(exchange_, *block_) != serial::kExchangeOk) return false;
  std::memcpy(calibration_.bytes.data(), block_->calibrationBuffer, stream::kCalibrationCopyBytes);
  if (const uint32_t n = family_.calibrationBytes()) driver_.setcalbf(calibration_.bytes.data(), n);
  return true;
}

// Up to three attempts; in each the device is asked for its options byte (0x11) until it gives
// the same byte other than 0x55 twice in a row, at most kOptionsReplies times: a device that
// keeps answering 0x55 ends the attempt instead of holding the set-up (and the acquisition
// program that waits for its answer) for ever.
bool Server::fHandshake() {
  for (int attempt = 0; attempt < kHandshakeAttempts; ++attempt) {
    cb_->deviceOptions = 0x55;
    link_.lines(false, false);
    plat::Sleep(1000);
    link_.lines(true, true);
    plat::Sleep(2000);
    cb_->commandByte = 0x10;
    const uint8_t hello = 0x10;
    if (!link_.write(&hello, 1)) continue;
    link_.purgeReceive();
    cb_->commandByte = 0x11;
    for (int reply = 0; reply < kOptionsReplies; ++reply) {
      const uint8_t ask = 0x11;
      if (!link_.write(&ask, 1)) break;
      uint8_t answer = 0;
      uint32_t got = 0;
      if (!link_.readTimed(&answer, 1, &got) || got != 1) break;
      if (answer == cb_->deviceOptions && answer != 0x55) {
        cb_->commandByte = 0;
        return true;
      }
      cb_->deviceOptions = answer;
    }
  }
  return false;
}

}  // namespace kx::server
