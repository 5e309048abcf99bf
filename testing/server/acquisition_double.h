// Stand-in for the acquisition program towards the serial acquisition server, for tests and
// the demo: it prepares a driver instance folder, binds the instance's driver library, opens
// the device passively, creates the disk buffer with the fields the server reads, starts the
// server through ExecKXComm32 and drives the command byte through the hand-shake (write the
// byte, release KXCommSem1, wait for KXCommSem2). Waits are bounded so a test never hangs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/control_block.h"
#include "common/object_names.h"
#include "platform/dynamic_library.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

namespace kx::testing {

struct InstanceFolder {
  std::string folder;       // ends in "/"; holds the instance's copies
  std::string libraryPath;  // <folder>KX1nnNT.so
  InstanceCode code;
};

// Copies the driver library, the server program and (withCalcChannel) the calculated-channel
// test library from the build folder under the names of instance 1nn (nn = COM port) into a
// fresh folder (TempFolder()/kxinstance-<pid>-1nn/, some 18 MB), and makes that folder the
// system folder of this process and its children. Stale instance folders go first.
InstanceFolder PrepareInstance(int comPort, bool withCalcChannel);

// An instance folder PrepareInstance made (in this process or another) for instance 1nn, made the
// system folder of this process and its children.
InstanceFolder UseInstanceFolder(const std::string& folder, int comPort);

// Removes the instance folders of earlier runs that nothing uses any more: their creator has
// ended and no live process holds a library copy in them (a server whose acquisition program
// was killed keeps its folder until it ends).
void SweepStaleInstanceFolders();

// Removes an instance folder and the copies in it.
void RemoveInstanceFolder(const InstanceFolder& instance);

// The running processes the instance's process table names in slots 1 to 3 (the server or scan
// helper, the compressor, the disk writer), read through a loaded copy of its driver library.
// A test that ends an acquisition program waits for them: they end by themselves once their
// program has ended, and until then they hold the instance, which a later test of the same
// process may start again.
std::vector<plat::ProcessRef> InstanceHelpers(const plat::Library& driver);

// The samples the producer has stored into the instance's ring so far, its wraps counted, for a
// test that follows the store. The producer stores its wrap count and then its index while it
// holds the instance's ring mutex; a look between the two counts a whole ring too many. The first
// count, and one a ring or more beyond the last, is therefore read again under the mutex (which
// the producer holds only for the moment of a store); the others are read without it.
class StoredSampleCount {
 public:
  explicit StoredSampleCount(const InstanceCode& code) : code_(code) {}
  uint64_t operator()(AcquisitionControlBlock& cb);

 private:
  InstanceCode code_;
  uint64_t last_ = 0;
  bool counted_ = false;
};

// Where the built programs and libraries are (KX_BIN_DIR, else this program's folder); ends in "/".
std::string BuildFolder();

// Polls done every 10 ms until it holds or timeoutMs passed; its last answer.
bool WaitUntil(uint32_t timeoutMs, const std::function<bool()>& done);

struct ChannelSetup {
  uint16_t channelWord;  // written with kx_inlist (channel number and range)
  uint8_t method = 0;    // acquisition method
};

struct AcquisitionParams;

// Writes the scan fields a start command needs (what the acquisition program's scan start
// fills): channels, ring and segments, channel masks, flags and the recording bookkeeping.
void FillScanFields(AcquisitionControlBlock& c, const AcquisitionParams& params);

struct AcquisitionParams {
  int comPort = 0;
  uint8_t deviceCode = 0;
  int32_t baud = 38400;
  std::vector<ChannelSetup> channels;
  uint16_t averageCount = 1;
  uint16_t listDivisor = 1;
  uint8_t sampleFlagMask = 3;
};

class AcquisitionDouble {
 public:
  // removeFolderAtEnd: the folder and its copies go with the double (after the library was
  // unloaded); false when the folder serves further acquisitions.
  explicit AcquisitionDouble(InstanceFolder instance, bool removeFolderAtEnd = true);
  ~AcquisitionDouble();

  // Binds the driver, opens it passively, sets the channel list and methods.
  bool open(const AcquisitionParams& params);
  // Creates kxDskBuf (zeroed control block) with the set-up and scan fields.
  bool createDiskBuffer();
  // Opens the disk buffer another process created, by name (the program's own, in tests of the
  // program), so that the hand-shakes below work on it.
  bool attachDiskBuffer();
  // ExecKXComm32 with the instance's semaphore and mutex names: 0 or the error code.
  uint32_t startServer();
  // Polls deviceCode bit 7 (the port is open); false after timeoutMs or once the server ended.
  bool waitPortOpen(uint32_t timeoutMs);
  // Waits for the server's answer on KXCommSem2; false after timeoutMs or once the server
  // ended without one.
  bool waitAnswer(uint32_t timeoutMs);
  // Lets the server go on (releases KXCommSem1): once after its set-up answer and after a
  // detach, to let it take the disk buffer (again).
  void releaseServer();
  // Writes the command byte, releases KXCommSem1 and waits for the answer (KXCommSem2). The
  // server, which looks at the byte each turn, answers and then waits on KXCommSem1: the one
  // release lets it go on after the command. false when no answer came.
  bool command(uint8_t value, uint32_t timeoutMs = 20000);
  // Detach: the release command of the binary families (or 2 for the stream families) without
  // a release: the server answers, lets go of the disk buffer and waits for releaseServer().
  bool detach(bool streamFamily, uint32_t timeoutMs = 20000);
  // The start command of a binary family ('Z'-code devices).
  bool start(uint32_t timeoutMs = 20000);
  // Arms storage (controlFlags bits 0-1 under the ring mutex) and waits until the server took
  // the request; stop clears RECORDING and sets ARM alone.
  bool arm(uint32_t timeoutMs = 10000);
  void stopRecording();
  void mark(bool withComment, uint32_t commentOffset);
  // Creates the side files of a recording and holds them open as the recording does.
  bool createSideFiles(const std::string& dataFilePath);
  void closeSideFiles();

  AcquisitionControlBlock& cb() { return *controlBlockOf(diskBuffer_.data()); }
  int16_t* ring() { return ringOf(diskBuffer_.data()); }
  bool diskBufferExists() const { return static_cast<bool>(diskBuffer_); }
  void releaseDiskBuffer() { diskBuffer_.close(); }
  // The server process (process-table slot 1), while it runs.
  plat::ProcessRef serverProcess() const;
  // The server this double started has ended.
  bool serverEnded() const;
  int32_t processSlot(uint32_t index) const;
  uint32_t lockRing(uint32_t timeoutMs = 10000);
  void unlockRing();
  const InstanceFolder& instance() const { return instance_; }
  const AcquisitionParams& params() const { return params_; }
  plat::Library& driver() { return driver_; }

 private:
  std::string name(std::string_view base) const { return objectName(base, instance_.code); }

  // First member: its destructor runs after every other member's (the library is unloaded).
  struct FolderRemoval {
    InstanceFolder instance;
    bool remove = false;
    ~FolderRemoval() {
      if (remove) RemoveInstanceFolder(instance);
    }
  } folderRemoval_;
  InstanceFolder instance_;
  AcquisitionParams params_;
  plat::Library driver_;
  plat::SharedMapping diskBuffer_;
  plat::ProcessRef server_;  // the server startServer() started
  uint32_t commSem1_ = 0;
  uint32_t commSem2_ = 0;
  uint32_t ringMutex_ = 0;
  plat::File kve_, kvn_;
};

}  // namespace kx::testing
