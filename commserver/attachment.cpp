// The attachment loop: wait for the acquisition program, open its disk buffer, open and set up
// the port once, run the command loop until a detach (back to waiting) or a quit (the end).
#include <cstdio>
#include <cstring>

#include "commserver/server.h"
#include "stream/scan_table.h"
#include "platform/last_error.h"
#include "platform/ticks.h"

namespace kx::server {

// Serves one acquisition program at a time through a shared disk buffer and a serial port that can
// outlive a single attachment. cb_ and ring_ point into the mapped buffer, so they hold only from
// openDiskBuffer() to closeDiskBuffer(), and results for the program must be written before the
// buffer is closed. Control passes by two semaphores: releasing the second lets the program go on,
// and waiting on the first gives the turn back. The paths differ mainly in what they release and
// whether the port stays open.
Server::Server(DriverBinding& driver, const InstanceCode& code)
    : driver_(driver),
      code_(code),
      block_(std::make_unique<drv::SharedDriverBlock>()),
      bookkeeping_(eventFile_, [] { return plat::GetTickCount(); },
                   [](std::string_view line) {
                     std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
                     std::fflush(stderr);
                   }) {
  std::memset(block_.get(), 0, sizeof *block_);
  calc_.load(code_);
  exchange_.options().stopWritesNul = false;
  exchange_.options().keepReadTrace = false;
  decoder_.setHooks(stream::DecoderHooks{
      &bookkeeping_,
      [this](int16_t* scan, uint32_t count) {
        // The second argument tells the calls apart: 1 passes scan samples with their count, while
        // 0 passes the control block with a channel count.
        calc_.call(scan, 1, static_cast<int32_t>(count));
      },
      [] { return plat::GetTickCount(); }});
  tickWraps_.start(plat::GetTickCount());
  // The acquisition program is the process in slot 0 (slot 0 naming the server itself: it ended
  // before the server attached).
  if (driver_.GetDevProcess) acquisition_.watch(driver_.GetDevProcess(0), objectName(kCommSem1Name, code_));
}

ServerEnd Server::run() {
  // The flag is false on the first pass only and does no more than choose the wording of the
  // missing-buffer message.
  for (bool detached = false;; detached = true) {
    if (!waitForAcquisition()) return endWithoutOpener();
    if (!openDiskBuffer()) {
      driver_.ReleaseKXCommSem2();
      // The port may still be open from an earlier attachment.
      closePort();
      driver_.leaveProcessTable();
      return {kExitNoDiskBuffer, "the disk buffer " + objectName(kDiskBufferName, code_) +
                                     (detached ? " is gone after a detach" : " does not exist") +
                                     ": no acquisition program"};
    }
    if (!portOpen_) {
      plat::DWORD error = 0;
      // The number is taken before openPort(), which on failure sets the failure bit in this byte
      // and then clears cb_. A byte of 2 means COM3.
      const int com = cb_->commandByte + 1;
      if (!openPort(&error)) {
        // openPort() has already closed the buffer, released the program and left the process
        // table.
        return {kExitPortNotOpened,
                "cannot open COM" + std::to_string(com) + " (system error " + std::to_string(error) + ")"};
      }
      bool answered = configurePort();
      if (answered) {
        // This is set before familySetup(), so a device that fails there keeps its port open.
        // After a failed configurePort() it stays false, and the next attachment opens the port
        // again.
        portOpen_ = true;
        answered = familySetup();
      } else {
        closePort();
      }
      // Bit 7 reports the failure whatever the byte held before (the COM number minus 1).
      if (!answered) cb_->commandByte |= CommandByte::FAILED;
      // The program can now read the outcome. A failed setup does not end the server: once the
      // program signals again, the command loop starts all the same.
      if (!releaseWait()) return endWithoutOpener();
    }
    attachmentSetup();
    const LoopEnd end = commandLoop();
    if (end == LoopEnd::Quit) return {kExitQuit, "quit by the acquisition program"};
    if (end == LoopEnd::OpenerEnded) return endWithoutOpener();
  }
}

bool Server::openDiskBuffer() {
  diskBuffer_ = plat::SharedMapping::openExisting(objectName(kDiskBufferName, code_));
  // A smaller mapping is refused because the control block and the ring could reach past its end.
  if (!diskBuffer_ || diskBuffer_.size() < DISK_BUFFER_BYTES) {
    diskBuffer_.close();
    return false;
  }
  cb_ = controlBlockOf(diskBuffer_.data());
  ring_ = ringOf(diskBuffer_.data());
  return true;
}

void Server::closeDiskBuffer() {
  diskBuffer_.close();
  cb_ = nullptr;
  ring_ = nullptr;
}

// On failure this does the whole cleanup itself, and cb_ is null when it returns false.
bool Server::openPort(plat::DWORD* errorOut) {
  const uint8_t code = cb_->deviceCode & kDeviceCodeLetterMask;
  family_ = stream::ProfileForDeviceCode(code);
  plat::DWORD error = 0;
  if (!link_.open(cb_->commandByte + 1, &error)) {
    *errorOut = error;
    // Failure replaces the whole byte, letter included, whereas success below only adds the flag
    // and keeps the letter.
    cb_->deviceCode = kDeviceCodeIdentified;
    cb_->commandByte |= CommandByte::FAILED;
    cb_->baudOrError = static_cast<int32_t>(error);
    // The buffer is closed after the error fields are written and before the release, so the
    // program finds them complete when it wakes.
    closeDiskBuffer();
    driver_.ReleaseKXCommSem2();
    driver_.leaveProcessTable();
    return false;
  }
  driver_.SetOpeningHandle(link_.fd());
  cb_->deviceCode |= kDeviceCodeIdentified;
  return true;
}

stream::DecoderSetup Server::decoderSetup() const {
  stream::DecoderSetup s;
  s.family = family_;
  const uint16_t* list = driver_.getinlst();
  // A null list leaves the vector empty; otherwise 20 words are copied.
  if (list) s.channelWords.assign(list, list + 20);
  const uint8_t* methods = driver_.GetAcqMethods();
  if (methods) s.methods.assign(methods, methods + 256);
  s.calibration = calibration_;
  s.rmsWindow = static_cast<uint16_t>(driver_.GetRMSAvgSmp());
  s.f2vWindow = static_cast<uint16_t>(driver_.GetF2VWinSmp());
  s.f2vTrigger = static_cast<uint32_t>(driver_.GetF2VTrig());
  // The field may hold the rate with a minus sign, and the decoder gets the size alone: -9600
  // becomes 9600.
  s.portBaud = static_cast<uint32_t>(cb_->baudOrError < 0 ? -cb_->baudOrError : cb_->baudOrError);
  return s;
}

void Server::attachmentSetup() {
  decoder_.attach(decoderSetup(), *cb_);
  cb_->attachWord290 = 10;
  cb_->attachWords292[0] = 57600;
  cb_->lastEntryIndex = 0;
  cb_->controlFlags = ControlFlag::displaySuspended;
  pausedState_ = 0;
  const int32_t channels = cb_->scanChannels;
  // The sign carries whether any sample flags are in use: with an empty mask 8 channels are passed
  // as -8, otherwise as 8.
  calc_.call(cb_, 0, cb_->sampleFlagMask == 0 ? -channels : channels);
}

bool Server::releaseWait() {
  driver_.ReleaseKXCommSem2();
  return waitForAcquisition();
}

bool Server::waitForAcquisition() {
  return acquisition_.wait([this] { driver_.WaitForKXCommSem1(); });
}

// The end may come with or without a mapped buffer. After a detach cb_ is null, so only the port
// and the process table entry are left to give up.
ServerEnd Server::endWithoutOpener() {
  if (!family_.streamFamily()) quitExchange();
  if (cb_) {
    // The marks of an unfinished recording stay for its recovery.
    bookkeeping_.CloseEventFile(*cb_, stream::RecordingBookkeeping::CloseForm::Abandon);
    // quit() still reads the control block, so the buffer has to be mapped up to this call.
    quit();
  } else {
    closePort();
    driver_.leaveProcessTable();
  }
  const auto& opener = acquisition_.partner();
  const std::string who = opener ? " (process " + std::to_string(opener->pid) + ")" : "";
  return {kExitOpenerEnded, "the acquisition program" + who + " ended without a quit"};
}

void Server::detach(bool clearWholeByte) {
  if (clearWholeByte) {
    cb_->commandByte = 0;
  } else {
    // Only bit 7 is cleared, so 0x82 becomes 0x02 and the rest of the byte survives.
    cb_->commandByte &= static_cast<uint8_t>(~CommandByte::FAILED);
  }
  // A channel count of 0 is passed here, and the call needs the control block, so it comes before
  // the buffer is closed.
  calc_.call(cb_, 0, 0);
  bookkeeping_.CloseEventFile(*cb_, stream::RecordingBookkeeping::CloseForm::Detach);
  closeDiskBuffer();
  driver_.ReleaseKXCommSem2();
  // For these families the port does not outlive the attachment; clearing portOpen_ makes run()
  // open and configure it again.
  if (family_.codes45()) {
    closePort();
    portOpen_ = false;
  }
}

// Needs a mapped buffer, since cb_ is dereferenced. Unlike a detach it closes the port for every
// family and gives up the process table entry.
void Server::quit() {
  closePort();
  bookkeeping_.CloseEventFile(*cb_, stream::RecordingBookkeeping::CloseForm::Detach);
  closeDiskBuffer();
  driver_.ReleaseKXCommSem2();
  driver_.leaveProcessTable();
}

// Each call has to be matched by unlockRing(), or the mutex stays held.
void Server::lockRing() { driver_.WaitForCirchdMutex(); }
void Server::unlockRing() { driver_.ReleaseCirchdMutex(); }

}  // namespace kx::server
