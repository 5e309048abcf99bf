// The shared buffers of a running acquisition, owned by the program: the disk buffer kxDskBuf +
// instance code (the control block and the sample ring, created before the first scan and
// handed to the serial acquisition server) and the screen buffer kxScrnBuf + instance code
// (handed to the compressor and withdrawn from it with its hand-shake).
//
// Creation of the disk buffer (once, at start-up, after the server was started):
//   1. block size from the device and the screen width (ring_layout.h)
//   2. the mapping, DISK_BUFFER_BYTES; failure: error 30
//   3. the first 5088 bytes zeroed; screenBufferHandle = the screen buffer's handle (0 if none)
//   4. serial devices: baudOrError = the baud rate in use, then by device code
//      'F', 'd': moduleRange, the word at 138 (COM port - 1, code), ringSamples; the server is let
//                go and the program runs its messages until deviceCode bit 7 is set, then waits
//                for the server's answer: a failed port open shows 118 (error 2) or 142, a device
//                that did not answer 104 or 162 (deviceCode 0xFF)
//      'Z':      ringSamples, the word at 138 (COM port - 1, the configured letter, '_' as 'Z'),
//                baudOrError -2400 for the special 2400-baud mode; the server is let go; its
//                answer is awaited by the start-up
//   5. analogInputs (for 'F' also the feature flags and input range code from deviceOptions;
//      for 'd' eight per module of the chain's range)
//   6. compressionCode, ringSamples 31494, screenRingColumns = block samples / enabled channels,
//      controlFlags RESTART
// Every wait on the server or the compressor is bounded (handshake.h); a server that does not
// answer in time counts as a device that is not responding (104).
#pragma once

#include <cstdint>

#include "acquisition/buffers/handshake.h"
#include "acquisition/buffers/screen_buffer.h"
#include "acquisition/device/device_state.h"
#include "acquisition/device/driver_exports.h"
#include "common/control_block.h"
#include "platform/shared_memory.h"
#include "ui/base/win_types.h"

namespace kx::acq {

// What the buffers work with: the device, the hand-shakes, the driver and the window that owns
// the messages. The peer checks answer whether the server and the compressor still run (by
// default from the driver's process table).
struct BufferEnvironment {
  DeviceState* device = nullptr;
  Handshake* handshake = nullptr;
  const DriverExports* driver = nullptr;
  ui::HWND owner = 0;
  PeerAlive serverAlive;
  PeerAlive compressorAlive;
};

// A peer check from the driver's process table slot (alive while the slot names a live
// process); without the export the peer counts as alive (the wait's bound still holds), and
// once the shutdown has let the driver go, as ended.
PeerAlive PeerAliveFromDriver(const DriverExports* driver, std::uint32_t slot);

// The scan settings creation takes from the display and rate set-up.
struct DiskBufferSettings {
  std::uint32_t screenWidth = 0;      // full-screen width in pixels
  std::uint32_t compression = 1;      // display compression
  std::uint32_t skipFactor = 1;
  std::uint32_t enabledChannels = 1;
  std::uint16_t acquisitionFlags = 0; // of the parameter block (the special 2400-baud mode)
};

class AcquisitionBuffers {
 public:
  explicit AcquisitionBuffers(BufferEnvironment environment);
  ~AcquisitionBuffers();
  AcquisitionBuffers(const AcquisitionBuffers&) = delete;
  AcquisitionBuffers& operator=(const AcquisitionBuffers&) = delete;

  // 0, or -1 after its message.
  int createDiskBuffer(const DiskBufferSettings& settings);
  // Asks the producer to let go of the disk buffer (serial: the release command, answered on
  // KXCommSem2; Ethernet: the scan stopped), withdraws and closes the screen buffer, then
  // closes the disk buffer. Nothing when there is no disk buffer. False when the server did not
  // answer the release (the buffers are closed all the same).
  bool releaseDiskBuffer();
  // Unmaps the disk buffer without a request to the producer (shutdown, after its quit).
  void closeDiskBuffer() { disk_.close(); }
  // compressionCode from the compression and the scans a skip spans (the skip factor, or at a
  // rate divisor the skip columns): the compression rounded to a multiple of them, divided, less 1.
  void setCompressionCode(std::uint32_t compression, std::uint32_t skipScans);

  // Creates the screen buffer for a screen `screenWidth` pixels wide and `channels` scanned
  // channels and announces it in the control block: 0, or -1 after error 33 (the device is then
  // closed).
  int createScreenBuffer(std::uint32_t screenWidth, std::uint32_t channels);
  // Takes the screen buffer back from the compressor: screenBufferHandle = 0, then the
  // compressor's answer when it was handed the buffer. False (after the message that the
  // compressor does not answer) when it did not answer in time. The program's own mapping stays
  // until closeScreenBuffer.
  bool withdrawScreenBuffer();
  void closeScreenBuffer() { screen_.close(); }
  // Withdraws and closes the screen buffer, creates it anew for the new sizes and hands it to the
  // compressor; a buffer that cannot be made raises the program's exception 8 after error 33.
  void recreateScreenBuffer(std::uint32_t screenWidth, std::uint32_t channels);

  bool hasDiskBuffer() const { return static_cast<bool>(disk_); }
  AcquisitionControlBlock* controlBlock() const;
  std::int16_t* ring() const;
  ScreenBuffer& screenBuffer() { return screen_; }
  std::uint32_t blockSamples() const { return blockSamples_; }

 private:
  int handToServerAndWait();  // device codes 'F' and 'd'
  void setAnalogInputs(AcquisitionControlBlock& cb);

  BufferEnvironment env_;
  plat::SharedMapping disk_;
  ScreenBuffer screen_;
  std::uint32_t blockSamples_ = 0;
};

}  // namespace kx::acq
