// The serial build against the simulated instrument on a COMn port, with the real scan helper:
// kx_open/kx_close per family with the bytes they exchange, kx_info, faults at open, scans whose
// samples the helper decodes into the input buffer, single-point I/O.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "common/device_codes.h"
#include "common/info_record.h"
#include "driver/tests/support/driver_test_support.h"
#include "platform/serial_port.h"
#include "platform/tests/support/child_process.h"
#include "sim/port_runner.h"
#include "sim/stream_encoder.h"

namespace kx::drv::test {
namespace {

using sim::FaultKind;

// One library instance KX1nnNT with its scan helper KXSCN1nn in a scratch folder, and a
// simulated instrument on COMnn.
class SerialDevice : public ::testing::Test {
 protected:
  // The folders, the scan helper's copy and the instrument; the instance's file name.
  std::string Prepare(int port, uint8_t code) {
    port_ = port;
    code_ = code;
    std::filesystem::create_directories(dir_.file("ports"));
    std::filesystem::create_directories(dir_.file("run"));
    setenv("KX_PORT_DIR", dir_.file("ports").c_str(), 1);
    setenv("KX_RUNTIME_DIR", dir_.file("run").c_str(), 1);
    setenv("KX_SYSTEM_DIR", dir_.path().c_str(), 1);
    const std::string nn = (port < 10 ? "0" : "") + std::to_string(port);
    CopyBuilt("KXSCN100", dir_.path(), "KXSCN1" + nn);
    runner_ = std::make_unique<sim::PortRunner>(port, *sim::profileFor(code));
    return "KX1" + nn + "NT.so";
  }
  void Start(int port, uint8_t code) {
    const std::string library = Prepare(port, code);
    ASSERT_TRUE(runner_->ok());
    copy_ = std::make_unique<LoadedCopy>(LoadCopy("KX100NT.so", dir_.path(), library));
    ASSERT_TRUE(copy_->library);
    kx_open = copy_->bind<int32_t (*)(uint32_t)>("kx_open");
    kx_close = copy_->bind<int32_t (*)()>("kx_close");
    kx_info = copy_->bind<int32_t (*)(KxInfoRecord*)>("kx_info");
    ASSERT_TRUE(kx_open && kx_close && kx_info);
  }
  void TearDown() override {
    if (kx_close) kx_close();
    kx_open = nullptr;
    kx_close = nullptr;
    kx_info = nullptr;
    copy_.reset();
    runner_.reset();
  }
  uint32_t Mode(uint16_t baud = 38400) const { return makeModeWord(static_cast<unsigned>(port_), code_, false, baud); }
  template <typename Fn>
  auto Sim(Fn&& fn) {
    return runner_->with(std::forward<Fn>(fn));
  }
  std::vector<std::string> Commands() {
    return Sim([](sim::Instrument& i) { return i.commands(); });
  }
  template <typename F>
  F Bind(const char* name) {
    return copy_->bind<F>(name);
  }
  // Scans the input buffer's samples [0, count) until the scan stops: a driver-run scan of two
  // channels with the given channel words at 200 scans per second.
  std::vector<int16_t> DriverRunScan(uint16_t word0, uint16_t word1, uint32_t count) {
    auto list_length = Bind<int32_t (*)(uint32_t, uint32_t)>("kx_list_length");
    auto getinlst = Bind<uint16_t* (*)()>("getinlst");
    auto alloc = Bind<int16_t* (*)(uint32_t, uint32_t)>("kx_buffer_alloc");
    auto start = Bind<int32_t (*)()>("kx_start_scan");
    auto stop = Bind<int32_t (*)()>("kx_stop_scan");
    auto check = Bind<uint32_t (*)(uint32_t)>("kx_buffer_check");
    auto copy = Bind<int32_t (*)(uint32_t, int16_t*, uint32_t)>("kx_copy_buffer");
    if (!list_length || !getinlst || !alloc || !start || !stop || !check || !copy) return {};
    if (list_length(2, 0) != 0) return {};
    getinlst()[0] = word0;
    getinlst()[1] = word1;
    if (!alloc(0, 1000)) return {};
    Sim([](sim::Instrument& i) {
      i.setScanRate(200);
      i.clearObservations();
      return 0;
    });
    if (start() != 0) return {};
    const bool filled = WaitUntil([&] { return (check(0) & 0xFFFF) >= count; }, std::chrono::seconds(20));
    EXPECT_EQ(stop(), 0);
    std::vector<int16_t> samples(count);
    if (!filled || copy(0, samples.data(), count) != 0) return {};
    return samples;
  }
  // Whether two-channel samples are consecutive scans of the instrument (the helper joins
  // mid-stream at the earliest).
  bool FollowsTheInstrument(const std::vector<int16_t>& samples) {
    const uint64_t emitted = Sim([](sim::Instrument& i) { return i.scansEmitted(); });
    for (uint64_t n = 0; n < emitted; ++n) {
      bool all = true;
      for (uint32_t k = 0; all && k + 1 < samples.size(); k += 2) {
        std::vector<uint16_t> w = Sim([n, k](sim::Instrument& i) { return i.scanWords(n + k / 2); });
        all = static_cast<uint16_t>(samples[k]) == w[0] && static_cast<uint16_t>(samples[k + 1]) == w[1];
      }
      if (all) return true;
    }
    return false;
  }

  // The instance's folders are the test's own; the next test gets the program's back.
  kxtest::EnvironmentGuard environment_{"KX_PORT_DIR", "KX_RUNTIME_DIR", "KX_SYSTEM_DIR"};
  ScratchDir dir_;
  int port_ = 0;
  uint8_t code_ = 0;
  std::unique_ptr<sim::PortRunner> runner_;
  std::unique_ptr<LoadedCopy> copy_;
  int32_t (*kx_open)(uint32_t) = nullptr;
  int32_t (*kx_close)() = nullptr;
  int32_t (*kx_info)(KxInfoRecord*) = nullptr;
};

bool Contains(const std::vector<std::string>& commands, const std::string& c) {
  return std::find(commands.begin(), commands.end(), c) != commands.end();
}

// The commands in order, each found after the previous one.
bool InOrder(const std::vector<std::string>& commands, const std::vector<std::string>& wanted) {
  auto at = commands.begin();
  for (const std::string& w : wanted) {
    at = std::find(at, commands.end(), w);
    if (at == commands.end()) return false;
    ++at;
  }
  return true;
}

struct FamilyCase {
  uint8_t code;
  int port;
  std::vector<std::string> sequence;  // the open's commands, in order
  const char* board;
  uint8_t byte100;                    // kx_info byte 100 over a record filled with 0xEE
};

// Printed as its name (test output and failure lines carry no bytes of the case).
void PrintTo(const FamilyCase& c, std::ostream* os) { *os << "port" << c.port << " code '" << c.code << "'"; }

class SerialDeviceFamilies : public SerialDevice, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(SerialDeviceFamilies, OpenInfoAndClose) {
  const FamilyCase& c = GetParam();
  Start(c.port, c.code);
  const uint16_t baud = c.sequence.front() == "B5" ? 0xFFFF : 9600;  // 115200 for the list families
  plat::DCB before{};
  {
    plat::SerialPort probe = plat::SerialPort::Open("COM" + std::to_string(c.port));
    ASSERT_TRUE(probe);
    probe.GetState(before);
  }
  ASSERT_EQ(kx_open(Mode(baud)), 0);
  std::vector<std::string> commands = Commands();
  EXPECT_TRUE(InOrder(commands, c.sequence)) << ::testing::PrintToString(commands);

  KxInfoRecord info;
  std::memset(&info, 0xEE, sizeof info);
  ASSERT_EQ(kx_info(&info), 0);
  EXPECT_EQ(info.comPort, c.port);
  EXPECT_EQ(std::string(info.boardText), c.board);
  EXPECT_EQ(std::string(info.sdkVersion, 19), "SDK VERSION  3.64  ");
  sim::FamilyProfile profile = *sim::profileFor(c.code);
  std::vector<uint8_t> calibration = sim::expectedCalibrationBuffer(profile);
  if (!profile.identification.empty()) {
    const std::string& id = profile.identification;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(info.identification[i], std::stoul(id.substr(2 * (3 - i), 2), nullptr, 16)) << i;
  }
  if (calibration.size() >= 4) {
    uint32_t first4;
    std::memcpy(&first4, calibration.data(), 4);
    EXPECT_EQ(info.calibrationOrId, first4);
  }
  if (c.code == '0') {
    EXPECT_EQ(std::string(info.dspVersion, 17), "DSP PM x VER 0.49");  // 0x31 = 49
  }
  if (c.code == 'G') {
    EXPECT_EQ(std::string(info.dspVersion, 17), "DSP PM x VER 2.03");
  }
  if (c.code == '-') {
    EXPECT_EQ(info.calibrationModeByte, 0x5A);
  }
  EXPECT_EQ(info.gainGroupFlag, c.byte100);

  Sim([](sim::Instrument& i) {
    i.clearObservations();
    return 0;
  });
  ASSERT_EQ(kx_close(), 0);
  EXPECT_EQ(kx_close(), 19);
  commands = Commands();
  EXPECT_TRUE(Contains(commands, "B3")) << ::testing::PrintToString(commands);
  EXPECT_EQ(Contains(commands, "GG"), c.code == 'G' || c.code == 'I');
  plat::SerialPort after = plat::SerialPort::Open("COM" + std::to_string(c.port));
  ASSERT_TRUE(after) << "the port is free again";
  plat::DCB now{};
  after.GetState(now);
  EXPECT_EQ(now.BaudRate, before.BaudRate);
  EXPECT_EQ(now.StopBits, before.StopBits);
  EXPECT_EQ(now.fOutxCtsFlow, before.fOutxCtsFlow);
  after.Close();
  if (c.code == '0' || c.code == ':' || c.code == 'G' || c.code == 'I') {
    // T0 and 91x instruments see DTR dropped, as it was before the open.
    EXPECT_TRUE(WaitUntil([&] { return Sim([](sim::Instrument& i) { return !i.lineHistory().empty() && !i.lineHistory().back().dtr; }); }));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Families, SerialDeviceFamilies,
    ::testing::Values(FamilyCase{'0', 61, {"B5", "A2", "A1", "C01", "T0", "NZ", "E001A", "Y0004", "E005E", "Y00A0", "T0"}, "KX - 0418", 0},
                      FamilyCase{':', 62, {"B5", "A2", "A1", "C01", "T0", "NZ", "E001A", "Y0004", "E005E", "Y00A0"}, "KX - 0436", 0},
                      FamilyCase{'G', 63, {"B5", "A2", "A1", "C01", "T0", "NZ", "E06A0", "Y000C"}, "KX - 0913", 0},
                      FamilyCase{'I', 64, {"B5", "A2", "A1", "C01", "T0", "NZ", "E0610", "Y0004", "E0728", "Y0010"}, "KX - 0918", 0},
                      FamilyCase{'1', 65, {"B5", "A2", "A1", "S0", "NZ", "A7", "A8", "S0"}, "KX - 0419", 0},
                      FamilyCase{'-', 66, {"B" + std::string(1, '\0'), "S0", "NZ", "A8", "S0"}, "KX - 0407", 0xEE},
                      FamilyCase{'2', 67, {"B" + std::string(1, '\0'), "S0"}, "KX - 0423", 1},
                      FamilyCase{'Z', 68, {"B" + std::string(1, '\0'), "S0"}, "KX - 0469", 0xEE},
                      FamilyCase{'F', 69, {"B" + std::string(1, '\0'), "S0"}, "KX - 0458", 0xEE}),
    [](const ::testing::TestParamInfo<FamilyCase>& info) { return "port" + std::to_string(info.param.port); });

TEST_F(SerialDevice, ModemLinesArePulsedAtOpenBelow9600) {
  Start(70, '-');
  ASSERT_EQ(kx_open(Mode(9600)), 0);
  Sim([](sim::Instrument& i) {
    const auto& h = i.lineHistory();
    bool low = false, highAfter = false;
    for (const auto& s : h) {
      if (!s.dtr && !s.rts) low = true;
      if (low && s.dtr && s.rts) highAfter = true;
    }
    EXPECT_TRUE(low && highAfter);
    return 0;
  });
}

TEST_F(SerialDevice, OpenFaults) {
  struct Case {
    uint8_t code;
    sim::Fault fault;
    int32_t result;
  };
  const Case cases[] = {
      {'0', {.kind = FaultKind::DropLetterEcho, .letter = 'A'}, 2},   // letter never echoed: 5 attempts
      {'0', {.kind = FaultKind::DropArgumentEcho, .letter = 'A'}, 2}, // argument never echoed: a failure
      {'0', {.kind = FaultKind::GarbageHex, .letter = 'N'}, 2},
      {'0', {.kind = FaultKind::GarbageHex, .letter = 'Y', .digit = 7}, 5},  // a calibration digit that is kept
      {'0', {.kind = FaultKind::GarbageHex, .letter = 'Y', .digit = 6}, 0},  // the unused first digit of a word
      {'0', {.kind = FaultKind::StopReplyInsert, .letter = 'T', .bytes = "x"}, 3},
  };
  int port = 71;
  for (const Case& c : cases) {
    SCOPED_TRACE(port);
    Start(port++, c.code);
    Sim([&](sim::Instrument& i) {
      i.faults().add(c.fault);
      return 0;
    });
    EXPECT_EQ(kx_open(Mode(38400)), c.result);
    EXPECT_EQ(kx_close(), c.result == 0 ? 0 : 19);
    TearDown();
  }
}

TEST_F(SerialDevice, MissingAndBusyPortsAndTheBaudCodes) {
  Start(76, '0');
  plat::SerialPort holder = plat::SerialPort::Open("COM76");
  ASSERT_TRUE(holder);
  EXPECT_EQ(kx_open(Mode(38400)), 1);  // busy
  holder.Close();
  EXPECT_EQ(kx_open(makeModeWord(77, '0', false, 38400)), 1);  // no such port
  EXPECT_EQ(kx_open(Mode(0xF000)), 3);                         // no such speed code
  EXPECT_EQ(kx_open(Mode(38400)), 0);
  EXPECT_EQ(kx_open(Mode(38400)), 21);
}

TEST_F(SerialDevice, PromotedIdentificationReadsTheT0Calibration) {
  Start(78, '-');
  Sim([](sim::Instrument& i) {
    i.setIdentification("0000000002");
    return 0;
  });
  ASSERT_EQ(kx_open(Mode(9600)), 0);
  std::vector<std::string> commands = Commands();
  EXPECT_TRUE(InOrder(commands, {"NZ", "E001A", "Y0004", "E005E", "Y00A0"})) << ::testing::PrintToString(commands);
  auto getcalbf = Bind<uint8_t* (*)()>("getcalbf");
  std::vector<uint8_t> want = sim::t0CalibrationImage();
  EXPECT_EQ(std::vector<uint8_t>(getcalbf(), getcalbf() + 164), want);
}

TEST_F(SerialDevice, DriverRunScanFillsTheInputBufferWithTheWaveform) {
  Start(79, '0');
  ASSERT_EQ(kx_open(Mode(38400)), 0);
  Bind<int32_t (*)(uint32_t)>("kx_burst_rate")(0x3000);
  const std::vector<int16_t> samples = DriverRunScan(0xE003, 0xE005, 80);
  EXPECT_TRUE(InOrder(Commands(), {"T0", "NZ", "M3000", "L00E003E005", "C02", "S1"})) << ::testing::PrintToString(Commands());
  ASSERT_EQ(samples.size(), 80u);
  EXPECT_TRUE(FollowsTheInstrument(samples));
}

// A 12-bit '-' instrument (identification "0000000000") that leaves the bits outside its data
// set: the scan helper decodes with the mask of the identification.
TEST_F(SerialDevice, TwelveBitDashInstrumentThroughTheInputBuffer) {
  Start(85, '-');
  Sim([](sim::Instrument& i) {
    i.setIdentification("0000000000");
    i.setResolutionMask(0xF0);
    i.setNonDataBits(true);
    i.waves().set(0, sim::Waveform{sim::WaveKind::Ramp, 30000, 3000, 0});
    i.waves().set(1, sim::Waveform{sim::WaveKind::Ramp, 20000, 2500, 1000});
    return 0;
  });
  ASSERT_EQ(kx_open(Mode(9600)), 0);
  const std::vector<int16_t> samples = DriverRunScan(0xE000, 0xE001, 80);
  EXPECT_TRUE(InOrder(Commands(), {"NZ", "C3", "D1", "S1"})) << ::testing::PrintToString(Commands());
  ASSERT_EQ(samples.size(), 80u);
  EXPECT_TRUE(FollowsTheInstrument(samples));
}

// A driver-run scan without an input buffer still wakes the scan helper, which answers when the
// scan stops: the stop takes that answer, so the close waits for the helper's own last answer
// (given once it let the port go) and the device opens again at once.
TEST_F(SerialDevice, DriverRunScanWithoutABufferLeavesNoAnswerForTheClose) {
  Start(85, '0');
  ASSERT_EQ(kx_open(Mode(38400)), 0);
  Bind<int32_t (*)(uint32_t, uint32_t)>("kx_list_length")(1, 0);
  Bind<uint16_t* (*)()>("getinlst")()[0] = 0xE001;
  ASSERT_EQ(Bind<int32_t (*)()>("kx_start_scan")(), 0);
  EXPECT_EQ(Bind<int32_t (*)()>("kx_stop_scan")(), 0);
  EXPECT_EQ(kx_close(), 0);
  EXPECT_EQ(kx_open(Mode(38400)), 0) << "the helper still held the port";
}

// The helper cannot answer the stop within its bound while another thread holds the ring mutex;
// its answer comes late. The close must not take that late answer for its own.
TEST_F(SerialDevice, ALateAnswerToAStopIsNotTakenByTheClose) {
  Start(86, '0');
  ASSERT_EQ(kx_open(Mode(38400)), 0);
  Bind<int32_t (*)(uint32_t, uint32_t)>("kx_list_length")(1, 0);
  Bind<uint16_t* (*)()>("getinlst")()[0] = 0xE001;
  ASSERT_NE(Bind<int16_t* (*)(uint32_t, uint32_t)>("kx_buffer_alloc")(0, 1000), nullptr);
  auto check = Bind<uint32_t (*)(uint32_t)>("kx_buffer_check");
  auto waitMutex = Bind<uint32_t (*)()>("WaitForCirchdMutex@0");
  auto releaseMutex = Bind<int32_t (*)()>("ReleaseCirchdMutex@0");
  ASSERT_TRUE(waitMutex && releaseMutex);
  // A modest rate: what the instrument sends while nobody reads stays well below the stop's bound.
  Sim([](sim::Instrument& i) {
    i.setScanRate(200);
    return 0;
  });
  ASSERT_EQ(Bind<int32_t (*)()>("kx_start_scan")(), 0);
  ASSERT_TRUE(WaitUntil([&] { return (check(0) & 0xFFFF) >= 20; }, std::chrono::seconds(20)));

  std::atomic<bool> held{false};
  std::atomic<uint64_t> stopCalledAt{0};
  std::thread holder([&] {
    waitMutex();
    held = true;
    // Held until the stop's wait for the helper (5 s) has surely given up.
    while (stopCalledAt == 0 || plat::GetTickCount64() < stopCalledAt + 6500) plat::Sleep(10);
    releaseMutex();
  });
  ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
  stopCalledAt = plat::GetTickCount64();
  EXPECT_EQ(Bind<int32_t (*)()>("kx_stop_scan")(), 0);
  holder.join();
  EXPECT_EQ(kx_close(), 0);
  EXPECT_EQ(kx_open(Mode(38400)), 0) << "the helper still held the port";
}

// The helper is started with the library's file name, as a command line carries it.
TEST_F(SerialDevice, TheScanHelperGetsTheLibrarysFileName) {
  Start(87, '0');
  ASSERT_EQ(kx_open(Mode(38400)), 0);
  const int32_t helper = Bind<int32_t (*)(uint32_t)>("GetDevProcess")(1);
  ASSERT_GT(helper, 0);
  std::string commandLine = ReadFile("/proc/" + std::to_string(helper) + "/cmdline");
  std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
  EXPECT_EQ(commandLine.substr(commandLine.find(' ') + 1), "KX187NT.so ");
}

TEST_F(SerialDevice, ScanStartNeedsDsr) {
  Start(80, 'G');
  ASSERT_EQ(kx_open(Mode(38400)), 0);
  auto list_length = Bind<int32_t (*)(uint32_t, uint32_t)>("kx_list_length");
  auto getinlst = Bind<uint16_t* (*)()>("getinlst");
  auto start = Bind<int32_t (*)()>("kx_start_scan");
  auto stop = Bind<int32_t (*)()>("kx_stop_scan");
  list_length(1, 0);
  getinlst()[0] = 0xE001;
  Sim([](sim::Instrument& i) {
    i.faults().add({.kind = FaultKind::DsrNeverRaised, .times = 1});
    return 0;
  });
  EXPECT_EQ(start(), 2);
  EXPECT_EQ(stop(), 0);
  EXPECT_EQ(start(), 0);
  EXPECT_EQ(stop(), 0);
}

TEST_F(SerialDevice, SinglePointIo) {
  Start(81, ':');
  ASSERT_EQ(kx_open(Mode(38400)), 0);
  auto anin = Bind<int32_t (*)(const void*)>("kx_anin");
  auto anout = Bind<int32_t (*)(uint32_t, uint32_t)>("kx_anout");
  auto digin = Bind<int32_t (*)()>("kx_digin");
  auto digout = Bind<int32_t (*)(uint32_t)>("kx_digout");
  ASSERT_TRUE(anin && anout && digin && digout);

  // Averaging over extra + 1 readings, then (average + offset) x gain >> 15 at index
  // (channel & 3) x 10 + range code.
  struct Request {
    int16_t channel;
    uint8_t gain;
    uint8_t spare;
    uint16_t range;
    uint16_t extra;
  } request{6, 1, 0, 2, 3};
  std::vector<uint8_t> cal = sim::t0CalibrationImage();
  int index = (6 & 3) * 10 + 2;
  int16_t offset = static_cast<int16_t>(cal[4 + 2 * index] | (cal[5 + 2 * index] << 8));
  uint16_t gain = static_cast<uint16_t>(cal[84 + 2 * index] | (cal[85 + 2 * index] << 8));
  int32_t sum = 0;
  Sim([&](sim::Instrument& i) {
    for (int k = 0; k < 4; ++k) sum += i.singleReading(6, static_cast<uint64_t>(k));
    return 0;
  });
  int64_t product = (int64_t{static_cast<int16_t>(sum / 4)} + offset) * gain;
  EXPECT_EQ(anin(&request), static_cast<int32_t>(product >> 15));
  EXPECT_TRUE(Contains(Commands(), "L00" + std::string("1206")));

  // Channel 3 with range code 15 indexes entry 45 of a 40-entry table: no calibration applied.
  Request past{3, 0, 0, 15, 0};
  int16_t reading = Sim([](sim::Instrument& i) { return i.singleReading(3, 4); });  // the fifth reading
  EXPECT_EQ(anin(&past), reading);

  EXPECT_EQ(anout(0x1234, 0), 0);
  ASSERT_TRUE(WaitUntil([&] { return Sim([](sim::Instrument& i) { return i.analogOutput(); }) == 0x1234; }));

  // T0 family: a value with bit 15 sets the high mask ('d'), later values are OR-ed with it.
  Sim([](sim::Instrument& i) {
    i.clearObservations();
    return 0;
  });
  EXPECT_EQ(digout(0x8003), 0);
  EXPECT_EQ(digout(0x10), 0);
  ASSERT_TRUE(WaitUntil([&] { return Sim([](sim::Instrument& i) { return i.transcript().size(); }) >= 8u; }));
  std::string sent = Sim([](sim::Instrument& i) { return std::string(i.transcript().begin(), i.transcript().end()); });
  EXPECT_EQ(sent, std::string("\0d03\0D13", 8));
  EXPECT_EQ(digin(), 0x13);  // the simulator's inputs follow its outputs
}

TEST_F(SerialDevice, AnOpenWhoseScanHelperCannotStartFailsWithoutHanging) {
  Start(83, '0');
  std::filesystem::remove(dir_.file("KXSCN183"));
  EXPECT_EQ(kx_open(Mode(38400)), 1);
  EXPECT_EQ(kx_close(), 19);
  plat::SerialPort port = plat::SerialPort::Open("COM83");
  EXPECT_TRUE(port) << "the port was closed again";
}

// The process that opened the device is killed: its scan helper does not wait for a wake-up
// that never comes; it closes its copy of the port and ends.
TEST_F(SerialDevice, TheScanHelperOfAKilledOpenerEnds) {
  const std::string library = CopyBuilt("KX100NT.so", dir_.path(), Prepare(84, ':'));
  ASSERT_TRUE(runner_->ok());
  ProbeProcess opener(dir_.file("opener.out"), {"load:" + library, "open:" + std::to_string(Mode()), "slot:1",
                                                "waitfile:" + dir_.file("never")});
  ASSERT_TRUE(ScanHelperEndsWithItsOpener(opener));
  plat::SerialPort port = plat::SerialPort::Open("COM84");
  EXPECT_TRUE(port) << "the port is free again";
}

TEST_F(SerialDevice, RatesThroughTheExports) {
  Start(84, '0');
  auto maximum = Bind<double (*)(double)>("kx_maximum_rate");
  auto sample = Bind<double (*)(double, uint32_t*, uint32_t*)>("kx_sample_rate");
  ASSERT_TRUE(maximum && sample);
  EXPECT_EQ(maximum(5000), 0.0);  // not open
  ASSERT_EQ(kx_open(Mode(38400)), 0);
  EXPECT_DOUBLE_EQ(maximum(5000), 1200.0);
  uint32_t multiplier = 0, divisor = 0;
  double rate = sample(100, &multiplier, &divisor);
  EXPECT_DOUBLE_EQ(rate, 14745600.0 / (double(multiplier) * divisor));
  EXPECT_DOUBLE_EQ(sample(300, nullptr, nullptr), 300.0);  // 49152 = 12288 x 4
  EXPECT_DOUBLE_EQ(maximum(0), 14745600.0 / 32768.0);  // raised to the family minimum
}

// Code 'F' runs its port at 19200 unless its speed is changed (to 9600 here): its maximum rate
// is the port's speed over 24, whatever speed the mode word asked for.
TEST_F(SerialDevice, FFamilyRatesFollowThePortsRealSpeed) {
  struct Case {
    uint16_t baud;
    double maximum;
  };
  int port = 88;
  for (const Case& c : {Case{4800, 800.0}, Case{9600, 400.0}}) {
    SCOPED_TRACE(c.baud);
    Start(port++, 'F');
    ASSERT_EQ(kx_open(Mode(c.baud)), 0);
    auto maximum = Bind<double (*)(double)>("kx_maximum_rate");
    EXPECT_DOUBLE_EQ(maximum(5000), c.maximum);
    EXPECT_DOUBLE_EQ(maximum(c.maximum / 2), c.maximum / 2);
    TearDown();
  }
}

TEST_F(SerialDevice, PassiveOpenTouchesNoPort) {
  Start(82, '-');
  ASSERT_EQ(kx_open(makeModeWord(82, '-', true, 0)), 0);
  KxInfoRecord info;
  std::memset(&info, 0xEE, sizeof info);
  kx_info(&info);
  EXPECT_EQ(info.gainGroupFlag, 0xEE) << "left as the caller had it";
  EXPECT_EQ(info.comPort, 82);
  EXPECT_EQ(info.inputBufferAddress, 0u);
  EXPECT_EQ(kx_open(makeModeWord(82, '-', true, 0)), 21);
  EXPECT_TRUE(Sim([](sim::Instrument& i) { return i.transcript().empty(); }));
  plat::SerialPort port = plat::SerialPort::Open("COM82");
  EXPECT_TRUE(port);
}

}  // namespace
}  // namespace kx::drv::test
