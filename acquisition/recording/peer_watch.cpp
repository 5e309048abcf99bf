// Lost instrument and compressor (see peer_watch.h).
#include "acquisition/recording/peer_watch.h"

#include <string>

#include "acquisition/buffers/acquisition_buffers.h"
#include "acquisition/buffers/handshake.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/status/alarms.h"
#include "platform/ticks.h"
#include "ui/window/message_box.h"

namespace kx::acq {
namespace {

// Whether a peer process still runs is a system call each; the display ticks about ten times a
// second, and a peer's end is reported soon enough when looked at twice a second.
constexpr std::uint64_t kPeerLookMs = 500;

void Tell(WindowState& s, const std::string& text) {
  ui::MessageBox(s.mainWindow, text, kBoxCaption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

void WatchInstrument(ProgramState& s) {
  const bool lost = InstrumentLost(s);
  if (!lost) {
    s.status.instrumentLostShown = false;
    return;
  }
  if (s.status.instrumentLostShown) return;
  s.status.instrumentLostShown = true;  // before the box: display updates go on under it
  HandleAlarmCode(s, kAlarmDeviceQuit);
  Tell(s, "Device quit: the instrument does not answer any more. Close the data file; what was "
          "recorded up to now is kept.");
}

void WatchCompressor(ProgramState& s) {
  if (!s.compressorStarted || !s.buffers || !s.handshake) return;
  if (PeerAliveFromDriver(&s.driver, kCompressorProcessSlot)()) {
    s.status.compressorLostShown = false;
    return;
  }
  AcquisitionControlBlock* cb = s.controlBlock();
  if (!cb || !s.driver.ExecKXCmpr32) return;
  const std::string library = s.libraryPath;
  const bool restarted = s.driver.ExecKXCmpr32(library.c_str(), s.objectName(kCmprSem1Name).c_str(),
                                               s.objectName(kCmprSem2Name).c_str()) == 0;
  if (restarted && s.buffers->screenBuffer()) {
    cb->screenBufferHandle = s.buffers->screenBuffer().handleWord();
    s.handshake->releaseCompressor();
  }
  s.compressorStarted = restarted;
  if (s.status.compressorLostShown) return;
  s.status.compressorLostShown = true;
  Tell(s, restarted ? "The live display's compressor ended; it was started again."
                    : "The live display's compressor ended and could not be started again; the "
                      "recording goes on.");
}

}  // namespace

bool InstrumentLost(ProgramState& s) {
  const AcquisitionControlBlock* cb = s.controlBlock();
  if (!cb || !s.scanStarted || s.shutdownDone) return false;
  if (cb->deviceLost) return true;
  // The serial server, or the Ethernet road's scan helper while it scans: both fill the ring
  // from the instrument and live in the same process slot.
  if (s.device.isEthernet && cb->tcpScanActive == 0) return false;
  const PeerAlive producer = PeerAliveFromDriver(&s.driver, kServerProcessSlot);
  return producer && !producer();
}

void WatchAcquisitionPeers(ProgramState& s) {
  // A port failure the server reports in the control block is seen at once; the processes are
  // looked at every kPeerLookMs.
  const AcquisitionControlBlock* cb = s.controlBlock();
  const std::uint64_t now = plat::GetTickCount64();
  const bool reported = cb && cb->deviceLost;
  if (!reported && s.status.lastPeerLookMs != 0 && now - s.status.lastPeerLookMs < kPeerLookMs) return;
  s.status.lastPeerLookMs = now;
  WatchInstrument(s);
  WatchCompressor(s);
}

}  // namespace kx::acq
