// The TCP build against the simulator's loopback instrument, through copies of the library
// loaded into this process: families from the copy's name, the open results, the link's
// exports and settings, the socket hand-over to the scan helper, and the restart of a dropped
// link with its stop request.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "stream/calibration.h"
#include "stream/family_profile.h"
#include "common/control_block.h"
#include "common/info_record.h"
#include "driver/tests/support/driver_test_support.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/socket.h"
#include "platform/tests/support/child_process.h"
#include "sim/tcp_instrument.h"

namespace kx::drv::test {
namespace {

using OpenFn = int32_t (*)(const char*);
using VoidFn = int32_t (*)();

class TcpDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KX_SYSTEM_DIR", dir_.path().c_str(), 1);
    ASSERT_EQ(plat::WSAStartup(0x0202), 0);
  }
  void TearDown() override {
    plat::WSACleanup();
  }

  // A copy of the TCP build named KX<code>NT.so with its scan helper KXSCN<code> beside it. Each
  // test has codes of its own: an instance's named objects (its semaphores, ring mutex and
  // buffers) are named after its code, and the tests run side by side.
  LoadedCopy load(const std::string& code) {
    CopyBuilt("KXSCN640", dir_.path(), "KXSCN" + code);
    return LoadCopy("KX640NT.so", dir_.path(), "KX" + code + "NT.so");
  }

  kxtest::EnvironmentGuard environment_{"KX_SYSTEM_DIR"};
  ScratchDir dir_;
};

std::string BoardText(const KxInfoRecord& r) { return std::string(r.boardText, strnlen(r.boardText, 10)); }

// A scan helper recorded in slot 1 has ended.
bool HelperEnded(const LoadedCopy& copy) {
  auto getDevProcess = copy.bind<int32_t (*)(uint32_t)>("GetDevProcess");
  int32_t pid = getDevProcess(1);
  return pid <= 0 || WaitUntil([&] {
           auto ref = plat::ProcessRefFromPid(pid);
           return !ref || !plat::IsProcessAlive(*ref);
         });
}

TEST_F(TcpDriverTest, CopyNameSelectsTheFamilyAndOpenReadsTheInstrument) {
  struct Case {
    const char* code;
    uint8_t simCode;
    const char* board;
    uint8_t gainGroupFlag;
  };
  for (const Case& c : {Case{"600", ':', "KX - 0436", 0}, Case{"640", 'G', "KX - 0913", 0},
                        Case{"670", 'I', "KX - 0918", 0}}) {
    SCOPED_TRACE(c.code);
    sim::TcpInstrument instrument(*sim::profileFor(c.simCode));
    ASSERT_TRUE(instrument.ok());
    LoadedCopy copy = load(c.code);
    ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);
    EXPECT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 21);
    KxInfoRecord info{};
    ASSERT_EQ(copy.bind<int32_t (*)(KxInfoRecord*)>("kx_info")(&info), 0);
    EXPECT_EQ(info.comPort, 0);
    EXPECT_EQ(BoardText(info), c.board);
    const std::string id = instrument.with([](sim::Instrument& i) { return i.profile().identification; });
    // Identification bytes 4, 3, 2, 1: digit pairs of the "NZ" reply.
    uint8_t byte1 = static_cast<uint8_t>(std::stoi(id.substr(0, 2), nullptr, 16));
    EXPECT_EQ(info.identification[3], byte1);
    EXPECT_EQ(info.gainGroupFlag, c.gainGroupFlag);
    EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
    EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 19);
    // The 91x instruments get "GG" at close.
    auto commands = instrument.with([](sim::Instrument& i) { return i.commands(); });
    EXPECT_EQ(std::find(commands.begin(), commands.end(), "GG") != commands.end(), c.simCode != ':');
    EXPECT_TRUE(HelperEnded(copy));
  }
}

// The process that opened the instrument is killed: its scan helper does not wait for a wake-up
// that never comes; it drops its socket and ends.
TEST_F(TcpDriverTest, TheScanHelperOfAKilledOpenerEnds) {
  sim::TcpInstrument instrument(*sim::profileFor(':'));
  ASSERT_TRUE(instrument.ok());
  CopyBuilt("KXSCN640", dir_.path(), "KXSCN624");
  const std::string library = CopyBuilt("KX640NT.so", dir_.path(), "KX624NT.so");
  ProbeProcess opener(dir_.file("opener.out"), {"load:" + library, "openat:" + instrument.address(), "slot:1",
                                                "waitfile:" + dir_.file("never")});
  EXPECT_TRUE(ScanHelperEndsWithItsOpener(opener));
}

TEST_F(TcpDriverTest, OpenResultsForRefusedAndUnresolvableAddresses) {
  LoadedCopy copy = load("644");
  auto open = copy.bind<OpenFn>("kx_open");
  uint16_t freePort;
  {
    sim::TcpInstrument gone(*sim::profileFor('G'));
    freePort = gone.port();
  }
  EXPECT_EQ(open(("127.0.0.1:" + std::to_string(freePort)).c_str()), 10061);
  // A label longer than 63 characters is no host name: resolution fails without a query.
  std::string longLabel(70, 'x');
  longLabel += ".unit";
  EXPECT_EQ(open(longLabel.c_str()), 5);
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 19);
}

TEST_F(TcpDriverTest, LinkSettingsAndReadErrors) {
  sim::TcpInstrument instrument(*sim::profileFor(':'));
  LoadedCopy copy = load("602");
  auto setcommtimout = copy.bind<int32_t (*)(uint32_t)>("kx_setcommtimout");
  auto setThreshSec = copy.bind<uint32_t (*)(uint32_t)>("setThreshSec");
  auto getThreshSec = copy.bind<uint32_t (*)()>("getThreshSec");
  auto readCommBlock = copy.bind<int32_t (*)(uint8_t*, uint32_t)>("ReadCommBlock");
  auto getrcvsz = copy.bind<uint32_t (*)()>("getrcvsz");

  EXPECT_EQ(setThreshSec(0x00010002), 3u);
  EXPECT_EQ(getThreshSec(), 0x00030003u);
  EXPECT_EQ(setThreshSec(0x0014000A), 20u);
  EXPECT_EQ(getThreshSec(), 0x0014000Au);
  EXPECT_EQ(setcommtimout(1500), 0);
  ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);
  EXPECT_GE(getrcvsz(), 0x8000u);
  EXPECT_EQ(setcommtimout(100), 21);
  EXPECT_NE(copy.bind<int32_t (*)()>("GetWinRTHandle")(), -1);
  uint8_t buffer[64];
  EXPECT_EQ(readCommBlock(buffer, sizeof buffer), 0);  // nothing queued
  instrument.resetConnection();
  EXPECT_TRUE(WaitUntil([&] { return readCommBlock(buffer, sizeof buffer) == -1; }));
  // kx_close on the dead link returns, and the helper ends.
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
  EXPECT_TRUE(HelperEnded(copy));
  EXPECT_EQ(setcommtimout(100), 0);
}


// A driver-run scan (kx_start_scan with the library's input buffer, no acquisition program and
// no disk buffer): the scan helper fills the input buffer with the instrument's scans, in order,
// as the serial build's helper does, for either family.
TEST_F(TcpDriverTest, DriverRunScanFillsTheInputBufferWithTheInstrumentsScans) {
  struct Case {
    const char* code;
    uint8_t simCode;
    uint32_t burst;  // a few hundred scans a second of two channels
  };
  for (const Case& c : {Case{"627", ':', 0x3000}, Case{"659", 'G', 100}}) {
    SCOPED_TRACE(c.code);
    sim::TcpInstrument instrument(*sim::profileFor(c.simCode));
    LoadedCopy copy = load(c.code);
    ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);
    ASSERT_EQ(copy.bind<int32_t (*)(uint32_t)>("kx_burst_rate")(c.burst), 0);
    ASSERT_EQ(copy.bind<int32_t (*)(uint32_t, uint32_t)>("kx_list_length")(2, 0), 0);
    uint8_t entries[2][16] = {};
    entries[1][0] = 1;
    ASSERT_EQ(copy.bind<int32_t (*)(void*)>("kx_inlist")(entries), 0);
    ASSERT_NE(copy.bind<int16_t* (*)(uint32_t, uint32_t)>("kx_buffer_alloc")(0, 1000), nullptr);
    auto check = copy.bind<uint32_t (*)(uint32_t)>("kx_buffer_check");
    ASSERT_EQ(copy.bind<VoidFn>("kx_start_scan")(), 0);
    constexpr uint32_t kSamples = 80;
    const bool filled = WaitUntil([&] { return (check(0) & 0xFFFF) >= kSamples; });
    EXPECT_EQ(copy.bind<VoidFn>("kx_stop_scan")(), 0);
    ASSERT_TRUE(filled) << "input buffer at " << (check(0) & 0xFFFF);
    int16_t samples[kSamples] = {};
    ASSERT_EQ(copy.bind<int32_t (*)(uint32_t, int16_t*, uint32_t)>("kx_copy_buffer")(0, samples, kSamples), 0);
    // The helper joined the stream at the start: the buffer holds the run's first scans.
    for (uint32_t k = 0; k < kSamples; k += 2) {
      const auto words = instrument.with([k](sim::Instrument& i) { return i.scanWords(k / 2); });
      EXPECT_EQ(static_cast<uint16_t>(samples[k]), words[0]) << "scan " << k / 2;
      EXPECT_EQ(static_cast<uint16_t>(samples[k + 1]), words[1]) << "scan " << k / 2;
    }
    EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
    EXPECT_TRUE(HelperEnded(copy));
  }
}

// A running application scan: the disk buffer the acquisition program would create, a
// two-channel list, start_app_scan and the start sequence.
class TcpScanTest : public TcpDriverTest {
 protected:
  void start(sim::TcpInstrument& instrument, LoadedCopy& copy, const std::string& code) {
    open(instrument, copy, code);
    scan(copy);
  }
  void open(sim::TcpInstrument& instrument, LoadedCopy& copy, const std::string& code) {
    disk_ = plat::SharedMapping::create("kxDskBuf" + code, DISK_BUFFER_BYTES);
    ASSERT_TRUE(disk_);
    auto& c = control();
    c.scanChannels = 2;
    c.ringSamples = 31494 / 2 * 2;
    c.averageCount = 1;
    c.channelGroupMasks[0] = 0x03;
    ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);
  }
  void scan(LoadedCopy& copy) {
    uint8_t entries[2][16] = {};
    entries[1][0] = 1;
    ASSERT_EQ(copy.bind<int32_t (*)(uint32_t, uint32_t)>("kx_list_length")(2, 0), 0);
    ASSERT_EQ(copy.bind<int32_t (*)(void*)>("kx_inlist")(entries), 0);
    EXPECT_EQ(copy.bind<int32_t (*)(int32_t, int32_t, uint8_t, int32_t, int32_t)>("start_app_scan")(0, 0, 1, 0, 0), 1);
    ASSERT_EQ(copy.bind<VoidFn>("kx_start_scan")(), 0);
  }
  AcquisitionControlBlock& control() { return *static_cast<AcquisitionControlBlock*>(disk_.data()); }
  uint32_t produced() {
    auto& c = control();
    return atomicWrapCount(c).load() * c.ringSamples + atomicWriteIndex(c).load();
  }
  bool advances(uint32_t by) {
    uint32_t from = produced();
    return WaitUntil([&] { return produced() >= from + by; });
  }

  plat::SharedMapping disk_;
};

TEST_F(TcpScanTest, ScanHelperFillsTheDiskBufferAndAnswersTheStop) {
  sim::TcpInstrument instrument(*sim::profileFor(':'));
  LoadedCopy copy = load("623");
  start(instrument, copy, "623");
  ASSERT_TRUE(advances(200));
  // A reader of the ring sees the instrument's waveform: changing values, not a constant.
  auto statusRead = copy.bind<uint32_t (*)(int16_t*, uint32_t)>("kx_status_read");
  copy.bind<void (*)()>("kx_status_reset")();
  int16_t samples[100] = {};
  uint32_t left = statusRead(samples, 100);
  ASSERT_NE(left, 0xFFFFu);
  // The reader joined mid-stream: find the scan from which the instrument's scans, calibrated as
  // the acquisition server calibrates them, are the samples, pair after pair. The low two bits of
  // a sample carry the helper's flag bits (a scan after a resumption is marked). The waveforms
  // repeat, and a single pair also occurs at other points of their period (a sine takes each
  // value twice per period), so a start is found by the whole run, not by its first pair.
  stream::FamilyProfile family = stream::ProfileForDeviceCode(':');
  stream::CalibrationCopy calibration;
  const uint8_t* cal = copy.bind<uint8_t* (*)()>("getcalbf")();
  std::copy(cal, cal + calibration.bytes.size(), calibration.bytes.begin());
  const uint16_t* list = copy.bind<uint16_t* (*)()>("getinlst")();
  auto sample = [&](uint16_t word, int channel) {
    int32_t value = static_cast<int16_t>(word & ~3u);
    if (auto c = calibration.forChannel(family, list[channel])) value = stream::ApplyCalibration(*c, value);
    return static_cast<int16_t>(value & ~3);
  };
  auto scanMatches = [&](uint64_t n, const int16_t* scan) {
    auto words = instrument.with([n](sim::Instrument& i) { return i.scanWords(n); });
    return sample(words[0], 0) == (scan[0] & ~3) && sample(words[1], 1) == (scan[1] & ~3);
  };
  auto runMatches = [&](uint64_t n) {
    for (uint32_t k = 0; k < 100; k += 2)
      if (!scanMatches(n + k / 2, samples + k)) return false;
    return true;
  };
  const uint64_t emitted = instrument.with([](sim::Instrument& i) { return i.scansEmitted(); });
  bool matched = false;
  for (uint64_t n = 0; n < emitted && !matched; ++n) matched = runMatches(n);
  EXPECT_TRUE(matched) << samples[0] << " " << samples[1];
  EXPECT_EQ(copy.bind<VoidFn>("stop_app_scan")(), 0);  // the helper's answer, no time-out
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
  EXPECT_TRUE(HelperEnded(copy));
}

// The queues of the established connection to the instrument listening at this port, as the
// system's connection table shows them: what waits on the host's side to be read, and what
// waits on the instrument's side to be sent (the instrument sends on while the host reads
// nothing).
struct ConnectionQueues {
  uint32_t hostReceive = 0;
  uint32_t instrumentSend = 0;
};

ConnectionQueues QueuesAt(uint16_t port) {
  ConnectionQueues q;
  std::istringstream table(ReadFile("/proc/net/tcp"));
  std::string line;
  std::getline(table, line);  // column titles
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    if (state != "01") continue;  // established only
    auto portOf = [](const std::string& address) { return std::stoul(address.substr(address.find(':') + 1), nullptr, 16); };
    const auto transmit = static_cast<uint32_t>(std::stoul(queues.substr(0, queues.find(':')), nullptr, 16));
    const auto receive = static_cast<uint32_t>(std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16));
    if (portOf(remote) == port) q.hostReceive = receive;
    if (portOf(local) == port) q.instrumentSend = transmit;
  }
  return q;
}

uint32_t HostReceiveQueue(uint16_t port) { return QueuesAt(port).hostReceive; }

// A scan helper held up from the start of a scan (here: the ring mutex taken by another
// process, as on a loaded machine) while the instrument streams: the socket's receive buffer
// runs full. What it holds is the instrument's stream, in order from the start; every scan the
// instrument sent reaches the ring, and none is counted as lost.
TEST_F(TcpScanTest, AScanHelperHeldUpUntilItsReceiveBufferIsFullStoresEveryScan) {
  sim::TcpInstrument instrument(*sim::profileFor(':'));
  LoadedCopy copy = load("624");
  open(instrument, copy, "624");
  // Two channels: four bytes a scan; as many scans as fill the receive buffer.
  const uint32_t receiveBuffer = copy.bind<uint32_t (*)()>("getrcvsz")();
  ASSERT_EQ(receiveBuffer % 4, 0u);
  const uint64_t scans = receiveBuffer / 4;
  instrument.with([&](sim::Instrument& i) {
    i.setScanLimit(scans);
    return 0;
  });
  auto waitMutex = copy.bind<uint32_t (*)()>("WaitForCirchdMutex");
  auto releaseMutex = copy.bind<int32_t (*)()>("ReleaseCirchdMutex");
  ASSERT_EQ(waitMutex(), 0u);
  scan(copy);
  const bool full = WaitUntil([&] { return HostReceiveQueue(instrument.port()) == receiveBuffer; });
  EXPECT_EQ(releaseMutex(), 1);
  ASSERT_TRUE(full) << HostReceiveQueue(instrument.port()) << " bytes queued of " << receiveBuffer;
  // The last scan is whole only once a next scan's first byte comes: the one before it is the
  // last the helper can store.
  EXPECT_TRUE(WaitUntil([&] { return produced() >= 2 * (scans - 1); }))
      << produced() / 2 << " of " << scans - 1 << " scans stored";
  EXPECT_EQ(control().gapCount, 0u);
  EXPECT_EQ(copy.bind<VoidFn>("stop_app_scan")(), 0);
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
  EXPECT_TRUE(HelperEnded(copy));
}

// A recording's disk writer held up with the ring full (armIndex just ahead of the store, as a
// writer held up on a loaded machine leaves it): the scans the ring has no room for wait in the
// socket, in order, instead of being dropped; once the writer gives the ring back every scan the
// instrument sent is stored, and none is counted as lost. Either family.
TEST_F(TcpScanTest, ScansWaitInTheSocketWhileTheDiskWriterHoldsTheRingFull) {
  for (const auto& [code, letter] : {std::pair<std::string, uint8_t>{"628", ':'}, {"655", 'G'}}) {
    SCOPED_TRACE(code);
    sim::TcpInstrument instrument(*sim::profileFor(letter));
    LoadedCopy copy = load(code);
    open(instrument, copy, code);
    const uint64_t scans = 3000;  // 12000 bytes: well within the receive buffer
    ASSERT_GT(copy.bind<uint32_t (*)()>("getrcvsz")(), 4 * scans);
    instrument.with([&](sim::Instrument& i) {
      i.setScanLimit(scans);
      return 0;
    });
    auto& c = control();
    c.controlFlags = ControlFlag::RECORDING;  // a recording acquired: its writer moves armIndex
    c.armIndex = 999;                         // room for 499 scans of two samples
    scan(copy);
    // The store stands at the ring's room with the instrument's last scan sent: its further scans
    // are either in the socket (all but the frame or two the store has begun) or were dropped.
    const uint32_t roomSamples = 998;
    const bool settled = WaitUntil([&] {
      const bool allSent = instrument.with([](sim::Instrument& i) { return i.scansEmitted(); }) == scans;
      return allSent && produced() == roomSamples &&
             (HostReceiveQueue(instrument.port()) >= 4 * scans - 2 * roomSamples - 8 ||
              atomicGapCount(c).load() != 0);
    });
    ASSERT_TRUE(settled) << produced() << " samples stored, " << HostReceiveQueue(instrument.port()) << " bytes queued";
    EXPECT_EQ(atomicGapCount(c).load(), 0u) << "scans dropped at the full ring";

    auto waitMutex = copy.bind<uint32_t (*)()>("WaitForCirchdMutex");
    auto releaseMutex = copy.bind<int32_t (*)()>("ReleaseCirchdMutex");
    ASSERT_EQ(waitMutex(), 0u);
    c.armIndex = atomicWriteIndex(c).load();  // the writer took everything stored
    releaseMutex();
    // The last scan is whole only once a next scan's first byte comes.
    EXPECT_TRUE(WaitUntil([&] { return produced() >= 2 * (scans - 1); }))
        << produced() / 2 << " of " << scans - 1 << " scans stored";
    EXPECT_EQ(produced(), 2 * (scans - 1));
    EXPECT_EQ(atomicGapCount(c).load(), 0u);
    EXPECT_EQ(copy.bind<VoidFn>("stop_app_scan")(), 0);
    EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
    EXPECT_TRUE(HelperEnded(copy));
    disk_ = {};
  }
}

// The scan stopped for a while (a reconfiguration that takes its time): the scan helper reads no
// more, the instrument streams on, the receive buffer runs full and the instrument's own send
// queue piles up behind it, more than a receive ring holds. Whatever stops the instrument next
// stops it through all that, for either family: the acquisition program's restart of the scan
// (under the ring mutex), or a stop of the scan followed by a new start.
TEST_F(TcpScanTest, AStartAfterTheReceiveBufferRanFullStopsAndStartsTheInstrument) {
  enum class Road { Restart, StopThenStart };
  struct Case {
    const char* code;
    uint8_t letter;
    Road road;
  };
  for (const Case& c : {Case{"625", ':', Road::Restart}, Case{"658", 'G', Road::Restart},
                        Case{"626", ':', Road::StopThenStart}, Case{"654", 'G', Road::StopThenStart}}) {
    SCOPED_TRACE(c.code);
    sim::TcpInstrument instrument(*sim::profileFor(c.letter));
    LoadedCopy copy = load(c.code);
    start(instrument, copy, c.code);
    ASSERT_TRUE(advances(100));
    ASSERT_EQ(copy.bind<VoidFn>("stop_app_scan")(), 0);
    const uint32_t receiveBuffer = copy.bind<uint32_t (*)()>("getrcvsz")();
    const uint32_t behind = 2 * 32768;  // twice a receive ring
    ASSERT_TRUE(WaitUntil([&] {
      const ConnectionQueues q = QueuesAt(instrument.port());
      return q.hostReceive >= receiveBuffer && q.instrumentSend >= behind;
    })) << HostReceiveQueue(instrument.port()) << " bytes queued of " << receiveBuffer << ", "
        << QueuesAt(instrument.port()).instrumentSend << " behind them";
    if (c.road == Road::Restart) {
      auto waitMutex = copy.bind<uint32_t (*)()>("WaitForCirchdMutex");
      auto releaseMutex = copy.bind<int32_t (*)()>("ReleaseCirchdMutex");
      ASSERT_EQ(waitMutex(), 0u);
      EXPECT_EQ(copy.bind<int32_t (*)(char)>("sukx469")('3'), 0);
      EXPECT_EQ(releaseMutex(), 1);
      EXPECT_EQ(copy.bind<int32_t (*)(int32_t, int32_t, uint8_t, int32_t, int32_t)>("start_app_scan")(0, 0, 1, 0, 0), 1);
    } else {
      EXPECT_EQ(copy.bind<VoidFn>("kx_stop_scan")(), 0);
      EXPECT_FALSE(instrument.with([](sim::Instrument& i) { return i.scanning(); })) << "the instrument streams on";
      scan(copy);
    }
    EXPECT_EQ(instrument.with([](sim::Instrument& i) { return i.starts(); }), 2u);
    EXPECT_TRUE(advances(100)) << "the helper reads the new run";
    EXPECT_EQ(copy.bind<VoidFn>("stop_app_scan")(), 0);
    EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
    EXPECT_TRUE(HelperEnded(copy));
  }
}

TEST_F(TcpScanTest, RestartReconnectsThroughRefusalsWithoutHoldingTheRingMutex) {
  sim::TcpInstrument instrument(*sim::profileFor('G'));
  LoadedCopy copy = load("657");
  start(instrument, copy, "657");
  ASSERT_TRUE(advances(100));
  copy.bind<uint32_t (*)(uint32_t)>("setThreshSec")(0x000A000A);
  instrument.refuseFor(1500);  // drops the link, then refuses for a while
  ASSERT_TRUE(WaitUntil([&] { return !instrument.connected(); }));
  instrument.with([](sim::Instrument& i) {
    i.clearObservations();
    return 0;
  });

  std::atomic<bool> restartDone{false};
  std::atomic<int> takenMeanwhile{0};
  auto restart = copy.bind<uint32_t (*)(const char*)>("RestartDevice");
  auto waitMutex = copy.bind<uint32_t (*)()>("WaitForCirchdMutex");
  auto releaseMutex = copy.bind<int32_t (*)()>("ReleaseCirchdMutex");
  std::thread other([&] {
    while (!restartDone) {
      if (waitMutex() == 0) {
        if (!restartDone) ++takenMeanwhile;
        releaseMutex();
      }
      plat::Sleep(20);
    }
  });
  std::thread restarter([&] {
    restart(nullptr);
    restartDone = true;
  });
  restarter.join();
  other.join();
  EXPECT_GT(takenMeanwhile.load(), 0);
  EXPECT_EQ(instrument.connectionsAccepted(), 2);
  EXPECT_NE(copy.bind<uint32_t (*)()>("getBegTickCount")(), 0u);
  // On the new connection: the stop, the scan list, then the start with '3'.
  auto commands = instrument.with([](sim::Instrument& i) { return i.commands(); });
  auto at = commands.begin();
  for (const char* wanted : {"T0", "L00E000E001", "C02", "S3"}) {
    at = std::find(at, commands.end(), std::string(wanted));
    ASSERT_NE(at, commands.end()) << wanted << " in " << ::testing::PrintToString(commands);
  }
  // The scan helper took the new socket and goes on filling the disk buffer.
  EXPECT_TRUE(advances(200));
  EXPECT_EQ(BlockView(copy.path)->restarting, 0) << "the link is back";
  EXPECT_EQ(copy.bind<VoidFn>("stop_app_scan")(), 0);
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
  EXPECT_TRUE(HelperEnded(copy));
}

// The device closed after its link was lost and a restart that never got it back was stopped (as
// at the program's end): the scan helper, waiting for a restart that will not come, ends with the
// close while the process that opened the device goes on. Either family.
TEST_F(TcpScanTest, ACloseAfterARestartThatNeverReconnectedEndsTheScanHelper) {
  struct Case {
    const char* code;
    uint8_t family;
  };
  for (const Case& c : {Case{"604", ':'}, Case{"677", 'I'}}) {
    SCOPED_TRACE(c.code);
    sim::TcpInstrument instrument(*sim::profileFor(c.family));
    LoadedCopy copy = load(c.code);
    start(instrument, copy, c.code);
    ASSERT_TRUE(advances(100));
    instrument.refuseFor(600000);
    ASSERT_TRUE(WaitUntil([&] { return control().deviceLost != 0; })) << "the helper saw the link go";
    std::atomic<bool> done{false};
    std::thread restarter([&] {
      copy.bind<uint32_t (*)(const char*)>("RestartDevice")(nullptr);
      done = true;
    });
    // A stop reaches only a restart that runs: it is asked again until the restart ended.
    while (!done) {
      copy.bind<void (*)()>("StopRestartDevice")();
      plat::Sleep(10);
    }
    restarter.join();
    copy.bind<VoidFn>("stop_app_scan")();
    EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
    EXPECT_TRUE(HelperEnded(copy));
    disk_.close();
  }
}

TEST_F(TcpDriverTest, RestartStopsOnRequestAndReleasesTheHelper) {
  sim::TcpInstrument instrument(*sim::profileFor(':'));
  LoadedCopy copy = load("603");
  ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);
  instrument.refuseFor(600000);
  ASSERT_TRUE(WaitUntil([&] { return !instrument.connected(); }));
  std::atomic<bool> done{false};
  std::thread restarter([&] {
    copy.bind<uint32_t (*)(const char*)>("RestartDevice")(nullptr);
    done = true;
  });
  plat::Sleep(300);
  EXPECT_FALSE(done.load());
  copy.bind<void (*)()>("StopRestartDevice")();
  EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
  restarter.join();
  EXPECT_EQ(BlockView(copy.path)->restarting, 1) << "stopped before the link was back";
  // Released KXDevSem1 with no scan running: the helper ends.
  EXPECT_TRUE(HelperEnded(copy));
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
}

// A stop asked for when no restart runs (the restart it was meant for had just ended) is dropped:
// the next restart still reconnects.
TEST_F(TcpDriverTest, AStopWithNoRestartRunningDoesNotEndTheNextRestart) {
  sim::TcpInstrument instrument(*sim::profileFor('G'));
  LoadedCopy copy = load("646");
  ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);
  auto getMode = copy.bind<uint32_t (*)()>("kx_get_data_mode");
  copy.bind<uint32_t (*)(uint32_t)>("kx_set_data_mode")(getMode() | 0x08);
  copy.bind<uint32_t (*)(uint32_t)>("setThreshSec")(0x00050005);
  copy.bind<void (*)()>("StopRestartDevice")();
  copy.bind<uint32_t (*)(const char*)>("RestartDevice")(nullptr);
  EXPECT_EQ(instrument.connectionsAccepted(), 2);
  EXPECT_EQ(BlockView(copy.path)->restarting, 0);
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
}

// A hex reply that never comes is given up after 20 empty reads, not after the echo wait of the
// verified strings (set here far beyond any test's time).
TEST_F(TcpDriverTest, AMissingHexReplyIsGivenUpAfterTwentyReads) {
  sim::TcpInstrument instrument(*sim::profileFor(':'));
  LoadedCopy copy = load("609");
  ASSERT_EQ(copy.bind<int32_t (*)(uint32_t)>("kx_setcommtimout")(0x7FFFFFFF), 0);
  ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);
  instrument.with([](sim::Instrument& i) {
    i.faults().add({.kind = sim::FaultKind::CutReply, .letter = 'a', .count = 0});
    return 0;
  });
  auto anin = copy.bind<int32_t (*)(const void*)>("kx_anin");
  const uint8_t request[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  auto reading = std::async(std::launch::async, [&] { return anin(request); });
  const bool answered = reading.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (!answered) instrument.resetConnection();  // ends the wait so that the test can finish
  EXPECT_TRUE(answered) << "kx_anin still waits for the reply";
  EXPECT_EQ(reading.get(), 0x20000);
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
}

// Sockets of this process connected to the given loopback port (the host side of the link; the
// instrument's own side, in this process too, has that port as its local port). A descriptor
// count would also see the hand-over endpoint and the instrument's sockets come and go.
size_t HostSocketsTo(uint16_t port) {
  std::set<std::string> own;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.rfind("socket:[", 0) == 0) own.insert(target.substr(8, target.size() - 9));
  }
  std::istringstream table(ReadFile("/proc/net/tcp"));
  std::string line;
  std::getline(table, line);  // column titles
  size_t n = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    const auto colon = remote.find(':');
    if (colon == std::string::npos || state != "01") continue;  // established only
    if (std::stoul(remote.substr(colon + 1), nullptr, 16) == port && own.count(inode)) ++n;
  }
  return n;
}

// The stop's reply as the instrument sends it: 'T' then '0', a repeated 'T' still waiting for the
// '0'; a 'T' followed by anything else is no reply. An instrument that streams on and never
// answers the stop ends the exchange as a failure instead of holding the caller.
TEST_F(TcpScanTest, TheStopsReplyIsTakenAsTheInstrumentSendsIt) {
  sim::TcpInstrument instrument(*sim::profileFor(':'));
  LoadedCopy copy = load("621");
  open(instrument, copy, "621");
  auto cmd469 = copy.bind<uint32_t (*)(char, char, uint32_t)>("cmd469");
  struct Case {
    const char* between;  // what the instrument puts between the reply's 'T' and its '0'
    uint32_t result;
  };
  for (const Case& c : {Case{"", 0}, Case{"T", 0}, Case{"TT", 0}, Case{"x", 1}, Case{"Tx", 1}}) {
    SCOPED_TRACE(std::string("T") + c.between + "0");
    instrument.with([&](sim::Instrument& i) {
      i.faults().clear();
      if (*c.between) i.faults().add({.kind = sim::FaultKind::StopReplyInsert, .letter = 'T', .bytes = c.between});
      return 0;
    });
    EXPECT_EQ(cmd469('T', '0', 3), c.result);
  }

  instrument.with([](sim::Instrument& i) {
    i.faults().clear();
    return 0;
  });
  scan(copy);
  ASSERT_TRUE(advances(100));
  ASSERT_EQ(copy.bind<VoidFn>("stop_app_scan")(), 0);
  instrument.with([](sim::Instrument& i) {
    i.faults().add({.kind = sim::FaultKind::DropLetterEcho, .letter = 'T'});
    return 0;
  });
  EXPECT_EQ(cmd469('T', '0', 3), 1u);
  EXPECT_TRUE(instrument.with([](sim::Instrument& i) { return i.scanning(); })) << "the instrument never took the stop";
  instrument.with([](sim::Instrument& i) {
    i.faults().clear();
    return 0;
  });
  EXPECT_EQ(cmd469('T', '0', 3), 0u) << "a stop it takes";
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
  EXPECT_TRUE(HelperEnded(copy));
}

TEST_F(TcpDriverTest, SendOnAResetLinkReconnectsAndRefusalEndsTheExchange) {
  sim::TcpInstrument instrument(*sim::profileFor(':'));
  LoadedCopy copy = load("611");
  ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);
  auto cmd469 = copy.bind<uint32_t (*)(char, char, uint32_t)>("cmd469");
  auto waitMutex = copy.bind<uint32_t (*)()>("WaitForCirchdMutex");
  auto releaseMutex = copy.bind<int32_t (*)()>("ReleaseCirchdMutex");
  ASSERT_EQ(waitMutex(), 0u);  // exchanges run under the ring mutex
  instrument.resetConnection();
  ASSERT_TRUE(WaitUntil([&] { return !instrument.connected(); }));
  // The send meets the reset (no SIGPIPE), reconnects and the exchange goes through.
  EXPECT_EQ(cmd469('A', '1', 1), 0u);
  EXPECT_EQ(instrument.connectionsAccepted(), 2);
  instrument.refuseFor(600000);
  ASSERT_TRUE(WaitUntil([&] { return !instrument.connected(); }));
  EXPECT_EQ(cmd469('A', '1', 1), 1u);  // refused: the exchange fails instead of retrying forever
  EXPECT_EQ(releaseMutex(), 1);
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
}

TEST_F(TcpDriverTest, RestartKeepingTheSocketClosesTheOldOne) {
  sim::TcpInstrument instrument(*sim::profileFor('G'));
  LoadedCopy copy = load("645");
  ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);
  auto getMode = copy.bind<uint32_t (*)()>("kx_get_data_mode");
  copy.bind<uint32_t (*)(uint32_t)>("kx_set_data_mode")(getMode() | 0x08);
  copy.bind<uint32_t (*)(uint32_t)>("setThreshSec")(0x00050005);
  auto restart = copy.bind<uint32_t (*)(const char*)>("RestartDevice");
  EXPECT_EQ(HostSocketsTo(instrument.port()), 1u);
  for (int i = 0; i < 4; ++i) restart(nullptr);
  EXPECT_EQ(HostSocketsTo(instrument.port()), 1u);  // the old sockets were closed
  EXPECT_EQ(instrument.connectionsAccepted(), 5);
  EXPECT_TRUE(instrument.with([](sim::Instrument& i) { return i.scanning(); }));
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
}

// Single-point I/O and the counter reset over the socket, shared with the serial build.
struct AnalogRequest {
  int16_t channel;
  uint8_t gain;
  uint8_t spare;
  uint16_t range;
  uint16_t extra;
};
static_assert(sizeof(AnalogRequest) == 8);

int16_t U16At(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

TEST_F(TcpDriverTest, SinglePointIoOfTheT0Family) {
  sim::TcpInstrument instrument(*sim::profileFor(':'));
  LoadedCopy copy = load("606");
  auto anin = copy.bind<int32_t (*)(const AnalogRequest*)>("kx_anin");
  auto anout = copy.bind<int32_t (*)(uint32_t, uint32_t)>("kx_anout");
  auto digin = copy.bind<int32_t (*)()>("kx_digin");
  auto digout = copy.bind<int32_t (*)(uint32_t)>("kx_digout");
  auto resetcount = copy.bind<void (*)()>("resetcount");
  ASSERT_TRUE(anin && anout && digin && digout && resetcount);
  AnalogRequest request{6, 1, 0, 2, 3};
  EXPECT_EQ(anin(&request), 0x130000);  // not open
  EXPECT_EQ(digout(1), 19);
  ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);

  // The average of extra + 1 readings, then (average + offset) x gain >> 15 at index
  // (channel & 3) x 10 + range code of the calibration read at open.
  const uint8_t* cal = copy.bind<uint8_t* (*)()>("getcalbf")();
  const int index = (6 & 3) * 10 + 2;
  const int16_t offset = U16At(cal + 4 + 2 * index);
  const uint16_t gain = static_cast<uint16_t>(U16At(cal + 84 + 2 * index));
  int32_t sum = instrument.with([](sim::Instrument& i) {
    int32_t s = 0;
    for (uint64_t k = 0; k < 4; ++k) s += i.singleReading(6, k);
    return s;
  });
  const int64_t product = (int64_t{static_cast<int16_t>(sum / 4)} + offset) * gain;
  EXPECT_EQ(anin(&request), static_cast<int32_t>(product >> 15));
  auto commands = instrument.with([](sim::Instrument& i) { return i.commands(); });
  EXPECT_NE(std::find(commands.begin(), commands.end(), "L001206"), commands.end());
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "a0"), 4);

  EXPECT_EQ(anout(0x1234, 0), 0);
  EXPECT_TRUE(WaitUntil([&] { return instrument.with([](sim::Instrument& i) { return i.analogOutput(); }) == 0x1234; }));

  // Bit 15 keeps the high mask ('d'); later values are OR-ed with it.
  instrument.with([](sim::Instrument& i) {
    i.clearObservations();
    return 0;
  });
  EXPECT_EQ(digout(0x8003), 0);
  EXPECT_EQ(digout(0x10), 0);
  ASSERT_TRUE(WaitUntil([&] { return instrument.with([](sim::Instrument& i) { return i.transcript().size(); }) >= 8u; }));
  std::string sent = instrument.with([](sim::Instrument& i) { return std::string(i.transcript().begin(), i.transcript().end()); });
  EXPECT_EQ(sent, std::string("\0d03\0D13", 8));
  EXPECT_EQ(digin(), 0x13);  // the simulator's inputs follow its outputs

  resetcount();
  EXPECT_TRUE(WaitUntil([&] { return instrument.with([](sim::Instrument& i) { return i.resetCount(); }) == 1u; }));

  // While a scan runs the link belongs to the scan helper: no single-point exchange.
  auto block = BlockView(copy.path);
  block->scanningState = 2;
  EXPECT_EQ(anin(&request), 0);
  EXPECT_EQ(digin(), 0);
  block->scanningState = 0;
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
}

TEST_F(TcpDriverTest, SinglePointIoOf91xAndALostReply) {
  sim::TcpInstrument instrument(*sim::profileFor('G'));
  LoadedCopy copy = load("641");
  auto anin = copy.bind<int32_t (*)(const AnalogRequest*)>("kx_anin");
  auto anout = copy.bind<int32_t (*)(uint32_t, uint32_t)>("kx_anout");
  auto digin = copy.bind<int32_t (*)()>("kx_digin");
  ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);
  // 91x: "E0000" before each reading, the average times the gain of the range code.
  AnalogRequest request{1, 0, 0, 2, 1};
  const uint8_t* cal = copy.bind<uint8_t* (*)()>("getcalbf")();
  const uint16_t gain = static_cast<uint16_t>(U16At(cal + 4 + 2 * 2));
  int32_t sum = instrument.with([](sim::Instrument& i) { return i.singleReading(1, 0) + i.singleReading(1, 1); });
  const int64_t product = int64_t{static_cast<int16_t>(sum / 2)} * gain;
  int32_t want = product >= (int64_t{1} << 30) ? 32767 : product < -(int64_t{1} << 30) ? -32768 : static_cast<int32_t>(product >> 15);
  EXPECT_EQ(anin(&request), want);
  auto commands = instrument.with([](sim::Instrument& i) { return i.commands(); });
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "E0000"), 2);
  // Analog output belongs to the T0 family only: nothing is sent.
  instrument.with([](sim::Instrument& i) {
    i.clearObservations();
    return 0;
  });
  EXPECT_EQ(anout(0x1234, 0), 0);
  EXPECT_TRUE(instrument.with([](sim::Instrument& i) { return i.transcript().empty(); }));
  // A lost link that cannot be made again: the reading reports the link failure; then the
  // socket is gone and the digital exchanges do not apply.
  instrument.refuseFor(600000);
  ASSERT_TRUE(WaitUntil([&] { return !instrument.connected(); }));
  EXPECT_EQ(anin(&request), 0x20000);
  EXPECT_EQ(digin(), 0);
  EXPECT_EQ(copy.bind<int32_t (*)(uint32_t)>("kx_digout")(1), 6);
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
}

TEST_F(TcpDriverTest, RatesOfTheEthernetFamilies) {
  struct Case {
    const char* code;
    uint8_t simCode;
    double maximum;       // kx_maximum_rate(50000)
    double request;
    double achieved;      // kx_sample_rate(request)
  };
  // T0 at the instrument's power-on speed of 38400 baud: 1200 scans per second at most;
  // 91x over TCP: 4800.
  const Case cases[] = {{"600", ':', 1200.0, 300.0, 300.0}, {"640", 'G', 4800.0, 100.0, 100.0},
                        {"670", 'I', 4800.0, 7.0, 14400.0 / 2058}};  // 2057 or 2058 ticks: 3 x 686 is nearest
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    sim::TcpInstrument instrument(*sim::profileFor(c.simCode));
    LoadedCopy copy = load(c.code);
    auto maximum = copy.bind<double (*)(double)>("kx_maximum_rate");
    auto sample = copy.bind<double (*)(double, uint32_t*, uint32_t*)>("kx_sample_rate");
    ASSERT_TRUE(maximum && sample);
    EXPECT_EQ(maximum(5000), 0.0);  // not open
    ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);
    EXPECT_DOUBLE_EQ(maximum(50000), c.maximum);
    uint32_t multiplier = 0, divisor = 0;
    EXPECT_DOUBLE_EQ(sample(c.request, &multiplier, &divisor), c.achieved);
    // The TCP build also takes the divisor as the burst divisor of the scan list.
    auto block = BlockView(copy.path);
    EXPECT_EQ(block->burstDivisor, static_cast<int32_t>(divisor));
    EXPECT_DOUBLE_EQ(block->achievedRate, c.achieved);
    EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
  }
}

// The socket exports of one process, and what kx_sopen gives the scan helper for each state of
// dupError (-1: a restart is under way, no socket yet; other values: the failed hand-over).
TEST_F(TcpDriverTest, SocketExportsAndHandOverStates) {
  sim::TcpInstrument instrument(*sim::profileFor(':'));
  LoadedCopy copy = load("612");
  ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);
  auto handle = copy.bind<int32_t (*)()>("GetWinRTHandle");
  auto purge = copy.bind<uint32_t (*)(int32_t, uint32_t)>("PurgeSocket");
  auto sopen = copy.bind<uint32_t (*)()>("kx_sopen");
  const int32_t socket = handle();
  ASSERT_NE(socket, -1);
  EXPECT_EQ(purge(socket + 1000, 2), 1u);  // not this process's socket
  EXPECT_EQ(purge(socket, 2), 0u);

  auto block = BlockView(copy.path);
  const int32_t helper = block->scanHelperProcessId;
  block->scanHelperProcessId = plat::GetCurrentProcessId();  // this process plays the helper
  block->dupError = 10038;
  EXPECT_EQ(sopen(), 10038u);
  EXPECT_EQ(handle(), socket);  // untouched
  block->dupError = -1;
  EXPECT_EQ(sopen(), 0u);
  EXPECT_EQ(handle(), -1);
  block->scanHelperProcessId = helper;
  block->dupError = 0;
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 0);
  EXPECT_TRUE(HelperEnded(copy));
}

// After CloseWSACleanup the socket is gone and the socket library is marked as not started:
// the close that cannot close the socket reports 4 (a close error), having closed the device
// all the same.
TEST_F(TcpDriverTest, CloseWSACleanupDropsTheSocket) {
  sim::TcpInstrument instrument(*sim::profileFor('G'));
  LoadedCopy copy = load("642");
  ASSERT_EQ(copy.bind<OpenFn>("kx_open")(instrument.address().c_str()), 0);
  copy.bind<int32_t (*)()>("CloseWSACleanup")();
  EXPECT_EQ(copy.bind<int32_t (*)()>("GetWinRTHandle")(), -1);
  EXPECT_TRUE(WaitUntil([&] { return !instrument.connected(); }));
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 4);
  EXPECT_EQ(copy.bind<VoidFn>("kx_close")(), 19);
  EXPECT_TRUE(HelperEnded(copy));
}

}  // namespace
}  // namespace kx::drv::test
