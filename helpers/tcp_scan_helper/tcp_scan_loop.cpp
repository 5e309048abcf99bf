// The TCP scan helper's loop: hand-shakes, socket, and decoding into the disk buffer.
#include "helpers/tcp_scan_helper/tcp_scan_loop.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "stream/platform_event_file.h"
#include "stream/recording_bookkeeping.h"
#include "stream/ring_writer.h"
#include "stream/stream_decoder.h"
#include "common/control_block.h"
#include "helpers/scan_helper/helper_startup.h"
#include "helpers/scan_helper/scan_helper_loop.h"
#include "platform/socket.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace kx::tcpscan {
namespace {

constexpr uint32_t kBlockBytes = 4096;
constexpr int32_t kReadFailed = -1;
constexpr int32_t kReceiveBufferFull = -2;
constexpr uintptr_t kSmallestView = 0x10000;
constexpr uint32_t kLongMutexWaitMs = 500;

// The disk buffer as this process maps it, and the decoder attached to it.
class DiskBufferWriter {
 public:
  explicit DiskBufferWriter(const HelperExports& x, uint8_t deviceCode) : x_(x), deviceCode_(deviceCode) {}

  // Maps the disk buffer (once) and attaches the decoder to the scan that starts now.
  bool attach() {
    if (!base_) {
      uint8_t* samples = x_.gdbfad();
      if (reinterpret_cast<uintptr_t>(samples) < kSmallestView) return false;
      base_ = samples - DISK_HEADER_BYTES;
    }
    stream::DecoderSetup setup;
    setup.family = stream::ProfileForDeviceCode(deviceCode_);
    setup.family.mask = scanhelper::ScanDataMask(deviceCode_, static_cast<uint8_t>(x_.GetResolutionMask()));
    const uint16_t n = x_.kxgetinplen();
    const uint16_t* list = x_.getinlst();
    setup.channelWords.assign(list, list + (n <= 20 ? n : 20));
    const uint8_t* methods = x_.GetAcqMethods();
    setup.methods.assign(methods, methods + 256);
    std::memcpy(setup.calibration.bytes.data(), x_.getcalbf(), setup.calibration.bytes.size());
    setup.rmsWindow = static_cast<uint32_t>(x_.GetRMSAvgSmp());
    setup.f2vWindow = static_cast<uint32_t>(x_.GetF2VWinSmp());
    setup.f2vTrigger = static_cast<uint32_t>(x_.GetF2VTrig());
    decoder_.attach(setup, control());
    decoder_.setHooks({&bookkeeping_, {}, [] { return plat::GetTickCount(); }});
    return true;
  }

  // Decodes a block into the ring (under the ring mutex): true when scans were stored.
  bool feed(const uint8_t* bytes, uint32_t n) {
    const uint32_t before = producerWord().load();
    // A wrap while the link was down (or between two blocks) is counted before the resume
    // entry, a mark or a start stamps its seconds.
    tickWraps_.count(control(), plat::GetTickCount());
    if (resumePending_) resume();
    decoder_.feed(control(), ring(), {bytes, n});
    stream::AfterParsedBlock(control());
    return producerWord().load() != before;
  }

  // Under the ring mutex: how many of the stream's next bytes the ring has room to store while a
  // recording is acquired, at most max. Each stored scan takes at least a frame of two bytes a
  // channel, so these bytes never complete a scan the ring would have to drop. While the disk
  // writer has the ring full, the instrument's stream waits in the socket, in order, instead of
  // being dropped scan by scan; the writer gives the room back as it writes. With a request
  // pending (an arm, a stop) or no recording, the stream is read as it comes: the request is taken
  // at the next scan, and only a recording's writer moves armIndex on.
  uint32_t roomBytes(uint32_t max) {
    if (!base_ || !stream::Acquiring(control())) return max;
    const uint32_t channels = std::max<uint32_t>(1, control().scanChannels);
    const uint64_t room = stream::RoomSamples(control());
    return static_cast<uint32_t>(std::min<uint64_t>(max, room / channels * 2 * channels));
  }

  // The link failed (under the ring mutex): nothing more comes from this connection. The last
  // scan the instrument sent is whole and waits for a next first byte that will not come: it is
  // stored now, before the gap, and the averaging period ends with it. The parser waits for a
  // scan's first byte on the next connection. True when a scan was stored.
  bool linkLost() {
    if (!base_) return false;
    const uint32_t before = producerWord().load();
    decoder_.finishRun(control(), ring());
    stream::AfterParsedBlock(control());
    decoder_.clearAccumulation();
    decoder_.setParserState(stream::kStateBinWait);
    resumePending_ = true;
    return producerWord().load() != before;
  }

  // The disk writer and the compressor sleep on the producer word until they are woken here:
  // after a store, and when the instrument goes away.
  void wakeRingReaders() {
    if (base_) plat::WakeCountedWordWaiters(producerWordOf(control()), ringWaitersOf(control()));
  }

  // The link failed under the scan (the instrument went away), or it reads again after the
  // driver's restart: the acquisition program tells the user and restarts the device while it
  // is set, and the disk writer puts what it holds into the file at once.
  void instrumentLost(bool lost) {
    if (!base_ || control().deviceLost == static_cast<uint8_t>(lost)) return;  // written only when it changes
    control().deviceLost = static_cast<uint8_t>(lost);
    if (lost) wakeRingReaders();
  }

  // The scan ended: the event file is closed, and dropped with the recording it belonged to;
  // openerEnded: the acquisition program ended without closing the recording (killed), and the
  // event file stays beside the data file for the next start to recover the recording from.
  void detach(bool openerEnded) {
    using Form = stream::RecordingBookkeeping::CloseForm;
    bookkeeping_.CloseEventFile(control(), openerEnded ? Form::Abandon : Form::Detach);
  }

 private:
  // The first bytes after a lost link came back (the driver's restart reconnected): the time
  // that passed is no scans of the recording. As after a device pause on the serial road, the
  // segment before the gap is closed and a start entry with the scan number at which the file
  // goes on, the seconds since the arm and the gap-restart comment is written; the next scan's
  // first sample carries the whole flag mask.
  void resume() {
    resumePending_ = false;
    // Only a recording under way: a start still pending sets its own positions at its first scan.
    if (stream::Acquiring(control())) {
      bookkeeping_.CloseSegment(control());
      bookkeeping_.WriteResumeEntry(control());
    }
    decoder_.markResumed();
  }

  stream::ControlBlock& control() { return *reinterpret_cast<stream::ControlBlock*>(base_); }
  std::atomic_ref<uint32_t> producerWord() { return std::atomic_ref<uint32_t>(*producerWordOf(control())); }
  int16_t* ring() { return reinterpret_cast<int16_t*>(base_ + DISK_HEADER_BYTES); }

  const HelperExports& x_;
  uint8_t deviceCode_;
  uint8_t* base_ = nullptr;
  stream::PlatformEventFile eventFile_;
  stream::RecordingBookkeeping bookkeeping_{eventFile_, [] { return plat::GetTickCount(); }, [](std::string_view) {}};
  stream::StreamDecoder decoder_;
  bool resumePending_ = false;
  stream::TickWrapCounter tickWraps_;
};

// This process's socket layer, started for the helper's life.
struct SocketLayer {
  SocketLayer() { plat::WSAStartup(0x0202); }
  ~SocketLayer() { plat::WSACleanup(); }
  SocketLayer(const SocketLayer&) = delete;
  SocketLayer& operator=(const SocketLayer&) = delete;
};

bool Scanning(const HelperExports& x) { return x.getscanng() == 2; }

// The receive buffer ran full while the helper was held up, and ReadCommBlock only says so: what
// it holds is the instrument's stream in order, every scan of it due in the ring, so a block of
// it is taken from the driver's socket here, which stays the driver's. The bytes read, or
// kReadFailed.
int32_t ReadFromFullBuffer(const HelperExports& x, uint8_t* buffer) {
  const int got = plat::ReceiveOn(x.GetWinRTHandle(), buffer, static_cast<int>(kBlockBytes), 0);
  return got > 0 ? got : kReadFailed;
}

// One block under the ring mutex: the bytes read, 0 (none queued, or the ring has no room for
// them yet), or kReadFailed. *listened tells whether nothing read means nothing came: false when
// the ring had no room, or when another process held the ring mutex for a while (it may have
// stopped and started the instrument meanwhile). Only when the socket's receive buffer is full
// too does the stream not wait for room: the scans the ring cannot take are then dropped and
// counted as gaps.
int32_t ReadBlock(const HelperExports& x, DiskBufferWriter* writer, uint8_t* buffer, bool* listened) {
  const uint32_t asked = plat::GetTickCount();
  x.WaitForCirchdMutex();
  const bool heldUp = plat::GetTickCount() - asked >= kLongMutexWaitMs;
  const uint32_t room = writer ? writer->roomBytes(kBlockBytes) : kBlockBytes;
  *listened = room > 0 && !heldUp;
  int32_t got = x.ReadCommBlock(buffer, room);
  if (got == kReceiveBufferFull) got = ReadFromFullBuffer(x, buffer);
  const bool stored = got > 0 && writer && writer->feed(buffer, static_cast<uint32_t>(got));
  x.ReleaseCirchdMutex();
  if (stored) writer->wakeRingReaders();
  if (got > 0 && writer) writer->instrumentLost(false);
  return got;
}

// How long a scanning instrument may send nothing before its link counts as lost: the high half
// of ThreshSec, in seconds.
uint32_t SilenceLimitMs(const HelperExports& x) { return (x.getThreshSec() >> 16) * 1000u; }

// Reads the stream while the scan runs. false when the helper is to end (kx_close woke it
// while it waited for a restart).
bool RunScan(const HelperExports& x, DiskBufferWriter& writer, const plat::PartnerWatch& opener) {
  // The start identified the instrument under the ring mutex: the set-up is read once it is free.
  x.WaitForCirchdMutex();
  DiskBufferWriter* into = writer.attach() ? &writer : nullptr;
  x.ReleaseCirchdMutex();
  std::vector<uint8_t> buffer(kBlockBytes);
  uint32_t lastHeard = plat::GetTickCount();
  while (Scanning(x) && !opener.ended()) {
    bool listened = true;
    int32_t got = ReadBlock(x, into, buffer.data(), &listened);
    if (got > 0 || !listened) lastHeard = plat::GetTickCount();
    const bool silent = got == 0 && plat::GetTickCount() - lastHeard >= SilenceLimitMs(x);
    if (got == kReadFailed || silent) {
      if (into) {
        x.WaitForCirchdMutex();
        const bool stored = into->linkLost();
        x.ReleaseCirchdMutex();
        if (stored) into->wakeRingReaders();
        into->instrumentLost(true);
      }
      x.kx_sclose();
      if (!opener.wait([&] { x.WaitForKXDevSem1(); })) return false;
      x.kx_sopen();
      if (!Scanning(x)) return false;
      lastHeard = plat::GetTickCount();
      continue;
    }
    if (got == 0) plat::Sleep(5);
  }
  if (into) into->detach(opener.ended());
  return true;
}

// A driver-run scan: the stream into the input buffer until the scan stops or the input buffer
// no longer takes part. A link that fails ends the reading (a driver-run scan is not restarted);
// the helper then waits for the stop.
void RunDriverScan(const HelperExports& x, const std::string& instanceCode, const plat::PartnerWatch& opener) {
  const auto goOn = [&] { return Scanning(x) && scanhelper::InputBufferScan::TakesPart(x.inputBuffer) && !opener.ended(); };
  // The start identified the instrument under the ring mutex: the set-up is read once it is free.
  x.WaitForCirchdMutex();
  const uint8_t mask = scanhelper::ScanDataMask(DeviceCodeOfInstance(instanceCode),
                                                static_cast<uint8_t>(x.GetResolutionMask()));
  const uint16_t words = x.kxgetinplen();
  x.ReleaseCirchdMutex();
  scanhelper::InputBufferScan scan(x.inputBuffer, "kxInpBuf" + instanceCode, mask, words);
  std::vector<uint8_t> buffer(kBlockBytes);
  while (goOn()) {
    x.WaitForCirchdMutex();
    int32_t got = x.ReadCommBlock(buffer.data(), kBlockBytes);
    if (got == kReceiveBufferFull) got = ReadFromFullBuffer(x, buffer.data());
    if (got > 0) scan.feed({buffer.data(), static_cast<uint32_t>(got)});
    x.ReleaseCirchdMutex();
    if (got == kReadFailed) break;
    if (got == 0) plat::Sleep(5);
  }
  while (goOn()) plat::Sleep(5);
}

}  // namespace

bool Complete(const HelperExports& x) {
  return x.kx_sopen && x.kx_sclose && x.WaitForKXDevSem1 && x.ReleaseKXDevSem2 && x.WaitForCirchdMutex &&
         x.ReleaseCirchdMutex && x.ReadCommBlock && x.GetWinRTHandle && x.getscanng && x.gdbfad &&
         x.kxgetinplen && x.getinlst && x.GetAcqMethods && x.getcalbf && x.GetRMSAvgSmp && x.GetF2VWinSmp &&
         x.GetF2VTrig && x.GetResolutionMask && x.getThreshSec && x.inputBuffer.complete();
}

uint8_t DeviceCodeOfInstance(const std::string& instanceCode) {
  const char digit = instanceCode.size() >= 2 ? instanceCode[1] : '0';
  if (digit > '3') return digit < '7' ? 'G' : 'I';
  return ':';
}

int RunTcpScanHelper(const HelperExports& x, const std::string& instanceCode,
                     const plat::PartnerWatch& opener) {
  if (!Complete(x)) return 1;
  // The socket layer of this process, for the reads of a full receive buffer (the driver library
  // keeps its own).
  const SocketLayer sockets;
  DiskBufferWriter writer(x, DeviceCodeOfInstance(instanceCode));
  scanhelper::ServeWakeUps([&] { return opener.wait([&] { x.WaitForKXDevSem1(); }); }, x.ReleaseKXDevSem2, [&] {
    x.kx_sopen();
    bool goOn = Scanning(x);
    if (goOn && scanhelper::InputBufferScan::TakesPart(x.inputBuffer)) {
      RunDriverScan(x, instanceCode, opener);
    } else if (goOn) {
      goOn = RunScan(x, writer, opener);
    }
    x.kx_sclose();
    return goOn && !opener.ended();
  });
  return opener.ended() ? scanhelper::kExitOpenerEnded : 0;
}

}  // namespace kx::tcpscan
