// The hand-shakes with the serial acquisition server (KXCommSem1/KXCommSem2) and the compressor
// (KXCmprSem1/KXCmprSem2) through the program's own handles of the instance's named semaphores,
// and its handle of the disk writer's mutex (KivrelMutex). The driver creates them when it starts
// the helper; until then a release does nothing and a wait answers at once that nobody is there.
// The handles are opened when first used and closed with the hand-shake.
//
// Every wait is bounded: it ends when the answer comes, when the time-out passes, or as soon as
// the peer process is seen to have ended, so that a helper that died or hangs never hangs the
// program. While it waits the program's windows keep painting; nothing else runs (the waits
// sit in the middle of the program's own state changes).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/object_names.h"
#include "platform/win_types.h"

namespace kx::acq {

// interrupted: a WM_QUIT arrived while messages were run (it is posted again).
enum class PeerAnswer { answered, timedOut, peerGone, interrupted };

// Time-outs of the waits on other processes (tests shorten them).
struct HandshakeTimeouts {
  std::uint32_t serverAnswerMs = 30000;      // port set-up, identification, a command
  std::uint32_t compressorAnswerMs = 10000;  // the compressor letting go of the screen buffer
  std::uint32_t diskWriterMutexMs = 10000;   // the disk writer giving its mutex back at the end
  std::uint32_t leftHelpersMs = 10000;       // a killed program's helpers ending by themselves
};

// Answers whether the peer process still runs.
using PeerAlive = std::function<bool()>;

class Handshake {
 public:
  explicit Handshake(InstanceCode code) : code_(code) {}
  ~Handshake();
  Handshake(const Handshake&) = delete;
  Handshake& operator=(const Handshake&) = delete;

  HandshakeTimeouts& timeouts() { return timeouts_; }
  const InstanceCode& code() const { return code_; }

  // Lets the server go on (releases KXCommSem1); false when there is no such semaphore yet or
  // it is already released.
  bool releaseServer();
  // Waits for the server's answer on KXCommSem2.
  PeerAnswer waitServer(const PeerAlive& alive);
  // Hands the screen buffer to the compressor (releases KXCmprSem1).
  bool releaseCompressor();
  // Whether the compressor was handed a screen buffer since it last gave one back: only then is
  // there an answer to wait for when the buffer is withdrawn.
  bool compressorHandedBuffer() const { return compressorHanded_; }
  void compressorGaveBufferBack() { compressorHanded_ = false; }
  // Takes any answer of the compressor left from an earlier request (a late answer to a request
  // that timed out), so that the next wait sees only the answer to its own request.
  void drainCompressorAnswers();
  // Waits for the compressor's answer on KXCmprSem2.
  PeerAnswer waitCompressor(const PeerAlive& alive);
  // The disk writer's mutex, which the program holds while the writer may not touch the file;
  // 0 while the driver has not made it.
  plat::HANDLE32 writerMutex();

 private:
  plat::HANDLE32 semaphore(plat::HANDLE32& slot, std::string_view base);
  PeerAnswer wait(plat::HANDLE32 semaphore, std::uint32_t timeoutMs, const PeerAlive& alive);

  InstanceCode code_;
  HandshakeTimeouts timeouts_;
  plat::HANDLE32 commSem1_ = 0, commSem2_ = 0, cmprSem1_ = 0, cmprSem2_ = 0, writerMutex_ = 0;
  bool compressorHanded_ = false;
};

// Waits for a named object of another process (a semaphore's count, a mutex: an abandoned one
// counts as taken) while the thread's windows keep painting: answered, timedOut, or peerGone
// when `alive` says the peer has ended or there is no object.
PeerAnswer WaitForObjectPainting(plat::HANDLE32 object, std::uint32_t timeoutMs, const PeerAlive& alive);

// Runs the thread's window messages (WM_QUIT is posted again and ends the wait) until `done`
// holds, `timeoutMs` passes or `alive` says the peer has ended.
PeerAnswer PumpMessagesUntil(const std::function<bool()>& done, std::uint32_t timeoutMs,
                             const PeerAlive& alive);

}  // namespace kx::acq
