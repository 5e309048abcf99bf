// The serial acquisition server KXCOM100: owns the instrument's port while the acquisition
// program runs, decodes its stream into the disk buffer's ring, executes the command byte of
// the control block and keeps the recording's event side file. Single-threaded; every wait
// in its loop sleeps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "commserver/calc_channel_binding.h"
#include "commserver/driver_binding.h"
#include "commserver/server_exit.h"
#include "commserver/server_link.h"
#include "stream/recording_bookkeeping.h"
#include "commserver/modbus/modbus_modules.h"
#include "stream/platform_event_file.h"
#include "stream/stream_decoder.h"
#include "common/command_byte.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "driver/core/build_variant.h"
#include "driver/serial/command_exchange.h"
#include "platform/partner_watch.h"
#include "platform/shared_memory.h"

namespace kx::server {

// How the command loop ended: a detach, a quit, or the acquisition program ended without one.
enum class LoopEnd { Detach, Quit, OpenerEnded };

class Server {
 public:
  Server(DriverBinding& driver, const InstanceCode& code);
  // Attachment loop until a quit, a missing disk buffer or a port that cannot be opened.
  ServerEnd run();

 private:
  // attachment.cpp
  bool openDiskBuffer();
  void closeDiskBuffer();
  bool openPort(plat::DWORD* error);
  void attachmentSetup();
  void detach(bool clearWholeByte);
  void quit();
  // Releases KXCommSem2 and waits on KXCommSem1: false when the acquisition program ended first.
  bool releaseWait();
  // Waits on KXCommSem1 while the acquisition program lives: false when it has ended.
  bool waitForAcquisition();
  // The end when the acquisition program ended without a quit: the instrument is stopped as a
  // quit stops it, the port, the event file and the disk buffer are closed.
  ServerEnd endWithoutOpener();
  // port_setup.cpp
  bool configurePort();
  // The set-up of the family once the port is configured: true when the instrument answered
  // it (a failure is reported to the acquisition program with bit 7 of commandByte).
  bool familySetup();
  bool speedAndIdentification();
  bool readIdentityAndCalibration();
  bool fHandshake();
  void closePort();
  // command_loop.cpp
  LoopEnd commandLoop();
  bool dispatchCommand(LoopEnd* end);
  void pauseTurn();
  void readTurn();
  // Decodes the first `got` bytes of the read buffer into the ring and wakes its readers;
  // endOfRun: the instrument was stopped, the run's last scan is stored too.
  void storeStream(uint32_t got, bool endOfRun = false);
  // Wakes the ring's readers (the disk writer, the compressor) asleep on the producer word.
  void wakeRingReaders();
  // commands.cpp
  bool binaryCommand(uint8_t v, LoopEnd* end);
  bool streamCommand(uint8_t v, LoopEnd* end);
  void startCommand(uint8_t v);
  void stopCommand(uint8_t v);
  void quitExchange();
  // The pause after a stopping NUL, storing the stream's last bytes before the port is emptied
  // and then the run's last scan.
  void storeStreamTail();
  // start_sequence.cpp
  int startScanSequence(uint8_t v);
  int identify(uint8_t v);
  bool stopExchange();
  // The stop exchange until the instrument has taken it (one left streaming is drained).
  bool stopStreaming();
  void storeIdentity();

  stream::DecoderSetup decoderSetup() const;
  void lockRing();
  void unlockRing();
  bool t0or91x() const { return family_.t0or91x(); }

  DriverBinding& driver_;
  InstanceCode code_;
  // The acquisition program (slot 0 of the process table when the server started), when the
  // library tells, and its KXCommSem1: the server ends when it has ended.
  plat::PartnerWatch acquisition_;
  CalcChannelBinding calc_;
  plat::SharedMapping diskBuffer_;
  AcquisitionControlBlock* cb_ = nullptr;
  int16_t* ring_ = nullptr;

  ServerLink link_;
  serial::CommandExchange exchange_{link_};
  ModbusModules modbus_{link_, [this](bool on) { link_.setBreak(on); }};
  std::unique_ptr<drv::SharedDriverBlock> block_;  // the server's own copy for the sequences
  stream::FamilyProfile family_;
  bool portOpen_ = false;
  bool portConfigured_ = false;
  stream::CalibrationCopy calibration_;
  std::array<uint8_t, 4> unlockAnswer_{};

  stream::PlatformEventFile eventFile_;
  stream::RecordingBookkeeping bookkeeping_;
  stream::StreamDecoder decoder_;
  int pausedState_ = 0;  // 0 normal, -1 paused (DSR dropped), 1 just resumed
  stream::TickWrapCounter tickWraps_;
  uint32_t reportedReadError_ = 0;  // the read failure last reported on standard error
  std::array<uint8_t, 6144> readBuffer_{};
};

}  // namespace kx::server
