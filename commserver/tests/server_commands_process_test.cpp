// The server's commands as a process against the simulated instrument: identification at the
// start, stop, detach and reattach (the port kept, the recording's event file kept), the
// calculated-channel library's calls, and the device pause when DSR drops while recording.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "testing/server/server_session.h"
#include "common/command_byte.h"
#include "platform/dynamic_library.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/serial_port.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"
#include "sim/family_profile.h"
#include "sim/waveform.h"

namespace kx::testing {
namespace {

constexpr uint32_t kLong = 30000;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<uint32_t> Entries(const std::string& path) {
  const std::string bytes = ReadAll(path);
  std::vector<uint32_t> words(bytes.size() / 4);
  if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

bool HasCommand(ServerSession& s, const std::string& command) {
  return s.sim([&](sim::Instrument& i) {
    for (const std::string& c : i.commands())
      if (c == command) return true;
    return false;
  });
}

uint64_t Position(AcquisitionControlBlock& cb) {
  return uint64_t{cb.wrapCount} * cb.ringSamples + cb.writeIndex;
}

// The commands the instrument took, in order, bytes outside printable text as <n>: what a
// failed start sent and what it was answered shows in them.
std::string CommandsTaken(ServerSession& session) {
  std::string text;
  for (const std::string& c : session.sim([](sim::Instrument& i) { return i.commands(); })) {
    text += ' ';
    for (const char ch : c) {
      const auto byte = static_cast<unsigned char>(ch);
      text += byte >= 32 && byte < 127 ? std::string(1, ch) : "<" + std::to_string(byte) + ">";
    }
  }
  return text;
}

// A 'Z' instrument at 4800 baud with two ramps on channels 0 and 1, so that each scan of a run
// differs from the scan before; `more` sets the rest.
SessionSetup TwoRampsOnZ(const std::function<void(sim::Instrument&)>& more) {
  SessionSetup setup = SessionSetup::family('Z', 4800);
  setup.instrument = [more](sim::Instrument& i) {
    i.waves().set(0, sim::Waveform{sim::WaveKind::Ramp, 30000, 3000, 0});
    i.waves().set(1, sim::Waveform{sim::WaveKind::Ramp, 20000, 2500, 1000});
    more(i);
  };
  return setup;
}

// The ring's first `total` scans are the first run's `firstRun` scans, numbered from 0, and
// then the next run's, numbered from 0 again, each as the instrument sent it.
void ExpectTwoRunsInTheRing(ServerSession& session, uint64_t firstRun, uint64_t total) {
  const std::vector<int16_t> samples = session.samplesSoFar();
  ASSERT_GE(samples.size(), 2 * total);
  for (uint64_t k = 0; k < total; ++k) {
    const std::vector<uint16_t> words = session.scanWords(k < firstRun ? k : k - firstRun);
    ASSERT_EQ(samples[2 * k], static_cast<int16_t>(words[0] & ~3u)) << "scan " << k << "; first run " << firstRun;
    ASSERT_EQ(samples[2 * k + 1], static_cast<int16_t>(words[1] & ~3u)) << "scan " << k << "; first run " << firstRun;
  }
}

// ---------------------------------------------------------------------------------------------
// Identification at the start command.

struct IdentityCase {
  const char* name;
  char code;
  int32_t baud;
  const char* digits;            // identification the instrument answers ("" = its own)
  uint8_t letter;                // deviceCode & 0x7F after the start
  std::vector<uint8_t> serial;   // deviceSerial
  std::vector<uint8_t> info;     // deviceInfo; empty: the unlock answer the instrument got
  bool unlocked = false;         // an 8-bit device: it receives the unlock answer
};

// The calibration the set-up read, as the driver's shared calibration buffer must hold it once
// the set-up answered.
std::vector<uint8_t> PublishedCalibration(char code) {
  return sim::expectedCalibrationBuffer(*sim::profileFor(static_cast<uint8_t>(code)));
}

// Printed as its name (test output and failure lines carry no bytes of the case).
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

class Identification : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(Identification, StartFillsDeviceCodeInfoAndSerial) {
  const IdentityCase& c = GetParam();
  ServerSession session(SessionPort(6));
  SessionSetup setup = SessionSetup::family(c.code, c.baud);
  const std::string digits = c.digits;
  setup.instrument = [digits](sim::Instrument& i) {
    if (!digits.empty()) i.setIdentification(digits);
  };
  ASSERT_EQ(session.begin(setup), "");
  ASSERT_EQ(session.setUpAnswer() & CommandByte::FAILED, 0);
  const std::vector<uint8_t> calibration = PublishedCalibration(c.code);
  if (!calibration.empty()) {
    auto getcalbf = session.acq().driver().proc<uint8_t* (*)()>("getcalbf");
    ASSERT_TRUE(getcalbf);
    EXPECT_EQ(std::vector<uint8_t>(getcalbf(), getcalbf() + calibration.size()), calibration)
        << "the calibration is published after it was read";
  }
  ASSERT_TRUE(session.acq().start(kLong));
  EXPECT_EQ(session.cb().commandByte & CommandByte::FAILED, 0);
  EXPECT_EQ(session.cb().deviceCode, c.letter | 0x80);
  EXPECT_EQ(std::vector<uint8_t>(session.cb().deviceSerial, session.cb().deviceSerial + 5), c.serial);
  std::vector<uint8_t> info = c.info;
  if (c.unlocked) {
    // The eight unlock digits the instrument received, two to a byte.
    const std::string sent = session.sim([](sim::Instrument& i) {
      std::string d;
      for (const std::string& command : i.commands())
        if (command.size() == 2 && command[0] == 'E') d += command[1];
      return d;
    });
    ASSERT_EQ(sent.size(), 8u) << "the 8-bit device got the unlock answer";
    for (int k = 0; k < 4; ++k) info.push_back(static_cast<uint8_t>(std::stoul(sent.substr(2 * k, 2), nullptr, 16)));
  }
  if (!info.empty()) {
    EXPECT_EQ(std::vector<uint8_t>(session.cb().deviceInfo, session.cb().deviceInfo + 4), info);
  }
  EXPECT_TRUE(session.end());
}

INSTANTIATE_TEST_SUITE_P(
    Families, Identification,
    ::testing::Values(
        // Code '-' reporting a 13-bit device: working letter '6'.
        IdentityCase{"dash_13bit", '-', 4800, "", '6', {0x12, 0x34, 0x56, 0x78, 0x93}, {}, false},
        // Code '-' reporting an 8-bit device (tenth digit not 3): it gets the unlock answer,
        // and its resolution below 0xF8 makes the working letter '^'.
        IdentityCase{"dash_8bit", '-', 4800, "1234567890", '^', {0x12, 0x34, 0x56, 0x78, 0x90}, {}, true},
        // T0 with calibration: its own letter and the first four calibration bytes.
        IdentityCase{"colon", ':', 38400, "", ':', {0x45, 0x67, 0x89, 0x01, 0x23},
                     {0x4B, 0x58, 0x30, 0x31}, false},
        // 91x: its own letter and the first four calibration bytes.
        IdentityCase{"g913", 'G', 38400, "", 'G', {0x56, 0x78, 0x90, 0x12, 0x33},
                     {0x91, 0x19, 0x02, 0x7A}, false},
        // 91x at another speed: the speed exchange follows "V0", whose echo must not be taken
        // for the echo of 'B'.
        IdentityCase{"g913_fast", 'G', 921600, "", 'G', {0x56, 0x78, 0x90, 0x12, 0x33},
                     {0x91, 0x19, 0x02, 0x7A}, false}),
    [](const ::testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

// An instrument that never answers the identification: the start fails within the exchange's
// time limits, and the server goes on answering.
TEST(ServerCommands, SilentIdentificationFailsTheStartAndTheServerGoesOn) {
  ServerSession session(SessionPort(10));
  ASSERT_EQ(session.begin(SessionSetup::family('-', 4800)), "");
  session.sim([](sim::Instrument& i) { i.setIdentification(""); return 0; });
  ASSERT_TRUE(session.acq().start(kLong)) << "the start is answered";
  EXPECT_NE(session.cb().commandByte & CommandByte::FAILED, 0) << "and reported as failed";
  EXPECT_FALSE(session.sim([](sim::Instrument& i) { return i.scanning(); }));
  EXPECT_TRUE(session.end());
}

// An 'F' channel list of the first input at its three lowest gains: the codes 0, 1 and 2 reach
// the instrument through deviceByte (as the command byte itself they would mean nothing, quit and
// release), the server goes on, and the instrument then scans that one input.
TEST(ServerCommands, AnFListOfTheFirstInputReachesTheInstrumentWhateverItsCode) {
  ServerSession session(SessionPort(13));
  ASSERT_EQ(session.begin(SessionSetup::family('F', 19200)), "");
  ASSERT_TRUE(session.acq().command(CommandByte::CHANNEL_LIST_F, kLong));
  ASSERT_TRUE(session.acq().command(static_cast<uint8_t>(0x100 - 4), kLong)) << "the burst divisor 4";
  for (const uint8_t code : {0, 1, 2}) {
    session.cb().deviceByte = code;
    ASSERT_TRUE(session.acq().command(CommandByte::DEVICE_BYTE, kLong)) << "code " << int{code};
    EXPECT_FALSE(session.acq().serverEnded()) << "code " << int{code};
  }
  ASSERT_TRUE(session.acq().command(CommandByte::START_FD, kLong));
  EXPECT_TRUE(WaitUntil(kLong, [&] { return HasCommand(session, "\x19"); })) << CommandsTaken(session);
  EXPECT_THAT(CommandsTaken(session), ::testing::HasSubstr("<16> <252> <0> <1> <2> <25>"));
  EXPECT_EQ(session.sim([](sim::Instrument& i) { return i.scanChannels(); }), std::vector<uint32_t>{0});
  EXPECT_TRUE(session.end());
}

// ---------------------------------------------------------------------------------------------
// Stop, and a start after it.

// The rate set-up of the families told their divisor with the scan list (T0, text) may choose
// the divisor 32768: the instrument is told 32768, not the 0 that 0x8000 stands for elsewhere.
TEST(ServerCommands, AListDivisorOf32768IsToldAsItIs) {
  for (const char code : {':', '1'}) {
    SCOPED_TRACE(code);
    ServerSession session(SessionPort(7));
    SessionSetup setup = SessionSetup::family(code, 38400);
    setup.controlBlock = [](AcquisitionControlBlock& cb) { cb.listDivisor = 0x8000; };
    ASSERT_EQ(session.begin(setup), "");
    ASSERT_TRUE(session.acq().start(kLong));
    EXPECT_EQ(session.cb().commandByte & CommandByte::FAILED, 0);
    EXPECT_EQ(session.sim([](sim::Instrument& i) { return i.divisor(); }), 32768u) << CommandsTaken(session);
    EXPECT_TRUE(session.end());
  }
}

TEST(ServerCommands, StopEndsTheScanAndAStartResumesIt) {
  for (const char code : {'Z', '-'}) {
    SCOPED_TRACE(code);
    ServerSession session(SessionPort(7));
    SessionSetup setup;
    setup.code = static_cast<uint8_t>(code);
    setup.baud = 4800;
    ASSERT_EQ(session.begin(setup), "");
    ASSERT_TRUE(session.acq().start(kLong));
    ASSERT_TRUE(WaitUntil(kLong, [&] { return session.cb().writeIndex >= 40; }));

    session.sim([](sim::Instrument& i) { i.clearObservations(); return 0; });
    ASSERT_TRUE(session.acq().command(CommandByte::stopCommand(session.cb().commandByte, false), kLong));
    EXPECT_EQ(session.cb().commandByte & CommandByte::FAILED, 0) << "stop exchange answered";
    EXPECT_FALSE(session.sim([](sim::Instrument& i) { return i.scanning(); }));
    EXPECT_TRUE(HasCommand(session, "S0"));
    EXPECT_TRUE(HasCommand(session, "D0"));
    EXPECT_TRUE(HasCommand(session, std::string("S\x01", 2)));
    const uint64_t stopped = Position(session.cb());
    plat::Sleep(300);
    EXPECT_LE(Position(session.cb()), stopped + 2 * 2) << "at most the scan in flight";

    ASSERT_TRUE(session.acq().start(kLong));
    EXPECT_EQ(session.cb().commandByte & CommandByte::FAILED, 0);
    EXPECT_TRUE(WaitUntil(kLong, [&] { return Position(session.cb()) >= stopped + 80; }));
    EXPECT_TRUE(session.end());
  }
}

// Across a stop and a start every scan the instrument sent reaches the ring, the first run's last
// one too (no next first byte completes it: the stop does). Each run of the instrument sends a
// known number of scans, numbered from 0.
TEST(ServerCommands, StopAndStartKeepEveryScan) {
  constexpr uint64_t kRunScans = 50;
  ServerSession session(SessionPort(11));
  ASSERT_EQ(session.begin(TwoRampsOnZ([](sim::Instrument& i) { i.setScanLimit(kRunScans); })), "");
  const auto stored = [&] { return Position(session.cb()) / 2; };
  // Short of the mark, the message tells a start that failed (the command byte's failure bit, the
  // instrument not scanning) from scans lost on the way (fewer stored than the instrument sent).
  const auto state = [&] {
    return ::testing::Message() << "command byte " << int{session.cb().commandByte} << ", instrument "
                                << (session.sim([](sim::Instrument& i) { return i.scanning(); }) ? "scanning" : "stopped")
                                << ", scans sent " << session.scansEmitted() << ", stored " << stored()
                                << ", gaps " << session.cb().gapCount;
  };
  // A failed start is told at once: the server would run the start again on its own (its failure
  // bit is still set) and then wait for a release this test does not give.
  ASSERT_TRUE(session.acq().start(kLong));
  ASSERT_EQ(session.cb().commandByte & CommandByte::FAILED, 0) << "the start failed; " << state() << "; commands" << CommandsTaken(session);
  ASSERT_TRUE(WaitUntil(kLong, [&] { return stored() >= kRunScans - 1; })) << "all but the last scan; " << state();
  ASSERT_TRUE(session.acq().command(CommandByte::stopCommand(session.cb().commandByte, false), kLong));
  ASSERT_TRUE(session.acq().start(kLong));
  ASSERT_EQ(session.cb().commandByte & CommandByte::FAILED, 0) << "the second start failed; " << state() << "; commands" << CommandsTaken(session);
  ASSERT_TRUE(WaitUntil(kLong, [&] { return stored() >= 2 * kRunScans - 2; })) << state();

  ASSERT_NO_FATAL_FAILURE(ExpectTwoRunsInTheRing(session, kRunScans, 2 * kRunScans - 2));
  EXPECT_EQ(session.cb().gapCount, 0u);
  EXPECT_TRUE(session.end());
}

// The end of a run while scans are queued in the port: the instrument streams faster than a
// turn of the server reads, so the bytes of many scans wait in the port whenever the run ends,
// by a stop or by a start while it streams. Every scan sent before the NUL that stops the
// instrument is stored, the run's last one too; with the next run each of them is in the ring in
// order.
struct RunEndCase {
  const char* name;
  bool stopFirst;  // a stop, then a start; else a start while the instrument streams
};

void PrintTo(const RunEndCase& c, std::ostream* os) { *os << c.name; }

class RunEnd : public ::testing::TestWithParam<RunEndCase> {};

TEST_P(RunEnd, StoresTheScansQueuedInThePort) {
  ServerSession session(SessionPort(12));
  SessionSetup setup = TwoRampsOnZ([](sim::Instrument& i) { i.setLinePaced(false); });
  setup.scanRate = 3000;
  ASSERT_EQ(session.begin(setup), "");
  const auto stored = [&] { return Position(session.cb()) / 2; };
  ASSERT_TRUE(session.acq().start(kLong));
  ASSERT_EQ(session.cb().commandByte & CommandByte::FAILED, 0) << "the start failed; commands" << CommandsTaken(session);
  ASSERT_TRUE(WaitUntil(kLong, [&] { return stored() >= 300; }));
  if (GetParam().stopFirst) {
    ASSERT_TRUE(session.acq().command(CommandByte::stopCommand(session.cb().commandByte, false), kLong));
    ASSERT_FALSE(session.sim([](sim::Instrument& i) { return i.scanning(); }));
    EXPECT_EQ(stored(), session.scansEmitted()) << "every scan, the run's last one too";
  }
  ASSERT_TRUE(session.acq().start(kLong));
  ASSERT_EQ(session.cb().commandByte & CommandByte::FAILED, 0) << "the second start failed; commands" << CommandsTaken(session);
  const uint64_t sent = session.sim([](sim::Instrument& i) { return i.previousRunScans(); });
  ASSERT_TRUE(WaitUntil(kLong, [&] { return stored() >= sent + 10; }));
  ASSERT_NO_FATAL_FAILURE(ExpectTwoRunsInTheRing(session, sent, sent + 10));
  EXPECT_EQ(session.cb().gapCount, 0u);
  EXPECT_TRUE(session.end());
}

INSTANTIATE_TEST_SUITE_P(StopOrStart, RunEnd,
                         ::testing::Values(RunEndCase{"stop_then_start", true},
                                           RunEndCase{"start_while_streaming", false}),
                         [](const ::testing::TestParamInfo<RunEndCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The server offers its port to the instance: another process gets its own duplicate with
// kx_sopen while the server runs, and nothing after the server closed the port.

TEST(ServerCommands, PortIsOfferedWhileOpenAndWithdrawnAtQuit) {
  ServerSession session(SessionPort(9));
  ASSERT_EQ(session.begin(SessionSetup::family('Z', 4800)), "");
  plat::Library& driver = session.acq().driver();
  auto sopen = driver.proc<uint32_t (*)()>("kx_sopen");
  auto sclose = driver.proc<plat::BOOL (*)()>("kx_sclose");
  auto read = driver.proc<uint32_t (*)(uint8_t*, uint32_t)>("ReadCommBlock");
  ASSERT_TRUE(sopen && sclose && read);
  ASSERT_TRUE(session.acq().start(kLong));

  ASSERT_EQ(sopen(), 0u) << "the server's port is on offer";
  // The duplicate reads the instrument's stream (taking those bytes from the server).
  uint8_t bytes[64];
  EXPECT_TRUE(WaitUntil(kLong, [&] { return read(bytes, sizeof bytes) > 0; }));
  EXPECT_EQ(sclose(), 1);

  EXPECT_TRUE(session.end());
  EXPECT_NE(sopen(), 0u) << "the offer ends when the server closes the port";
}

// ---------------------------------------------------------------------------------------------
// Detach and reattach; the calculated-channel library's calls.

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    port = SessionPort(8);
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');  // a parameterised test's name holds a slash
    folder = ::testing::TempDir() + "kxrec-" + std::to_string(plat::GetCurrentProcessId()) + "-" + name + "/";
    plat::CreateDirectory(folder);
    log = folder + "calc.log";
    std::remove(log.c_str());
    std::remove((folder + "RUN1.KVE").c_str());
  }
  std::string kve() const { return folder + "RUN1.KVE"; }

  // The instrument's DSR drops after another `scans` scans of the current scan and stays down
  // until the server restarts the scan. Set only once an arm is acknowledged: a device paused
  // before that cannot be armed.
  static void dropDsrAfter(ServerSession& session, uint32_t scans) {
    session.sim([scans](sim::Instrument& i) {
      const auto atFrame = static_cast<uint32_t>(i.scansEmitted() + scans);
      i.faults().clear();
      i.faults().add({.kind = sim::FaultKind::DsrDrop, .atFrame = atFrame, .durationMs = 600000});
      return 0;
    });
  }
  // A T0 instrument recording until the server reports the device paused by a DSR drop
  // scansAfterArm scans after the arm.
  // With `triggered` the display is in Triggered Storage on a scanned channel.
  void recordUntilPaused(ServerSession& session, uint32_t scansAfterArm, bool triggered = false) {
    ASSERT_NO_FATAL_FAILURE(recordT0(session));
    if (triggered) {
      session.acq().cb().triggerSlot = 0;
      session.acq().cb().displayMode |= 2;
    }
    dropDsrAfter(session, scansAfterArm);
    ASSERT_TRUE(WaitUntil(kLong, [&] { return (session.cb().pauseState & 0x04) != 0; })) << "paused";
  }
  // A T0 instrument recording (armed).
  void recordT0(ServerSession& session) {
    SessionSetup setup;
    setup.code = ':';
    ASSERT_EQ(session.begin(setup), "");
    AcquisitionDouble& acq = session.acq();
    ASSERT_TRUE(acq.start(kLong));
    ASSERT_TRUE(acq.createSideFiles(folder + "RUN1.KVD"));
    ASSERT_TRUE(acq.arm());
  }

  int port = 0;
  std::string folder;
  std::string log;
};

TEST_F(Recording, DetachKeepsThePortAndTheEventFileAndAReattachStreamsAgain) {
  setenv("KX_CALC_LOG", log.c_str(), 1);
  ServerSession session(port);
  SessionSetup setup;
  setup.code = 'Z';
  setup.baud = 4800;
  setup.calcChannel = true;
  const std::string begun = session.begin(setup);
  unsetenv("KX_CALC_LOG");
  ASSERT_EQ(begun, "");
  AcquisitionDouble& acq = session.acq();
  ASSERT_TRUE(acq.start(kLong));
  EXPECT_EQ(ReadAll(log).substr(0, 9), "attach 2\n") << "mode 0 with the channel count at the attachment";

  ASSERT_TRUE(acq.createSideFiles(folder + "RUN1.KVD"));
  ASSERT_TRUE(acq.arm());
  ASSERT_TRUE(WaitUntil(kLong, [&] { return acq.cb().writeIndex >= 60; }));
  acq.mark(true, 40);
  ASSERT_TRUE(WaitUntil(kLong, [&] { return Entries(kve()).size() >= 4; }));
  const std::vector<uint32_t> written = Entries(kve());
  EXPECT_EQ(written[0], 0u) << "start entry: the file's first scan";
  EXPECT_EQ(written[3], 0x80000000u | 40) << "comment reference after the mark";
  EXPECT_GT(static_cast<int32_t>(written[2]), -100000);
  EXPECT_LT(static_cast<int32_t>(written[2]), 0) << "a mark is a negated scan number";

  // Every stored scan went through CalcChan (mode 1), which made channel 1 the negated channel 0.
  const std::vector<int16_t> samples = session.samplesSoFar();
  for (size_t k = 0; k + 1 < samples.size(); k += 2) {
    ASSERT_EQ(samples[k + 1] & ~3, static_cast<int16_t>(-(samples[k] & ~3)) & ~3) << k;
  }
  EXPECT_NE(ReadAll(log).find("scan 2 "), std::string::npos);

  // Detach: the server answers and waits for the next attachment with the port still open.
  ASSERT_TRUE(acq.detach(false, kLong));
  EXPECT_EQ(acq.cb().commandByte & CommandByte::FAILED, 0);
  EXPECT_TRUE(plat::IsProcessAlive(session.server()));
  EXPECT_NE(ReadAll(log).find("detach\n"), std::string::npos) << "mode 0, count 0 at the detach";
  EXPECT_EQ(Entries(kve()), written) << "the event file the recording holds is kept whole";
  plat::SerialPort other = plat::SerialPort::Open("COM" + std::to_string(session.port()));
  EXPECT_FALSE(other.isOpen()) << "the server keeps the port";
  const uint64_t detached = Position(acq.cb());
  const uint64_t emitted = session.scansEmitted();
  ASSERT_TRUE(WaitUntil(kLong, [&] { return session.scansEmitted() >= emitted + 40; }))
      << "the instrument goes on streaming";
  EXPECT_EQ(Position(acq.cb()), detached) << "nothing is stored while detached";

  // Reattach with samples that carry no flag bits: CalcChan hears the negated count.
  acq.stopRecording();
  acq.cb().sampleFlagMask = 0;
  acq.cb().writeIndex = 0;
  acq.releaseServer();
  ASSERT_TRUE(acq.start(kLong));
  EXPECT_EQ(acq.cb().commandByte & CommandByte::FAILED, 0);
  ASSERT_TRUE(WaitUntil(kLong, [&] { return acq.cb().writeIndex >= 60; }));
  const std::string calls = ReadAll(log);
  EXPECT_NE(calls.find("detach\nattach -2\n"), std::string::npos) << calls.substr(calls.size() > 300 ? calls.size() - 300 : 0);

  EXPECT_TRUE(session.end());
  EXPECT_EQ(Entries(kve()), written) << "quit leaves the held event file too";
  acq.closeSideFiles();
}

// ---------------------------------------------------------------------------------------------
// DSR drop while recording (T0 family).

// The resume entries are written in every display mode (Triggered Storage too, where the server
// stores from the arm on): without the gap restart the samples after the pause would follow
// those before it on the file's time axis as if no time had passed.
class DsrDrop : public Recording, public ::testing::WithParamInterface<bool> {};

TEST_P(DsrDrop, PausesTheDeviceAndItsReturnWritesTheResumeEntries) {
  ServerSession session(port);
  ASSERT_NO_FATAL_FAILURE(recordUntilPaused(session, 400, GetParam()));
  AcquisitionDouble& acq = session.acq();
  if (!GetParam()) {
    EXPECT_NE(acq.cb().storageFlags & 0x01, 0);
  }
  const uint64_t paused = Position(acq.cb());
  EXPECT_EQ(paused / acq.cb().scanChannels, session.scansEmitted())
      << "every scan the instrument sent before DSR fell is stored, its last one too";
  plat::Sleep(300);
  EXPECT_EQ(Position(acq.cb()), paused) << "nothing is read while the program holds the pause";
  EXPECT_EQ(Entries(kve()).size(), 2u) << "only the start entry so far";
  const uint32_t gaps = acq.cb().gapCount;

  // The acquisition program lets the server bring the device back.
  acq.lockRing();
  acq.cb().pauseState = static_cast<uint8_t>(acq.cb().pauseState & ~0x04);
  acq.unlockRing();
  ASSERT_TRUE(WaitUntil(kLong, [&] { return Entries(kve()).size() >= 5; }));
  const std::vector<uint32_t> entries = Entries(kve());
  EXPECT_EQ(entries[0], 0u);
  EXPECT_EQ(entries[2], acq.cb().fileScanBase) << "the continued file's scan number";
  EXPECT_GT(entries[2], 0u);
  EXPECT_EQ(entries[4], 0x80000000u) << "the gap restart";
  EXPECT_EQ(acq.cb().gapCount, gaps + 1);
  EXPECT_EQ(acq.cb().pauseState & 0x04, 0);
  ASSERT_TRUE(WaitUntil(kLong, [&] { return Position(acq.cb()) >= paused + 40; })) << "streams again";
  acq.lockRing();
  const int16_t first = acq.ring()[acq.cb().segmentStartIndex];
  acq.unlockRing();
  EXPECT_EQ(first & 3, 3) << "the first sample after the pause carries every flag bit";

  // A mark after the resume: its scan number is the resume entry's plus the scans stored since.
  acq.mark(false, 0);
  ASSERT_TRUE(WaitUntil(kLong, [&] { return Entries(kve()).size() >= 6; }));
  const int32_t mark = static_cast<int32_t>(Entries(kve())[5]);
  acq.lockRing();
  const uint32_t ringSamples = acq.cb().ringSamples;
  const uint32_t end = acq.cb().writeIndex;
  uint32_t at = acq.cb().segmentStartIndex;
  int32_t scansBefore = -1;
  for (int32_t k = 0; at != end; ++k, at = (at + 2) % ringSamples) {
    if (k > 0 && (acq.ring()[at] & 3) == 3) {
      scansBefore = k;
      break;
    }
  }
  acq.unlockRing();
  ASSERT_GT(scansBefore, 0) << "the marked scan carries both flag bits";
  EXPECT_EQ(mark, -static_cast<int32_t>(entries[2] + scansBefore));
  EXPECT_TRUE(session.end());
  acq.closeSideFiles();
}
INSTANTIATE_TEST_SUITE_P(Recording, DsrDrop, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "TriggeredStorage" : "FreeRunning"; });

// The instrument pauses (its DSR drops) while the acquisition program's request waits for a
// scan: a Stop, or a Record, asked just as the instrument pauses. Nothing comes until the device
// is brought back, so the server must not wait for a scan to take it: the last scan the
// instrument sent (whole, waiting for the next one's first byte) is stored and takes the request,
// and the device is brought back as during a recording. A stopped recording gets no resume
// entries; a started one has its start entry at that last scan and its resume entries after it.
enum class PendingRequest { stop, start };

class PauseWithRequestPending : public Recording, public ::testing::WithParamInterface<PendingRequest> {};

TEST_P(PauseWithRequestPending, IsTakenAndTheDeviceComesBack) {
  const bool stop = GetParam() == PendingRequest::stop;
  ServerSession session(port);
  SessionSetup setup;
  setup.code = ':';
  setup.scanRate = 4;  // the request is asked well inside the time a scan takes
  ASSERT_EQ(session.begin(setup), "");
  AcquisitionDouble& acq = session.acq();
  ASSERT_TRUE(acq.start(kLong));
  ASSERT_TRUE(acq.createSideFiles(folder + "RUN1.KVD"));
  if (stop) {
    ASSERT_TRUE(acq.arm());
  }
  const uint64_t before = Position(acq.cb());
  ASSERT_TRUE(WaitUntil(kLong, [&] { return Position(acq.cb()) > before; }));
  // The next scan does not come: the instrument's DSR drops in its place.
  dropDsrAfter(session, 0);
  acq.lockRing();
  acq.cb().controlFlags = stop ? static_cast<uint8_t>((acq.cb().controlFlags & ~ControlFlag::RECORDING) | ControlFlag::ARM)
                               : static_cast<uint8_t>(acq.cb().controlFlags | ControlFlag::ARM | ControlFlag::RECORDING);
  acq.unlockRing();
  ASSERT_TRUE(WaitUntil(kLong, [&] { return (acq.cb().pauseState & 0x04) != 0; }))
      << "the paused device is noticed with the request pending";
  const uint64_t streamEnd = Position(acq.cb());
  if (stop) {
    EXPECT_EQ(static_cast<uint16_t>(acq.cb().firstIndexAfterArm), streamEnd % acq.cb().ringSamples)
        << "the stop is taken where the stream ended";
  } else {
    EXPECT_EQ(acq.cb().controlFlags & ControlFlag::ARM, 0) << "the start is taken with the last scan";
    EXPECT_EQ(Entries(kve()).size(), 2u) << "its start entry";
  }
  const std::vector<uint32_t> paused = Entries(kve());

  // The acquisition program lets the server bring the device back.
  acq.lockRing();
  acq.cb().pauseState = static_cast<uint8_t>(acq.cb().pauseState & ~0x04);
  acq.unlockRing();
  ASSERT_TRUE(WaitUntil(kLong, [&] { return Position(acq.cb()) >= streamEnd + 2 * 2; })) << "streams again";
  if (stop) {
    EXPECT_EQ(Entries(kve()), paused) << "a stopped recording gets no resume entries";
  } else {
    ASSERT_TRUE(WaitUntil(kLong, [&] { return Entries(kve()).size() >= 5; }));
    const std::vector<uint32_t> written = Entries(kve());
    EXPECT_EQ(written[0], 0u) << "the file's first scan";
    EXPECT_EQ(written[2], 1u) << "the file goes on after its one scan";
    EXPECT_EQ(written[4], 0x80000000u) << "the gap restart";
  }
  EXPECT_TRUE(session.end());
  acq.closeSideFiles();
}
INSTANTIATE_TEST_SUITE_P(Recording, PauseWithRequestPending,
                         ::testing::Values(PendingRequest::stop, PendingRequest::start),
                         [](const auto& info) { return info.param == PendingRequest::stop ? "Stop" : "Record"; });

// A reader of the ring asleep on the producer word as the disk writer sleeps, with no bound of
// its own that a test would meet: it wakes when the server stores or wakes the ring's readers,
// and is done once `until` holds.
class RingSleeper {
 public:
  RingSleeper(AcquisitionControlBlock& cb, std::function<bool()> until)
      : word_(producerWordOf(cb)), waiters_(ringWaitersOf(cb)), thread_([this, until = std::move(until)] {
          while (!ending_) {
            if (until()) {
              saw_ = true;
              break;
            }
            const uint32_t seen = std::atomic_ref<uint32_t>(*word_).load();
            plat::WaitForCountedWordChange(word_, seen, 600000, waiters_);
          }
          ended_ = true;
        }) {}
  ~RingSleeper() {
    ending_ = true;
    while (!ended_) {
      plat::WakeSharedWordWaiters(word_);
      std::this_thread::yield();
    }
    thread_.join();
  }
  bool saw() const { return saw_; }

 private:
  uint32_t* word_;
  uint32_t* waiters_;
  std::atomic<bool> ending_{false}, saw_{false}, ended_{false};
  std::thread thread_;  // last: it starts once the members it uses are there
};

// When the server stops storing while recording (the device paused by a DSR drop, the
// instrument gone from the port), it wakes the ring's readers: the disk writer then puts what it
// held for a whole block into the file instead of sleeping on.
TEST_F(Recording, TheRingsReadersAreWokenWhenTheServerStopsStoring) {
  for (const bool paused : {true, false}) {
    SCOPED_TRACE(paused ? "device paused" : "instrument gone");
    ServerSession session(port);
    ASSERT_NO_FATAL_FAILURE(recordT0(session));
    AcquisitionControlBlock& cb = session.cb();
    ASSERT_TRUE(WaitUntil(kLong, [&] { return Position(cb) >= 100; })) << "stores";
    RingSleeper sleeper(cb, [&] { return paused ? (cb.pauseState & PauseState::devicePaused) != 0 : cb.deviceLost != 0; });
    if (paused) {
      dropDsrAfter(session, 100);
    } else {
      session.endInstrument();
    }
    EXPECT_TRUE(WaitUntil(kLong, [&] { return sleeper.saw(); })) << "the sleeping reader was woken";
    session.acq().closeSideFiles();
  }
}

// A scan is known whole only when the next scan's first byte (the 'F' family: its first word)
// comes. When the instrument leaves the port after its last scan, that scan is stored all the
// same, before the loss is told. The instrument sends kLastScans scans, then leaves.
constexpr uint64_t kLastScans = 60;

void ExpectEveryScanStoredWhenTheInstrumentLeaves(ServerSession& session) {
  AcquisitionControlBlock& cb = session.cb();
  const auto stored = [&] { return Position(cb) / cb.scanChannels; };
  ASSERT_TRUE(WaitUntil(kLong, [&] { return stored() >= kLastScans - 1; })) << "all but the last scan";
  ASSERT_EQ(session.scansEmitted(), kLastScans);
  session.endInstrument();
  ASSERT_TRUE(WaitUntil(kLong, [&] { return cb.deviceLost != 0; })) << "the loss is told";
  EXPECT_EQ(stored(), kLastScans) << "every scan the instrument sent, its last one too";
  EXPECT_EQ(cb.gapCount, 0u);
}

// An 'F' instrument (begun) that sends kLastScans scans of the two inputs of its scan list, at
// the lowest gain, from its start.
void StartFWithScanLimit(ServerSession& session) {
  session.sim([](sim::Instrument& i) { i.setScanLimit(kLastScans); return 0; });
  ASSERT_TRUE(session.acq().command(CommandByte::CHANNEL_LIST_F, kLong));
  for (const uint8_t code : {0x00, 0x20}) {
    session.cb().deviceByte = code;
    ASSERT_TRUE(session.acq().command(CommandByte::DEVICE_BYTE, kLong)) << int{code};
  }
  ASSERT_TRUE(session.acq().command(CommandByte::START_FD, kLong));
}

TEST_F(Recording, TheLastScanBeforeTheInstrumentLeavesThePortIsStored) {
  for (const char code : {'Z', ':'}) {
    SCOPED_TRACE(code);
    ServerSession session(port);
    SessionSetup setup = SessionSetup::family(code, code == 'Z' ? 4800 : 38400);
    setup.instrument = [](sim::Instrument& i) { i.setScanLimit(kLastScans); };
    ASSERT_EQ(session.begin(setup), "");
    ASSERT_TRUE(session.acq().start(kLong));
    ExpectEveryScanStoredWhenTheInstrumentLeaves(session);
  }
  SCOPED_TRACE("F");
  ServerSession session(port);
  ASSERT_EQ(session.begin(SessionSetup::family('F', 19200)), "");
  ASSERT_NO_FATAL_FAILURE(StartFWithScanLimit(session));
  ExpectEveryScanStoredWhenTheInstrumentLeaves(session);
}

// The 'F' instrument streams from the moment it takes the start byte. A server held up right
// after writing that byte (a loaded machine) finds the run's first scans already in the port,
// and keeps them: what was in the port before the start is gone before the byte goes out.
TEST_F(Recording, TheFirstScansOfAnFRunAreStoredWhenTheServerIsHeldUpAfterItsStartByte) {
  const std::string note = folder + "held.log";
  const std::string preload = BuildFolder() + "kxholdafterbyte.so";
  ASSERT_TRUE(std::filesystem::exists(preload)) << preload;
  // Told to the server this session starts, through its environment.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanBefore = asan ? asan : "";
  const std::vector<std::pair<const char*, std::string>> hold = {
      {"LD_PRELOAD", preload},
      {"KX_HOLD_PROGRAM", "KXCOM"},
      {"KX_HOLD_BYTE", std::to_string(CommandByte::START_FD)},
      {"KX_HOLD_MS", "500"},
      {"KX_HOLD_NOTE", note},
      // A sanitised build: its run-time library is then not the first one loaded.
      {"ASAN_OPTIONS", asanBefore + ":verify_asan_link_order=0"}};
  for (const auto& [name, value] : hold) ::setenv(name, value.c_str(), 1);
  ServerSession session(port);
  const std::string begun = session.begin(SessionSetup::family('F', 19200));
  for (const auto& [name, value] : hold) ::unsetenv(name);
  if (!asanBefore.empty()) ::setenv("ASAN_OPTIONS", asanBefore.c_str(), 1);
  ASSERT_EQ(begun, "");
  ASSERT_NO_FATAL_FAILURE(StartFWithScanLimit(session));
  EXPECT_NE(ReadAll(note), "") << "the server was held after its start byte";
  ExpectEveryScanStoredWhenTheInstrumentLeaves(session);
}

TEST_F(Recording, DetachAndQuitAreHeardWhileTheDeviceIsPaused) {
  ServerSession session(port);
  ASSERT_NO_FATAL_FAILURE(recordUntilPaused(session, 100));
  AcquisitionDouble& acq = session.acq();
  ASSERT_TRUE(acq.detach(false, kLong)) << "detach answered while paused";
  session.sim([](sim::Instrument& i) { i.faults().clear(); return 0; });
  acq.cb().pauseState = 0;
  acq.releaseServer();
  ASSERT_TRUE(acq.start(kLong));
  ASSERT_TRUE(acq.arm());
  dropDsrAfter(session, 100);
  ASSERT_TRUE(WaitUntil(kLong, [&] { return (acq.cb().pauseState & 0x04) != 0; })) << "paused again";
  const plat::ProcessRef server = session.server();
  ASSERT_TRUE(acq.command(CommandByte::quitCommand(acq.cb().commandByte), kLong));
  ASSERT_EQ(plat::WaitForProcess(server, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(server), 0u);
  session.serverEnded();
  acq.closeSideFiles();
}

}  // namespace
}  // namespace kx::testing
