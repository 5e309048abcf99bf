// Bounded hand-shakes with the server and the compressor.
#include "acquisition/buffers/handshake.h"

#include <algorithm>

#include "platform/sync_objects.h"
#include "platform/ticks.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/process_messages.h"

namespace kx::acq {
namespace {

// How often a wait looks whether the peer still runs.
constexpr std::uint32_t kAliveCheckMs = 50;

}  // namespace

Handshake::~Handshake() {
  for (plat::HANDLE32 h : {commSem1_, commSem2_, cmprSem1_, cmprSem2_, writerMutex_}) {
    if (h) plat::CloseHandle(h);
  }
}

plat::HANDLE32 Handshake::semaphore(plat::HANDLE32& slot, std::string_view base) {
  if (slot == 0) slot = plat::OpenSemaphore(objectName(base, code_).c_str());
  return slot;
}

plat::HANDLE32 Handshake::writerMutex() {
  if (writerMutex_ == 0) writerMutex_ = plat::OpenMutex(objectName(kKivrelMutexName, code_).c_str());
  return writerMutex_;
}

bool Handshake::releaseServer() {
  const plat::HANDLE32 h = semaphore(commSem1_, kCommSem1Name);
  return h && plat::ReleaseSemaphore(h, 1, nullptr);
}

PeerAnswer Handshake::waitServer(const PeerAlive& alive) {
  return wait(semaphore(commSem2_, kCommSem2Name), timeouts_.serverAnswerMs, alive);
}

bool Handshake::releaseCompressor() {
  const plat::HANDLE32 h = semaphore(cmprSem1_, kCmprSem1Name);
  // A release that finds the count at its maximum still hands the buffer over: the earlier
  // release has not been taken yet, and the compressor will serve when it takes it.
  if (h) compressorHanded_ = true;
  return h && plat::ReleaseSemaphore(h, 1, nullptr);
}

void Handshake::drainCompressorAnswers() {
  const plat::HANDLE32 h = semaphore(cmprSem2_, kCmprSem2Name);
  while (h && plat::WaitForSingleObject(h, 0) == plat::WAIT_OBJECT_0) {
  }
}

PeerAnswer Handshake::waitCompressor(const PeerAlive& alive) {
  return wait(semaphore(cmprSem2_, kCmprSem2Name), timeouts_.compressorAnswerMs, alive);
}

PeerAnswer Handshake::wait(plat::HANDLE32 semaphore, std::uint32_t timeoutMs,
                           const PeerAlive& alive) {
  return WaitForObjectPainting(semaphore, timeoutMs, alive);
}

PeerAnswer WaitForObjectPainting(plat::HANDLE32 object, std::uint32_t timeoutMs, const PeerAlive& alive) {
  if (object == 0) return PeerAnswer::peerGone;  // the helper was never started
  const std::uint64_t end = plat::GetTickCount64() + timeoutMs;
  for (;;) {
    const std::uint64_t now = plat::GetTickCount64();
    const auto slice = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        kAliveCheckMs, now < end ? end - now : 0));
    const plat::DWORD r = plat::WaitForSingleObject(object, slice);
    if (r == plat::WAIT_OBJECT_0 || r == plat::WAIT_ABANDONED) return PeerAnswer::answered;
    if (r != plat::WAIT_TIMEOUT) return PeerAnswer::peerGone;
    if (alive && !alive()) return PeerAnswer::peerGone;
    // Painted after every slice, the last one too: a wait whose bound passed within one slice (a
    // short bound, or a thread held up on a loaded machine) still shows its windows.
    ui::PaintWindows();
    if (plat::GetTickCount64() >= end) return PeerAnswer::timedOut;
  }
}

PeerAnswer PumpMessagesUntil(const std::function<bool()>& done, std::uint32_t timeoutMs,
                             const PeerAlive& alive) {
  const std::uint64_t end = plat::GetTickCount64() + timeoutMs;
  std::uint64_t nextAliveCheck = 0;
  for (;;) {
    if (done()) return PeerAnswer::answered;
    // The bound and the peer are looked at on every pass, not only once the queue is empty: a
    // window that keeps posting to itself, or a peer that floods, must not keep the wait going.
    const std::uint64_t now = plat::GetTickCount64();
    if (now >= nextAliveCheck) {
      if (alive && !alive()) return done() ? PeerAnswer::answered : PeerAnswer::peerGone;
      nextAliveCheck = now + kAliveCheckMs;
    }
    if (now >= end) return PeerAnswer::timedOut;
    ui::MSG msg;
    if (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
      if (msg.message == ui::WM_QUIT) {
        ui::PostQuitMessage(static_cast<int>(msg.wParam));
        return PeerAnswer::interrupted;
      }
      ui::TranslateMessage(&msg);
      ui::DispatchMessage(&msg);
      continue;
    }
    plat::Sleep(1);
  }
}

}  // namespace kx::acq
