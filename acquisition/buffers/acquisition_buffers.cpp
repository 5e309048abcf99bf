// Creation and release of the disk buffer, and the screen buffer's hand-over to the compressor.
#include "acquisition/buffers/acquisition_buffers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "acquisition/buffers/ring_layout.h"
#include "acquisition/device/device_groups.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/messages/program_exception.h"
#include "common/command_byte.h"
#include "common/parameter_block.h"

namespace kx::acq {
namespace {

// Packs the port and letter into one word: the port less 1 in the low byte, the letter in the high
// byte. Port 3 with 'F' (0x46) gives 0x4602. The mask confines a port of 0, which becomes -1, to
// 0xFF in the low byte, so the letter stays intact.
std::uint16_t SetUpWord(std::uint16_t comPort, std::uint8_t letter) {
  return static_cast<std::uint16_t>(((comPort - 1) & 0xFF) | (letter << 8));
}

}  // namespace

// An empty result makes the waits skip the peer check and rely on their time-out alone. The
// returned function keeps the raw table pointer, so the table must outlive it.
PeerAlive PeerAliveFromDriver(const DriverExports* driver, std::uint32_t slot) {
  if (driver == nullptr || driver->GetDevProcess == nullptr) return {};
  // The exports are looked up at each call: after the shutdown has let the library go there is
  // no table to ask, and no helper of it is waited for.
  return [driver, slot] { return driver->GetDevProcess != nullptr && driver->GetDevProcess(slot) > 0; };
}

AcquisitionBuffers::AcquisitionBuffers(BufferEnvironment environment)
    : env_(std::move(environment)) {
  // A check supplied by the caller is kept; just an empty one is filled from the driver.
  if (!env_.serverAlive) env_.serverAlive = PeerAliveFromDriver(env_.driver, kServerProcessSlot);
  if (!env_.compressorAlive) {
    env_.compressorAlive = PeerAliveFromDriver(env_.driver, kCompressorProcessSlot);
  }
}

AcquisitionBuffers::~AcquisitionBuffers() {
  // No peer is asked here. An orderly end needs releaseDiskBuffer first, while the control block
  // is still mapped.
  screen_.close();
  disk_.close();
}

AcquisitionControlBlock* AcquisitionBuffers::controlBlock() const {
  return disk_ ? controlBlockOf(disk_.data()) : nullptr;
}

std::int16_t* AcquisitionBuffers::ring() const { return disk_ ? ringOf(disk_.data()) : nullptr; }

int AcquisitionBuffers::createDiskBuffer(const DiskBufferSettings& settings) {
  DeviceState& device = *env_.device;
  Handshake& handshake = *env_.handshake;
  // Provisional size: createScreenBuffer replaces it with the real buffer's sample count.
  blockSamples_ = BlockSamplesFor(device, settings.screenWidth);

  disk_ = plat::SharedMapping::create(objectName(kDiskBufferName, device.instanceCode),
                                      DISK_BUFFER_BYTES);
  // A mapping shorter than requested would let ring accesses run past its end, so it takes the
  // same failure path as no mapping.
  if (disk_ && disk_.size() < DISK_BUFFER_BYTES) disk_.close();
  if (!disk_) {
    ErrorBox(env_.owner, StringId::noDiskBufferMemory);
    return -1;
  }
  // Must come before the field writes below. It also clears deviceCode, whose identified bit, left
  // from earlier use, would end the server wait at once.
  std::memset(disk_.data(), 0, DISK_CLEARED_BYTES);
  AcquisitionControlBlock& cb = *controlBlock();
  const std::uint16_t screenHandle = screen_ ? screen_.handleWord() : 0;
  cb.screenBufferHandle = screenHandle;

  if (device.isSerial()) {
    cb.baudOrError = static_cast<std::int32_t>(device.baudRate);
    const std::uint8_t letter = device.workingLetter();
    if (StreamsOnItsOwn(letter)) {
      cb.moduleRange = static_cast<std::uint16_t>(device.portArgument);
      setCommandWord(cb, SetUpWord(device.activeComPort, letter));
      cb.ringSamples = DISK_RING_SAMPLES;
      cb.screenBufferHandle = screenHandle;
      // The fields above must be in place before this call lets the server go. On failure the disk
      // buffer stays mapped, so hasDiskBuffer remains true.
      if (handToServerAndWait() != 0) return -1;
    } else if (letter == kWorkingLetterGrouped) {
      cb.ringSamples = DISK_RING_SAMPLES;
      const std::uint8_t configured = device.letters.configuredLetter;
      const std::uint8_t sent = configured == '_' ? 'Z' : configured == 'H' ? 'G' : configured;
      // For port 1 and a configured 'H', sent as 'G' (0x47), the word is 0x4700.
      setCommandWord(cb, SetUpWord(device.activeComPort, sent));
      // Replaces the baud rate stored above, and so has to happen before the server is released.
      if (settings.acquisitionFlags & AcquisitionFlag::special2400Baud) {
        cb.baudOrError = kSpecialBaud2400;
      }
      cb.screenBufferHandle = screenHandle;
      // This also marks the compressor as handed a buffer, so a later withdrawal waits for its
      // answer.
      handshake.releaseCompressor();
      handshake.releaseServer();  // the start-up waits for its identification
    }
  }

  // For the F family this reads deviceOptions, which was zeroed above and is not filled in here,
  // so it has to follow the server's answer.
  setAnalogInputs(cb);
  cb.compressionCode = CompressionCodeFor(settings.compression, settings.skipFactor);
  // Set again for the devices that took neither serial branch.
  cb.ringSamples = DISK_RING_SAMPLES;
  // At least 1 channel is assumed, which avoids a division by zero. A block of 6144 samples with 8
  // channels gives 768 columns.
  cb.screenRingColumns =
      static_cast<std::uint16_t>(blockSamples_ / std::max<std::uint32_t>(settings.enabledChannels, 1));
  // An atomic OR leaves the other flag bits as they are, even if another process changes them at
  // the same moment.
  atomicControlFlags(cb).fetch_or(ControlFlag::RESTART);
  return 0;
}

int AcquisitionBuffers::handToServerAndWait() {
  AcquisitionControlBlock& cb = *controlBlock();
  Handshake& handshake = *env_.handshake;
  const DeviceState& device = *env_.device;
  handshake.releaseCompressor();
  handshake.releaseServer();
  // Window messages run during this first wait. A time-out, an ended server and a WM_QUIT all lead
  // to the same message and -1. The second wait gets a full serverAnswerMs of its own, so with the
  // default 30000 both can take about a minute.
  PeerAnswer answer = PumpMessagesUntil(
      [&cb] { return (atomicDeviceCode(cb).load() & kDeviceCodeIdentified) != 0; },
      handshake.timeouts().serverAnswerMs, env_.serverAlive);
  // Takes the server's semaphore count as well; left there, it would pass for the answer to a
  // later command.
  if (answer == PeerAnswer::answered) answer = handshake.waitServer(env_.serverAlive);
  if (answer != PeerAnswer::answered) {
    ErrorBox(env_.owner, StringId::deviceNotResponding);
    return -1;
  }
  // A command byte of 0 means success, and the server is let go on.
  if (atomicCommandByte(cb).load() == 0) {
    handshake.releaseServer();
    return 0;
  }
  const std::uint8_t code = atomicDeviceCode(cb).load();
  const std::string port = std::to_string(device.activeComPort);
  // Letter bits in the code mean the failure concerns the device, not the port. The
  // acknowledgement is stored before the release so that the server finds it on waking.
  if (code & kDeviceCodeLetterMask) {
    atomicCommandByte(cb).store(CommandByte::ACKNOWLEDGE_FAILURE);
    handshake.releaseServer();
    ErrorBox(env_.owner,
             code == kDeviceDidNotStop ? StringId::deviceDidNotStop : StringId::deviceNotResponding);
  } else if (cb.baudOrError == kPortNotAvailable) {
    ErrorBoxS(env_.owner, StringId::portNotAvailable, port);
  } else {
    // The field that carried the baud rate to the server now carries back the error number.
    ErrorBoxSs(env_.owner, StringId::portOpenFailed, port, std::to_string(cb.baudOrError));
  }
  return -1;
}

// A working letter that matches no branch leaves the device's input count unchanged.
void AcquisitionBuffers::setAnalogInputs(AcquisitionControlBlock& cb) {
  DeviceState& device = *env_.device;
  const DeviceGroups& g = device.groups();
  if (IsFFamily(device.workingLetter())) {
    // Bit 7 is inverted for featureFlagA, bit 6 is taken as it is, and bits 3 to 5 form the range
    // code: 0x98 gives false, false and 3.
    const std::uint8_t options = cb.deviceOptions;
    device.analogInputs = 4;
    device.featureFlagA = (options & 0x80) == 0;
    device.featureFlagD = (options & 0x40) != 0;
    device.inputRangeCode = static_cast<std::uint8_t>((options >> 3) & 0x07);
  } else if (IsModuleChain(device.workingLetter())) {
    // Eight inputs per module of the chain: a channel of a module the chain does not have would
    // be placed nowhere, and its scans would be short of the channels the file's header names.
    const unsigned modules = std::min((cb.moduleRange & 0xFFu) + 1, kModuleEnableMasks);
    // The low byte of moduleRange is the last module's index: 2 means 3 modules and 24 inputs.
    device.analogInputs = 8 * modules;
  } else if (device.workingLetter() == kWorkingLetterGrouped) {
    // The first condition that holds decides: a group with both usb7 and series91x gets 4 inputs,
    // not 16.
    if (!g.standardStream) {
      device.analogInputs = 2;
    } else if (g.usb7) {
      device.analogInputs = 4;
    } else if (g.letterI || (g.t0ZeroRule && !device.featureFlagC)) {
      device.analogInputs = 8;
    } else if (g.series91x) {
      device.analogInputs = 16;
    } else {
      device.analogInputs = 4;
    }
  }
}

bool AcquisitionBuffers::releaseDiskBuffer() {
  if (!disk_) return true;
  AcquisitionControlBlock& cb = *controlBlock();
  const DeviceState& device = *env_.device;
  bool released = true;
  if (device.isEthernet) {
    cb.tcpScanActive = 0;
    if (env_.driver && env_.driver->stop_app_scan) env_.driver->stop_app_scan();
  } else {
    const std::uint8_t current = atomicCommandByte(cb).load();
    atomicCommandByte(cb).store(StreamsOnItsOwn(device.workingLetter())
                                    ? CommandByte::RELEASE_FD
                                    : CommandByte::releaseCommand(current));
    // Just a time-out counts as a failure; a server that has ended has nothing left to release.
    released = env_.handshake->waitServer(env_.serverAlive) != PeerAnswer::timedOut;
  }
  // The withdrawal goes through the control block. With the disk buffer closed first, it would
  // return true without asking the compressor.
  if (screen_) {
    withdrawScreenBuffer();
    screen_.close();
  }
  disk_.close();
  return released;
}

void AcquisitionBuffers::setCompressionCode(std::uint32_t compression, std::uint32_t skipScans) {
  if (AcquisitionControlBlock* cb = controlBlock()) {
    cb->compressionCode = CompressionCodeFor(compression, skipScans);
  }
}

int AcquisitionBuffers::createScreenBuffer(std::uint32_t screenWidth, std::uint32_t channels) {
  // Built in a local, so a failure leaves the present screen_ untouched.
  ScreenBuffer created = ScreenBuffer::create(env_.device->instanceCode, screenWidth, channels);
  if (!created) {
    ErrorBox(env_.owner, StringId::noScreenBufferMemory);
    if (env_.driver && env_.driver->kx_close) env_.driver->kx_close();
    return -1;
  }
  screen_ = std::move(created);
  blockSamples_ = screen_.blockSamples();
  // Without a disk buffer nothing is announced yet; createDiskBuffer stores the handle later. The
  // column count fits 16 bits because ScreenBuffer::create refuses larger ones.
  if (AcquisitionControlBlock* cb = controlBlock()) {
    cb->screenRingColumns = static_cast<std::uint16_t>(screen_.ringColumns());
    cb->screenBufferHandle = screen_.handleWord();
  }
  return 0;
}

bool AcquisitionBuffers::withdrawScreenBuffer() {
  AcquisitionControlBlock* cb = controlBlock();
  if (cb == nullptr) return true;
  Handshake& handshake = *env_.handshake;
  // Draining comes before the handle is cleared; afterwards it could swallow the very answer
  // awaited below.
  handshake.drainCompressorAnswers();
  cb->screenBufferHandle = 0;
  // A buffer made after the compressor gave the last one back, and never handed to it (a start
  // that failed before the hand-over), has no answer to wait for: the compressor is idle.
  if (!handshake.compressorHandedBuffer()) return true;
  // An ended compressor also counts as having given the buffer back. After a time-out the handed
  // mark stays, so the next withdrawal waits again.
  if (handshake.waitCompressor(env_.compressorAlive) != PeerAnswer::timedOut) {
    handshake.compressorGaveBufferBack();
    return true;
  }
  ErrorBoxS(env_.owner, StringId::compressorNotAnswering, env_.device->instanceCode.text());
  return false;
}

void AcquisitionBuffers::recreateScreenBuffer(std::uint32_t screenWidth, std::uint32_t channels) {
  withdrawScreenBuffer();
  // Old and new buffers share one object name, so the old mapping must go before the new one is
  // created, even if the compressor did not answer.
  screen_.close();
  if (createScreenBuffer(screenWidth, channels) != 0) RaiseProgramException(kExceptionFatal);
  env_.handshake->releaseCompressor();
}

}  // namespace kx::acq
