// The server as a process: started through the driver by the acquisition double, against the
// simulated instrument on a pseudo-terminal COM port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>

#include "commserver/server_exit.h"
#include "stream/calibration.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "common/command_byte.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"
#include "sim/family_profile.h"
#include "sim/port_runner.h"

namespace kx::testing {
namespace {

// These tests run the real server executable and check it from outside, through exit codes,
// standard error, the driver's process slots and the shared control block. The first starts it
// with unusable arguments and expects it to end at once. The fixture-based test has a session set
// up the server and a simulated instrument, starts a scan, and compares the ring with samples
// computed independently from the simulator's waveforms. The last gives the server a COM port that
// does not exist and expects a reported failure, then an exit without a quit.
constexpr uint32_t kLong = 30000;

// Falls back to the current directory when KX_BIN_DIR is unset. An empty name gives the folder
// with its trailing slash, which is usable as a path prefix.
std::string Bin(const std::string& name) {
  const char* bin = std::getenv("KX_BIN_DIR");
  return std::string(bin ? bin : ".") + "/" + name;
}

// Returns -1 when the process cannot be started at all, so a failed start does not pass for one of
// the server's own exit codes.
int RunToExit(const std::vector<std::string>& argv, const std::string& logFile = "") {
  plat::SpawnOptions options;
  options.detached = false;
  options.logFile = logFile;
  plat::DWORD error = 0;
  auto p = plat::SpawnProcess(argv, options, &error);
  if (!p) return -1;
  plat::WaitForProcess(*p, kLong);
  return static_cast<int>(plat::GetExitCodeProcess(*p));
}

// Every way the server ends before it serves anyone: its exit code, and one line on standard
// error that says why. A library that loads is left with process-table slot 1 cleared.
TEST(ServerProcess, EveryEarlyExitSaysWhyWithItsOwnCode) {
  const InstanceFolder instance = PrepareInstance(MissingPort(5), false);
  const std::string bin = Bin("");
  // The server takes the instance code from the third to fifth characters of the library's file
  // name: KX142NT gives 142, and mydriver gives "dri", hence the buffer name kxDskBufdri expected
  // below.
  const std::string otherName = instance.folder + "mydriver.so";
  const std::string code(instance.code.text());
  const std::string tcpBuild = instance.folder + "KX9" + code.substr(1) + "NT.so";
  plat::CopyFile(bin + "KX100NT.so", otherName, false);
  plat::CopyFile(bin + "KX640NT.so", tcpBuild, false);
  struct Case {
    std::vector<std::string> arguments;
    int code;
    std::string says;
    bool libraryLoads;
  };
  // This copy loads and has the expected exports, but the test creates no disk buffer for it, so
  // the server gets one step further than with the cases above it.
  const std::string library = instance.libraryPath;
  const Case cases[] = {
      {{}, server::kExitUsage, "expected one argument", false},
      {{"a", "b"}, server::kExitUsage, "expected one argument", false},
      {{"/nonexistent/KX142NT.so"}, server::kExitLibrary, "cannot load the driver library /nonexistent/KX142NT.so", false},
      {{tcpBuild}, server::kExitLibrary, "is no serial driver library: it has no WaitForKXCommSem1@0", true},
      {{library}, server::kExitNoDiskBuffer,
       "the disk buffer kxDskBuf" + code + " does not exist: no acquisition program", true},
      {{otherName}, server::kExitNoDiskBuffer, "the disk buffer kxDskBufdri does not exist", true},
  };
  const std::string log = instance.folder + "stderr.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    plat::Library loaded;
    if (c.libraryLoads) {
      loaded = plat::Library::Load(c.arguments[0]);
      ASSERT_TRUE(loaded);
      // Slot 1 is filled with a live process id first, so the -1 read after the run shows that the
      // slot was cleared and was not merely empty. The library stays loaded here across the run,
      // and the slot is read through it.
      auto set = loaded.proc<uint32_t (*)(uint32_t, int32_t)>("SetDevProcess");
      set(1, static_cast<int32_t>(plat::GetCurrentProcessId()));
    }
    // Text left by the previous case must not count towards the single line expected below.
    std::remove(log.c_str());
    std::vector<std::string> argv{Bin("KXCOM100")};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(RunToExit(argv, log), c.code);
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("KXCOM100: "), std::string::npos) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    if (loaded) {
      EXPECT_EQ(loaded.proc<int32_t (*)(uint32_t)>("GetDevProcess")(1), -1) << "slot 1 cleared";
    }
  }
  std::filesystem::remove_all(instance.folder);
}

// Expected ring samples of a T0 instrument: the simulator's words, calibrated as the server
// calibrates them, flags 0; the last channel is the calculated-channel library's.
struct Expectation {
  stream::FamilyProfile family;
  stream::CalibrationCopy calibration;
  // One entry for each sample of a scan, the calculated channel included, so the size is also the
  // scan's length in samples.
  std::vector<uint16_t> channelWords;

  // The two low bits are cleared before calibration, so they do not affect the result, and again
  // after it, because calibration can set them anew. Without a calibration for the channel, 0x0007
  // gives 4 and 0xFFFF gives -4.
  int16_t sample(uint16_t word, uint32_t channel) const {
    int32_t value = static_cast<int16_t>(word & ~3u);
    if (auto cal = calibration.forChannel(family, channelWords[channel])) {
      value = stream::ApplyCalibration(*cal, value);
    }
    return static_cast<int16_t>(value & ~3);
  }
  // Compares one scan with the simulator's scan number n. The pointer must have a full scan behind
  // it; too few words from the simulator count as a mismatch.
  bool scanMatches(const sim::PortRunner& runner, uint64_t n, const int16_t* scan) const {
    auto words = const_cast<sim::PortRunner&>(runner).with(
        [n](sim::Instrument& i) { return i.scanWords(n); });
    const size_t count = channelWords.size();
    // Stops before the last channel, whose value comes from the first sample and not from the
    // simulator's word.
    for (uint32_t c = 0; c + 1 < count; ++c) {
      if (c >= words.size() || sample(words[c], c) != scan[c]) return false;
    }
    // The calculated-channel library replaces the last channel by the negated first one.
    return scan[count - 1] == static_cast<int16_t>(-scan[0] & ~3);
  }
  // The scan number at which the samples (whole scans) follow the simulator exactly, or none.
  std::optional<uint64_t> follow(const sim::PortRunner& runner, const std::vector<int16_t>& s,
                                 uint64_t emitted) const {
    const size_t n = channelWords.size();
    // Tries every possible starting scan. The first scan alone may match in several places, so a
    // start is accepted only if each later scan matches the next number too. The samples must
    // begin at channel 0 and hold at least one scan.
    for (uint64_t first = 0; first <= emitted; ++first) {
      if (!scanMatches(runner, first, s.data())) continue;
      bool all = true;
      for (size_t k = 1; all && k < s.size() / n; ++k) all = scanMatches(runner, first + k, &s[k * n]);
      if (all) return first;
    }
    return std::nullopt;
  }
};

// Each test begins with the server running and its set-up answered, but no scan started. The
// runner and acq pointers refer to objects owned by the session.
class T0Acquisition : public ::testing::Test {
 protected:
  void SetUp() override {
    SessionSetup setup = SessionSetup::family(':', 38400);
    setup.channels = {{0x0000, 8}, {0x0001, 8}};
    setup.calcChannel = true;
    setup.scanRate = 3000;
    setup.instrument = [](sim::Instrument& i) {
      i.setLinePaced(false);  // ring wraps soon: the tests need many scans, not the line's pace
      i.waves().set(0, sim::Waveform{sim::WaveKind::Ramp, 30000, 3000, 0});
      i.waves().set(1, sim::Waveform{sim::WaveKind::Ramp, 20000, 2500, 1000});
    };
    // 3000 scans: the ring wraps every second.
    setup.controlBlock = [](AcquisitionControlBlock& cb) { cb.ringSamples = 6000; };
    // A fatal failure here makes GoogleTest skip the test body, so the pointers assigned below are
    // not used while null.
    ASSERT_EQ(session.begin(setup), "") << "identification set-up answered";
    port = session.port();
    setUpAnswer = session.setUpAnswer();
    runner = &session.instrument();
    acq = &session.acq();
    server = session.server();
  }
  // The calibration is taken from the simulator's side, not from what the server read, so a
  // misread calibration shows up as samples that do not match.
  Expectation expectation() {
    Expectation e;
    e.family = stream::ProfileForDeviceCode(':');
    auto cal = sim::expectedCalibrationBuffer(*sim::profileFor(':'));
    // Copies at most 164 bytes, fewer if the simulator's buffer is shorter.
    std::copy(cal.begin(), cal.begin() + std::min<size_t>(cal.size(), 164),
              e.calibration.bytes.begin());
    auto list = reinterpret_cast<uint16_t* (*)()>(acq->driver().GetProcAddress("getinlst"));
    e.channelWords.assign(list(), list() + 2);
    return e;
  }

  ServerSession session{SessionPort(1)};
  int port = 0;
  uint8_t setUpAnswer = 0;
  sim::PortRunner* runner = nullptr;
  AcquisitionDouble* acq = nullptr;
  plat::ProcessRef server;
};

TEST_F(T0Acquisition, IdentifiesStreamsExactlyOverWrapsAndQuitsCleanly) {
  ASSERT_GT(server.pid, 0);
  EXPECT_EQ(setUpAnswer & CommandByte::FAILED, 0) << "calibration read succeeded";
  ASSERT_TRUE(acq->start());
  EXPECT_EQ(acq->cb().commandByte & CommandByte::FAILED, 0);
  // The code comes back with its top bit set: ':' is 0x3A, so 0xBA is expected.
  EXPECT_EQ(acq->cb().deviceCode, ':' | 0x80);
  const Expectation e = expectation();
  EXPECT_EQ(0, std::memcmp(acq->cb().deviceInfo, e.calibration.bytes.data(), 4));

  const std::string readerFile = ::testing::TempDir() + "kxringreader-" + std::to_string(port);
  plat::SpawnOptions options;
  options.detached = false;
  plat::DWORD error = 0;
  // Started before the wait for wraps, so it reads the ring while the server is still writing it.
  auto reader = plat::SpawnProcess(
      {Bin("kxringreader"), acq->instance().libraryPath, "4000", readerFile}, options, &error);
  ASSERT_TRUE(reader);

  // Four wraps of 6000 samples mean that every place in the ring has been overwritten several
  // times, so the comparison covers the wrap itself.
  ASSERT_TRUE(WaitUntil(kLong, [&] { return acq->cb().wrapCount >= 4; }))
      << "wraps " << acq->cb().wrapCount;
  std::vector<int16_t> ring(6000);
  // The lock keeps the writer out while the ring is copied. The copy starts at the write index,
  // where the oldest sample lies: with index 10, ring[0] comes from place 10 and ring[5990] from
  // place 0.
  acq->lockRing();
  const uint32_t index = acq->cb().writeIndex;
  for (uint32_t k = 0; k < 6000; ++k) ring[k] = acq->ring()[(index + k) % 6000];
  acq->unlockRing();
  // Read after the copy, so the ring's first scan cannot have a higher number, and it can limit
  // the search.
  const uint64_t emitted = runner->with([](sim::Instrument& i) { return i.scansEmitted(); });
  EXPECT_TRUE(e.follow(*runner, ring, emitted)) << "the whole ring follows the ramp";
  EXPECT_EQ(acq->cb().gapCount, 0u);

  ASSERT_EQ(plat::WaitForProcess(*reader, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(*reader), 0u);
  std::vector<int16_t> read(4000);
  std::ifstream in(readerFile, std::ios::binary);
  // 4000 samples of two bytes each, which is 2000 scans of two channels.
  in.read(reinterpret_cast<char*>(read.data()), 8000);
  EXPECT_TRUE(e.follow(*runner, read, emitted)) << "a third process reads the same sequence";

  // The first entry holds the earliest settings the simulator saw on the port; the quit has to
  // bring these back.
  const auto before = runner->with([](sim::Instrument& i) { return i.portSettingsHistory(); });
  EXPECT_TRUE(acq->command(CommandByte::quitCommand(acq->cb().commandByte), kLong));
  ASSERT_EQ(plat::WaitForProcess(server, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(server), 0u);
  EXPECT_EQ(acq->processSlot(1), -1);
  ASSERT_FALSE(before.empty());
  // The simulator sees the port's settings when its link thread next looks at them.
  const auto restored = [&] {
    const auto after = runner->with([](sim::Instrument& i) { return i.portSettingsHistory(); });
    return after.back() == before.front();
  };
  EXPECT_TRUE(WaitUntil(kLong, restored)) << "port settings restored at quit";
  session.serverEnded();
}

// Uses the acquisition double directly, since there is no instrument to simulate.
TEST(ServerProcessPorts, MissingPortIsReportedAndTheServerEnds) {
  const int port = MissingPort(2);
  AcquisitionDouble acq(PrepareInstance(port, false));
  AcquisitionParams p;
  p.comPort = port;
  p.deviceCode = ':';
  p.channels = {{0x0000, 0}};
  ASSERT_TRUE(acq.open(p));
  // Has to come before the server starts: without the disk buffer it would end with
  // kExitNoDiskBuffer and never get as far as the port.
  ASSERT_TRUE(acq.createDiskBuffer());
  ASSERT_EQ(acq.startServer(), 0u);
  const plat::ProcessRef server = acq.serverProcess();
  acq.releaseServer();
  ASSERT_TRUE(acq.waitAnswer(kLong));
  // Only the top bit is set, with no device code beneath it, because no instrument was identified.
  EXPECT_EQ(acq.cb().deviceCode, 0x80);
  EXPECT_NE(acq.cb().commandByte & CommandByte::FAILED, 0);
  EXPECT_EQ(acq.cb().baudOrError, 2);
  // No quit is sent; the server has to end by itself once it has reported the failure.
  ASSERT_EQ(plat::WaitForProcess(server, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(server), static_cast<uint32_t>(server::kExitPortNotOpened));
  EXPECT_EQ(acq.processSlot(1), -1);
}

}  // namespace
}  // namespace kx::testing
