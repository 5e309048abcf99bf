// The server's start-scan sequence: stop, identification (base families), scan list or channel
// selection, digital output, gains and the start, with the server's own rules.
#include <cstring>

#include "commserver/server.h"
#include "driver/serial/device_sequences.h"
#include "driver/link/family_flags.h"
#include "platform/ticks.h"

namespace kx::server {
namespace {

// Takes an instrument from its previous state into streaming and gives up at the first required
// step that fails. startScanSequence stops old streaming, copies the channel list and divisor into
// block_, identifies base families, selects channels and gains, then sends the start command. It
// returns 0 once started, 1 when a later step fails, and -1 when the stop fails with t0or91x()
// true. identify leaves the mask and unlock bytes in members that storeIdentity copies out, so
// storeIdentity has to come after it.
constexpr uint8_t kNul = 0;

}  // namespace

bool Server::stopExchange() {
  if (t0or91x()) {
    // Bytes already received are dropped first, so that old stream data is not taken for the
    // reply.
    link_.purgeReceive();
    return exchange_.stopExchange() == serial::kExchangeOk;
  }
  return exchange_.sendDeviceCommand('S', '0', 0) == serial::kExchangeOk;
}

bool Server::stopStreaming() {
  return serial::StopUntilQuiet(exchange_, [this] {
           return stopExchange() ? serial::kExchangeOk : serial::kExchangeFailed;
         }) == serial::kExchangeOk;
}

// "NZ" identification with the server's rules (the reply is read with the exchange's bounded
// reads). 0 success, 1 failure.
int Server::identify(uint8_t) {
  if (serial::Identify(exchange_, *block_) != serial::kExchangeOk) return 1;
  const uint8_t* digits = family::IdentificationDigits(*block_);
  family_.mask = block_->ResolutionMask;
  family_.t0 = family::Has(*block_, family::kT0);
  // The mask goes to both family_ and block_ so that the two stay equal; storeIdentity also
  // derives the device letter from it.
  if (family_.fineOnIdDigit && (digits[9] == 1 || digits[9] == 3)) {
    family_.mask = 0xFE;
    block_->ResolutionMask = 0xFE;
  }
  if (digits[9] == 2) driver_.setcalbf(calibration_.bytes.data(), stream::kCalibrationCopyBytes);
  if (digits[9] == 3) std::memcpy(cb_->deviceSerial, family::IdentificationBytes(*block_), 5);
  char answer[8];
  serial::UnlockAnswerDigits(*block_, answer);
  // Two hex digits make one byte, high nibble first: '1' and 'A' give 0x1A.
  for (int i = 0; i < 4; ++i) {
    unlockAnswer_[i] = static_cast<uint8_t>((serial::hexDigitToNibble(answer[2 * i]) << 4) |
                                            serial::hexDigitToNibble(answer[2 * i + 1]));
  }
  return 0;
}

int Server::startScanSequence(uint8_t v) {
  serial::ConfigureExchange(exchange_, *block_);
  // A failed stop ends the sequence only for t0or91x(); other families go on to the commands
  // below.
  if (!stopStreaming() && t0or91x()) return -1;
  exchange_.writeLogged(kNul);
  plat::Sleep(100);

  const uint16_t* list = driver_.getinlst();
  const uint32_t channels = std::min<uint32_t>(cb_->scanChannels, drv::kChannelListWords);
  block_->listLength = static_cast<int32_t>(channels);
  // The loop covers the whole array, so entries past the channel count, or all of them when the
  // list is null, become zero instead of keeping values of an earlier run.
  for (uint32_t i = 0; i < drv::kChannelListWords; ++i) {
    block_->channelList[i] = list && i < channels ? list[i] : 0;
  }
  const uint16_t divisor = ListDivisorStandsForZero(*cb_, family_.textT0or91x()) ? 0 : cb_->listDivisor;
  block_->burstDivisor = divisor;
  const uint8_t bits23 = (v >> 2) & 3;

  if (family_.base) {
    if (identify(v) != 0) return 1;
    // identify may have changed the ResolutionMask in block_, so the exchange is configured from
    // it again before further commands.
    serial::ConfigureExchange(exchange_, *block_);
    if (family_.textT0or91x()) {
      if (serial::ScanListDownload(exchange_, *block_) != serial::kExchangeOk) return 1;
    } else if (exchange_.sendDeviceCommand('C', static_cast<uint8_t>('0' + (cb_->gainCodes & 0xFF)),
                                           1) != serial::kExchangeOk) {
      return 1;
    }
  } else if (exchange_.sendDeviceCommand('C', static_cast<uint8_t>('0' + bits23), 0) !=
             serial::kExchangeOk) {
    return 1;
  }
  if (!family_.text && !family_.x91 &&
      exchange_.sendDeviceCommand('D', (v & 0x40) ? '1' : '0', 1) != serial::kExchangeOk) {
    return 1;
  }
  // bits23 picks the groups: 0 sends only G, 1 only H, 2 and 3 both. A gainCodes of 9 (binary
  // 1001) gives G1 and H2.
  if (family_.gainGroups) {
    if (bits23 != 1 && exchange_.sendDeviceCommand(
                           'G', static_cast<uint8_t>('0' + (cb_->gainCodes & 3)), 1) !=
                           serial::kExchangeOk) {
      return 1;
    }
    if (bits23 != 0 && exchange_.sendDeviceCommand(
                           'H', static_cast<uint8_t>('0' + ((cb_->gainCodes >> 2) & 3)), 1) !=
                           serial::kExchangeOk) {
      return 1;
    }
  }
  if (!t0or91x()) {
    return exchange_.sendDeviceCommand('S', '1', family_.text ? 1 : 2) == serial::kExchangeOk ? 0
                                                                                                : 1;
  }
  if (exchange_.sendDeviceCommand('S', '3', 2) != serial::kExchangeOk) return 1;
  // The accepted command alone does not count as a start here: DSR must come on within ten looks,
  // each after a 10 ms sleep.
  for (int i = 0; i < 10; ++i) {
    plat::Sleep(10);
    if (link_.modemStatus() & serial::kModemDsrOn) return 0;
  }
  return 1;
}

// After a successful start of a base family: the device code, four calibration or unlock
// bytes and the identification bytes go to the control block.
void Server::storeIdentity() {
  uint8_t letter;
  if (family_.textT0or91x()) {
    letter = static_cast<uint8_t>(family_.code);
    std::memcpy(cb_->deviceInfo, calibration_.bytes.data(), 4);
  } else {
    // A mask of 0xF0 gives '^', while 0xF8 and 0xFE give '6'.
    letter = family_.mask < 0xF8 ? '^' : '6';
    std::memcpy(cb_->deviceInfo, unlockAnswer_.data(), 4);
  }
  cb_->deviceCode = static_cast<uint8_t>(letter | kDeviceCodeIdentified);
  std::memcpy(cb_->deviceSerial, family::IdentificationBytes(*block_), 5);
}

}  // namespace kx::server
