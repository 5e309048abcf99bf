// Serial ports over simulated ports (ptys with their side record): raw open, any baud rate, the
// read time-outs, modem lines both ways, exclusivity and the error codes of missing ports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/last_error.h"
#include "platform/serial_port.h"
#include "platform/sim_port.h"
#include "platform/syscalls.h"
#include "platform/tests/support/child_process.h"

namespace plat {
namespace {

class SerialPortTest : public ::testing::Test {
 protected:
  kxtest::EnvironmentGuard environment_{"KX_CONFIG_DIR", "KX_RUNTIME_DIR", "KX_PORT_DIR", "KX_SYSFS_ROOT"};
  void SetUp() override { setenv("KX_PORT_DIR", folder_.path().c_str(), 1); }
  kxtest::TempFolder folder_;
};

std::string drain(SimulatedPort& sim, DWORD firstWaitMs) {
  std::string got;
  char buf[256];
  long n;
  while ((n = sim.read(buf, sizeof buf, got.empty() ? firstWaitMs : 100)) > 0) got.append(buf, n);
  return got;
}

TEST_F(SerialPortTest, PortNamesAreParsedAsTheSystemWritesThem) {
  const std::pair<const char*, int> cases[] = {{"COM7", 7},   {"com7", 7},   {"\\\\.\\COM12", 12}, {"COM256", 256},
                                               {"COM257", 0}, {"COM0", 0},   {"COM07", 0},        {"LPT1", 0},
                                               {"COM", 0},    {"COM7x", 0}};
  for (const auto& [name, n] : cases) EXPECT_EQ(PortNumber(name), n) << name;
}

TEST_F(SerialPortTest, SimulatedPortOpensRawAt38400WithoutEchoOrTranslation) {
  SimulatedPort sim = CreateSimulatedPort(7);
  ASSERT_TRUE(sim) << GetLastError();
  SerialPort port = SerialPort::Open("COM7");
  ASSERT_TRUE(port) << GetLastError();
  EXPECT_TRUE(port.isSimulated());

  DCB dcb;
  ASSERT_TRUE(port.GetState(dcb));
  dcb.BaudRate = 38400;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  ASSERT_TRUE(port.SetState(dcb));
  DCB back;
  ASSERT_TRUE(port.GetState(back));
  EXPECT_EQ(back.BaudRate, 38400u);
  EXPECT_EQ(back.ByteSize, 8);
  EXPECT_EQ(back.Parity, NOPARITY);
  // The terminal itself runs at 38400 (a second view of the same description reads it back).
  SerialPort view = SerialPort::FromDescriptor(dup(port.fd()), "COM7");
  ASSERT_TRUE(view.GetState(back));
  EXPECT_EQ(back.BaudRate, 38400u);

  // Bytes the instrument sends arrive unchanged and are not echoed back to it.
  const std::string fromInstrument = std::string("T0\r\n\x03\x7f\x11\x13", 8) + std::string(1, '\0');
  ASSERT_EQ(sim.write(fromInstrument.data(), fromInstrument.size()), long(fromInstrument.size()));
  COMMTIMEOUTS t{MAXDWORD, MAXDWORD, 5000, 0, 5000};
  ASSERT_TRUE(port.SetTimeouts(t));
  std::string got;
  while (got.size() < fromInstrument.size()) {
    char buf[64];
    DWORD n = 0;
    ASSERT_TRUE(port.Read(buf, sizeof buf, &n));
    ASSERT_GT(n, 0u);
    got.append(buf, n);
  }
  EXPECT_EQ(got, fromInstrument);
  EXPECT_EQ(drain(sim, 100), "");

  // Bytes the host writes reach the instrument without output processing.
  const std::string fromHost("S1\n\r\x00\xff", 6);
  DWORD written = 0;
  ASSERT_TRUE(port.Write(fromHost.data(), fromHost.size(), &written));
  EXPECT_EQ(written, fromHost.size());
  EXPECT_EQ(drain(sim, 5000), fromHost);
}

TEST_F(SerialPortTest, AnyIntegerBaudRateAndFrameSettingsRoundTrip) {
  SimulatedPort sim = CreateSimulatedPort(3);
  ASSERT_TRUE(sim);
  SerialPort port = SerialPort::Open("COM3");
  ASSERT_TRUE(port);
  struct Case {
    DWORD baud;
    BYTE size, parity, stop;
  } cases[] = {{12345, 8, NOPARITY, ONESTOPBIT}, {4800, 7, EVENPARITY, TWOSTOPBITS}, {250000, 8, ODDPARITY, ONESTOPBIT}};
  // (Mark and space parity are left out: the pty driver does not keep CMSPAR.)
  for (const Case& c : cases) {
    DCB dcb;
    ASSERT_TRUE(port.GetState(dcb));
    dcb.BaudRate = c.baud;
    dcb.ByteSize = c.size;
    dcb.Parity = c.parity;
    dcb.StopBits = c.stop;
    ASSERT_TRUE(port.SetState(dcb)) << c.baud;
    DCB back;
    ASSERT_TRUE(port.GetState(back));
    EXPECT_EQ(back.BaudRate, c.baud);
    EXPECT_EQ(back.ByteSize, c.size);
    EXPECT_EQ(back.Parity, c.parity);
    EXPECT_EQ(back.StopBits, c.stop);
  }
  DCB bad;
  port.GetState(bad);
  bad.ByteSize = 9;
  EXPECT_FALSE(port.SetState(bad));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SerialPortTest, ReadTimeOutsFollowTheSystemRules) {
  SimulatedPort sim = CreateSimulatedPort(7);
  ASSERT_TRUE(sim);
  SerialPort port = SerialPort::Open("COM7");
  ASSERT_TRUE(port);
  char buf[16];
  DWORD got = 99;

  // The driver's set-up: return at once with what is queued, else wait up to 200 ms for a byte.
  ASSERT_TRUE(port.SetTimeouts({MAXDWORD, MAXDWORD, 200, 0, 200}));
  ASSERT_TRUE(port.Read(buf, sizeof buf, &got));
  EXPECT_EQ(got, 0u);  // nothing came: the time-out ends the read, successfully
  sim.write("ab", 2);
  for (int i = 0; i < 50 && got == 0; ++i) ASSERT_TRUE(port.Read(buf, sizeof buf, &got));
  EXPECT_EQ(std::string(buf, got), "ab");  // returns what is there without waiting for 16

  // Waiting for the first byte: it arrives from another thread while the read waits.
  ASSERT_TRUE(port.SetTimeouts({MAXDWORD, MAXDWORD, 20000, 0, 200}));
  const int reader = kxtest::currentThreadId();
  std::thread writer([&] {
    EXPECT_TRUE(kxtest::waitUntilSleepingIn(::getpid(), reader, kxtest::isPollWait)) << "the read waits";
    sim.write("x", 1);
  });
  ASSERT_TRUE(port.Read(buf, sizeof buf, &got));
  writer.join();
  EXPECT_EQ(std::string(buf, got), "x");

  // Interval MAXDWORD with no totals: return at once, even with nothing queued.
  ASSERT_TRUE(port.SetTimeouts({MAXDWORD, 0, 0, 0, 0}));
  ASSERT_TRUE(port.Read(buf, sizeof buf, &got));
  EXPECT_EQ(got, 0u);

  // A total time-out collects up to the count.
  ASSERT_TRUE(port.SetTimeouts({0, 0, 20000, 0, 0}));
  sim.write("12345", 5);
  ASSERT_TRUE(port.Read(buf, 5, &got));
  EXPECT_EQ(std::string(buf, got), "12345");
}

// Polls made through the call table, and a cap that fails the poll once a read has spun on it
// (so that a read which never ends shows as a failure here, not as a hung test).
std::atomic<int> g_polls{0};
constexpr int kSpinningPolls = 100000;
int countedPoll(struct pollfd* fds, unsigned long count, int timeoutMs) {
  if (++g_polls > kSpinningPolls) {
    errno = EIO;
    return -1;
  }
  return realSyscalls().poll(fds, count, timeoutMs);
}

// Under every time-out rule, a read of a port whose other end went away ends at once with the
// hang-up error, also when the instrument had sent bytes that nobody read.
TEST_F(SerialPortTest, AHungUpPortEndsEveryReadWithAnError) {
  const std::pair<const char*, COMMTIMEOUTS> rules[] = {
      {"at once", {MAXDWORD, 0, 0, 0, 0}},
      {"first byte", {MAXDWORD, MAXDWORD, 200, 0, 200}},
      {"first byte, long", {MAXDWORD, MAXDWORD, 60000, 0, 200}},
      {"total", {0, 0, 60000, 0, 0}},
      {"interval", {50, 0, 0, 0, 0}},
      {"no time-outs", {0, 0, 0, 0, 0}},
  };
  for (const auto& [name, timeouts] : rules) {
    std::optional<SimulatedPort> sim(CreateSimulatedPort(7));
    ASSERT_TRUE(*sim) << name;
    SerialPort port = SerialPort::Open("COM7");
    ASSERT_TRUE(port) << name;
    ASSERT_TRUE(port.SetTimeouts(timeouts));
    sim->write("ab", 2);
    sim.reset();  // the instrument's end closes: the port hangs up

    Syscalls counted = realSyscalls();
    counted.poll = countedPoll;
    ScopedSyscalls scoped(counted);
    g_polls = 0;
    char buf[16];
    DWORD got = 99;
    for (int read = 0; read < 3; ++read) {
      EXPECT_FALSE(port.Read(buf, sizeof buf, &got)) << name;
      EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED) << name;
      EXPECT_EQ(got, 0u) << name;
    }
    EXPECT_LT(g_polls.load(), 100) << name << ": a read ends without spinning";
  }
}

TEST_F(SerialPortTest, TimeOutsBelongToThePortNotToOneDescriptor) {
  setenv("KX_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
  SimulatedPort sim = CreateSimulatedPort(7);
  SerialPort port = SerialPort::Open("COM7");
  ASSERT_TRUE(port);
  ASSERT_TRUE(port.SetTimeouts({MAXDWORD, MAXDWORD, 200, 0, 200}));
  SerialPort duplicate = SerialPort::FromDescriptor(dup(port.fd()), "COM7");
  ASSERT_TRUE(duplicate);
  ASSERT_TRUE(duplicate.SetupComm(8192, 1024));
  COMMTIMEOUTS seen;
  ASSERT_TRUE(duplicate.GetTimeouts(seen));
  EXPECT_EQ(seen.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(seen.ReadTotalTimeoutConstant, 200u);
  EXPECT_EQ(seen.WriteTotalTimeoutConstant, 200u);
  DWORD in = 0, out = 0;
  port.GetQueueSizes(&in, &out);
  EXPECT_EQ(in, 8192u);
  char buf[4];
  DWORD got = 9;
  ASSERT_TRUE(duplicate.Read(buf, sizeof buf, &got)) << "returns after the port's 200 ms";
  EXPECT_EQ(got, 0u);

  // A new exclusive open starts from the defaults again.
  duplicate.Close();
  port.Close();
  port = SerialPort::Open("COM7");
  ASSERT_TRUE(port.GetTimeouts(seen));
  EXPECT_EQ(seen.ReadTotalTimeoutConstant, 0u);
}

TEST_F(SerialPortTest, ModemLinesTravelThroughTheSideRecord) {
  SimulatedPort sim = CreateSimulatedPort(7);
  ASSERT_TRUE(sim);
  SerialPort port = SerialPort::Open("COM7");
  ASSERT_TRUE(port);
  EXPECT_EQ(port.GetModemStatus(), MS_DSR_ON | MS_CTS_ON);  // a new simulated port is ready
  sim.setDsr(false);
  EXPECT_EQ(port.GetModemStatus() & MS_DSR_ON, 0u);
  sim.setDsr(true);
  sim.setRing(true);
  sim.setDcd(true);
  EXPECT_EQ(port.GetModemStatus(), MS_DSR_ON | MS_CTS_ON | MS_RING_ON | MS_RLSD_ON);

  DCB dcb;
  port.GetState(dcb);
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  ASSERT_TRUE(port.SetState(dcb));
  EXPECT_TRUE(sim.dtr());
  EXPECT_TRUE(sim.rts());
  const std::pair<DWORD, std::pair<bool, bool>> escapes[] = {
      {CLRDTR, {false, true}}, {CLRRTS, {false, false}}, {SETDTR, {true, false}}, {SETRTS, {true, true}}};
  for (const auto& [fn, lines] : escapes) {
    ASSERT_TRUE(port.EscapeFunction(fn));
    EXPECT_EQ(sim.dtr(), lines.first) << fn;
    EXPECT_EQ(sim.rts(), lines.second) << fn;
  }
  ASSERT_TRUE(port.EscapeFunction(SETBREAK));
  EXPECT_TRUE(sim.breakOn());
  ASSERT_TRUE(port.EscapeFunction(CLRBREAK));
  EXPECT_FALSE(sim.breakOn());
}

TEST_F(SerialPortTest, QueueCountsAndPurge) {
  SimulatedPort sim = CreateSimulatedPort(7);
  SerialPort port = SerialPort::Open("COM7");
  ASSERT_TRUE(port);
  sim.write("hello", 5);
  DWORD in = 0, out = 0;
  for (int i = 0; i < 500 && in < 5; ++i) {
    ASSERT_TRUE(port.QueueCounts(&in, &out));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(in, 5u);
  ASSERT_TRUE(port.Purge(PURGE_RXCLEAR | PURGE_RXABORT));
  ASSERT_TRUE(port.QueueCounts(&in, &out));
  EXPECT_EQ(in, 0u);
}

// PURGE_RXABORT ends a read that another thread waits in (an owner closing the port need not
// wait out the reader's time-out); it leaves the input queue alone, and the reads after it wait
// and read as before.
TEST_F(SerialPortTest, AnAbortEndsTheReadAnotherThreadWaitsInAndKeepsWhatArrives) {
  SimulatedPort sim = CreateSimulatedPort(7);
  SerialPort port = SerialPort::Open("COM7");
  ASSERT_TRUE(port);
  ASSERT_TRUE(port.SetTimeouts({MAXDWORD, MAXDWORD, 60000, 0, 0}));  // a first byte within a minute
  std::atomic<bool> done{false};
  bool ok = true;
  DWORD error = 0, got = 1;
  std::thread reader([&] {
    char buf[16];
    ok = port.Read(buf, sizeof buf, &got);
    error = GetLastError();
    done = true;
  });
  // The abort may come before the read waits; it is repeated until the read has ended.
  for (int i = 0; i < 30000 && !done; ++i) {
    ASSERT_TRUE(port.Purge(PURGE_RXABORT));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  reader.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, ERROR_OPERATION_ABORTED);
  EXPECT_EQ(got, 0u);

  ASSERT_EQ(sim.write("kept", 4), 4);
  DWORD in = 0, out = 0;
  for (int i = 0; i < 500 && in < 4; ++i) {
    ASSERT_TRUE(port.QueueCounts(&in, &out));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(port.Purge(PURGE_RXABORT));
  char buf[16];
  ASSERT_TRUE(port.Read(buf, sizeof buf, &got));
  EXPECT_EQ(std::string(buf, got), "kept");
  // The wake-up of that abort does not end the next read: it waits out its time-out.
  ASSERT_TRUE(port.SetTimeouts({MAXDWORD, MAXDWORD, 100, 0, 0}));
  EXPECT_TRUE(port.Read(buf, sizeof buf, &got));
  EXPECT_EQ(got, 0u);
}

TEST_F(SerialPortTest, BusyAndMissingPortsGiveTheSystemCodes) {
  SimulatedPort sim = CreateSimulatedPort(7);
  ASSERT_TRUE(sim);
  SerialPort first = SerialPort::Open("COM7");
  ASSERT_TRUE(first);
  SerialPort second = SerialPort::Open("\\\\.\\COM7");
  EXPECT_FALSE(second);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  first.Close();
  EXPECT_TRUE(SerialPort::Open("COM7")) << "the port is free again after close";

  const char* missing[] = {"COM9", "LPT1", "COM0"};
  for (const char* name : missing) {
    EXPECT_FALSE(SerialPort::Open(name)) << name;
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << name;
  }
  // A link whose target is gone.
  ASSERT_EQ(symlink("/dev/kx-no-such-device", (folder_.path() + "COM11").c_str()), 0);
  EXPECT_FALSE(SerialPort::Open("COM11"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A configured port is not taken over by a simulator.
  EXPECT_FALSE(CreateSimulatedPort(11));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  char target[64] = {};
  ASSERT_GT(readlink((folder_.path() + "COM11").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "/dev/kx-no-such-device");
}

TEST_F(SerialPortTest, LinkOfADeadSimulatorCountsAsMissing) {
  // A record nobody holds (its simulator died) beside a link to a terminal that may now be
  // someone else's: the port must not open.
  const std::string link = folder_.path() + "COM5";
  ASSERT_EQ(symlink("/dev/tty", link.c_str()), 0);
  std::ofstream(link + ".lines", std::ios::binary) << std::string(16, '\0');
  EXPECT_FALSE(SerialPort::Open("COM5"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // A new simulator takes the number over.
  SimulatedPort sim = CreateSimulatedPort(5);
  ASSERT_TRUE(sim) << GetLastError();
  EXPECT_TRUE(SerialPort::Open("COM5"));
  // While it lives, a second simulator cannot.
  EXPECT_FALSE(CreateSimulatedPort(5));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(SerialPortTest, SimulatorRemovesItsLinkAndRecord) {
  {
    SimulatedPort sim = CreateSimulatedPort(8);
    ASSERT_TRUE(sim);
    EXPECT_EQ(access((folder_.path() + "COM8").c_str(), F_OK), 0);
  }
  EXPECT_NE(access((folder_.path() + "COM8").c_str(), F_OK), 0);
  EXPECT_NE(access((folder_.path() + "COM8.lines").c_str(), F_OK), 0);
  EXPECT_FALSE(SerialPort::Open("COM8"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Simulators of several test processes that start at the same moment may reach for the same
// number: one of them gets the port and every other one is refused, so that no two tests drive
// the same instrument (or the same instance named after its port).
TEST_F(SerialPortTest, OfSimulatorsReachingForOneNumberAtOnceOneGetsIt) {
  constexpr int kSimulators = 8;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::atomic<int> ready{0};
    std::vector<std::optional<SimulatedPort>> made(kSimulators);
    std::vector<std::thread> threads;
    for (int i = 0; i < kSimulators; ++i) {
      threads.emplace_back([&, i] {
        ++ready;
        while (ready.load() < kSimulators) std::this_thread::yield();
        SimulatedPort port = CreateSimulatedPort(6);
        if (port) made[i].emplace(std::move(port));
      });
    }
    for (auto& t : threads) t.join();
    const auto owners = std::count_if(made.begin(), made.end(), [](const auto& p) { return p.has_value(); });
    ASSERT_EQ(owners, 1);
    EXPECT_TRUE(SerialPort::Open("COM6")) << "the port reaches the simulator that has it";
  }
}

}  // namespace
}  // namespace plat
